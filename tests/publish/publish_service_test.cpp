// The desktop program's publisher service against real mosquitto brokers: a restart moves publishing
// to the new settings without losing an update handed over meanwhile, publishing off drops what comes,
// and the connection check of "Testar" tells a broker from a port with nothing behind it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "publish/mqtt_broker.h"
#include "publish/publish_connection.h"
#include "publish/publish_service.h"
#include "support/files.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;

// A batch of one reading whose value n doubles as its identity, so the tests can tell which
// updates arrived where.
std::vector<PublishReading> Update(int n) {
  PublishReading r;
  r.Time = Now();
  r.Device = "Forno";
  r.Parameter = "Temperatura";
  r.Tag = "T";
  r.Unit = "C";
  r.Value = n;
  return {r};
}

// The values that arrived on the reading's topic, each once.
std::set<int> Values(fixture::MqttSubscriber& sub) {
  // A set, so a message delivered twice does not fail a comparison; loss and arrival at the wrong
  // broker still show.
  std::set<int> values;
  for (const auto& m : sub.Messages()) {
    // The 8 added below is the length of "value": with its quotes and colon, so atoi starts at the
    // number and stops at the comma after it.
    const auto at = m.Payload.find("\"value\":");
    // The topic is prefix, station, device and parameter joined by slashes, from Options and
    // Update. Status messages on fab/linha/status are passed over here.
    if (m.Topic == "fab/linha/Forno/Temperatura" && at != std::string::npos)
      values.insert(std::atoi(m.Payload.c_str() + at + 8));
  }
  return values;
}

// Gives each test its own scratch folder, with subfolders a and b for two brokers, and points the
// configuration folder into it.
class PublishServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(folder_.File("a").c_str(), 0700);
    ::mkdir(folder_.File("b").c_str(), 0700);
  }
  // Settings for a broker on this machine without TLS or a user; the TLS test adds those itself.
  // It may be called again with the same queue name: mkdir then fails because the folder exists,
  // and its result is not looked at.
  PublishOptions Options(int port, const std::string& queue) const {
    PublishOptions o;
    o.Target.Host = "127.0.0.1";
    o.Target.Port = port;
    o.Target.Prefix = "fab";
    o.Station = "linha";
    o.QueueFolder = folder_.File(queue);
    ::mkdir(o.QueueFolder.c_str(), 0700);
    return o;
  }

  // Must stay declared before configDir_, whose initializer asks it for a path.
  fixture::ScratchFolder folder_;
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
};

