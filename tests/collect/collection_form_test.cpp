// The collection as the program runs it, against the simulated logger on a pseudo-terminal: the chart
// window opened on the collected record, the erase only after a clean download, a silent logger told by
// the collection error texts, and a link that cannot be opened.
#include "collect/collection_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "collect/collect_session.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"

namespace ostrevia {
namespace {

using viewing_test::FakeHost;

constexpr uint8_t kAddress = 4;
constexpr uint16_t kBaud19200 = 19200;

// Two channels, one of them stored every third interval, in one run of 5000 intervals: three memory
// blocks.
sim::LoggerSetup TwoChannels() {
  sim::LoggerSetup s;
  s.title = "Estufa 2";
  s.channels[0].enabled = true;
  s.channels[0].tag = "Temp";
  s.channels[0].unit = "C";
  s.channels[0].input_type = 8;  // tenths
  s.channels[2].enabled = true;
  s.channels[2].tag = "Umid";
  s.channels[2].multiplier = 3;
  s.channels[2].signal = sim::LoggerSignal::kSine;
  s.runs = {{{2025, 6, 2, 8, 0, 0}, 5000}};
  return s;
}

class CollectionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = sim::Simulator::Start({{kAddress, "Murlentrack"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    Load(TwoChannels());
    Link().line.Timeout = 40;
    DDM_CloseDriver();
    request_.Name = "Estufa";
    request_.TypeName = "Murlentrack";
    request_.SlaveAddress = kAddress;
    request_.PortName = "COM9";
    request_.PollEnabled = &poll_;
    request_.OpenLink = [this] { return Link().OpenDriverPath(sim_->SlavePath(), kBaud19200); };
  }
  void TearDown() override { DDM_CloseDriver(); }

  void Load(const sim::LoggerSetup& setup) {
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { ASSERT_EQ(d.Load(setup), ""); });
  }
  sim::LoggerDevice::EraseLog Erase() {
    sim::LoggerDevice::EraseLog log;
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { log = d.Erase(); });
    return log;
  }
  uint64_t WordsWritten() {
    uint64_t words = 0;
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { words = d.WordsWritten(); });
    return words;
  }

  // What the core collects from the logger as it is now.
  Device CoreRecord() {
    Device logger;
    logger.Name = request_.Name;
    logger.TypeName = request_.TypeName;
    logger.SlaveAddress = kAddress;
    Device record;
    EXPECT_EQ(CollectLogger(logger, record, nullptr, request_.OpenLink).result, 0);
    return record;
  }

  std::unique_ptr<QWidget> Run() {
    CollectionReport report = RunCollection(host_, request_);
    outcome_ = report.Outcome;
    if (report.Window) report.Window->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
    return std::unique_ptr<QWidget>(report.Window);
  }

  std::unique_ptr<sim::Simulator> sim_;
  std::atomic<bool> poll_{true};
  CollectionRequest request_;
  CollectOutcome outcome_;
  FakeHost host_;
  ScopedMessageBoxes boxes_;
};

TEST_F(CollectionWindow, OpensAChartOfWhatTheLoggerHolds) {
  const Device expected = CoreRecord();
  ASSERT_EQ(expected.SampleCount[0], 5000u);
  const std::unique_ptr<QWidget> window = Run();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
  auto* chart = qobject_cast<HistoryChartForm*>(window.get());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->objectName(), "FormFile");
  EXPECT_EQ(chart->windowTitle(), "Estufa 2");
  const Device& shown = *chart->Record();
  EXPECT_EQ(shown.Title, expected.Title);
  EXPECT_EQ(shown.FirstTime, expected.FirstTime);
  EXPECT_EQ(shown.LastTime, expected.LastTime);
  EXPECT_EQ(shown.Interval, expected.Interval);
  EXPECT_EQ(shown.SerialNumber, expected.SerialNumber);
  ASSERT_EQ(shown.Values.size(), expected.Values.size());
  for (size_t slot = 0; slot < expected.Values.size(); ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(shown.Tag[slot], expected.Tag[slot]);
    EXPECT_EQ(shown.Multiplier[slot], expected.Multiplier[slot]);
    EXPECT_EQ(shown.SampleCount[slot], expected.SampleCount[slot]);
    EXPECT_EQ(shown.Values[slot], expected.Values[slot]);
    EXPECT_EQ(shown.Times[slot], expected.Times[slot]);
  }
  // The chart draws every sample that has a value: each one of the first channel, a third of the other.
  int drawn = 0;
  for (size_t slot = 0; slot < expected.Values.size(); ++slot) {
    const int valued = static_cast<int>(std::count_if(expected.Values[slot].begin(), expected.Values[slot].end(),
                                                      [](float v) { return v != kNoValue; }));
    EXPECT_EQ(chart->ChartFile()->SeriesData(static_cast<int>(slot))->size(), valued) << slot;
    drawn += valued;
  }
  EXPECT_EQ(drawn, 5000 + 1667);
  EXPECT_EQ(host_.count, 1);
  // The progress window showed the collection, then the loading.
  ASSERT_GE(host_.progress.captions.size(), 2u);
  EXPECT_EQ(host_.progress.captions.front(), "Coleta");
  EXPECT_EQ(host_.progress.captions.back(), "Arquivo gráfico");
  EXPECT_FALSE(host_.progress.shown);
  // The link was opened for the collection and closed after it; the poll runs again as before.
  EXPECT_FALSE(DDM_IfDriverExist());
  EXPECT_TRUE(poll_);
  EXPECT_EQ(Erase().starts + Erase().ends, 0);
}

