// Headless monitoring through a lost port: ostrevia-sim's adapter pulled out for 5 s and put back, and a
// gateway (ostrevia-sim --listen) stopped for 5 s and started again. The history file gets its samples
// on time through the gap, no value during it and real values before and after; the status line names
// the lost port; the run ends as usual. ostrevia-cli monitor says the loss and the return once each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/comm_status.h"
#include "base/ole_datetime.h"
#include "base/settings_store.h"
#include "base/text_codec.h"
#include "history/history_reader.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "monitor/monitoring_session.h"
#include "support/programs.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/loopback.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kPort = 7;
constexpr float kNoValue = -9999.0f;
const std::string kLostText = "Conexão perdida na porta COM7. Tentando reconectar...";

std::string SetupText(const std::string& history) {
  return "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nReadTime=500\r\nDev_1=2|Vextrano|Modulo|\r\n"
         "\r\n[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0| | |0|\r\n"
         "TitleGraph=Linha\r\nHistoryFileName=" + history + "\r\nScanToSave=1\r\nMode=0\r\n";
}


// What the run saw, from the session's threads and the test's own.
struct Seen {
  std::mutex mutex;
  std::vector<std::pair<bool, unsigned>> changes;  // the link's losses and returns
  std::set<std::string> statusTexts;
  std::vector<std::string> said;
  size_t Changes() {
    std::lock_guard lock(mutex);
    return changes.size();
  }
};

// The pen's samples in the history file, classified: the runs of valid values and of no value.
struct Recorded {
  std::vector<float> values;
  std::vector<double> times;
  // "V" for a run of valid values, "N" for a run of no value: "VNV" is a gap between real values.
  std::string Runs() const {
    std::string runs;
    for (float v : values) {
      const char c = v == kNoValue ? 'N' : 'V';
      if (runs.empty() || runs.back() != c) runs += c;
    }
    return runs;
  }
  size_t NoValues() const { return static_cast<size_t>(std::count(values.begin(), values.end(), kNoValue)); }
  double LongestStepSeconds() const {
    double longest = 0;
    for (size_t i = 1; i < times.size(); ++i) longest = std::max(longest, (times[i] - times[i - 1]) * 86400.0);
    return longest;
  }
};

// The recorder's first sample comes 2 s after the poll starts: the port is lost 6 s after the start, so
// that real values come before the gap.
class LinkLossMonitoring : public ::testing::Test {
 protected:
  void TearDown() override {
    DDM_CloseDriver();
    Link().SetPortResolver(DefaultPortResolver);
  }

  // Starts ostrevia-sim with these arguments and waits until it serves.
  std::unique_ptr<fixture::RunningProgram> StartSimulator(const std::vector<std::string>& args, const std::string& out) {
    auto sim = std::make_unique<fixture::RunningProgram>(fixture::ProgramPath("ostrevia-sim"), args, out, out);
    EXPECT_TRUE(sim->Started());
    EXPECT_TRUE(sim->WaitForOutput("device(s)", 10s)) << sim->Output();
    return sim;
  }

  // Monitors COM7 (tied to `target`) until `done` says so or `limit` has passed; `during` runs on the
  // test's thread at every chart update (as the window timer would).
  Recorded Monitor(const std::string& target, const std::function<bool()>& done, std::chrono::seconds limit,
                   const std::function<void()>& during = {}) {
    Link().SetPortResolver([target](unsigned port) -> std::optional<std::string> {
      if (port == kPort) return target;
      return std::nullopt;
    });
    const std::string mon = folder_.File("set.mon");
    const std::string history = folder_.File("linha");
    fixture::WriteText(mon, Utf8ToCp1252(SetupText(history)));
    {
      MonitoringSession session([this](const std::string& text) {
        std::lock_guard lock(seen_.mutex);
        seen_.said.push_back(text);
      });
      session.SetLinkChange([this](bool lost, unsigned port) {
        std::lock_guard lock(seen_.mutex);
        seen_.changes.emplace_back(lost, port);
      });
      session.SetPollPeriod(500);
      const auto loaded = session.Load(mon);
      EXPECT_EQ(loaded.file.outcome, MonitoringLoadResult::kRead) << loaded.file.message;
      EXPECT_EQ(loaded.windows, 1u);
      EXPECT_TRUE(DDM_IfDriverExist());
      const auto until = Clock::now() + limit;
      while (Clock::now() < until && !done()) {
        session.UpdateWindows(Now());
        {
          std::lock_guard lock(seen_.mutex);
          seen_.statusTexts.insert(CommStatusText());
        }
        if (during) during();
        std::this_thread::sleep_for(250ms);
      }
      session.Stop();  // returns: no thread is stuck
    }
    EXPECT_FALSE(DDM_IfDriverExist());  // the session's end closes the link for good
    EXPECT_FALSE(Link().Lost());
    HistoryReadResult result;
    auto record = ReadHistoryFile(history + ".hst", HistoryKind::Current, &result);
    Recorded recorded;
    if (!record || record->LastError != 0) {
      ADD_FAILURE() << result.message;
      return recorded;
    }
    for (uint32_t i = 0; i < record->SampleCount[0]; ++i) {
      recorded.values.push_back(record->Values[0][i]);
      recorded.times.push_back(record->Times[0][i]);
    }
    return recorded;
  }

