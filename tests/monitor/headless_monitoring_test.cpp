// Headless monitoring from end to end: the simulated network on a pseudo-terminal, a .mon set-up with
// two monitors that record, the poll and recorder threads running for a few seconds; the history files
// read back agree with what the monitors charted.
#include "monitor/monitoring_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "base/text_codec.h"
#include "history/history_reader.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "simulator.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

constexpr int kPort = 7;

std::string SetupText(const std::string& folder) {
  return "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nReadTime=1000\r\n"
         "Dev_1=2|Vextrano|Modulo|\r\nDev_2=4|K740|Forno|\r\nDev_3=9|K740|Mudo|\r\nDev_5=6|K74x_LOP|Laço|\r\n"
         "\r\n[Graph 1]\r\n"
         // 12.34 (then 23.45) below the Lo limit 30; 25.3 above the Hi limit 25.
         "Pen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0|30| |0|\r\n"
         "Pen2=Forno|Temperatura|T|°C|1|33023|0|2|0| |25|1|\r\n"
         "Const0=1|25|Ref|°C|Vinte e cinco|65280|2|1|\r\nConst1=0|0|x|y|z|0|0|1|\r\n"
         "TitleGraph=Linha 1\r\nHistoryFileName=" + folder + "/g1\r\nScanToSave=1\r\nMode=0\r\n"
         "\r\n[Graph 2]\r\n"
         "Pen1=Forno|Setpoint|SP| |0|255|\r\n"
         "Pen3=Mudo|Temperatura|X| |0|255|\r\n"
         "Pen4=Laço|Temperatura Laço 1|L1|°C|1|255|\r\n"
         "TitleGraph=Linha 2\r\nHistoryFileName=" + folder + "/g2.hst\r\nScanToSave=1\r\nMode=0\r\n";
}

// What a session says, from any of its threads.
class Said {
 public:
  MonitoringSession::Say Sink() {
    return [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back(text);
    };
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class HeadlessMonitoring : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    simulator_ = sim::Simulator::Start({{2, "Vextrano"}, {4, "K740"}, {6, "K74x_LOP"}}, {}, &error);
    ASSERT_TRUE(simulator_) << error;
    for (auto [address, reg, value] : std::vector<std::tuple<uint8_t, uint16_t, uint16_t>>{
             {2, 100, 1234}, {4, 1, 253}, {4, 2, 300}, {6, 512, 1480}})
      ASSERT_TRUE(simulator_->SetRegister(address, reg, value));
    const std::string path = simulator_->SlavePath();
    Link().SetPortResolver([path](unsigned port) -> std::optional<std::string> {
      if (port == kPort) return path;
      return std::nullopt;
    });
  }
  void TearDown() override {
    DDM_CloseDriver();
    Link().SetPortResolver(DefaultPortResolver);
  }

  std::unique_ptr<sim::Simulator> simulator_;
  fixture::ScratchFolder folder_;
};

