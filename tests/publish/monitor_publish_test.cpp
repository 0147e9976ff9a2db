// ostrevia-cli monitor --publish against the simulated network and a real mosquitto: the topics and
// payloads carry what the simulator served, one message per device parameter; TLS with a user and
// password, and the refusals.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/settings_store.h"
#include "base/text_codec.h"
#include "link/port_map.h"
#include "publish/mqtt_broker.h"
#include "simulator.h"
#include "support/files.h"
#include "support/loopback.h"
#include "support/programs.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

using fixture::Arrivals;
using fixture::SeqOf;
using fixture::Sort;

// Every seq from..to of a topic arrived, in order.
bool Holds(const std::vector<uint64_t>& seqs, uint64_t from, uint64_t to) {
  // `next` is the seq expected now. Numbers outside the range are skipped, so one list can be
  // checked on both sides of a gap: 1, 2, 4, 5 holds 1..2 and 4..5, but not 1..5, which stops at
  // 4.
  uint64_t next = from;
  for (const uint64_t seq : seqs) {
    if (seq < from || seq > to) continue;
    if (seq != next) return false;
    ++next;
  }
  // After the last match `next` is one past `to`; a list that ends early falls short of it. A
  // repeated seq inside the range fails above, so callers pass lists of first arrivals.
  return next == to + 1;
}

