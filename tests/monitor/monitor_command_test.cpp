// ostrevia-cli monitor against the simulated network: one line per update, the history written, the
// end after --seconds or on SIGTERM with status 0, and the refusals.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/ole_datetime.h"
#include "base/settings_store.h"
#include "base/text_codec.h"
#include "history/history_reader.h"
#include "link/port_map.h"
#include "simulator.h"
#include "support/history_fixture.h"
#include "support/programs.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

// A running ostrevia-cli whose standard output and error go to files.
struct Cli {
  std::string out, err;
  fixture::RunningProgram program;

  Cli(const std::vector<std::string>& args, const std::string& folder)
      : out(folder + "/out.txt"),
        err(folder + "/err.txt"),
        program(fixture::ProgramPath("ostrevia-cli"), args, out, err) {}
  std::string Out() const { return fixture::ReadText(out); }
  std::string Err() const { return fixture::ReadText(err); }
};

class MonitorCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    simulator_ = sim::Simulator::Start({{2, "Vextrano"}, {4, "K740"}, {3, "Vextrano_QC"}}, {}, &error);
    ASSERT_TRUE(simulator_) << error;
    ASSERT_TRUE(simulator_->SetRegister(2, 100, 1234));
    ASSERT_TRUE(simulator_->SetRegister(4, 1, 253));
    // Counter 1 of the pulse counter module stands at 100001 (0x0001 0x86A1), past a 16-bit count.
    ASSERT_TRUE(simulator_->SetRegister(3, 210, 0x0001));
    ASSERT_TRUE(simulator_->SetRegister(3, 211, 0x86A1));
    // The program's port map, in a settings store of the test's own, names COM7 the simulator's port.
    SettingsStore store(SettingsStore::DefaultPath());
    ASSERT_TRUE(PortMap(store).Tie(7, simulator_->SlavePath()));
    fixture::WriteText(folder_.File("set.mon"), Utf8ToCp1252(
        "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=2|Vextrano|Modulo|\r\nDev_2=4|K740|Forno|\r\n"
        "[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0|20| |0|\r\n"
        "Pen2=Forno|Temperatura|Temp|°C|1|255|0|1|0| | |0|\r\nTitleGraph=Linha\r\n"
        "HistoryFileName=" + folder_.File("cli") + "\r\nScanToSave=1\r\nMode=0\r\n"));
  }
  std::unique_ptr<sim::Simulator> simulator_;
  fixture::ScratchFolder folder_;
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
};

TEST_F(MonitorCommand, PrintsEveryUpdateRecordsAndEndsAfterTheSecondsGiven) {
  // The first record is due a few seconds in, later on a loaded machine: the run is given far more time
  // than that, and the test waits for eight lines and the record themselves before ending it.
  {
    Cli cli({"monitor", folder_.File("set.mon"), "--seconds", "600", "--period", "250"}, folder_.Path());
    ASSERT_TRUE(cli.program.Started());
    auto lineCount = [&] {
      const std::string out = cli.Out();
      return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((lineCount() < 8 || fixture::ReadBytes(folder_.File("cli.hst")).size() < 2044u + 88u) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cli.program.Stop(SIGTERM), 0) << cli.Err();
    const std::string out = cli.Out();
    EXPECT_NE(out.find("\t" + folder_.File("cli") + " - Monitoração e Aquisição\tAI1=12.34 Lo\tTemp=25.3\n"),
              std::string::npos)
        << out;
    // Every line: "dd/mm/yyyy hh:nn:ss", the monitor, the pens.
    size_t lines = 0;
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1, ++lines)
      EXPECT_EQ(out[at + 2], '/') << out.substr(at, 40);
    EXPECT_GE(lines, 8u);
    EXPECT_EQ(cli.Err(), "");

    auto record = ReadHistoryFile(folder_.File("cli.hst"), HistoryKind::Current);
    ASSERT_EQ(record->LastError, 0);
    ASSERT_GE(record->SampleCount[0], 1u);
    ASSERT_GE(record->Values.size(), 2u);
    ASSERT_FALSE(record->Values[0].empty());
    ASSERT_FALSE(record->Values[1].empty());
    EXPECT_FLOAT_EQ(record->Values[0][0], 12.34f);
    EXPECT_FLOAT_EQ(record->Values[1][0], 25.3f);
    EXPECT_EQ(fixture::ReadBytes(folder_.File("cli.hst")).size(), 2044u + 88u * record->SampleCount[0]);
  }
  // --seconds ends the run by itself, with status 0.
  Cli cli({"monitor", folder_.File("set.mon"), "--seconds", "1", "--period", "250"}, folder_.Path());
  ASSERT_TRUE(cli.program.Started());
  EXPECT_EQ(cli.program.Wait(std::chrono::seconds(30)), 0) << cli.Err();
  EXPECT_EQ(cli.Err(), "");
}