TEST_F(HeadlessMonitoring, TwoRecordingMonitorsWriteWhatTheyChart) {
  // g2.hst exists already: it is continued, its header kept.
  fixture::HistoryFixture old;
  old.Type("Antigo").Title("Antes");
  old.Pen(1, {1, "K740", "Forno", "Setpoint", "SP", ""});
  old.Pen(3, {1, "K740", "Mudo", "Temperatura", "X", ""});
  old.Pen(4, {1, "K74x_LOP", "Laço", "Temperatura Laço 1", "L1", "\xB0" "C", 1});
  old.Sample(fixture::OleDate(2026, 1, 2, 3, 4, 5), {290, 0, -9999, 1400});
  const std::string g2 = folder_.File("g2.hst");
  old.WriteTo(g2);
  const size_t oldSize = old.Bytes().size();

  const std::string mon = folder_.File("set.mon");
  fixture::WriteText(mon, Utf8ToCp1252(SetupText(folder_.Path())));

  Said said;
  MonitoringSession session(said.Sink());
  session.SetPollPeriod(250);
  const auto loaded = session.Load(mon);
  ASSERT_EQ(loaded.file.outcome, MonitoringLoadResult::kRead) << loaded.file.message;
  ASSERT_EQ(loaded.windows, 2u);
  EXPECT_TRUE(session.PollEnabled());
  EXPECT_EQ(session.Windows()[0]->Caption, folder_.Path() + "/g1 - Monitoração e Aquisição");

  // What each monitor charted, per pen: the values of valid readings.
  std::map<std::pair<int, int>, std::set<float>> charted;
  const auto seen = [&](int w, int k) -> const std::set<float>& { return charted[std::make_pair(w, k)]; };
  // The register changes once the first record is in; the run ends two records after the change.
  const std::string g1Name = folder_.File("g1.hst");
  const auto records = [&] {
    const size_t size = fixture::ReadBytes(g1Name).size();
    return size < 2044 ? size_t{0} : (size - 2044) / 88;
  };
  size_t changedAt = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    const size_t n = records();
    if (changedAt == 0 && n >= 1) {
      ASSERT_TRUE(simulator_->SetRegister(2, 100, 2345));
      changedAt = n;
    }
    // Two records after the change, and the window has charted the new value (a poll step that waits
    // out the silent device holds the network lock, and the window's update with it).
    if (changedAt != 0 && n >= changedAt + 2 && seen(0, 0).count(23.45f)) break;
    const auto updates = session.UpdateWindows(Now());
    for (size_t w = 0; w < updates.size(); ++w)
      for (int k = 0; k < kMonitorPens; ++k)
        if (updates[w].Pens[k].Charted && updates[w].Pens[k].Reading.Valid)
          charted[std::make_pair(static_cast<int>(w), k)].insert(static_cast<float>(updates[w].Pens[k].Reading.Value));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_NE(changedAt, 0u) << "no record was written";
  const MonitorWindow& first = *session.Windows()[0];
  EXPECT_EQ(first.Pens[0].Mark.Text, " Lo ");
  EXPECT_EQ(first.Pens[1].Mark.Text, " Hi ");
  EXPECT_EQ(session.Windows()[1]->Pens[2].ValueText, "----");  // the silent device is still awaited
  session.Stop();

  // g1: a new file, header first.
  HistoryReadResult result;
  auto g1 = ReadHistoryFile(folder_.File("g1.hst"), HistoryKind::Current, &result);
  ASSERT_EQ(g1->LastError, 0) << result.message;
  const uint32_t n1 = g1->SampleCount[0];
  ASSERT_GE(n1, 3u);
  EXPECT_EQ(fixture::ReadBytes(folder_.File("g1.hst")).size(), 2044u + 88u * n1);
  EXPECT_EQ(g1->Title, "Linha 1");
  EXPECT_EQ(g1->DriverName, "Vextrano");
  ASSERT_EQ(result.used, (std::array<bool, 20>{true, true, false, false, false, false, false, false, true}));
  for (uint32_t i = 0; i < n1; ++i) {
    SCOPED_TRACE("g1 sample " + std::to_string(i));
    EXPECT_EQ(seen(0, 0).count(g1->Values[0][i]), 1u) << g1->Values[0][i];
    EXPECT_EQ(seen(0, 1).count(g1->Values[1][i]), 1u) << g1->Values[1][i];
    EXPECT_EQ(g1->Alarms[0][i], -1.0f);  // below Lo
    EXPECT_EQ(g1->Alarms[1][i], 1.0f);   // above Hi
    EXPECT_EQ(g1->Values[8][i], 25.0f);  // the first constant line
    EXPECT_EQ(g1->Alarms[8][i], -9999.0f);
    if (i > 0) {
      EXPECT_GE(g1->Times[0][i], g1->Times[0][i - 1]);  // a late record may share its second
    }
  }
  EXPECT_FLOAT_EQ(g1->Values[1][0], 25.3f);
  EXPECT_FLOAT_EQ(g1->Values[0][0], 12.34f);
  EXPECT_FLOAT_EQ(g1->Values[0][n1 - 1], 23.45f);  // the register changed half way
  EXPECT_EQ(seen(0, 0), (std::set<float>{12.34f, 23.45f}));

  // g2: continued, its own header kept; the silent device recorded as no value.
  auto g2r = ReadHistoryFile(g2, HistoryKind::Current, &result);
  ASSERT_EQ(g2r->LastError, 0) << result.message;
  const uint32_t n2 = g2r->SampleCount[0];
  ASSERT_GE(n2, 3u);
  EXPECT_EQ(fixture::ReadBytes(g2).size(), oldSize + 88u * (n2 - 1));
  EXPECT_EQ(g2r->DriverName, "Antigo");
  EXPECT_EQ(g2r->Title, "Antes");
  for (uint32_t i = 1; i < n2; ++i) {
    SCOPED_TRACE("g2 sample " + std::to_string(i));
    EXPECT_EQ(g2r->Values[0][i], 300.0f);
    EXPECT_EQ(g2r->Values[2][i], -9999.0f);
    EXPECT_FLOAT_EQ(g2r->Values[3][i], 148.0f);
    EXPECT_EQ(g2r->Alarms[0][i], 0.0f);
  }
  EXPECT_TRUE(seen(1, 2).empty());
  EXPECT_EQ(said.Lines(), std::vector<std::string>{});
}

