// ostrevia-cli collect against the simulated logger: the history file it writes, the result texts, the
// erase only once the file is written, and the arguments it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/device.h"
#include "history/history_reader.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

constexpr uint8_t kAddress = 9;
constexpr float X = kNoValue;

using fixture::ProgramRun;

class CollectCli : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }

  // A fresh simulator with a logger of two channels and ten intervals.
  void Restart() {
    std::string error;
    sim::SimOptions options;
    options.echo = true;
    sim_ = sim::Simulator::Start({{kAddress, "Murlentrack"}}, options, &error);
    ASSERT_TRUE(sim_) << error;
    sim::LoggerSetup s;
    s.title = "Linha 4";
    for (int k : {0, 2}) {
      auto& c = s.channels[k];
      c.enabled = true;
      c.input_type = 20;
      c.signal = sim::LoggerSignal::kRamp;
      c.offset = static_cast<int16_t>(100 * k);
      c.amplitude = c.period = 1000;
      c.tag = "CANAL " + std::to_string(k + 1);
      c.unit = "mA";
    }
    s.channels[2].multiplier = 3;
    s.runs = {{{2024, 1, 15, 8, 0, 0}, 10}};
    Load(s);
  }

  void Load(const sim::LoggerSetup& s) {
    ASSERT_TRUE(sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { ASSERT_EQ(d.Load(s), ""); }));
  }

  ProgramRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), "collect");
    return fixture::RunCli(args);
  }
  std::vector<std::string> Args(const std::string& out, int address = kAddress, uint32_t baud = 115200) {
    return {"--port", sim_->SlavePath(), "--baud", std::to_string(baud), "--address", std::to_string(address), out};
  }
  sim::LoggerDevice::EraseLog EraseLog() {
    sim::LoggerDevice::EraseLog log;
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { log = d.Erase(); });
    return log;
  }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the command at 9600 baud on a line paced at that speed, and does `act` once the logger took the
  // request for its memory: the reply then takes a quarter of a second to go out, and the command
  // writes its file before it goes on.
  ProgramRun RunActingAfterTheMemory(std::vector<std::string> args, const std::function<void()>& act) {
    sim::SimOptions options = sim_->Options();
    options.pace = true;
    options.baud = 9600;
    sim_->SetOptions(options);
    sim_->ClearServedRequests();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done) {
        for (const sim::ServedRequest& r : sim_->ServedRequests()) {
          if (r.function != 114) continue;
          act();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    args.insert(args.end(), {"--baud", "9600"});  // the last one given counts
    ProgramRun run = Run(args);
    done = true;
    watcher.join();
    return run;
  }

  std::unique_ptr<sim::Simulator> sim_;
  fixture::ScratchFolder folder_;
};