// The memory is erased only when every block came in and the decode is done; otherwise the logger keeps it.
TEST_F(CollectionWindow, TheMemoryIsErasedOnlyAfterACleanDownload) {
  const struct {
    const char* what;
    std::function<void(sim::LoggerDevice&)> fault;
    bool window;
    int erased;              // erases the logger completed
    const char* message;     // the start of the one message, or none
  } cases[] = {
      {"clean", {}, true, 1, nullptr},
      {"a block that cannot be read", [](sim::LoggerDevice& d) { d.FailMemoryReadsAt(3000); }, false, 0,
       "Erro na coleta!\nErro: "},
      {"an erase the logger refuses", [](sim::LoggerDevice& d) { d.FailEraseWrites(5); }, true, 0,
       "A memória de \"Estufa\" não foi apagada: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(TwoChannels());
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) {
      if (c.fault) c.fault(d);
    });
    const uint64_t before = WordsWritten();
    const int erasedBefore = Erase().completed;
    ASSERT_GT(before, 0u);
    boxes_.Clear();
    request_.Erase = true;
    const std::unique_ptr<QWidget> window = Run();
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { d.FailMemoryReadsAt(std::nullopt); });
    EXPECT_EQ(window != nullptr, c.window);
    EXPECT_EQ(Erase().completed - erasedBefore, c.erased);
    EXPECT_EQ(WordsWritten(), c.erased ? 0u : before);
    if (window) {
      EXPECT_EQ(static_cast<HistoryChartForm*>(window.get())->Record()->SampleCount[0], 5000u);
    }
    if (!c.message) {
      EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
    } else {
      ASSERT_EQ(boxes_.Messages().size(), 1);
      EXPECT_TRUE(boxes_.Messages()[0].startsWith(QString::fromUtf8(c.message))) << boxes_.Messages()[0].toStdString();
    }
  }
}

// A download that fails opens no chart: the window tells the collection error text and nothing else,
// with or without the erase asked for, and the logger keeps its memory.
TEST_F(CollectionWindow, AFailedDownloadIsToldByItsErrorTextAlone) {
  const struct {
    const char* what;
    std::function<void()> fault;
    const char* message;
  } cases[] = {
      {"a block that cannot be read",
       [this] { sim_->With<sim::LoggerDevice>(kAddress, [](sim::LoggerDevice& d) { d.FailMemoryReadsAt(3000); }); },
       "Erro na coleta!\nErro: "},
      {"every reply with a bad CRC",
       [this] {
         sim::SimOptions options;
         options.fault_rate = 1;
         options.fault_kinds = {sim::FaultKind::kBadCrc};
         sim_->SetOptions(options);
       },
       "Erro na leitura da 1ª parte da configuração!\nErro: CRC inválido"},
  };
  for (const auto& c : cases) {
    for (const bool erase : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (erase ? ", erasing" : ""));
      Load(TwoChannels());
      sim_->SetOptions({});
      c.fault();
      const uint64_t before = WordsWritten();
      const int endsBefore = Erase().ends;
      boxes_.Clear();
      request_.Erase = erase;
      const std::unique_ptr<QWidget> window = Run();
      sim_->SetOptions({});
      sim_->With<sim::LoggerDevice>(kAddress, [](sim::LoggerDevice& d) { d.FailMemoryReadsAt(std::nullopt); });
      EXPECT_EQ(window, nullptr);
      EXPECT_NE(outcome_.result, 0);
      ASSERT_EQ(boxes_.Messages().size(), 1);
      EXPECT_TRUE(boxes_.Messages()[0].startsWith(QString::fromUtf8(c.message))) << boxes_.Messages()[0].toStdString();
      EXPECT_EQ(Erase().ends, endsBefore);
      EXPECT_EQ(WordsWritten(), before);
    }
  }
}

TEST_F(CollectionWindow, ASilentLoggerIsToldByTheCollectionTextsAndKeepsItsMemory) {
  sim::SimOptions silent;
  silent.fault_rate = 1;
  silent.fault_kinds = {sim::FaultKind::kNoReply};
  sim_->SetOptions(silent);
  request_.Erase = true;
  const std::unique_ptr<QWidget> window = Run();
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(outcome_.result, 1);
  EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Erro na leitura da 1ª parte da configuração!\nErro: Timeout")});
  // The window counted itself and closed again; nothing was written to the erase register.
  EXPECT_EQ(host_.count, 0);
  EXPECT_EQ(host_.closed, 1);
  EXPECT_EQ(Erase().starts + Erase().ends, 0);
  EXPECT_GT(WordsWritten(), 0u);
  EXPECT_TRUE(poll_);
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(CollectionWindow, ALinkThatCannotBeOpenedReadsNothingAndSaysWhy) {
  request_.OpenLink = [] { return Link().OpenDriverPath("/nonexistent/ttyCOLETA", kBaud19200); };
  const std::unique_ptr<QWidget> window = Run();
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(host_.count, 0);
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].startsWith("A Porta Serial COM9 não pôde ser aberta para a coleta: "))
      << boxes_.Messages()[0].toStdString();
  EXPECT_EQ(sim_->RequestCount(kAddress), 0u);
  EXPECT_TRUE(poll_);
}

}  // namespace
}  // namespace ostrevia