// Runs the command-line program as a process of its own against a simulator and, in most tests, a
// broker. The test sees it from outside: by its exit status, its two output files, the messages a
// subscriber receives and the queue files in its configuration folder.
class MonitorPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    simulator_ = sim::Simulator::Start({{2, "Vextrano"}, {4, "K740"}, {5, "Vextrano_QC"}}, {}, &error);
    ASSERT_TRUE(simulator_) << error;
    // The raw words become 12.34 and 25.3 in the messages, by the decimals in the pens' lines: 2
    // for the first pen and 1 for the second.
    ASSERT_TRUE(simulator_->SetRegister(2, 100, 1234));
    ASSERT_TRUE(simulator_->SetRegister(4, 1, 253));
    SettingsStore store(SettingsStore::DefaultPath());
    // Port=7 in the .mon files leads to the simulator through this entry. It is written to the
    // store in the test's own configuration folder, which the program finds by the environment
    // variable set below, so it must be there before a program starts.
    ASSERT_TRUE(PortMap(store).Tie(7, simulator_->SlavePath()));
    // Pen 3 shows the same device parameter as pen 1: one message for both.
    fixture::WriteText(folder_.File("set.mon"), Utf8ToCp1252(
        "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=2|Vextrano|Modulo|\r\nDev_2=4|K740|Forno|\r\n"
        "[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0|20| |0|\r\n"
        "Pen2=Forno|Temperatura|Temp|°C|1|255|0|1|0| | |0|\r\n"
        "Pen3=Modulo|Entrada Analógica 1|AI1 bis|V|2|255|0|1|0| | |0|\r\nTitleGraph=Linha\r\n"));
    ::mkdir(folder_.File("broker").c_str(), 0700);
  }
  // Both outputs go to the same two files at each run, so a test that starts the program several
  // times reads them before the next start.
  fixture::RunningProgram Cli(const std::vector<std::string>& args) {
    return fixture::RunningProgram(fixture::ProgramPath("ostrevia-cli"), args, folder_.File("out.txt"),
                                   folder_.File("err.txt"));
  }
  std::string Err() const { return fixture::ReadText(folder_.File("err.txt")); }
  // Waits until the program's standard error holds text, or a minute passes.
  bool ErrSays(const std::string& text) const {
    for (int i = 0; i < 600; ++i) {
      if (Err().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The last seq handed out for every topic, as the station's queue keeps it ("SEQ<TAB>TOPIC" lines).
  std::map<std::string, uint64_t> StoredSeqs(const std::string& station) const {
    std::map<std::string, uint64_t> seqs;
    const std::string publish = folder_.File("config") + "/publish";
    DIR* dir = ::opendir(publish.c_str());
    // Without a publish folder the map stays empty; the callers that need both topics check its
    // size.
    if (!dir) return seqs;
    while (const dirent* e = ::readdir(dir)) {
      // rfind at position 0 tests for a prefix. The dash belongs to it, so station "s" does not
      // pick up the folder of a station whose name merely begins with s.
      if (std::string(e->d_name).rfind(station + "-", 0) != 0) continue;
      std::ifstream in(publish + "/" + e->d_name + "/publish.seq");
      for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        // strtoull stops at the tab, so the line need not be cut: "12<TAB>fab/x" stores 12 under
        // "fab/x". A line without a tab is passed over, and a later line for the same topic
        // replaces an earlier one.
        if (tab != std::string::npos) seqs[line.substr(tab + 1)] = std::strtoull(line.c_str(), nullptr, 10);
      }
    }
    ::closedir(dir);
    return seqs;
  }

  std::unique_ptr<sim::Simulator> simulator_;
  // Must stand before configDir_, whose initialiser asks it for a path. The simulator, declared
  // first, is destroyed last.
  fixture::ScratchFolder folder_;
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
};

TEST_F(MonitorPublish, EveryUpdatePublishesWhatTheSimulatorServed) {
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "fab/#", "ostrevia-cli-test");
  // The subscription has to stand before the program starts, or the first messages could be missed
  // and the check that seqs begin at 1 would fail.
  ASSERT_TRUE(sub.WaitSubscribed());
  auto cli = Cli({"monitor", folder_.File("set.mon"), "--seconds", "3", "--period", "250", "--publish",
                  "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/fab", "--station", "linha/1"});
  ASSERT_TRUE(cli.Started());
  ASSERT_EQ(cli.Wait(std::chrono::seconds(20)), 0) << Err();
  // The offline status marks the end of the run. Waiting for it gives the readings sent earlier
  // time to reach the subscriber before they are counted.
  ASSERT_TRUE(sub.WaitUntil([](const auto& m) {
    for (const auto& r : m)
      if (r.Topic == "fab/linha_1/status" && r.Payload == "offline") return true;
    return false;
  }, std::chrono::seconds(10)));

  // The station was given as "linha/1". A slash separates topic levels in MQTT, so the topic
  // carries "linha_1", while the payload below keeps the name as given.
  const std::string ai = "fab/linha_1/Modulo/Entrada Analógica 1", temp = "fab/linha_1/Forno/Temperatura";
  std::map<std::string, std::vector<std::string>> byTopic;
  for (const auto& m : sub.Messages()) byTopic[m.Topic].push_back(m.Payload);
  // Three seconds at 250 ms make about twelve updates; asking for four leaves room for a slow
  // start.
  ASSERT_GE(byTopic[ai].size(), 4u);
  // One message per device parameter: pen 3 adds none.
  EXPECT_EQ(byTopic[ai].size(), byTopic[temp].size());
  EXPECT_EQ(byTopic.size(), 3u);  // the two parameters and the status
  for (const auto& [topic, payloads] : byTopic) {
    if (topic == "fab/linha_1/status") continue;
    SCOPED_TRACE(topic);
    // Seqs are counted for each topic separately, from 1 and without gaps, so the message at index
    // 0 carries 1.
    for (size_t i = 0; i < payloads.size(); ++i) EXPECT_EQ(SeqOf(payloads[i]), i + 1) << payloads[i];
  }
  // 12.34 lies below the 20 in pen 1's line and is reported as "lo". The temperature's pen has
  // blanks there, and its alarm is null.
  const std::string& first = byTopic[ai].front();
  EXPECT_NE(first.find("\"station\":\"linha/1\",\"device\":\"Modulo\",\"parameter\":\"Entrada Analógica 1\","
                       "\"tag\":\"AI1\",\"unit\":\"V\",\"value\":12.34,\"alarm\":\"lo\""),
            std::string::npos)
      << first;
  EXPECT_NE(byTopic[temp].front().find("\"tag\":\"Temp\",\"unit\":\"°C\",\"value\":25.3,\"alarm\":null"),
            std::string::npos)
      << byTopic[temp].front();
  // The opening text is 9 characters long and the date and time take 23, so the sign of the offset
  // stands at index 32.
  EXPECT_EQ(first.compare(0, 9, "{\"time\":\""), 0);
  // "yyyy-mm-ddThh:nn:ss.zzz" then the offset
  EXPECT_TRUE(first[9 + 23] == '+' || first[9 + 23] == '-') << first;
}