TEST_F(CollectCli, WritesTheCollectionAsAHistoryFile) {
  const std::string out = folder_.File("coleta.hst");
  const ProgramRun run = Run(Args(out));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // From the first sample to the last: ten intervals of 10 s.
  EXPECT_EQ(run.out, "result 0\n" + out + ": 2 channels, 10 points each, 15/01/2024 08:00:00 to 15/01/2024 08:01:30\n");
  HistoryReadResult read;
  const auto record = ReadHistoryFile(out, HistoryKind::Legacy, &read);
  ASSERT_EQ(read.outcome, HistoryReadResult::kRead) << read.message;
  EXPECT_EQ(record->Title, "Linha 4");
  EXPECT_EQ(record->DriverName, "Murlentrack");
  EXPECT_EQ(record->Tag[2], "CANAL 3");
  EXPECT_EQ(record->Multiplier[2], 3);
  EXPECT_EQ(record->SampleCount[1], 0u);
  EXPECT_EQ(record->Values[0], (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(record->Values[2], (std::vector<float>{200, X, X, 203, X, X, 206, X, X, 209}));
  EXPECT_EQ(EraseLog().ends, 0);
}

TEST_F(CollectCli, ErasesTheMemoryOnlyOnceTheFileIsWritten) {
  const std::string out = folder_.File("apagar.hst");
  auto args = Args(out);
  args.insert(args.begin(), "--erase");
  const ProgramRun run = Run(args);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("memory erased\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(EraseLog().completed, 1);

}

TEST_F(CollectCli, AnOutputThatCannotBeWrittenLeavesTheLoggerWhole) {
  struct Case {
    const char* what;
    std::string out;
    int starts;  // erase starts the logger saw
  };
  const std::string busy = folder_.File("busy.hst");
  std::filesystem::create_directory(busy);
  const Case cases[] = {
      // The output cannot even be created: the logger is not told to start erasing.
      {"a folder that does not exist", folder_.File("no/such/folder/apagar.hst"), 0},
      // The file is written, but it cannot take the place of the folder of its name.
      {"a folder where the file should go", busy, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    auto args = Args(c.out);
    args.push_back("--erase");
    const ProgramRun failed = Run(args);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");  // no result line before the file is written
    EXPECT_NE(failed.err.find("\"" + c.out + "\""), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("the logger was not erased; its memory is intact\n"), std::string::npos) << failed.err;
    EXPECT_EQ(EraseLog().starts, c.starts);
    EXPECT_EQ(EraseLog().ends, 0);
    EXPECT_EQ(sim_->Register(kAddress, 195), 14);  // 10 + 4 words still in use
  }
  EXPECT_TRUE(std::filesystem::is_directory(busy));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"busy.hst"});  // no temporary file stays
}

// A download whose retries run out writes nothing (what stood at OUT stays as it was), says why on
// standard error and exits 1; with --erase the logger keeps everything.
TEST_F(CollectCli, ADownloadThatFailsLeavesNoFileAndSaysWhy) {
  const std::vector<uint8_t> before = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::string out;     // standard output: the result and the program's text
    std::string reason;  // on standard error
  };
  const Case cases[] = {
      {"a memory block that cannot be read",
       [this] { sim_->With<sim::LoggerDevice>(kAddress, [](sim::LoggerDevice& d) { d.FailMemoryReadsAt(5); }); },
       "result 3\nErro na coleta!\nErro: ", "a memory block could not be read (status "},
      {"a logger whose replies all fail their CRC",
       [this] {
         sim::SimOptions options = sim_->Options();
         options.fault_rate = 1;
         options.fault_kinds = {sim::FaultKind::kBadCrc};
         sim_->SetOptions(options);
       },
       "result 1\nErro na leitura da 1ª parte da configuração!\nErro: CRC inválido\n",
       "the first configuration part could not be read (status 7)"},
  };
  for (const Case& c : cases) {
    for (const bool erase : {false, true}) {
      for (const bool existing : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (erase ? ", --erase" : "") + (existing ? ", over a file" : ""));
        Restart();
        c.fault();
        const std::string out = folder_.File("coleta.hst");
        std::filesystem::remove(out);
        if (existing) fixture::WriteBytes(out, before);
        auto args = Args(out);
        if (erase) args.push_back("--erase");
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
        EXPECT_NE(run.err.find("ostrevia-cli collect: " + c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(out + " was not written\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("the logger was not erased; its memory is intact\n") != std::string::npos, erase)
            << run.err;
        if (existing) {
          EXPECT_EQ(fixture::ReadBytes(out), before);
        } else {
          EXPECT_FALSE(std::filesystem::exists(out));
        }
        EXPECT_EQ(Files().size(), existing ? 1u : 0u);  // no temporary file stays either
        EXPECT_EQ(EraseLog().ends, 0);
        EXPECT_EQ(sim_->Register(kAddress, 195), 14);
      }
    }
  }
}

// Bytes nobody asked for come on the line during the download: the logger answers its reads in time
// and its writes late, so the replies to the erase start come unasked. The file is written, the logger is
// not told to end the erase, and the command says why and exits 3.
TEST_F(CollectCli, ADisturbedDownloadKeepsTheFileAndTheLoggersMemory) {
  const ReadTimeouts timeouts = TimeoutsFor(4800, 150);  // the command's line
  const int64_t write = ReadBudgetMs(timeouts, 8), pointers = ReadBudgetMs(timeouts, 5 + 2 * 14);
  sim::SimOptions options = sim_->Options();
  options.echo = false;
  options.reply_delay = std::chrono::milliseconds((write + pointers) / 2);
  sim_->SetOptions(options);
  const std::string out = folder_.File("ruido.hst");
  auto args = Args(out, kAddress, 4800);
  args.push_back("--erase");
  const ProgramRun run = Run(args);
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("result 0\n" + out + ": 2 channels, 10 points each")) << run.out;
  EXPECT_EQ(run.out.find("memory erased"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the logger's memory was not erased: bytes nobody asked for came on the line during the "
                         "download"),
            std::string::npos)
      << run.err;
  HistoryReadResult read;
  const auto record = ReadHistoryFile(out, HistoryKind::Legacy, &read);
  ASSERT_EQ(read.outcome, HistoryReadResult::kRead) << read.message;
  EXPECT_EQ(record->SampleCount[0], 10u);
  EXPECT_GE(EraseLog().starts, 1);
  EXPECT_EQ(EraseLog().ends, 0);
  EXPECT_EQ(sim_->Register(kAddress, 195), 14);
}

// An erase write the logger does not acknowledge is judged by the logger's count of words written.
TEST_F(CollectCli, AnUnacknowledgedEraseIsToldAsTheLoggerShowsIt) {
  struct Case {
    const char* what;
    std::function<void()> before;  // before the command runs
    std::function<void()> act;     // once the memory is read
    int status;
    bool memoryErased;  // "memory erased" on standard output
    std::string said;   // on standard error
    int completed;      // erases the logger carried out
  };
  auto logger = [this](std::function<void(sim::LoggerDevice&)> f) {
    return [this, f] { sim_->With<sim::LoggerDevice>(kAddress, f); };
  };
  const Case cases[] = {
      // The first end is carried out, its reply is lost, and the logger refuses the rest.
      {"the logger erased, its reply lost", {},
       logger([](sim::LoggerDevice& d) {
         d.WriteRegister(153, 0);
         d.FailEraseWrites(5);
       }),
       0, true, "but its count of words written now reads 0: its memory is erased\n", 1},
      {"the logger refuses every erase write", logger([](sim::LoggerDevice& d) { d.FailEraseWrites(10); }), {}, 3,
       false, "the logger's memory was not erased (status 5): it still holds 14 words\n", 0},
      // The logger erases at the first end, but neither its replies nor its count come back.
      {"every reply from the end on lost", {},
       [this] {
         sim::SimOptions options = sim_->Options();
         options.fault_rate = 1;
         options.fault_kinds = {sim::FaultKind::kNoReply};
         sim_->SetOptions(options);
       },
       3, false,
       "it is unknown whether the logger's memory was erased: the logger did not acknowledge the erase (status 8) "
       "and its count of words written could not be read (status 8); collect again to see what it still holds\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    if (c.before) c.before();
    const std::string out = folder_.File("apagar.hst");
    auto args = Args(out);
    args.push_back("--erase");
    const ProgramRun run = RunActingAfterTheMemory(args, [&] {
      if (c.act) c.act();
    });
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with("result 0\n" + out + ": 2 channels")) << run.out;
    EXPECT_EQ(run.out.ends_with("memory erased\n"), c.memoryErased) << run.out;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("memory was not erased") == std::string::npos, c.completed == 1) << run.err;
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(EraseLog().completed, c.completed);
  }
}

TEST_F(CollectCli, PrintsTheResultAndItsTextAndWritesNothingOnFailure) {
  sim::LoggerSetup empty;
  empty.runs.clear();
  struct Case {
    const char* what;
    bool emptyLogger;
    int address;
    int state;
    std::string out;
  };
  const Case cases[] = {
      {"no acquisitions", true, kAddress, 0, "result 4\nNão há aquisições para coletar!\n"},
      {"logger state 3", false, kAddress, 3, "result 9\nRelógio e Memórias não localizados!\n"},
      {"nobody at the address", false, 200, 0, "result 1\nErro na leitura da 1ª parte da configuração!\nErro: Timeout\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    if (c.emptyLogger) Load(empty);
    sim_->SetRegister(kAddress, 9, static_cast<uint16_t>(c.state));
    const std::string out = folder_.File("falha.hst");
    const ProgramRun run = Run(Args(out, c.address));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST_F(CollectCli, RefusesBadArgumentsAndPorts) {
  const std::string out = folder_.File("x.hst");
  const std::string port = sim_->SlavePath();
  const std::vector<std::vector<std::string>> bad = {
      {"--baud", "9600", "--address", "1", out},
      {"--port", port, "--baud", "9601", "--address", "1", out},
      {"--port", port, "--baud", "9600", "--address", "0", out},
      {"--port", port, "--baud", "9600", "--address", "248", out},
      {"--port", port, "--baud", "9600", "--address", "1"},
      {"--port", port, "--baud", "9600", "--address", "1", out, out},
      {"--port", port, "--baud", "9600", "--address", "1", "--wipe", out},
      {"--port", folder_.File("ttyNone"), "--baud", "9600", "--address", "1", out},
  };
  for (const auto& args : bad) {
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args.size() << " " << run.err;
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_EQ(sim_->RequestCount(kAddress), 0u);
}

}  // namespace
}  // namespace ostrevia
