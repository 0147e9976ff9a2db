#include "publish/mqtt_publisher.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "base/ole_datetime.h"
#include "publish/mqtt_broker.h"
#include "support/files.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using fixture::Arrivals;
using fixture::SeqOf;
using fixture::Sort;

const char* const kParameters[] = {"Temp", "Umid", "Press"};

// One update: a reading per parameter of one device; update n carries the value n.
std::vector<PublishReading> Update(int n) {
  std::vector<PublishReading> readings;
  for (const char* parameter : kParameters) {
    PublishReading r;
    r.Time = Now();
    r.Device = "Logger/1";
    r.Parameter = parameter;
    r.Tag = "TT";
    r.Unit = "C";
    r.Value = n;
    r.Decimals = 0;
    readings.push_back(r);
  }
  return readings;
}

// Every topic has 1..count, each the first time in order.
bool Complete(const Arrivals& a, uint64_t count) {
  if (a.FirstSeen.size() != std::size(kParameters)) return false;
  for (const auto& [topic, seqs] : a.FirstSeen) {
    if (seqs.size() < count) return false;
  }
  return true;
}
void ExpectInOrder(const Arrivals& a, uint64_t count) {
  for (const auto& [topic, seqs] : a.FirstSeen) {
    SCOPED_TRACE(topic);
    std::string missing;
    const std::set<uint64_t> seen(seqs.begin(), seqs.end());
    for (uint64_t seq = 1; seq <= count; ++seq)
      if (!seen.count(seq) && missing.size() < 200) missing += " " + std::to_string(seq);
    ASSERT_EQ(missing, "") << "seqs missing";
    for (uint64_t i = 0; i < count; ++i) ASSERT_EQ(seqs[i], i + 1) << "seq out of order";
  }
}

PublishOptions Options(int port, const std::string& folder) {
  PublishOptions o;
  o.Target.Host = "127.0.0.1";
  o.Target.Port = port;
  o.Target.Prefix = "plant";
  o.Station = "line#1";
  o.QueueFolder = folder;
  return o;
}

TEST(PublishUrl, HostPortAndPrefix) {
  struct Case {
    const char* url;
    bool ok, tls;
    const char* host;
    int port;
    const char* prefix;
  } cases[] = {
      {"mqtt://broker:1884/plant/a", true, false, "broker", 1884, "plant/a"},
      {"mqtt://broker", true, false, "broker", 1883, ""},
      {"mqtts://broker.example/x/", true, true, "broker.example", 8883, "x"},
      {"mqtt://[::1]:2000/p", true, false, "::1", 2000, "p"},
      {"http://broker/p", false, false, "", 0, ""},
      {"mqtt://:1883/p", false, false, "", 0, ""},
      {"mqtt://broker:99999/p", false, false, "", 0, ""},
      {"mqtt://broker:x/p", false, false, "", 0, ""},
      {"mqtt://broker/p/#", false, false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    const auto t = ParsePublishUrl(c.url, error);
    ASSERT_EQ(t.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error, "");
      continue;
    }
    EXPECT_EQ(t->Tls, c.tls);
    EXPECT_EQ(t->Host, c.host);
    EXPECT_EQ(t->Port, c.port);
    EXPECT_EQ(t->Prefix, c.prefix);
  }
}

TEST(PasswordFile, ReadOnlyWhenOnlyItsOwnerMayReadIt) {
  fixture::ScratchFolder folder;
  const std::string path = folder.File("pw");
  fixture::WriteText(path, "s3cret\nignored\n");
  ::chmod(path.c_str(), 0600);
  std::string error;
  EXPECT_EQ(ReadPasswordFile(path, error).value_or("?"), "s3cret");
  for (mode_t mode : {0640, 0604, 0660}) {
    ::chmod(path.c_str(), mode);
    error.clear();
    EXPECT_FALSE(ReadPasswordFile(path, error).has_value()) << mode;
    EXPECT_NE(error.find("chmod 600"), std::string::npos);
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
  }
  EXPECT_FALSE(ReadPasswordFile(folder.File("none"), error).has_value());
}