// A counter spans two registers, high word first: 0x0283 and 0x0286 are 643 * 65536 + 646 =
// 42140294. Two words of 0xFFFF make 4294967295, which the pen's two decimals turn into
// 42949672.95.
TEST_F(MonitorPublish, CountersArePublishedExactlyAsTheRegistersHoldThem) {
  // Counters past 2^24, where a 32-bit float no longer holds every integer: 42140294 would go out as
  // 42140296; 2^32 - 1 with two decimals as 42949672.96.
  for (const auto& [reg, word] : {std::pair{210, 0x0283}, {211, 0x0286}, {214, 0xFFFF}, {215, 0xFFFF}})
    ASSERT_TRUE(simulator_->SetRegister(5, static_cast<uint16_t>(reg), static_cast<uint16_t>(word)));
  fixture::WriteText(folder_.File("qc.mon"), Utf8ToCp1252(
      "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=5|Vextrano_QC|Contagem|\r\n"
      "[Graph 1]\r\nPen1=Contagem|Contador 1|C1|pulsos|0|255|0|1|0| | |0|\r\n"
      "Pen2=Contagem|Contador 3|C3|kWh|2|255|0|1|0| | |0|\r\n"));
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "qc/#", "ostrevia-cli-counters");
  ASSERT_TRUE(sub.WaitSubscribed());
  auto cli = Cli({"monitor", folder_.File("qc.mon"), "--seconds", "2", "--period", "250", "--publish",
                  "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/qc", "--station", "s"});
  ASSERT_TRUE(cli.Started());
  ASSERT_EQ(cli.Wait(std::chrono::seconds(20)), 0) << Err();
  ASSERT_TRUE(sub.WaitUntil([](const auto& m) {
    for (const auto& r : m)
      if (r.Topic == "qc/s/status" && r.Payload == "offline") return true;
    return false;
  }, std::chrono::seconds(10)));
  std::map<std::string, std::vector<std::string>> byTopic;
  for (const auto& m : sub.Messages()) byTopic[m.Topic].push_back(m.Payload);
  // The comma after the number is part of the text looked for. Without it, 42140294 would also
  // match a longer number that begins with the same digits.
  const struct {
    const char* topic;
    const char* value;
  } expected[] = {{"qc/s/Contagem/Contador 1", "\"unit\":\"pulsos\",\"value\":42140294,"},
                  {"qc/s/Contagem/Contador 3", "\"unit\":\"kWh\",\"value\":42949672.95,"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.topic);
    // operator[] makes an empty list for a topic that did not arrive, and the loop below would
    // then pass without checking anything.
    ASSERT_FALSE(byTopic[e.topic].empty());
    for (const std::string& payload : byTopic[e.topic]) EXPECT_NE(payload.find(e.value), std::string::npos) << payload;
  }
}

// Polled every 100 ms for three seconds, with a pen whose unit the .mon file leaves empty (one blank):
// every reading goes out once, with a time of its own to the millisecond, and without a unit.
TEST_F(MonitorPublish, EachReadingGoesOutOnceWithItsOwnTimeAndAnEmptyUnitIsEmpty) {
  fixture::WriteText(folder_.File("fast.mon"), Utf8ToCp1252(
      "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=2|Vextrano|Modulo|\r\n"
      "[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1| |2|255|0|0|0| | |0|\r\nTitleGraph=Linha\r\n"));
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "fab/#", "ostrevia-cli-fast");
  ASSERT_TRUE(sub.WaitSubscribed());
  auto cli = Cli({"monitor", folder_.File("fast.mon"), "--seconds", "3", "--period", "100", "--publish",
                  "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/fab", "--station", "s"});
  ASSERT_TRUE(cli.Started());
  ASSERT_EQ(cli.Wait(std::chrono::seconds(20)), 0) << Err();
  ASSERT_TRUE(sub.WaitUntil([](const auto& m) {
    for (const auto& r : m)
      if (r.Topic == "fab/s/status" && r.Payload == "offline") return true;
    return false;
  }, std::chrono::seconds(10)));
  std::set<std::string> times;
  int readings = 0;
  for (const auto& m : sub.Messages()) {
    if (m.Topic != "fab/s/Modulo/Entrada Analógica 1") continue;
    ++readings;
    // The single blank in the pen's line comes out as an empty string, with the key still present.
    EXPECT_NE(m.Payload.find("\"unit\":\"\","), std::string::npos) << m.Payload;
    const auto at = m.Payload.find("\"time\":\"");
    ASSERT_NE(at, std::string::npos);
    // The key and its opening quote take 8 characters. The 29 after them are 23 of date and time
    // and 6 of offset, such as -03:00. insert reports false for a text already in the set, which
    // is how a repeated time is found.
    EXPECT_TRUE(times.insert(m.Payload.substr(at + 8, 29)).second) << "a time published twice: " << m.Payload;
  }
  // Three seconds at 100 ms allow about thirty readings, so ten is a loose lower bound that a slow
  // machine can still meet.
  EXPECT_GE(readings, 10);
}

