// The main window's "Exportar seleção como CSV" (ItemExpCsv, and ExpCsv of the export button's menu),
// offscreen: where the items sit and when they are enabled, the CSV of the span the active chart shows,
// the dialect chosen by the dialog's filter and remembered in the settings, a cancelled dialog, a readings
// list active, and an export that cannot be written.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

#include "app/main_form.h"
#include "history/csv_export.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "support/scoped_env.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

double At(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

class MainCsvExport : public ::testing::Test {
 protected:
  void SetUp() override { MakeForm(); }

  // The main window, as the program starts it, on the settings of folder_.
  void MakeForm() {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/Language.trl");
    options.commandLineFile = "";
    form_ = std::make_unique<TFormMain>(options);
    form_->Hooks().chooseOpenFile = [this](QWidget*, const QString&, const QStringList&) {
      return std::pair<QString, int>(QString::fromStdString(hst_), 1);
    };
    form_->Hooks().chooseSaveFile = [this](QWidget*, const QString& title, const QString& proposed,
                                           const QString& filter) {
      asked_ << title << proposed << filter;
      return answer_;
    };
    form_->Hooks().chooseSaveFileFormat = [this](QWidget*, const QString& title, const QString& proposed,
                                                 const QStringList& filters, int selected) {
      asked_ << title << proposed << filters << QString::number(selected);
      return std::pair<QString, int>(answer_, filterAnswer_);
    };
    form_->show();
  }

  // "Forno": pens "Alfa" (unit "u", one decimal) and "Beta", one sample a minute from 10:00 to 10:10.
  HistoryChartForm* OpenForno() {
    FixturePen alfa;
    alfa.tag = "Alfa";
    alfa.unit = "u";
    alfa.decimals = 1;
    FixturePen beta;
    beta.tag = "Beta";
    HistoryFixture file;
    for (int k = 0; k <= 10; ++k) file.Sample(At(10, k, 0), {static_cast<int16_t>(100 + k), static_cast<int16_t>(k)});
    file.Pen(1, alfa).Pen(2, beta).WriteTo(hst_);
    Trigger("ItemOpen");
    QMdiSubWindow* active = form_->MdiArea()->currentSubWindow();
    return active ? qobject_cast<HistoryChartForm*>(active->widget()) : nullptr;
  }

  void Trigger(const char* name) {
    form_->TimerMainTimer();
    auto* item = form_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  const std::string hst_ = folder_ + "/forno.hst";
  ScopedMessageBoxes boxes_;
  std::unique_ptr<TFormMain> form_;
  QStringList asked_;
  QString answer_;
  int filterAnswer_ = 1;
};

// The names of a menu's items, in order.
QStringList Items(QMenu* menu) {
  QStringList names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) names << a->objectName();
  return names;
}

TEST_F(MainCsvExport, SitsAfterTheSelectionExportAndIsEnabledWithIt) {
  const QStringList file = Items(form_->findChild<QMenu*>("Arquivo1"));
  ASSERT_TRUE(file.contains("ItemExpSel"));
  EXPECT_EQ(file.value(file.indexOf("ItemExpSel") + 1), "ItemExpCsv");
  EXPECT_EQ(Items(form_->findChild<QMenu*>("popExport")), (QStringList{"ExpAll", "ExpSel", "ExpCsv", "ExpXLS"}));
  for (const char* name : {"ItemExpCsv", "ExpCsv"})
    EXPECT_EQ(form_->findChild<QAction*>(name)->text(), QString::fromUtf8("Exportar seleção como CSV")) << name;
  form_->TimerMainTimer();
  EXPECT_FALSE(form_->CommandEnabled("ItemExpCsv"));
  ASSERT_NE(OpenForno(), nullptr);
  form_->TimerMainTimer();
  EXPECT_TRUE(form_->CommandEnabled("ItemExpSel"));
  EXPECT_TRUE(form_->CommandEnabled("ItemExpCsv"));
}

TEST_F(MainCsvExport, WritesTheCsvOfTheSpanInView) {
  HistoryChartForm* chart = OpenForno();
  ASSERT_NE(chart, nullptr);
  chart->ZoomIn();  // 10:01:00 to 10:09:00
  answer_ = QString::fromStdString(folder_ + "/vista");
  Trigger("ItemExpCsv");
  EXPECT_EQ(asked_, (QStringList{"Exportar para", QString::fromStdString(folder_ + "/forno.csv"), "Arquivo CSV (*.csv)",
                                 QString::fromUtf8("CSV (vírgula decimal, ;) (*.csv)"), "1"}));
  std::string expected = "time,Alfa (u),Beta\n";
  for (int k = 1; k <= 9; ++k)
    expected += "2026-12-30T10:0" + std::to_string(k) + ":00.000,10." + std::to_string(k) + "," + std::to_string(k) + "\n";
  EXPECT_EQ(fixture::ReadText(folder_ + "/vista.csv"), expected);

  // The pop-up menu's twin; a cancelled dialog writes nothing.
  answer_ = QString::fromStdString(folder_ + "/tudo.csv");
  chart->Zoom100();
  Trigger("ExpCsv");
  CsvOptions whole;
  whole.spanStart = At(10, 0, 0);
  whole.spanEnd = At(10, 10, 0);
  const std::string all = fixture::ReadText(folder_ + "/tudo.csv");
  EXPECT_EQ(all, HistoryCsvText(*chart->Record(), whole));
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 12);  // the header and every sample
  answer_.clear();
  std::filesystem::remove(folder_ + "/tudo.csv");
  Trigger("ExpCsv");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/tudo.csv"));
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
}