TEST(MqttPublisher, EverySeqArrivesInOrderAcrossABrokerOutage) {
  fixture::ScratchFolder folder;
  ::mkdir(folder.File("broker").c_str(), 0700);
  fixture::MosquittoBroker broker(folder.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "plant/#", "ostrevia-test-sub");
  ASSERT_TRUE(sub.WaitSubscribed());

  MqttPublisher pub(Options(broker.Port(), folder.File("queue")));
  pub.Start();
  int n = 0;
  auto run = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      pub.Publish(Update(++n));
      std::this_thread::sleep_for(50ms);
    }
  };
  run(1s);
  ASSERT_TRUE(sub.WaitUntil([&](const auto& m) { return Complete(Sort(m), n); }, 30s));
  // The broker goes away for ten seconds: the updates wait in the queue.
  broker.Stop();
  run(10s);
  EXPECT_FALSE(pub.Stats().Connected);
  EXPECT_GT(pub.Stats().Waiting, 0u);
  ASSERT_TRUE(broker.Start());
  run(1s);
  const bool complete = sub.WaitUntil([&](const auto& m) { return Complete(Sort(m), n); }, 60s);
  const Arrivals a = Sort(sub.Messages());
  ExpectInOrder(a, n);
  ASSERT_TRUE(complete);
  EXPECT_EQ(pub.Stats().Dropped, 0u);
  RecordProperty("duplicates", a.Duplicates);

  // The payloads name the station, device and parameter as given, the topic with them made safe.
  const auto messages = sub.Messages();
  bool sawTemp = false;
  for (const auto& m : messages) {
    if (m.Topic != "plant/line_1/Logger_1/Temp") continue;
    sawTemp = true;
    EXPECT_NE(m.Payload.find("\"station\":\"line#1\",\"device\":\"Logger/1\",\"parameter\":\"Temp\""),
              std::string::npos)
        << m.Payload;
    EXPECT_NE(m.Payload.find("\"value\":" + std::to_string(SeqOf(m.Payload))), std::string::npos) << m.Payload;
  }
  EXPECT_TRUE(sawTemp);

  // Retained status: "online" while running, "offline" after a clean stop.
  {
    fixture::MqttSubscriber status(broker.Port(), "plant/line_1/status", "ostrevia-test-status", true);
    ASSERT_TRUE(status.WaitUntil([](const auto& m) { return !m.empty(); }, 5s));
    EXPECT_EQ(status.Messages().front().Payload, "online");
    EXPECT_TRUE(status.Messages().front().Retained);
  }
  pub.Stop();
  fixture::MqttSubscriber status(broker.Port(), "plant/line_1/status", "ostrevia-test-status2", true);
  ASSERT_TRUE(status.WaitUntil([](const auto& m) { return !m.empty(); }, 5s));
  EXPECT_EQ(status.Messages().front().Payload, "offline");
}

// Every reading message is one of Update(n)'s, published once with its seq: value n carries seq n.
void ExpectNothingMadeUp(const std::vector<fixture::Received>& messages) {
  const std::set<std::string> topics = {"plant/line_1/Logger_1/Temp", "plant/line_1/Logger_1/Umid",
                                        "plant/line_1/Logger_1/Press"};
  for (const auto& m : messages) {
    if (m.Topic == "plant/line_1/status") continue;
    EXPECT_EQ(topics.count(m.Topic), 1u) << m.Topic;
    EXPECT_NE(m.Payload.find("\"value\":" + std::to_string(SeqOf(m.Payload)) + ","), std::string::npos) << m.Payload;
  }
}