TEST_F(MonitorPublish, RefusesWhatItCannotUse) {
  const std::string pw = folder_.File("pw");
  fixture::WriteText(pw, "segredo\n");
  ::chmod(pw.c_str(), 0644);
  // Status 2 goes with options that are wrong or do not fit together, status 1 with a password
  // file whose permissions are too wide. No broker is started, since these runs end before one is
  // needed.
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
    // The time limit ends a run that is accepted by mistake, so that it fails on its status and
    // does not go on until the wait is over.
    std::vector<std::string> args = {"monitor", folder_.File("set.mon"), "--seconds", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto cli = Cli(args);
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(std::chrono::seconds(20)), c.status);
    EXPECT_NE(Err().find(c.says), std::string::npos) << Err();
    // The password must not show up even when the complaint is about the very file that holds it.
    EXPECT_EQ(Err().find("segredo"), std::string::npos);
  }
}

using Listener = test::QuietLoopbackListener;

TEST_F(MonitorPublish, TlsWithAPasswordPublishesAndEveryFlawIsRefused) {
  const std::string tls = folder_.File("tls");
  ::mkdir(tls.c_str(), 0700);
  // Both server certificates come from "ca", so the two flaws can be tried apart: "elsewhere" has
  // a good issuer and a wrong name, while "server" checked against "otherca" has a good name and
  // an unknown issuer.
  ASSERT_TRUE(fixture::MakeCertificateAuthority(tls, "ca") && fixture::MakeCertificateAuthority(tls, "otherca") &&
              fixture::MakeServerCertificate(tls, "ca", "server", "DNS:localhost,IP:127.0.0.1") &&
              fixture::MakeServerCertificate(tls, "ca", "elsewhere", "DNS:elsewhere.example,IP:10.9.8.7"))
      << fixture::ReadText(tls + "/openssl.log");
  const std::string password = "Pa55-segredo", wrongPassword = "errada-42";
  ASSERT_TRUE(fixture::MakeBrokerPasswordFile(tls + "/passwd", "linha1", password));
  // The newline written after the text is not part of the password: the broker knows it without
  // one, and the cases using the right file log in.
  auto passwordFile = [&](const char* name, const std::string& text, mode_t mode) {
    fixture::WriteText(tls + "/" + name, text + "\n");
    ::chmod((tls + "/" + name).c_str(), mode);
    return tls + "/" + name;
  };
  // Reading by the group alone, 0640, is already enough for the third file to be refused.
  const std::string right = passwordFile("right", password, 0600), wrong = passwordFile("wrong", wrongPassword, 0600),
                    open = passwordFile("open", password, 0640);

  // The trusted broker's certificate names this computer; the other's names another.
  const int good = fixture::FreeLoopbackPort(), named = fixture::FreeLoopbackPort();
  // This broker listens on two ports. The first is plain and serves the subscriber, which
  // therefore needs no certificate; `good` is the TLS port the program connects to.
  auto trusted = std::make_unique<fixture::MosquittoBroker>(
      folder_.File("broker"), fixture::FreeLoopbackPort(),
      fixture::BrokerTls{good, tls + "/server.crt", tls + "/server.key", tls + "/passwd"});
  ::mkdir(folder_.File("broker2").c_str(), 0700);
  fixture::MosquittoBroker elsewhere(folder_.File("broker2"), fixture::FreeLoopbackPort(),
                                     fixture::BrokerTls{named, tls + "/elsewhere.crt", tls + "/elsewhere.key",
                                                        tls + "/passwd"});
  ASSERT_TRUE(trusted->Start());
  ASSERT_TRUE(elsewhere.Start());
  fixture::MqttSubscriber sub(trusted->Port(), "tls/#", "ostrevia-tls-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  // Stands in the place of a broker for the open-password case, so that an attempt to connect
  // would be noticed.
  Listener listener;

  struct Case {
    const char* station;
    std::string host;
    int port;
    const char* ca;
    std::string passwordFile;
    bool publishes;
    // A refused connection still ends with status 0, because the monitor goes on for its two
    // seconds and only reports the reason. The password file with wide permissions is the one case
    // that ends with 1.
    int status;
    const char* says;  // on standard error
  } cases[] = {
      {"named", "localhost", good, "ca", right, true, 0, ""},
      {"address", "127.0.0.1", good, "ca", right, true, 0, ""},
      {"wrong-password", "127.0.0.1", good, "ca", wrong, false, 0,
       "publishing: the broker refused the connection: Connection Refused: not authorised."},
      {"other-name", "localhost", named, "ca", right, false, 0, "its certificate was refused: hostname mismatch"},
      {"other-address", "127.0.0.1", named, "ca", right, false, 0,
       "its certificate was refused: IP address mismatch"},
      {"other-ca", "localhost", good, "otherca", right, false, 0,
       "its certificate was refused: unable to get local issuer certificate"},
      {"open-password", "127.0.0.1", listener.Port(), "ca", open, false, 1, "chmod 600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    auto cli = Cli({"monitor", folder_.File("set.mon"), "--seconds", "2", "--period", "250", "--publish",
                    "mqtts://" + c.host + ":" + std::to_string(c.port) + "/tls", "--station", c.station, "--ca-file",
                    tls + "/" + c.ca + ".crt", "--user", "linha1", "--password-file", c.passwordFile});
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(std::chrono::seconds(30)), c.status) << Err();
    const std::string err = Err(), out = fixture::ReadText(folder_.File("out.txt"));
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // A reason is said once, however often the connection is tried again.
    size_t said = 0;
    for (size_t at = err.find("publishing:"); at != std::string::npos; at = err.find("publishing:", at + 1)) ++said;
    // Runs that publish have nothing to report, and the run that ends with 1 stops before it
    // publishes, so both count 0. The refused connections count exactly 1.
    EXPECT_EQ(said, c.publishes || c.status != 0 ? 0u : 1u) << err;
    // Both passwords are looked for in both outputs after each run, whichever of them the run was
    // given.
    for (const std::string& secret : {password, wrongPassword}) {
      EXPECT_EQ(err.find(secret), std::string::npos) << err;
      EXPECT_EQ(out.find(secret), std::string::npos);
    }
    // The closing slash keeps one station's messages apart from those of another whose name begins
    // alike, since the subscriber collects the messages of successive runs.
    const std::string topics = std::string("tls/") + c.station + "/";
    if (c.publishes) {
      EXPECT_TRUE(sub.WaitUntil([&](const auto& m) {
        for (const auto& r : m)
          if (r.Topic == topics + "status" && r.Payload == "offline") return true;
        return false;
      }, std::chrono::seconds(20)));
    }
    size_t readings = 0;
    // The status topic is left out, so what is counted are readings alone.
    for (const auto& m : sub.Messages())
      if (m.Topic.rfind(topics, 0) == 0 && m.Topic != topics + "status") ++readings;
    if (c.publishes) {
      EXPECT_GE(readings, 2u);
    } else {
      EXPECT_EQ(readings, 0u);
    }
  }
  // The password file that others may read was refused before any connection was tried.
  EXPECT_FALSE(listener.Connected());
}