TEST(MonitorCommandCounters, PrintsTheCountersExactlyAsTheRegistersHoldThem) {
  // Counters past 2^24, where a 32-bit float no longer holds every integer: 42140294 would print as
  // 42140296; 2^32 - 1 with two decimals as 42949672.96.
  std::string error;
  const auto simulator = sim::Simulator::Start({{5, "Vextrano_QC"}}, {}, &error);
  ASSERT_TRUE(simulator) << error;
  for (const auto& [reg, word] : {std::pair{210, 0x0283}, {211, 0x0286}, {214, 0xFFFF}, {215, 0xFFFF}})
    ASSERT_TRUE(simulator->SetRegister(5, static_cast<uint16_t>(reg), static_cast<uint16_t>(word)));
  fixture::ScratchFolder folder;
  fixture::ScopedEnv configDir("OSTREVIA_CONFIG_DIR", folder.File("config").c_str());
  SettingsStore store(SettingsStore::DefaultPath());
  ASSERT_TRUE(PortMap(store).Tie(7, simulator->SlavePath()));
  fixture::WriteText(folder.File("qc.mon"), Utf8ToCp1252(
      "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=5|Vextrano_QC|Contagem|\r\n"
      "[Graph 1]\r\nPen1=Contagem|Contador 1|C1|pulsos|0|255|0|1|0| | |0|\r\n"
      "Pen2=Contagem|Contador 3|C3|kWh|2|255|0|1|0| | |0|\r\nTitleGraph=Contagem\r\n"));
  Cli cli({"monitor", folder.File("qc.mon"), "--seconds", "600", "--period", "250"}, folder.Path());
  ASSERT_TRUE(cli.program.Started());
  const std::string line = "\tC1=42140294\tC3=42949672.95\n";
  EXPECT_TRUE(cli.program.WaitForOutput(line, std::chrono::seconds(30))) << cli.Out() << cli.Err();
  EXPECT_EQ(cli.program.Stop(SIGTERM), 0) << cli.Err();
}

TEST_F(MonitorCommand, SigtermEndsItWithTheRecordsWhole) {
  Cli cli({"monitor", folder_.File("set.mon"), "--period", "250"}, folder_.Path());
  ASSERT_TRUE(cli.program.Started());
  // Wait for the first record, then ask it to end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (fixture::ReadBytes(folder_.File("cli.hst")).size() < 2044u + 88u && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::kill(cli.program.Pid(), SIGTERM), 0);
  EXPECT_EQ(cli.program.Wait(std::chrono::seconds(10)), 0) << cli.Err();
  const size_t size = fixture::ReadBytes(folder_.File("cli.hst")).size();
  EXPECT_GE(size, 2044u + 88u);
  EXPECT_EQ((size - 2044u) % 88u, 0u);
}