  // Real values, then no value through the gap, then real values again, every sample on time.
  void ExpectGapBetweenRealValues(const Recorded& recorded) {
    std::string values;
    for (float v : recorded.values) values += std::to_string(v) + " ";
    EXPECT_EQ(recorded.Runs(), "VNV") << values;
    // 5 s without the port at one sample a second: the samples of the gap are there, as no value.
    EXPECT_GE(recorded.NoValues(), 3u) << values;
    EXPECT_LE(recorded.NoValues(), 8u) << values;
    EXPECT_LT(recorded.LongestStepSeconds(), 2.5) << values;
    // No second carries two samples, however the recorder caught up after the gap.
    for (size_t i = 1; i < recorded.times.size(); ++i)
      EXPECT_GT(recorded.times[i], recorded.times[i - 1]) << "sample " << i << ": " << DateTimeToText(recorded.times[i]);
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.changes, (std::vector<std::pair<bool, unsigned>>{{true, kPort}, {false, kPort}}));
    EXPECT_EQ(seen_.statusTexts.count(kLostText), 1u);
    EXPECT_EQ(CommStatusText(), "");  // the last read, after the return, succeeded
    EXPECT_EQ(seen_.said, std::vector<std::string>{});
  }

  // Samples with a real value after the return.
  size_t ValuesAfterReturn() {
    const std::string name = folder_.File("linha.hst");
    if (!std::filesystem::exists(name)) return 0;
    auto record = ReadHistoryFile(name, HistoryKind::Current);
    if (!record || record->LastError != 0) return 0;
    size_t after = 0;
    bool gap = false;
    for (uint32_t i = 0; i < record->SampleCount[0]; ++i) {
      if (record->Values[0][i] == kNoValue) gap = true, after = 0;
      else if (gap) ++after;
    }
    return after;
  }

  fixture::ScratchFolder folder_;
  Seen seen_;
};

TEST_F(LinkLossMonitoring, AnAdapterPulledOutForFiveSecondsLeavesAGapOfNoValue) {
  const std::string tty = folder_.File("ttyAdapter");
  auto sim = StartSimulator({"--link", tty, "--device", "2:Vextrano", "--baud", "19200", "--unplug-after", "6",
                             "--replug-after", "5"},
                            folder_.File("sim.out"));
  ASSERT_TRUE(sim->Started());
  const Recorded recorded = Monitor(
      tty, [&] { return seen_.Changes() >= 2 && ValuesAfterReturn() >= 3; }, 30s);
  EXPECT_NE(sim->Output().find("unplugged " + tty), std::string::npos) << sim->Output();
  EXPECT_NE(sim->Output().find("plugged in again: " + tty), std::string::npos) << sim->Output();
  ExpectGapBetweenRealValues(recorded);
}

TEST_F(LinkLossMonitoring, AGatewayStoppedForFiveSecondsLeavesAGapOfNoValue) {
  const std::string url = "tcp://127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
  const std::vector<std::string> args = {"--listen", url, "--device", "2:Vextrano", "--baud", "19200"};
  auto sim = StartSimulator(args, folder_.File("sim1.out"));
  ASSERT_TRUE(sim->Started());
  const auto start = Clock::now();
  bool stopped = false, restarted = false;
  const Recorded recorded = Monitor(
      url, [&] { return restarted && seen_.Changes() >= 2 && ValuesAfterReturn() >= 3; }, 30s, [&] {
        if (!stopped && Clock::now() - start >= 6s) {
          stopped = true;
          EXPECT_EQ(sim->Stop(SIGTERM), 0);
        } else if (stopped && !restarted && Clock::now() - start >= 11s) {
          restarted = true;
          sim = StartSimulator(args, folder_.File("sim2.out"));
        }
      });
  ASSERT_TRUE(restarted);
  ExpectGapBetweenRealValues(recorded);
}

// ostrevia-cli monitor through an unplug: one line for the loss, one for the return, the run going on.
TEST_F(LinkLossMonitoring, TheCommandLineSaysTheLossAndTheReturnOnce) {
  const fixture::ScopedEnv configDir{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
  const std::string tty = folder_.File("ttyAdapter");
  {
    SettingsStore store(SettingsStore::DefaultPath());
    ASSERT_TRUE(PortMap(store).Tie(kPort, tty));
  }
  const std::string mon = folder_.File("cli.mon");
  fixture::WriteText(mon, Utf8ToCp1252(SetupText(folder_.File("cli"))));
  auto sim = StartSimulator({"--link", tty, "--device", "2:Vextrano", "--baud", "19200", "--unplug-after", "2",
                             "--replug-after", "3"},
                            folder_.File("sim.out"));
  fixture::RunningProgram cli(fixture::ProgramPath("ostrevia-cli"),
                              {"monitor", mon, "--seconds", "9", "--period", "500"}, folder_.File("cli.out"),
                              folder_.File("cli.out"));
  ASSERT_TRUE(cli.Started());
  EXPECT_EQ(cli.Wait(30s), 0) << cli.Output();
  const std::string out = cli.Output();
  const auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(kLostText + "\n"), 1u) << out;
  EXPECT_EQ(count("ostrevia-cli monitor: COM7 is back; the poll goes on\n"), 1u) << out;
  EXPECT_LT(out.find(kLostText), out.find("is back")) << out;
  EXPECT_NE(out.find("AI1=????"), std::string::npos) << out;  // the gap, charted as no value
}

}  // namespace
}  // namespace ostrevia