TEST_F(MonitorPublish, EverySeqOfEveryPenArrivesInOrderAcrossABrokerOutage) {
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "fab/#", "ostrevia-outage-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  // No --seconds here: the program runs until the SIGTERM below, so the outage can last as long as
  // the test needs.
  auto cli = Cli({"monitor", folder_.File("set.mon"), "--period", "250", "--publish",
                  "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/fab", "--station", "outage"});
  ASSERT_TRUE(cli.Started());
  auto atLeast = [](size_t count) {
    // The count is captured by value because the returned function outlives this call.
    return [count](const std::vector<fixture::Received>& m) {
      const Arrivals a = Sort(m);
      // A topic has no entry before its first message, so without this check one pen's messages
      // would be enough.
      if (a.FirstSeen.size() < 2) return false;
      for (const auto& [topic, seqs] : a.FirstSeen)
        if (seqs.size() < count) return false;
      return true;
    };
  };
  // Both topics must be flowing before the broker stops, so that the outage breaks a working
  // connection and not the first attempt.
  ASSERT_TRUE(sub.WaitUntil(atLeast(4), std::chrono::seconds(30))) << Err();
  // Ten seconds without the broker, while the monitor goes on.
  broker.Stop();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ASSERT_TRUE(broker.Start());
  // The monitor says the broker is back, sends what waited, and goes on publishing a while after.
  ASSERT_TRUE(ErrSays("publishing: the broker is reached again")) << Err();
  // The highest seq given out by the time the broker is back. Waiting for 8 more on both topics
  // covers the backlog and then about two seconds of new updates, 8 * 250 ms.
  uint64_t handedOut = 0;
  for (const auto& [topic, seq] : StoredSeqs("outage")) handedOut = std::max(handedOut, seq);
  ASSERT_TRUE(sub.WaitUntil(atLeast(handedOut + 8), std::chrono::seconds(60))) << Err();
  ::kill(cli.Pid(), SIGTERM);
  ASSERT_EQ(cli.Wait(std::chrono::seconds(30)), 0) << Err();
  // The notice about messages still waiting is absent, so the queue was emptied before the program
  // ended.
  EXPECT_EQ(Err().find("wait in the publishing queue"), std::string::npos) << Err();
  EXPECT_NE(Err().find("publishing: the connection to the broker was lost"), std::string::npos) << Err();

  // Read again now that the program has ended, so these are the final numbers.
  const auto stored = StoredSeqs("outage");
  ASSERT_EQ(stored.size(), 2u);
  // The last messages may still be on their way to the subscriber after the program has gone. The
  // result is kept and judged at the end, so that a failure first shows the differing seqs of each
  // topic.
  const bool complete = sub.WaitUntil([&](const auto& m) {
    const Arrivals a = Sort(m);
    for (const auto& [topic, last] : stored)
      if (!a.FirstSeen.count(topic) || !Holds(a.FirstSeen.at(topic), 1, last)) return false;
    return true;
  }, std::chrono::seconds(60));
  const Arrivals a = Sort(sub.Messages());
  for (const auto& [topic, last] : stored) {
    SCOPED_TRACE(topic);
    ASSERT_TRUE(a.FirstSeen.count(topic));
    // seq 1..last, each the first time in order, none after it.
    std::vector<uint64_t> expected(last);
    for (uint64_t i = 0; i < last; ++i) expected[i] = i + 1;
    // Stricter than Holds, which passes over seqs outside its range: a number above the last one
    // stored fails here as well.
    EXPECT_EQ(a.FirstSeen.at(topic), expected);
    // Ten seconds of updates at four a second waited in the queue.
    EXPECT_GT(last, 40u);
  }
  EXPECT_TRUE(complete);
  // Messages that came more than once are recorded and not judged; the lists of first arrivals
  // leave them out.
  RecordProperty("duplicates", a.Duplicates);
}

