// ostrevia-cli monitor --publish against the simulated network and a real mosquitto: the topics and
// payloads carry what the simulator served, one message per device parameter, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "app/text_codec.h"
#include "link/port_map.h"
#include "monitor/mqtt_broker.h"
#include "simulator.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

// Reads the digits after the payload's "seq": key, skipping the 6 characters of the key itself, so
// "seq":12 gives 12. A payload without the key gives 0, which matches no expected number, since
// the test counts from 1.
uint64_t SeqOf(const std::string& payload) {
  const auto at = payload.find("\"seq\":");
  return at == std::string::npos ? 0 : std::strtoull(payload.c_str() + at + 6, nullptr, 10);
}

class MonitorPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    simulator_ = sim::Simulator::Start({{2, "Vextrano"}, {4, "K740"}}, {}, &error);
    ASSERT_TRUE(simulator_) << error;
    ASSERT_TRUE(simulator_->SetRegister(2, 100, 1234));
    ASSERT_TRUE(simulator_->SetRegister(4, 1, 253));
    SettingsStore store(SettingsStore::DefaultPath());
    // The set-up file written below names port 7, so this tie leads the program's link to the
    // simulator. It must be stored before the program starts.
    ASSERT_TRUE(PortMap(store).Tie(7, simulator_->SlavePath()));
    // Pen 3 shows the same device parameter as pen 1: one message for both.
    fixture::WriteText(folder_.File("set.mon"), Utf8ToCp1252(
        "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=2|Vextrano|Modulo|\r\nDev_2=4|K740|Forno|\r\n"
        "[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0|20| |0|\r\n"
        "Pen2=Forno|Temperatura|Temp|°C|1|255|0|1|0| | |0|\r\n"
        "Pen3=Modulo|Entrada Analógica 1|AI1 bis|V|2|255|0|1|0| | |0|\r\nTitleGraph=Linha\r\n"));
    ::mkdir(folder_.File("broker").c_str(), 0700);
  }
  fixture::RunningProgram Cli(const std::vector<std::string>& args) {
    // Every run names the same two output files, so call Err() after a run has ended and before
    // the next one starts.
    return fixture::RunningProgram(fixture::ProgramPath("ostrevia-cli"), args, folder_.File("out.txt"),
                                   folder_.File("err.txt"));
  }
  std::string Err() const { return fixture::ReadText(folder_.File("err.txt")); }

  std::unique_ptr<sim::Simulator> simulator_;
  fixture::ScratchFolder folder_;
  // Declared after folder_ because its initializer calls folder_.File, and members are built in
  // the order they are declared. The variable is in place before SetUp opens the settings store.
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
};

TEST_F(MonitorPublish, EveryUpdatePublishesWhatTheSimulatorServed) {
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  // Subscribed before the program starts, so that the numbering can be checked from the first
  // message.
  fixture::MqttSubscriber sub(broker.Port(), "fab/#", "ostrevia-cli-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  auto cli = Cli({"monitor", folder_.File("set.mon"), "--seconds", "3", "--period", "250", "--publish",
                  "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/fab", "--station", "linha/1"});
  ASSERT_TRUE(cli.Started());
  ASSERT_EQ(cli.Wait(std::chrono::seconds(20)), 0) << Err();
  // The program's exit does not mean that its last messages have passed through the broker. The
  // offline status is taken as the end of the run, so the counts below work on a complete list.
  ASSERT_TRUE(sub.WaitUntil([](const auto& m) {
    for (const auto& r : m)
      if (r.Topic == "fab/linha_1/status" && r.Payload == "offline") return true;
    return false;
  }, std::chrono::seconds(10)));

  // The station linha/1 is linha_1 here, as its slash would add a topic level. The payload keeps
  // the slash.
  const std::string ai = "fab/linha_1/Modulo/Entrada Analógica 1", temp = "fab/linha_1/Forno/Temperatura";
  std::map<std::string, std::vector<std::string>> byTopic;
  for (const auto& m : sub.Messages()) byTopic[m.Topic].push_back(m.Payload);
  ASSERT_GE(byTopic[ai].size(), 4u);
  // One message per device parameter: pen 3 adds none.
  EXPECT_EQ(byTopic[ai].size(), byTopic[temp].size());
  EXPECT_EQ(byTopic.size(), 3u);  // the two parameters and the status
  for (const auto& [topic, payloads] : byTopic) {
    if (topic == "fab/linha_1/status") continue;
    SCOPED_TRACE(topic);
    // Each topic counts on its own from 1, without gaps or repeats.
    for (size_t i = 0; i < payloads.size(); ++i) EXPECT_EQ(SeqOf(payloads[i]), i + 1) << payloads[i];
  }
  const std::string& first = byTopic[ai].front();
  // 12.34 lies below the 20 in the Pen1 line, hence the lo alarm; Pen2 has a blank there and its
  // alarm is null.
  EXPECT_NE(first.find("\"station\":\"linha/1\",\"device\":\"Modulo\",\"parameter\":\"Entrada Analógica 1\","
                       "\"tag\":\"AI1\",\"unit\":\"V\",\"value\":12.34,\"alarm\":\"lo\""),
            std::string::npos)
      << first;
  EXPECT_NE(byTopic[temp].front().find("\"tag\":\"Temp\",\"unit\":\"°C\",\"value\":25.3,\"alarm\":null"),
            std::string::npos)
      << byTopic[temp].front();
  // The opening brace, the key and the quote take 9 characters and the timestamp 23, so the
  // offset's sign stands at index 32.
  EXPECT_EQ(first.compare(0, 9, "{\"time\":\""), 0);
  // "yyyy-mm-ddThh:nn:ss.zzz" then the offset
  EXPECT_TRUE(first[9 + 23] == '+' || first[9 + 23] == '-') << first;
}

TEST_F(MonitorPublish, RefusesWhatItCannotUse) {
  const std::string pw = folder_.File("pw");
  // The file is made readable by group and others (0644), which the last case must refuse.
  fixture::WriteText(pw, "segredo\n");
  ::chmod(pw.c_str(), 0644);
  // Faults in the options themselves end with status 2; the password file's mode ends with 1.
  struct Case {
    std::vector<std::string> options;
    int status;
    const char* says;
  } cases[] = {
      {{"--station", "x"}, 2, "--station needs --publish"},
      {{"--publish", "http://h/p"}, 2, "mqtt://HOST:PORT/PREFIX"},
      {{"--publish", "mqtt://h/p", "--user", "u"}, 2, "--user and --password-file go together"},
      {{"--publish", "mqtt://h/p", "--user", "u", "--password-file", pw}, 1, "chmod 600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"monitor", folder_.File("set.mon"), "--seconds", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto cli = Cli(args);
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(std::chrono::seconds(20)), c.status);
    EXPECT_NE(Err().find(c.says), std::string::npos) << Err();
    EXPECT_EQ(Err().find("segredo"), std::string::npos);
  }
}

}  // namespace
}  // namespace ostrevia