TEST_F(HeadlessMonitoring, AFileThatCannotBeContinuedOrABadNumberStopsNoOtherMonitoring) {
  // Graph 1 records into a legacy-format file, which cannot be continued; Graph 2 into a file of a
  // folder that does not exist, by a name the loader repairs; Graph 3 holds a width that is not a
  // number in its second pen, after a constant line and a first pen read whole.
  const std::string legacy = folder_.File("old.hst");
  fixture::HistoryFixture(fixture::HistoryFixture::kLegacy).Sample(fixture::OleDate(2026, 1, 2, 3, 4, 5), {1})
      .WriteTo(legacy);
  const auto legacyBytes = fixture::ReadBytes(legacy);
  const std::string mon = folder_.File("bad.mon");
  fixture::WriteText(mon, Utf8ToCp1252("[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\n"
                                       "Dev_1=2|Vextrano|Modulo|\r\nDev_2=4|K740|Forno|\r\n"
                                       "[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0| | |0|\r\n"
                                       "TitleGraph=Um\r\nHistoryFileName=" + legacy + "\r\nScanToSave=1\r\n"
                                       "[Graph 2]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|\r\n"
                                       "HistoryFileName=" + folder_.File("none/a|b") + "\r\n"
                                       "[Graph 3]\r\nPen1=Forno|Temperatura|T|C|1|4080|0|3|0| | |0|\r\n"
                                       "Pen2=Forno|Setpoint|SP|C|0|255|0|largo|0| | |0|\r\n"
                                       "Const0=1|40|Ref|C|Quarenta|65280|0|2|\r\nTitleGraph=Tres\r\n"
                                       "[Graph 4]\r\nTitleGraph=Quatro\r\n"));
  Said said;
  MonitoringSession session(said.Sink());
  session.SetPollPeriod(100);
  const auto loaded = session.Load(mon);
  EXPECT_EQ(loaded.file.outcome, MonitoringLoadResult::kStopped);
  EXPECT_EQ(loaded.notRecording, (std::vector<std::string>{legacy, folder_.File("none/a_b.hst")}));
  ASSERT_EQ(loaded.windows, 3u);  // the fourth section is not read

  // The first monitor polls and charts without recording.
  const MonitorWindow& first = *session.Windows()[0];
  EXPECT_FALSE(first.Recorder);
  EXPECT_TRUE(first.ChartTimerRunning);
  bool charted = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!charted && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto updates = session.UpdateWindows(Now());
    charted = updates[0].Pens[0].Charted && updates[0].Pens[0].Reading.Valid &&
              updates[0].Pens[0].Reading.Value == 12.34;
  }
  EXPECT_TRUE(charted);

  // The third was created before the bad number: what was read before it is set, nothing is applied.
  const MonitorWindow& third = *session.Windows()[2];
  EXPECT_EQ(third.Caption, "Monitoração 3");
  EXPECT_FALSE(third.ChartTimerRunning);
  EXPECT_FALSE(third.Pens[0].SeriesVisible);
  EXPECT_EQ(third.Pens[0].SeriesColour, 4080u);
  EXPECT_EQ(third.Pens[0].Width, 3);
  EXPECT_EQ(third.Pens[1].SeriesColour, kPenColours[1]);
  EXPECT_TRUE(third.Constants[0].Visible);
  EXPECT_EQ(session.ConstantLines().GetValue(0), 40);
  EXPECT_EQ(session.Devices().FindByName("Forno")->UseCount, 0);
  session.Stop();

  EXPECT_EQ(fixture::ReadBytes(legacy), legacyBytes);
  const std::vector<std::string> lines = said.Lines();
  const auto says = [&](const std::string& part) {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(says("\"" + legacy + "\" não é um arquivo histórico")) << testing::PrintToString(lines);
  EXPECT_TRUE(says("\"largo\"")) << testing::PrintToString(lines);
}

TEST_F(HeadlessMonitoring, APortNumberOutsideTheRangeOpensNoPort) {
  for (const char* port : {"0", "257", "-1"}) {
    std::vector<std::string> said;
    MonitoringSession session([&](const std::string& text) { said.push_back(text); });
    const std::string mon = folder_.File(std::string("port") + port + ".mon");
    fixture::WriteText(mon,
                       std::string("[Comm Config]\r\nPort=") + port + "\r\nBaud=19200\r\nDev_1=2|Vextrano|Modulo|\r\n");
    session.Load(mon);
    session.Stop();
    ASSERT_FALSE(said.empty()) << port;
    EXPECT_NE(said.front().find("outside 1 to 255"), std::string::npos) << said.front();
    EXPECT_FALSE(DDM_IfDriverExist()) << port;
  }
}