TEST_F(MonitorPublish, AKillLosesNothingQueuedBeforeIt) {
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "fab/#", "ostrevia-kill-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  // Both runs use the same arguments. The station must be the same, so that the second run takes
  // up the queue the first one left behind.
  const std::vector<std::string> args = {"monitor", folder_.File("set.mon"), "--period", "100", "--publish",
                                         "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/fab", "--station",
                                         "kill"};
  // Killed -9 while it publishes; a while with no broker before, so that much waits in the queue then.
  std::map<std::string, uint64_t> atKill;
  {
    // The broker is down before the program starts, so the updates of the next three seconds, up
    // to about thirty at 100 ms, have to wait in the queue.
    broker.Stop();
    auto cli = Cli(args);
    ASSERT_TRUE(cli.Started());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(broker.Start());
    // Ten seqs on one topic are enough: the kill should come while the queue is being sent, not
    // after both topics have caught up.
    ASSERT_TRUE(sub.WaitUntil([](const auto& m) {
      for (const auto& [topic, seqs] : Sort(m).FirstSeen)
        if (seqs.size() >= 10) return true;
      return false;
    }, std::chrono::seconds(30))) << Err();
    ::kill(cli.Pid(), SIGKILL);
    // Death by a signal is reported the way a shell does it, as 128 plus the signal's number, here
    // 137.
    ASSERT_EQ(cli.Wait(std::chrono::seconds(30)), 128 + SIGKILL);
    // Taken after the process is gone, so the files no longer change.
    atKill = StoredSeqs("kill");
  }
  // Both topics have to be there, because the checks after the restart look them up with at, which
  // throws for a missing key.
  ASSERT_EQ(atKill.size(), 2u);

  auto cli = Cli(args);
  ASSERT_TRUE(cli.Started());
  // Five seqs past the stored number prove that the second run sends updates of its own and not
  // just the rest of the old queue.
  const bool resumed = sub.WaitUntil([&](const auto& m) {
    const Arrivals a = Sort(m);
    for (const auto& [topic, last] : atKill)
      if (!a.FirstSeen.count(topic) || a.FirstSeen.at(topic).back() < last + 5) return false;
    return true;
  }, std::chrono::seconds(60));
  ::kill(cli.Pid(), SIGTERM);
  ASSERT_EQ(cli.Wait(std::chrono::seconds(30)), 0) << Err();
  // Checked after the program was stopped, so a failure here does not leave it running.
  ASSERT_TRUE(resumed) << Err();

  // Every seq before the kill's last update, and every one after the restart, in order; the seq of the
  // update the kill cut short may be missing.
  const auto stored = StoredSeqs("kill");
  // Two ranges are checked around the seq stored at the kill. With 40 at the kill and 75 at the
  // end, 1..39 and 41..75 must be complete, while 40 may be there or not.
  const bool complete = sub.WaitUntil([&](const auto& m) {
    const Arrivals a = Sort(m);
    for (const auto& [topic, last] : stored)
      if (!Holds(a.FirstSeen.at(topic), 1, atKill.at(topic) - 1) || !Holds(a.FirstSeen.at(topic), atKill.at(topic) + 1, last))
        return false;
    return true;
  }, std::chrono::seconds(60));
  const Arrivals a = Sort(sub.Messages());
  for (const auto& [topic, last] : stored) {
    SCOPED_TRACE(topic);
    const std::vector<uint64_t>& seqs = a.FirstSeen.at(topic);
    // First arrivals must rise, so what waited from before the kill is sent ahead of the new
    // updates.
    EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
    EXPECT_TRUE(Holds(seqs, 1, atKill.at(topic) - 1)) << "lost before the kill (it was at " << atKill.at(topic) << ")";
    EXPECT_TRUE(Holds(seqs, atKill.at(topic) + 1, last)) << "lost after the restart";
    // Allows for one missing seq in all, the one cut short.
    EXPECT_GE(seqs.size(), last - 1);
  }
  EXPECT_TRUE(complete);
  RecordProperty("duplicates", a.Duplicates);
}

