// ostrevia-cli collect against the simulated logger: the history file it writes, the result texts, the
// erase only once the file is written, and the arguments it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/device.h"
#include "history/history_reader.h"
#include "logger_device.h"
#include "simulator.h"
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
  std::vector<std::string> Args(const std::string& out, int address = kAddress) {
    return {"--port", sim_->SlavePath(), "--baud", "115200", "--address", std::to_string(address), out};
  }
  sim::LoggerDevice::EraseLog EraseLog() {
    sim::LoggerDevice::EraseLog log;
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { log = d.Erase(); });
    return log;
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