// The link opens only at a rate the file names from the baud list; a "Baud" that names none (missing,
// whose default "0" is no entry, empty, or not in the list) opens no link and says so.
TEST_F(HeadlessMonitoring, OnlyABaudOfTheListOpensTheLink) {
  struct Case {
    const char* baudLine;  // the "Baud" line of [Comm Config], if any
    const char* named;     // the stored text the message names; null: the link opens
  };
  const Case cases[] = {
      {"Baud=19200\r\n", nullptr}, {"Baud=115200\r\n", nullptr}, {"", "0"},
      {"Baud=\r\n", ""},          {"Baud=12345\r\n", "12345"},   {"Baud=49664\r\n", "49664"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baudLine);
    std::vector<std::string> said;
    std::mutex saidMutex;
    {
      MonitoringSession session([&](const std::string& text) {
        std::lock_guard lock(saidMutex);
        said.push_back(text);
      });
      const std::string mon = folder_.File("baud.mon");
      fixture::WriteText(mon, std::string("[Comm Config]\r\nPort=7\r\nTimeout=40\r\n") + c.baudLine +
                                  "Dev_1=2|Vextrano|Modulo|\r\n\r\n[Graph 1]\r\n"
                                  "Pen1=Modulo|Entrada Analógica 1|AI1|V|2|255|\r\nMode=0\r\n");
      ASSERT_EQ(session.Load(mon).windows, 1u);
      session.Stop();
      EXPECT_EQ(DDM_IfDriverExist(), c.named == nullptr);
      std::lock_guard lock(saidMutex);
      if (c.named == nullptr) {
        EXPECT_TRUE(said.empty()) << said.front();
      } else {
        EXPECT_EQ(said, (std::vector<std::string>{"Monitoração 1: A Porta Serial COM7 está em uso ou é inexistente\n"
                                                  "Baud Rate: \"" + std::string(c.named) + "\""}));
      }
    }
    DDM_CloseDriver();
  }
}

TEST_F(HeadlessMonitoring, AFileThatCannotBeOpenedLoadsNothing) {
  MonitoringSession session(nullptr);
  const auto loaded = session.Load(folder_.File("none.mon"));
  EXPECT_EQ(loaded.file.outcome, MonitoringLoadResult::kNotOpened);
  EXPECT_EQ(loaded.windows, 0u);
  EXPECT_FALSE(session.PollEnabled());
  EXPECT_EQ(session.Devices().Count(), 0u);
}


// A poll step that holds the network for seconds (a gateway whose connection hangs, devices timing out)
// keeps the recorder waiting; when it gets its turn again it writes one record and goes on at its rate,
// not one record per step until it has caught up: no second of the file carries two samples.
TEST_F(HeadlessMonitoring, ARecorderHeldUpForSecondsWritesEverySecondOnce) {
  const std::string mon = folder_.File("stall.mon");
  fixture::WriteText(mon, Utf8ToCp1252("[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\n"
                                       "Dev_1=2|Vextrano|Modulo|\r\n[Graph 1]\r\n"
                                       "Pen1=Modulo|Entrada Analógica 1|AI1|V|2|255|\r\n"
                                       "HistoryFileName=" + folder_.File("stall") + "\r\nScanToSave=1\r\n"));
  const std::string history = folder_.File("stall.hst");
  auto samples = [&] {
    const size_t size = fixture::ReadBytes(history).size();
    return size < 2044 ? 0 : (size - 2044) / 88;
  };
  {
    MonitoringSession session(nullptr);
    session.SetPollPeriod(250);
    ASSERT_EQ(session.Load(mon).windows, 1u);
    auto waitFor = [&](size_t n) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (samples() < n && std::chrono::steady_clock::now() < until) {
        session.UpdateWindows(Now());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return samples() >= n;
    };
    ASSERT_TRUE(waitFor(2));
    {
      // The network held as a long poll step holds it.
      std::lock_guard lock(NetworkLock());
      std::this_thread::sleep_for(std::chrono::milliseconds(3600));
    }
    const size_t before = samples();
    ASSERT_TRUE(waitFor(before + 4));
    session.Stop();
  }
  auto record = ReadHistoryFile(history, HistoryKind::Current);
  ASSERT_EQ(record->LastError, 0);
  ASSERT_GE(record->SampleCount[0], 6u);
  for (size_t i = 1; i < record->SampleCount[0]; ++i)
    EXPECT_GT(record->Times[0][i], record->Times[0][i - 1]) << "sample " << i << ": " << DateTimeToText(record->Times[0][i]);
}

}  // namespace
}  // namespace ostrevia