TEST_F(PublishServiceTest, ARestartMovesToTheNewBrokerAndLosesNothingHandedOverMeanwhile) {
  fixture::MosquittoBroker a(folder_.File("a"), fixture::FreeLoopbackPort());
  fixture::MosquittoBroker b(folder_.File("b"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  // Both subscribers must be in place before anything is published, since a broker does not pass
  // earlier messages to a late subscriber unless they were retained.
  fixture::MqttSubscriber subA(a.Port(), "fab/#", "service-test-a"), subB(b.Port(), "fab/#", "service-test-b");
  ASSERT_TRUE(subA.WaitSubscribed());
  ASSERT_TRUE(subB.WaitSubscribed());

  PublishService service;
  EXPECT_FALSE(service.Enabled());
  service.Publish(Update(0));  // off: dropped
  // Enabled is expected to be true as soon as Restart returns, without a Settle, and updates are
  // accepted from then on.
  service.Restart(Options(a.Port(), "qa"));
  EXPECT_TRUE(service.Enabled());
  for (int n = 1; n <= 5; ++n) service.Publish(Update(n));  // some before the publisher runs
  // Waits for the last of the first five before swapping, so that the swap finds this broker
  // already served. The comma in the pattern keeps 5 from matching a longer number such as 50.
  ASSERT_TRUE(subA.WaitUntil([&](const auto& m) {
    for (const auto& r : m)
      if (r.Payload.find("\"value\":5,") != std::string::npos) return true;
    return false;
  }));
  // Updates handed over while the swap is under way go to the next broker.
  service.Restart(Options(b.Port(), "qb"));
  for (int n = 6; n <= 10; ++n) service.Publish(Update(n));
  // Splits the second group in two: 6 to 10 are handed over before Settle, with the swap possibly
  // still going on, and 11 and 12 after it. Both halves must reach broker b.
  service.Settle();
  for (int n = 11; n <= 12; ++n) service.Publish(Update(n));
  ASSERT_TRUE(subB.WaitUntil([&](const auto& m) {
    for (const auto& r : m)
      if (r.Payload.find("\"value\":12,") != std::string::npos) return true;
    return false;
  })) << subB.Messages().size();
  // Exact sets, so they also prove that nothing crossed over: none of 6 to 12 at the first broker,
  // none of 1 to 5 at the second. The 0 is in neither, because it came while the service was off
  // and was not kept for later.
  EXPECT_EQ(Values(subA), (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Values(subB), (std::set<int>{6, 7, 8, 9, 10, 11, 12}));
  // The first publisher said goodbye to its broker.
  ASSERT_TRUE(subA.WaitUntil([](const auto& m) {
    // The empty check has to come first, since back() on an empty list is undefined and the
    // predicate may run before a message is there.
    return !m.empty() && m.back().Topic == "fab/linha/status" && m.back().Payload == "offline";
  }));

  // Off: nothing more goes anywhere.
  service.Restart(std::nullopt);
  service.Settle();
  EXPECT_FALSE(service.Enabled());
  service.Publish(Update(13));
  EXPECT_FALSE(service.Stats().Connected);
  // The goodbye is the last thing expected at this broker, so waiting for it gives a stray 13 its
  // chance to arrive before the set is searched.
  ASSERT_TRUE(subB.WaitUntil([](const auto& m) { return !m.empty() && m.back().Payload == "offline"; }));
  EXPECT_EQ(Values(subB).count(13), 0u);
}

TEST_F(PublishServiceTest, TheConnectionCheckTellsABrokerFromAPortWithNothingBehindIt) {
  fixture::MosquittoBroker broker(folder_.File("a"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  // No broker is started on this port, so the system refuses the connection at once and the reason
  // is a refusal, not a timeout.
  const int nothing = fixture::FreeLoopbackPort();
  struct Case {
    int port;
    bool connected;
    std::string reason;
  } cases[] = {
      {broker.Port(), true, ""},
      {nothing, false,
       "Não foi possível conectar ao servidor MQTT 127.0.0.1:" + std::to_string(nothing) +
           ": conexão recusada (nenhum servidor MQTT nessa porta)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const ConnectionCheck check = CheckBrokerConnection(Options(c.port, "q"), 5s);
    EXPECT_EQ(check.Connected, c.connected);
    EXPECT_EQ(check.Reason, c.reason);
  }
  // A name that resolves to nothing, without asking anyone: a 64-letter label cannot go into a DNS
  // query, so the resolver answers "unknown" itself and nothing leaves this machine.
  PublishOptions o = Options(1883, "q");
  // The lookup fails before any connection is tried, so it does not matter whether something
  // listens on 1883.
  o.Target.Host = std::string(64, 'x') + ".invalid";
  const ConnectionCheck check = CheckBrokerConnection(o, 5s);
  EXPECT_FALSE(check.Connected);
  EXPECT_EQ(check.Reason,
            "Não foi possível conectar ao servidor MQTT " + o.Target.Host + ":1883: nome de servidor desconhecido.");
}

// Each failing case differs from a working one in a single respect: the password, the authority
// trusted, the name in the certificate or the authority's file. The reason can therefore be pinned
// to that one cause.
TEST_F(PublishServiceTest, TheConnectionCheckVerifiesABrokersCertificateAndPasswordAsThePublisherDoes) {
  const std::string tls = folder_.File("tls");
  ::mkdir(tls.c_str(), 0700);
  // The chain stops at the first step that fails, and the openssl log is then printed with the
  // failure.
  ASSERT_TRUE(fixture::MakeCertificateAuthority(tls, "ca") && fixture::MakeCertificateAuthority(tls, "otherca") &&
              fixture::MakeServerCertificate(tls, "ca", "server", "DNS:localhost,IP:127.0.0.1") &&
              fixture::MakeServerCertificate(tls, "ca", "elsewhere", "DNS:elsewhere.example,IP:10.9.8.7") &&
              fixture::MakeBrokerPasswordFile(tls + "/passwd", "linha1", "Pa55-segredo"))
      << fixture::ReadText(tls + "/openssl.log");
  // The trusted broker's certificate names this computer; the other's names another.
  const int tlsPort = fixture::FreeLoopbackPort(), elsewherePort = fixture::FreeLoopbackPort();
  fixture::MosquittoBroker broker(folder_.File("a"), fixture::FreeLoopbackPort(),
                                  fixture::BrokerTls{tlsPort, tls + "/server.crt", tls + "/server.key", tls + "/passwd"});
  // Its certificate comes from the same authority as the other broker's, so with "ca" trusted only
  // the name or address can be at fault.
  fixture::MosquittoBroker elsewhere(
      folder_.File("b"), fixture::FreeLoopbackPort(),
      fixture::BrokerTls{elsewherePort, tls + "/elsewhere.crt", tls + "/elsewhere.key", tls + "/passwd"});
  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(elsewhere.Start());
  const std::string where = "Não foi possível conectar ao servidor MQTT ";
  struct Case {
    const char* host;
    int port;
    // Base name of a file in the tls folder; .crt is added below. "otherca" exists but signed
    // neither server, while "missing" has no file at all.
    const char* ca;
    const char* password;
    bool connected;
    // Only the part after host and port; the loop puts the common beginning in front.
    std::string reason;
  } cases[] = {
      {"localhost", tlsPort, "ca", "Pa55-segredo", true, ""},
      {"127.0.0.1", tlsPort, "ca", "Pa55-segredo", true, ""},
      {"127.0.0.1", tlsPort, "ca", "errada", false,
       "o servidor não autorizou a conexão (usuário ou senha errados, ou sem permissão)"},
      {"127.0.0.1", tlsPort, "otherca", "Pa55-segredo", false,
       "o certificado do servidor foi recusado (unable to get local issuer certificate)"},
      {"localhost", elsewherePort, "ca", "Pa55-segredo", false,
       "o certificado do servidor foi recusado (hostname mismatch)"},
      {"127.0.0.1", elsewherePort, "ca", "Pa55-segredo", false,
       "o certificado do servidor foi recusado (IP address mismatch)"},
      {"127.0.0.1", tlsPort, "missing", "Pa55-segredo", false, "o certificado da autoridade não pôde ser lido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.ca + " " + c.password);
    PublishOptions o = Options(c.port, "q");
    o.Target.Host = c.host;
    o.Target.Tls = true;
    o.CaFile = tls + "/" + c.ca + ".crt";
    o.User = "linha1";
    o.Password = c.password;
    const ConnectionCheck check = CheckBrokerConnection(o, 10s);
    EXPECT_EQ(check.Connected, c.connected) << check.Reason;
    if (!c.connected) {
      // rfind with position 0 can match only at the start, so this is a prefix test: the reason
      // may go on after the expected text.
      EXPECT_EQ(check.Reason.rfind(where + c.host + ":" + std::to_string(c.port) + ": " + c.reason, 0), 0u)
          << check.Reason;
      // The wrong password "errada" is not part of the expected wording, which has "errados", so
      // finding it would mean the password itself was shown.
      EXPECT_EQ(check.Reason.find(c.password), std::string::npos) << check.Reason;
    }
  }
}

}  // namespace
}  // namespace ostrevia