TEST(MqttPublisher, WhatWasInFlightWhenTheBrokerDiedIsSentAgain) {
  fixture::ScratchFolder folder;
  ::mkdir(folder.File("broker").c_str(), 0700);
  const int subscriberPort = fixture::FreeLoopbackPort();
  fixture::MosquittoBroker broker(folder.File("broker"), fixture::FreeLoopbackPort(), subscriberPort);
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(subscriberPort, "plant/#", "ostrevia-test-inflight");
  ASSERT_TRUE(sub.WaitSubscribed());

  MqttPublisher pub(Options(broker.Port(), folder.File("queue")));
  pub.Start();
  // Updates every 10 ms, and the broker killed the moment some wait for their acknowledgement (at a
  // pace the subscriber keeps up with, so that the broker itself has nothing acknowledged left unsent).
  int n = 0;
  bool caught = false;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!caught && std::chrono::steady_clock::now() < until) {
    pub.Publish(Update(++n));
    const auto next = std::chrono::steady_clock::now() + 10ms;
    while (!caught && std::chrono::steady_clock::now() < next) {
      const PublishStats s = pub.Stats();
      caught = n > 20 && s.Acknowledged > 0 && s.Sent > s.Acknowledged;
    }
  }
  ASSERT_TRUE(caught) << "never saw a message in flight";
  broker.Kill();
  for (int i = 0; i < 20; ++i) {
    pub.Publish(Update(++n));
    std::this_thread::sleep_for(50ms);
  }
  // The killed broker kept no session: the subscriber is back (and its session stored by a clean
  // stop) before the publisher can reach the broker again.
  ASSERT_TRUE(broker.StartSubscriberSideOnly());
  ASSERT_TRUE(sub.WaitSubscriptions(2));
  broker.Stop();
  ASSERT_TRUE(broker.Start());
  for (int i = 0; i < 20; ++i) {
    pub.Publish(Update(++n));
    std::this_thread::sleep_for(50ms);
  }
  const bool complete = sub.WaitUntil([&](const auto& m) { return Complete(Sort(m), n); }, 90s);
  const auto messages = sub.Messages();
  ExpectInOrder(Sort(messages), n);
  ASSERT_TRUE(complete) << pub.Stats().Waiting << " waiting, " << pub.Stats().LastError;
  ExpectNothingMadeUp(messages);
  EXPECT_EQ(pub.Stats().Dropped, 0u);
}

TEST(MqttPublisher, AMessageTheClientRefusesIsSetAsideAndTheConnectionKept) {
  fixture::ScratchFolder folder;
  ::mkdir(folder.File("broker").c_str(), 0700);
  fixture::MosquittoBroker broker(folder.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "plant/#", "ostrevia-test-refused");
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttPublisher pub(Options(broker.Port(), folder.File("queue")));
  pub.Start();
  const int updates = 20;
  for (int n = 1; n <= updates; ++n) {
    pub.Publish(Update(n));
    if (n % 5 == 0) {
      // A device label that is not UTF-8: no broker may be sent such a topic.
      std::vector<PublishReading> bad = Update(n);
      bad.resize(1);
      bad[0].Device = "Logger\xff";
      pub.Publish(bad);
    }
    std::this_thread::sleep_for(50ms);
  }
  const bool complete = sub.WaitUntil([&](const auto& m) { return Complete(Sort(m), updates); }, 30s);
  const auto messages = sub.Messages();
  ExpectInOrder(Sort(messages), updates);
  ASSERT_TRUE(complete);
  ExpectNothingMadeUp(messages);
  EXPECT_EQ(pub.Stats().Refused, 4u);
  EXPECT_TRUE(pub.Stats().Connected);
  // One connection all along: "online" said once, never the last will.
  int online = 0, offline = 0;
  for (const auto& m : messages) {
    if (m.Topic != "plant/line_1/status") continue;
    online += m.Payload == "online";
    offline += m.Payload == "offline";
  }
  EXPECT_EQ(online, 1);
  EXPECT_EQ(offline, 0);
}

