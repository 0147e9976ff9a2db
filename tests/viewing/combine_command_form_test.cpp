// The overlay and join commands over real history chart windows offscreen: the refusals with the main
// window's messages (monitoring windows not counted, a readings list active, more than two charts, 17
// pens, another base interval, crossing periods), the title asked through TFormTit, the captions of
// each command's own counter and the new TFormFileOld window with the combined record.
#include "viewing/combine_command_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/value_panel.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"
#include "viewing/title_dialog.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using viewing_test::FakeHost;

double At(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

// A current-format file of `pens` pens (up to ten) in slots 1.. with one decimal, `samples` samples
// from `start` every `seconds`, tagged "<name>P<slot>"; pen k's sample i is k + i / 10.
void WriteChart(const std::string& path, int pens, int samples, double start, const std::string& name,
                uint16_t seconds) {
  HistoryFixture file;
  file.Title(name).Interval(0, 0, seconds);
  for (int slot = 1; slot <= pens; ++slot) {
    FixturePen pen;
    pen.tag = name + "P" + std::to_string(slot);
    pen.unit = "bar";
    pen.decimals = 1;
    pen.multiplier = 1;
    file.Pen(slot, pen);
  }
  for (int i = 0; i < samples; ++i) {
    std::vector<int16_t> raws(20, 0);
    for (int slot = 1; slot <= pens; ++slot) raws[slot - 1] = static_cast<int16_t>(slot * 10 + i);
    const double t = start + i * seconds / 86400.0;
    file.Sample(t, {raws[0], raws[1], raws[2], raws[3], raws[4], raws[5], raws[6], raws[7], raws[8], raws[9]});
  }
  file.WriteTo(path);
}

class CombineCommand : public testing::Test {
 protected:
  // A chart window on a new file; the test owns it.
  HistoryChartForm* Open(int pens, int samples, int hour, uint16_t seconds = 5) {
    return OpenAt(pens, samples, OleDate(2026, 12, 30, hour), "H" + std::to_string(hour), seconds);
  }
  HistoryChartForm* OpenAt(int pens, int samples, double start, const std::string& name, uint16_t seconds = 5) {
    const std::string path = scratch_.File("chart" + std::to_string(files_++) + ".hst");
    WriteChart(path, pens, samples, start, name, seconds);
    QWidget* window = OpenHistoryWindow(host_, path);
    EXPECT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    windows_.emplace_back(window);
    return static_cast<HistoryChartForm*>(window);
  }
  std::vector<HistoryChartForm*> Charts() const {
    std::vector<HistoryChartForm*> charts;
    for (const auto& window : windows_)
      if (auto* chart = qobject_cast<HistoryChartForm*>(window.get())) charts.push_back(chart);
    return charts;
  }

  // The command with `active` as the active child window; the title dialog, when it is shown, is
  // answered with `title` (a null text: left as it is).
  CombineOutcome Command(CombineKind kind, QWidget* active, const QString& title = QString()) {
    asked_ = false;
    QTimer::singleShot(0, &titleDialog_, [this, title] {
      if (!titleDialog_.isVisible()) return;
      asked_ = true;
      prompt_ = titleDialog_.LabelTit()->text();
      if (!title.isNull()) titleDialog_.EditTit()->setText(title);
      titleDialog_.findChild<QPushButton*>("ButtonOK")->click();
    });
    CombineOutcome outcome =
        CombineCharts(kind, active, Charts(), host_, titleDialog_, texts_, joinCounter_, overlayCounter_);
    QCoreApplication::processEvents();  // a refusal leaves the answer unused
    if (outcome.window) outcome.window->setAttribute(Qt::WA_DeleteOnClose, false);
    return outcome;
  }

  fixture::ScratchFolder scratch_;
  int files_ = 0;
  FakeHost host_;
  std::vector<std::unique_ptr<QWidget>> windows_;
  TFormTit titleDialog_;
  const MessageTable texts_{MainBuiltInTexts()};
  int32_t joinCounter_ = 1, overlayCounter_ = 1;
  bool asked_ = false;
  QString prompt_;
};

TEST_F(CombineCommand, RefusesWithTheMainWindowsMessages) {
  ScopedMessageBoxes boxes;
  HistoryChartForm* first = Open(8, 3, 10);
  QWidget monitoring;  // a monitoring window: not a history chart, not counted
  monitoring.setObjectName("FormGraph");
  QWidget readings;
  readings.setObjectName("FormList");
  auto refused = [&](CombineKind kind, QWidget* active, const char* message) {
    boxes.Clear();
    const CombineOutcome outcome = Command(kind, active);
    EXPECT_TRUE(outcome.refusal.has_value());
    EXPECT_EQ(outcome.window, nullptr);
    EXPECT_FALSE(asked_);
    EXPECT_EQ(boxes.Messages(), QStringList{QString::fromUtf8(message)});
  };
  refused(CombineKind::Overlay, &monitoring, "Devem haver 2 gráficos de arquivo abertos para executar a Sobreposição!");
  refused(CombineKind::Join, first, "Devem haver 2 gráficos de arquivo abertos para executar a Junção!");

  // Slot 9 of a current-format file is a constant line, drawn without a panel: a shown series, a pen.
  HistoryChartForm* second = Open(9, 3, 11);
  refused(CombineKind::Overlay, &readings,
          "A janela do gráfico de arquivo deve estar selecionada para realizar a Sobreposição!");
  refused(CombineKind::Join, nullptr, "A janela do gráfico de arquivo deve estar selecionada para realizar a Junção!");
  refused(CombineKind::Overlay, first, "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Sobreposição!");
  refused(CombineKind::Join, second, "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Junção!");

  HistoryChartForm* crossing = Open(8, 3, 10, 10);  // 10:00:00 to 10:00:20, every 10 s
  refused(CombineKind::Join, first,
          "Não é possível realizar a Junção com mais de 2 gráficos de arquivo abertos! Deixe apenas 2 gráficos!");
  windows_.erase(windows_.begin() + 1);  // the second chart closes
  ASSERT_EQ(host_.count, 2);
  refused(CombineKind::Overlay, first,
          "Os gráficos possuem intervalos de aquisição diferentes. Não é possível realizar a Sobreposição!");
  refused(CombineKind::Join, crossing, "Gráficos se cruzam no horário. Não é possível realizar a Junção!");
  EXPECT_EQ(overlayCounter_, 1);
  EXPECT_EQ(joinCounter_, 1);
}

TEST_F(CombineCommand, OverlayAndJoinOpenTheCombinedRecordInTFormFileOld) {
  ScopedMessageBoxes boxes;
  HistoryChartForm* first = Open(3, 100, 10);  // active: 100 samples from 10:00:00
  Open(2, 60, 11);                              // 60 samples from 11:00:00, recorded later

  CombineOutcome overlay = Command(CombineKind::Overlay, first, "Comparação");
  ASSERT_FALSE(overlay.refusal.has_value()) << boxes.Messages().join("\n").toStdString();
  EXPECT_TRUE(asked_);
  EXPECT_EQ(prompt_, QString::fromUtf8("Forneça o Título do Gráfico de Sobreposição:"));
  ASSERT_NE(overlay.window, nullptr);
  std::unique_ptr<QWidget> overlaid(overlay.window);
  auto& form = *static_cast<HistoryChartForm*>(overlaid.get());
  EXPECT_STREQ(form.metaObject()->className(), "ostrevia::TFormFileOld");
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Gráfico Sobreposição 1"));
  const Device& record = *form.Record();
  EXPECT_EQ(record.Title, "Comparação");
  for (int j = 0; j < 5; ++j) EXPECT_EQ(record.SampleCount[j], 100u) << j;
  EXPECT_EQ(record.SampleCount[5], 0u);
  EXPECT_EQ(record.Tag[3], "H11P1");
  EXPECT_EQ(record.Values[3][59], 6.9f);
  EXPECT_EQ(record.Values[3][60], kNoValue);
  EXPECT_EQ(form.ChartFile()->SeriesData(3)->size(), 60);  // not drawn past sample 59
  EXPECT_EQ(form.ChartFile()->SeriesData(0)->size(), 100);
  EXPECT_EQ(form.Panel(4)->tagLabel()->text(), "H11P1");
  EXPECT_EQ(form.PanelDecimals(4), 1);
  form.ReadOut(At(10, 0, 5));
  EXPECT_EQ(form.Panel(4)->valueLabel()->text(), "1.1");  // shown with its decimal
  EXPECT_EQ(host_.count, 3);
  overlaid.reset();
  EXPECT_EQ(host_.count, 2);

  // The join asks again; the title box still holds the last title.
  const CombineOutcome join = Command(CombineKind::Join, first);
  EXPECT_EQ(prompt_, QString::fromUtf8("Forneça o Título do Gráfico de Junção:"));
  ASSERT_NE(join.window, nullptr);
  std::unique_ptr<QWidget> joined(join.window);
  const auto& joinForm = *static_cast<HistoryChartForm*>(joined.get());
  EXPECT_EQ(joinForm.windowTitle(), QString::fromUtf8("Gráfico Junção 1"));
  const Device& both = *joinForm.Record();
  EXPECT_EQ(both.Title, "Comparação");
  EXPECT_EQ(both.SampleCount[0], 160u);
  EXPECT_EQ(both.Values[0][99], 10.9f);
  EXPECT_EQ(both.Values[0][100], kNoValue);
  EXPECT_EQ(both.Values[3][99], kNoValue);
  EXPECT_EQ(both.Values[3][100], 1.0f);
  EXPECT_NEAR(both.LastTime, At(11, 4, 55), 1e-9);  // the second chart's last time
  joined.reset();

  const CombineOutcome again = Command(CombineKind::Overlay, first);
  ASSERT_NE(again.window, nullptr);
  std::unique_ptr<QWidget> second(again.window);
  EXPECT_EQ(second->windowTitle(), QString::fromUtf8("Gráfico Sobreposição 2"));
  EXPECT_EQ(overlayCounter_, 3);
  EXPECT_EQ(joinCounter_, 2);
}

TEST_F(CombineCommand, AJoinOfPeriodsThatOnlyTouchIsJoined) {
  // The second chart begins at the very instant the first one ends, in either order of the two.
  ScopedMessageBoxes boxes;
  const double start = OleDate(2026, 12, 30, 10);
  const double touch = start + 2 * 5 / 86400.0;  // the first chart's last time, to the bit
  HistoryChartForm* first = OpenAt(2, 3, start, "A");
  HistoryChartForm* second = OpenAt(1, 3, touch, "B");
  for (HistoryChartForm* active : {first, second}) {
    SCOPED_TRACE(active == first ? "the earlier chart active" : "the later chart active");
    boxes.Clear();
    const CombineOutcome join = Command(CombineKind::Join, active);
    ASSERT_FALSE(join.refusal.has_value()) << boxes.Messages().join("\n").toStdString();
    ASSERT_NE(join.window, nullptr) << boxes.Messages().join("\n").toStdString();
    std::unique_ptr<QWidget> joined(join.window);
    const Device& record = *static_cast<HistoryChartForm*>(joined.get())->Record();
    const int a = active == first ? 0 : 1;  // the slot of the earlier chart's pen 1
    const int b = active == first ? 2 : 0;  // the slot of the later chart's pen
    EXPECT_EQ(record.Tag[a], "AP1");
    EXPECT_EQ(record.Tag[b], "BP1");
    ASSERT_EQ(record.SampleCount[a], 6u);
    EXPECT_EQ(record.Values[a], (std::vector<float>{1.0f, 1.1f, 1.2f, kNoValue, kNoValue, kNoValue}));
    EXPECT_EQ(record.Values[b], (std::vector<float>{kNoValue, kNoValue, kNoValue, 1.0f, 1.1f, 1.2f}));
    // The joined times never run backwards; the touching instant is there twice, once from each chart.
    for (int j : {a, b}) {
      ASSERT_EQ(record.Times[j].size(), 6u);
      EXPECT_TRUE(std::is_sorted(record.Times[j].begin(), record.Times[j].end())) << j;
      EXPECT_EQ(record.Times[j][2], touch);
      EXPECT_EQ(record.Times[j][3], touch);
    }
    EXPECT_DOUBLE_EQ(record.FirstTime, start);
    EXPECT_DOUBLE_EQ(record.LastTime, touch + 10 / 86400.0);
  }
}

TEST_F(CombineCommand, ACurrentChartOfSixteenPanelsOffersThePensItsPanelsShow) {
  // Pens in penSlots 1 to 4 and 15 to 18 (panels 13 to 16) and the two constant lines, which have no panel
  // among the sixteen: the pens of the panels take part, the constant lines do not.
  ScopedMessageBoxes boxes;
  HistoryFixture file;
  file.Title("S").Interval(0, 0, 5);
  const std::vector<int> penSlots = {1, 2, 3, 4, 9, 10, 15, 16, 17, 18};
  for (int slot : penSlots) {
    FixturePen pen;
    pen.tag = "S" + std::to_string(slot);
    pen.unit = "bar";
    pen.multiplier = 1;
    file.Pen(slot, pen);
  }
  for (int i = 0; i < 3; ++i) {
    std::vector<int16_t> raws(18, 0);
    for (int slot : penSlots) raws[slot - 1] = static_cast<int16_t>(slot * 10 + i);
    file.Sample(At(9, 0, 5 * i), {raws[0], raws[1], raws[2], raws[3], raws[4], raws[5], raws[6], raws[7], raws[8],
                                  raws[9], raws[10], raws[11], raws[12], raws[13], raws[14], raws[15], raws[16],
                                  raws[17]});
  }
  const std::string path = scratch_.File("dezesseis.hst");
  file.WriteTo(path);
  QWidget* window = OpenHistoryWindow(host_, path);
  ASSERT_NE(window, nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  windows_.emplace_back(window);
  auto* sixteen = static_cast<HistoryChartForm*>(window);
  ASSERT_TRUE(sixteen->SixteenPanels());
  HistoryChartForm* other = Open(8, 3, 10);

  for (const CombineKind kind : {CombineKind::Overlay, CombineKind::Join}) {
    SCOPED_TRACE(kind == CombineKind::Join ? "join" : "overlay");
    const CombineOutcome outcome = Command(kind, sixteen);
    ASSERT_FALSE(outcome.refusal.has_value()) << boxes.Messages().join("\n").toStdString();
    ASSERT_NE(outcome.window, nullptr);
    std::unique_ptr<QWidget> combined(outcome.window);
    const Device& record = *static_cast<HistoryChartForm*>(combined.get())->Record();
    const std::vector<std::string> tags = {"S1",    "S2",    "S3",    "S4",    "S15",   "S16",   "S17",   "S18",
                                           "H10P1", "H10P2", "H10P3", "H10P4", "H10P5", "H10P6", "H10P7", "H10P8"};
    for (int j = 0; j < 16; ++j) EXPECT_EQ(record.Tag[j], tags[j]) << "slot " << j + 1;
    EXPECT_EQ(record.Values[7][0], 180.0f);  // slot 18's first sample
  }
  // A pen hidden with its panel's box takes no part.
  sixteen->Panel(16)->showCheckBox()->click();
  const CombineOutcome fewer = Command(CombineKind::Overlay, other);
  ASSERT_NE(fewer.window, nullptr);
  std::unique_ptr<QWidget> combined(fewer.window);
  const Device& record = *static_cast<HistoryChartForm*>(combined.get())->Record();
  EXPECT_EQ(record.Tag[8], "S1");
  EXPECT_EQ(record.Tag[14], "S17");
  EXPECT_EQ(record.SampleCount[15], 0u);
}

TEST_F(CombineCommand, EightAndEightShownPensMakeSixteenAndAHiddenOneFifteen) {
  ScopedMessageBoxes boxes;
  HistoryChartForm* first = Open(8, 3, 10);
  HistoryChartForm* other = Open(8, 3, 11);
  auto pens = [](const QWidget* window) {
    const Device& record = *static_cast<const HistoryChartForm*>(window)->Record();
    int count = 0;
    for (int j = 0; j < 16; ++j) count += record.SampleCount[j] > 0;
    return count;
  };
  std::unique_ptr<QWidget> sixteen(Command(CombineKind::Join, first).window);
  ASSERT_NE(sixteen, nullptr);
  EXPECT_EQ(pens(sixteen.get()), 16);
  sixteen.reset();
  other->Panel(2)->showCheckBox()->click();
  std::unique_ptr<QWidget> fifteen(Command(CombineKind::Overlay, other).window);  // the other chart active now
  ASSERT_NE(fifteen, nullptr);
  EXPECT_EQ(pens(fifteen.get()), 15);
  const Device& record = *static_cast<HistoryChartForm*>(fifteen.get())->Record();
  EXPECT_EQ(record.Tag[0], "H11P1");
  EXPECT_EQ(record.Tag[1], "H11P3");
  EXPECT_EQ(record.Tag[7], "H10P1");
}

}  // namespace
}  // namespace ostrevia