// The second filter writes the Brazilian dialect; the dialog opens on the filter chosen last, in this
// run and the next one, until the other is chosen.
TEST_F(MainCsvExport, WritesTheDialectOfTheFilterChosenAndRemembersIt) {
  HistoryChartForm* chart = OpenForno();
  ASSERT_NE(chart, nullptr);
  chart->ZoomIn();  // 10:01:00 to 10:09:00
  answer_ = QString::fromStdString(folder_ + "/vista");
  filterAnswer_ = 2;
  Trigger("ItemExpCsv");
  ASSERT_EQ(asked_.size(), 5);
  EXPECT_EQ(asked_.last(), "1");
  std::string expected = "\xEF\xBB\xBFtime;Alfa (u);Beta\r\n";
  for (int k = 1; k <= 9; ++k)
    expected += "2026-12-30T10:0" + std::to_string(k) + ":00.000;10," + std::to_string(k) + ";" + std::to_string(k) + "\r\n";
  EXPECT_EQ(fixture::ReadText(folder_ + "/vista.csv"), expected);

  // A dialog that cannot tell its filter (0) writes the last dialect; a cancel changes nothing.
  const struct {
    QString answer;
    int filter;
    const char* opensOn;
    bool brazilian;  // what the file holds
  } steps[] = {
      {QString::fromStdString(folder_ + "/a.csv"), 0, "2", true},
      {QString(), 1, "2", false},
      {QString::fromStdString(folder_ + "/b.csv"), 1, "2", false},
      {QString::fromStdString(folder_ + "/c.csv"), 0, "1", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.answer.toStdString());
    asked_.clear();
    answer_ = step.answer;
    filterAnswer_ = step.filter;
    Trigger("ExpCsv");
    EXPECT_EQ(asked_.value(4), step.opensOn);
    if (step.answer.isEmpty()) continue;
    const std::string csv = fixture::ReadText(step.answer.toStdString());
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFtime;", 0) == 0, step.brazilian) << csv.substr(0, 20);
    EXPECT_EQ(csv.rfind("time,", 0) == 0, !step.brazilian) << csv.substr(0, 20);
  }

  // Remembered in the settings: a new start of the program opens the dialog on it.
  answer_ = QString::fromStdString(folder_ + "/d.csv");
  filterAnswer_ = 2;
  Trigger("ExpCsv");
  form_.reset();
  MakeForm();
  ASSERT_NE(OpenForno(), nullptr);
  asked_.clear();
  answer_.clear();
  Trigger("ItemExpCsv");
  EXPECT_EQ(asked_.value(4), "2");
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
}

// Settings that cannot be written (their file's name taken by a folder): the CSV is still written in
// the dialect chosen, and the program says the choice was not kept.
TEST_F(MainCsvExport, SaysSoWhenTheChoiceCannotBeKept) {
  form_.reset();
  fixture::ScratchFolder other;
  std::filesystem::create_directory(other.File("ostrevia.reg"));
  fixture::ScopedEnv configDir("OSTREVIA_CONFIG_DIR", other.Path().c_str());
  MakeForm();
  ASSERT_NE(OpenForno(), nullptr);
  boxes_.Clear();
  answer_ = QString::fromStdString(folder_ + "/br.csv");
  filterAnswer_ = 2;
  Trigger("ItemExpCsv");
  EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Erro ao salvar configurações !")});
  EXPECT_EQ(fixture::ReadText(folder_ + "/br.csv").rfind("\xEF\xBB\xBFtime;Alfa (u);Beta\r\n", 0), 0u);
}

TEST_F(MainCsvExport, SaysWhyWhenItCannotExport) {
  ASSERT_NE(OpenForno(), nullptr);
  answer_ = QString::fromStdString(folder_ + "/nenhuma/forno.csv");
  Trigger("ItemExpCsv");
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].startsWith(QString::fromUtf8("Não foi possível exportar para \"") + answer_ + "\": "))
      << boxes_.Messages()[0].toStdString();

  // A readings list active: the same message as the text exports.
  auto* list = new QWidget;
  list->setObjectName("FormList");
  QMdiSubWindow* child = form_->MdiArea()->addSubWindow(list);
  child->show();
  form_->MdiArea()->setActiveSubWindow(child);
  boxes_.Clear();
  asked_.clear();
  Trigger("ItemExpCsv");
  EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Selecione um gráfico de arquivo ou coleta!")});
  EXPECT_TRUE(asked_.isEmpty());
}

}  // namespace
}  // namespace ostrevia