TEST(MqttPublisher, TheQueueEmptiesPastTheWrapOfMessageIds) {
  // More messages than MQTT's 65535 message ids: an id used again must not stop the queue's front.
  fixture::ScratchFolder folder;
  ::mkdir(folder.File("broker").c_str(), 0700);
  fixture::MosquittoBroker broker(folder.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  MqttPublisher pub(Options(broker.Port(), folder.File("queue")));
  pub.Start();
  const int updates = 70000 / static_cast<int>(std::size(kParameters)) + 1;
  for (int n = 1; n <= updates; ++n) pub.Publish(Update(n));
  const uint64_t total = static_cast<uint64_t>(updates) * std::size(kParameters);
  // Waits as long as the queue moves (a slow, loaded or instrumented run takes minutes), not past 30 s still.
  auto until = std::chrono::steady_clock::now() + 30s;
  PublishStats seen;
  for (PublishStats now = pub.Stats(); (now.Acknowledged < total || now.Waiting > 0) &&
                                       std::chrono::steady_clock::now() < until;
       now = pub.Stats()) {
    if (now.Acknowledged != seen.Acknowledged || now.Waiting != seen.Waiting)
      until = std::chrono::steady_clock::now() + 30s;
    seen = now;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(pub.Stats().Acknowledged, total);
  EXPECT_EQ(pub.Stats().Waiting, 0u);
}

// Run only as the child of the kill test (a fresh process: a fork of the multi-threaded test would
// start its publisher's thread in a copy of another process's threads): publishes an update every 20 ms,
// writing each update's number to descriptor 3 once handed over, until it is killed.
TEST(MqttPublisherChild, PublishesUntilKilled) {
  const char* port = std::getenv("OSTREVIA_TEST_PUBLISH_PORT");
  const char* queue = std::getenv("OSTREVIA_TEST_PUBLISH_QUEUE");
  if (!port || !queue) GTEST_SKIP() << "runs only as the kill test's child";
  MqttPublisher pub(Options(std::atoi(port), queue));
  pub.Start();
  for (int n = 1;; ++n) {
    pub.Publish(Update(n));
    [[maybe_unused]] auto w = ::write(3, &n, sizeof n);
    std::this_thread::sleep_for(20ms);
  }
}

TEST(MqttPublisher, NothingHandedOverBeforeAKillIsLost) {
  fixture::ScratchFolder folder;
  ::mkdir(folder.File("broker").c_str(), 0700);
  const int port = fixture::FreeLoopbackPort();
  const std::string queue = folder.File("queue");

  // A publisher in a child process, with no broker to reach, killed -9 in the middle of its updates.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
  const std::string portEnv = "OSTREVIA_TEST_PUBLISH_PORT=" + std::to_string(port);
  const std::string queueEnv = "OSTREVIA_TEST_PUBLISH_QUEUE=" + queue;
  char* const childEnv[] = {const_cast<char*>(portEnv.c_str()), const_cast<char*>(queueEnv.c_str()), nullptr};
  char* const childArgs[] = {const_cast<char*>("mqtt_publisher_test"),
                             const_cast<char*>("--gtest_filter=MqttPublisherChild.*"), nullptr};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(pipeFds[1], 3);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve("/proc/self/exe", childArgs, childEnv);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  int last = 0;
  while (last < 30) ASSERT_EQ(::read(pipeFds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(pipeFds[0]);

  fixture::MosquittoBroker broker(folder.File("broker"), port);
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(port, "plant/#", "ostrevia-test-kill");
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttPublisher pub(Options(port, queue));
  pub.Start();
  // At most the last update handed over may be missing.
  const int kept = last - 1;
  const bool complete = sub.WaitUntil([&](const auto& m) { return Complete(Sort(m), kept); }, 60s);
  ExpectInOrder(Sort(sub.Messages()), kept);
  ASSERT_TRUE(complete);
  // The counters went on from the queue: the next update follows every seq already sent.
  uint64_t highest = 0;
  for (const auto& m : sub.Messages()) highest = std::max(highest, SeqOf(m.Payload));
  pub.Publish(Update(1000));
  ASSERT_TRUE(sub.WaitUntil([&](const auto& m) {
    for (const auto& r : m)
      if (r.Payload.find("\"value\":1000") != std::string::npos) return true;
    return false;
  }, 30s));
  for (const auto& m : sub.Messages()) {
    if (m.Payload.find("\"value\":1000") != std::string::npos) {
      EXPECT_GT(SeqOf(m.Payload), highest) << m.Payload;
    }
  }
}

}  // namespace
}  // namespace ostrevia