TEST_F(MonitorPublish, AFullQueuesDropsAreSaidWhileItRuns) {
  // The subscriber's session is made before the outage, so that it gets everything sent after it.
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "fab/#", "ostrevia-full-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  broker.Stop();
  // Updates as fast as they come, into a queue of one megabyte, with no broker.
  auto cli = Cli({"monitor", folder_.File("set.mon"), "--period", "1", "--queue-mb", "1", "--publish",
                  "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/fab", "--station", "full"});
  ASSERT_TRUE(cli.Started());
  // Gives the size of the station's queue file, or 0 while the folder or the file does not exist
  // yet: the stat buffer starts zeroed and is left so when no entry matches.
  auto queueBytes = [&] {
    struct stat st {};
    const std::string publish = folder_.File("config") + "/publish";
    DIR* dir = ::opendir(publish.c_str());
    // Written as off_t because the return type is deduced and must agree with st_size below.
    if (!dir) return off_t{0};
    while (const dirent* e = ::readdir(dir))
      if (std::string(e->d_name).rfind("full-", 0) == 0) ::stat((publish + "/" + e->d_name + "/publish.queue").c_str(), &st);
    ::closedir(dir);
    return st.st_size;
  };
  uint64_t before = 0;
  // Waits up to two minutes, 1200 * 100 ms. The queue counts as full within 4096 bytes of the
  // megabyte, that is from 1044480 bytes on.
  for (int i = 0; i < 1200 && queueBytes() < 1024 * 1024 - 4096; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GE(queueBytes(), 1024 * 1024 - 4096) << Err();
  // The highest seq given out when the queue has just filled, as the starting point for the loop
  // below.
  for (const auto& [topic, seq] : StoredSeqs("full")) before = std::max(before, seq);
  // Drops go on while it stays full: a burst, said once it is over (the broker back, the queue sent).
  for (int i = 0; i < 600; ++i) {
    uint64_t now = 0;
    for (const auto& [topic, seq] : StoredSeqs("full")) now = std::max(now, seq);
    // Seqs are still given out while nothing can be sent or added without loss, so 200 more on one
    // topic mean that messages were dropped meanwhile.
    if (now > before + 200) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The burst is still going on, so nothing has been said about it yet.
  EXPECT_EQ(Err().find("dropped"), std::string::npos) << Err();
  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(ErrSays("the publishing queue was full: ")) << Err();
  // A wait of zero gives -1 while the program is still running, which proves that the notice did
  // not come from its closing report.
  EXPECT_EQ(cli.Wait(std::chrono::milliseconds(0)), -1) << "said only at the end";
  ::kill(cli.Pid(), SIGTERM);
  ASSERT_EQ(cli.Wait(std::chrono::seconds(30)), 0) << Err();
  const std::string err = Err();
  EXPECT_EQ(err.find("wait in the publishing queue"), std::string::npos) << err;

  // The numbers said are the messages that never came: the oldest of each topic.
  uint64_t said = 0;
  // The number follows this text directly, and strtoull stops at the first character that is not a
  // digit. There may be several bursts, so their numbers are added up.
  const std::string burst = "the publishing queue was full: ";
  for (size_t at = err.find(burst); at != std::string::npos; at = err.find(burst, at + 1))
    said += std::strtoull(err.c_str() + at + burst.size(), nullptr, 10);
  // A closing total, when there is one, replaces the sum instead of adding to it, since it would
  // count the same messages again. The text before its number is 29 characters long.
  if (const auto all = err.find("the publishing queue dropped "); all != std::string::npos)
    said = std::strtoull(err.c_str() + all + 29, nullptr, 10);
  const auto stored = StoredSeqs("full");
  ASSERT_EQ(stored.size(), 2u);
  // The newest seq of both topics has to arrive. Once it has, a lower seq that is absent counts as
  // dropped.
  const bool complete = sub.WaitUntil([&](const auto& m) {
    const Arrivals a = Sort(m);
    for (const auto& [topic, last] : stored)
      if (!a.FirstSeen.count(topic) || a.FirstSeen.at(topic).empty() || a.FirstSeen.at(topic).back() != last)
        return false;
    return true;
  }, std::chrono::seconds(60));
  ASSERT_TRUE(complete);
  const Arrivals a = Sort(sub.Messages());
  uint64_t missing = 0;
  for (const auto& [topic, last] : stored) {
    SCOPED_TRACE(topic);
    const auto& seqs = a.FirstSeen.at(topic);
    // No broker was there from the start, so the gap can lie only at the beginning. If the last
    // seq is 900 and the first to arrive is 301, 600 arrived and 900 - 600 = 300 are missing.
    EXPECT_TRUE(Holds(seqs, seqs.front(), last)) << "only the oldest go";
    missing += last - seqs.size();
  }
  // Keeps the comparison below from passing with 0 on both sides, as it would if the queue had not
  // overflowed.
  EXPECT_GT(said, 0u);
  EXPECT_EQ(said, missing) << err;
}

}  // namespace
}  // namespace ostrevia