TEST_F(MonitorCommand, MonitorsWhatItCanAndEndsWithStatusOneForWhatItCannot) {
  const std::string legacy = folder_.File("old.hst");
  fixture::HistoryFixture(fixture::HistoryFixture::kLegacy).Sample(46386.5, {1}).WriteTo(legacy);
  const std::string comm = "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=2|Vextrano|Modulo|\r\n";
  const std::string pen = "Pen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0| | |0|\r\n";
  // A history name that is no file keeps it: no ".hst" file is made beside it.
  const std::string fifo = folder_.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string shared = folder_.File("shared"), sharedAgain = folder_.Path() + "/./shared.hst";
  struct Case {
    std::string name, text;
    std::vector<std::string> says;
    std::string monitor = "Monitoração 1";  // the caption of a window that charts without recording
  };
  const std::vector<Case> cases = {
      {"a history file that cannot be continued",
       comm + "[Graph 1]\r\n" + pen + "HistoryFileName=" + legacy + "\r\nScanToSave=1\r\n",
       {"\"" + legacy + "\" não é um arquivo histórico", "nothing was recorded to \"" + legacy + "\""}},
      {"a bad number in the second section",
       comm + "[Graph 1]\r\n" + pen + "[Graph 2]\r\nPen1=Modulo|Entrada Analógica 1|X|V|2|vermelho|\r\n",
       {"\"vermelho\"", "was read only up to"}},
      {"a history name that is a FIFO",
       comm + "[Graph 1]\r\n" + pen + "HistoryFileName=" + fifo + "\r\nScanToSave=1\r\n",
       {"Monitoração 1: O arquivo histórico \"" + fifo + "\" não pode ser gravado: não é um arquivo comum (é um FIFO)",
        "nothing was recorded to \"" + fifo + "\""}},
      {"a history file that another monitor of the set-up records",
       comm + "[Graph 1]\r\n" + pen + "HistoryFileName=" + shared + "\r\nScanToSave=1\r\n[Graph 2]\r\n" + pen +
           "HistoryFileName=" + sharedAgain + "\r\nScanToSave=1\r\n",
       {"Monitoração 2: O arquivo histórico \"" + sharedAgain + "\" já está sendo gravado pela janela \"" + shared +
            " - Monitoração e Aquisição\"",
        "nothing was recorded to \"" + sharedAgain + "\""},
       "Monitoração 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::WriteText(folder_.File("part.mon"), Utf8ToCp1252(c.text));
    Cli cli({"monitor", folder_.File("part.mon"), "--seconds", "2", "--period", "250"}, folder_.Path());
    ASSERT_TRUE(cli.program.Started());
    EXPECT_EQ(cli.program.Wait(std::chrono::seconds(20)), 1);
    EXPECT_NE(cli.Out().find("\t" + c.monitor + "\tAI1=12.34\n"), std::string::npos) << cli.Out();
    for (const std::string& part : c.says) EXPECT_NE(cli.Err().find(part), std::string::npos) << cli.Err();
  }
  struct stat st;
  EXPECT_NE(::stat((fifo + ".hst").c_str(), &st), 0);
  // The one monitor that recorded wrote each of its samples once.
  const size_t size = fixture::ReadBytes(shared + ".hst").size();
  EXPECT_TRUE(size == 0 || (size >= 2044u && (size - 2044u) % 88u == 0)) << size;
}

TEST_F(MonitorCommand, RefusesWhatItCannotMonitor) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  fixture::WriteText(folder_.File("comm.mon"), "[Comm Config]\nPort=7\n");
  // Windows that can poll nothing: a port tied to no device, or no pen on a device of the network.
  const std::string network = "Baud=19200\nTimeout=40\nDev_1=2|Vextrano|Modulo|\n";
  const std::string pen = "[Graph 1]\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|\n";
  const std::vector<std::pair<std::string, std::string>> idle = {
      {"nodevice.mon", "[Comm Config]\nPort=7\n" + pen},
      {"unmapped.mon", "[Comm Config]\nPort=9\n" + network + pen},
      {"noport.mon", "[Comm Config]\n" + network + pen},
      {"bigport.mon", "[Comm Config]\nPort=263\n" + network + pen},
      {"nopen.mon", "[Comm Config]\nPort=7\n" + network + "[Graph 1]\nPen1=Outro|Entrada Analógica 1|AI1|V|2|255|\n"},
  };
  for (const auto& [name, text] : idle) fixture::WriteText(folder_.File(name), Utf8ToCp1252(text));
  const std::vector<Case> cases = {
      {{"monitor"}, 2, "usage"},
      {{"monitor", folder_.File("set.mon"), "--seconds", "x"}, 2, "--seconds"},
      {{"monitor", folder_.File("none.mon"), "--seconds", "1"}, 1, "Arquivo não existe!"},
      {{"monitor", folder_.File("comm.mon"), "--seconds", "1"}, 1, "Graph 1"},
      {{"monitor", folder_.File("nodevice.mon"), "--seconds", "5"}, 1, "nothing to poll: \"" +
          folder_.File("nodevice.mon") + "\" configures no device"},
      {{"monitor", folder_.File("unmapped.mon"), "--seconds", "5"}, 1, "nothing to poll: COM9 of"},
      {{"monitor", folder_.File("noport.mon"), "--seconds", "5"}, 1, "nothing to poll: the port number 0 of"},
      {{"monitor", folder_.File("bigport.mon"), "--seconds", "5"}, 1, "nothing to poll: the port number 263 of"},
      {{"monitor", folder_.File("nopen.mon"), "--seconds", "5"}, 1, "nothing to poll: no pen of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Cli cli(c.args, folder_.Path());
    EXPECT_EQ(cli.program.Wait(std::chrono::seconds(10)), c.status);
    EXPECT_NE(cli.Err().find(c.says), std::string::npos) << cli.Err();
  }
}


// A set-up recording the counter (100001, shown live as it is) and the analog input into `history`.
std::string CounterSetUp(const std::string& history) {
  return "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=3|Vextrano_QC|Contadores|\r\n"
         "Dev_2=2|Vextrano|Modulo|\r\n[Graph 1]\r\nPen1=Contadores|Contador 1|CNT|pulsos|0|255|0|1|0| | |0|\r\n"
         "Pen2=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0| | |0|\r\nTitleGraph=Linha\r\n"
         "HistoryFileName=" + history + "\r\nScanToSave=1\r\nMode=0\r\n";
}

// Runs ostrevia-cli monitor on `mon` until `history` holds `samples` samples (or 60 s pass), then ends it.
int MonitorUntil(Cli& cli, const std::string& history, size_t samples) {
  if (!cli.program.Started()) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fixture::ReadBytes(history).size() < 2044u + 88u * samples && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return cli.program.Stop(SIGTERM);
}

TEST_F(MonitorCommand, ACounterPastWhatTheFileHoldsIsRecordedAsNoValueAndSaidOnce) {
  const std::string history = folder_.File("contador.hst");
  fixture::WriteText(folder_.File("qc.mon"), Utf8ToCp1252(CounterSetUp(history)));
  Cli cli({"monitor", folder_.File("qc.mon"), "--period", "250"}, folder_.Path());
  EXPECT_EQ(MonitorUntil(cli, history, 3), 0) << cli.Err();
  // Live, the real reading.
  EXPECT_NE(cli.Out().find("\tCNT=100001\tAI1=12.34"), std::string::npos) << cli.Out();
  // Said once for the pen, naming the file, the pen and when it began.
  const std::string err = cli.Err();
  const std::string said = "Valores fora do que o arquivo histórico \"" + history + "\" comporta: pena 1 (CNT) desde ";
  ASSERT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << err;
  EXPECT_EQ(err.find("pena 2"), std::string::npos) << err;

  // Read back by ostrevia-cli info: no value in every sample, never a wrapped count; the other pen whole.
  ASSERT_EQ(::mkdir(folder_.File("info").c_str(), 0700), 0);
  Cli read({"info", history, "--samples"}, folder_.File("info"));
  ASSERT_EQ(read.program.Wait(std::chrono::seconds(20)), 0) << read.Err();
  const std::string json = read.Out();
  auto valuesOfSlot = [&](int slot) {
    const size_t at = json.find("{\"slot\":" + std::to_string(slot) + ",");
    const size_t values = json.find("\"Values\":[", at);
    const size_t begin = values + 10;
    return json.substr(begin, json.find(']', begin) - begin);
  };
  const std::string counter = valuesOfSlot(1);
  ASSERT_FALSE(counter.empty()) << json;
  std::string expected;
  for (size_t n = std::count(counter.begin(), counter.end(), ',') + 1; n > 0; --n)
    expected += expected.empty() ? "-9999" : ",-9999";
  EXPECT_EQ(counter, expected) << json;
  EXPECT_EQ(valuesOfSlot(2).substr(0, 5), "12.34") << json;
  auto record = ReadHistoryFile(history, HistoryKind::Current);
  ASSERT_GE(record->SampleCount[0], 3u);
  // The time the message gives is that of the first sample.
  EXPECT_NE(err.find(said + DateToText(record->Times[0][0]) + " " + TimeToText(record->Times[0][0])),
            std::string::npos)
      << err;
}

// A recording whose records cannot be written (a full file system, a small tmpfs here) ends with status
// 1 and says how many were lost.
TEST_F(MonitorCommand, ARecordingThatLostRecordsEndsWithStatusOneAndSaysHowMany) {
  const std::string disk = folder_.File("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  // Filled up: the history file can be created, but none of its records goes in.
  {
    FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
    ASSERT_TRUE(filler);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const std::string history = disk + "/cheio.hst";
  fixture::WriteText(folder_.File("full.mon"), Utf8ToCp1252(CounterSetUp(history)));
  Cli cli({"monitor", folder_.File("full.mon"), "--seconds", "6", "--period", "250"}, folder_.Path());
  ASSERT_TRUE(cli.program.Started());
  EXPECT_EQ(cli.program.Wait(std::chrono::seconds(30)), 1) << cli.Err();
  const std::string err = cli.Err();
  EXPECT_NE(err.find("Registro histórico não gravado"), std::string::npos) << err;
  const std::string end = " of \"" + history + "\" could not be written\n";
  const size_t lost = err.find(end);
  ASSERT_NE(lost, std::string::npos) << err;
  // "N records", N at least 1.
  const size_t line = err.rfind("ostrevia-cli monitor: ", lost);
  unsigned long count = 0;
  ASSERT_EQ(std::sscanf(err.c_str() + line, "ostrevia-cli monitor: %lu record", &count), 1) << err;
  EXPECT_GE(count, 2u) << err;
  EXPECT_TRUE(fixture::ReadBytes(history).empty());
}

}  // namespace
}  // namespace ostrevia
