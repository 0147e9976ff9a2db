// The simulated network behind a simulated Ethernet gateway: our master over tcp:// and modbus-tcp://,
// libmodbus's Modbus TCP client reading the same devices, and the bytes of the gateway's answers as a
// raw client gets them: the echo taken off, exception 0x0B for a unit no device serves, requests of
// another protocol id dropped.
#include "tcp_gateway.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "generic_device.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "simulator.h"
#include "support/crc_frame.h"
#include "support/register_reads.h"

namespace ostrevia::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Bytes;
using test::ReadWords;
constexpr uint8_t kGeneric = test::kGenericAddress;
constexpr uint8_t kNobody = 9;  // no device of the network has this address

struct Network {
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<TcpGateway> gateway;
};

// The generic device at kGeneric behind a gateway set up for the simulator's line (LineOf).
Network Start(const std::string& url, const SimOptions& options = {}, std::chrono::milliseconds replyTime = 80ms) {
  Network n;
  std::string error;
  n.sim = Simulator::Start({{kGeneric, "generic"}}, options, &error);
  EXPECT_TRUE(n.sim) << error;
  if (!n.sim) return n;
  GatewayLine line = LineOf(*n.sim);
  line.reply_time = replyTime;
  n.gateway = TcpGateway::Start(url, n.sim->SlavePath(), line, &error);
  EXPECT_TRUE(n.gateway) << error;
  return n;
}

// A plain TCP client of the gateway on loopback: bytes out, the bytes that come back.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    int on = 1;
    if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool Send(const Bytes& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until `count` bytes have come, the peer has closed, or `limit` has passed.
  Bytes Read(size_t count, std::chrono::milliseconds limit) {
    Bytes out;
    const auto end = Clock::now() + limit;
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      uint8_t buffer[512];
      const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }

 private:
  int fd_ = -1;
};

uint8_t Hi(unsigned v) { return static_cast<uint8_t>(v >> 8); }
uint8_t Lo(unsigned v) { return static_cast<uint8_t>(v); }

// An MBAP frame: transaction id, protocol id, length, unit id, PDU.
Bytes Mbap(uint16_t transaction, uint16_t protocol, uint8_t unit, const Bytes& pdu) {
  Bytes out{Hi(transaction), Lo(transaction), Hi(protocol), Lo(protocol), Hi(pdu.size() + 1), Lo(pdu.size() + 1), unit};
  out.insert(out.end(), pdu.begin(), pdu.end());
  return out;
}

// An RTU frame of the same request, for tcp://.
Bytes Rtu(uint8_t unit, const Bytes& pdu) {
  Bytes frame{unit};
  frame.insert(frame.end(), pdu.begin(), pdu.end());
  return test::WithCrc(frame);
}


TEST(TcpGateway, OurMasterReadsTheSimulatedDevicesOverBothFramings) {
  for (const char* url : {"tcp://127.0.0.1:0", "modbus-tcp://127.0.0.1:0"}) {
    for (const bool echo : {false, true}) {
      SCOPED_TRACE(std::string(url) + (echo ? " with echo" : ""));
      SimOptions options;
      options.echo = echo;  // tcp:// passes the echo on, as a transparent gateway does; modbus-tcp:// drops it
      const Network n = Start(url, options);
      ASSERT_TRUE(n.gateway);
      SerialLink link;
      link.line.Timeout = 40;
      ASSERT_TRUE(link.OpenDriverPath(n.gateway->Url(), 49664)) << link.OpenError();
      uint16_t words[125] = {};
      ASSERT_EQ(ReadWords(link, 300, 1, words), 0);
      EXPECT_EQ(words[0], 300);
      ASSERT_EQ(ReadWords(link, 100, 125, words), 0);
      EXPECT_EQ(words[124], 224);
      EXPECT_EQ(ReadWords(link, 300, 1, words), 0);
    }
  }
}

// Nobody at an address: the gateway's exception 0x0B (how the master names it is the link's business,
// but never a value). A served device's reply lost on the line: silence, the master's time-out.
TEST(TcpGateway, AnUnservedUnitAndALostReplyGiveNoValue) {
  const Network n = Start("modbus-tcp://127.0.0.1:0");
  ASSERT_TRUE(n.gateway);
  SerialLink link;
  link.line.Timeout = 40;
  ASSERT_TRUE(link.OpenDriverPath(n.gateway->Url(), 49664)) << link.OpenError();
  uint16_t word = 0;
  EXPECT_NE(ReadWords(link, 300, 1, &word, kNobody), 0);
  EXPECT_EQ(ReadWords(link, 301, 1, &word), 0);
  EXPECT_EQ(word, 301);
  SimOptions lost;
  lost.fault_rate = 1;
  lost.fault_kinds = {FaultKind::kNoReply};
  n.sim->SetOptions(lost);
  EXPECT_EQ(ReadWords(link, 302, 1, &word), 8);
  n.sim->SetOptions({});
  EXPECT_EQ(ReadWords(link, 303, 1, &word), 0);
  EXPECT_EQ(word, 303);
}

// modbus-tcp://, request by request, on a line with and without echo: a served unit's reply comes back
// as soon as it has come (a write's too: its reply looks like its echo), with the request's transaction
// id; a unit no device serves gets exception 0x0B under the request's transaction and unit ids once the
// reply time has passed, never the echo of a write taken for its reply.
struct GatewayCase {
  bool echo;
  bool served;
  uint8_t function;  // 3 read, 5 coil write, 6 register write
};

std::string Name(const GatewayCase& c) {
  return std::string(c.echo ? "echo" : "no echo") + ", " + (c.served ? "served" : "unserved") + " unit, code " +
         std::to_string(c.function);
}

TEST(TcpGateway, AnswersEachRequestWithItsReplyOrException0x0B) {
  constexpr auto kReplyTime = 400ms;
  const GatewayCase cases[] = {
      {false, true, 3},  {false, true, 5},  {false, true, 6},  {false, false, 3}, {false, false, 5}, {false, false, 6},
      {true, true, 3},   {true, true, 5},   {true, true, 6},   {true, false, 3},  {true, false, 5},  {true, false, 6},
  };
  uint16_t transaction = 0x4100;
  for (const GatewayCase& c : cases) {
    SCOPED_TRACE(Name(c));
    SimOptions options;
    options.echo = c.echo;
    const Network n = Start("modbus-tcp://127.0.0.1:0", options, kReplyTime);
    ASSERT_TRUE(n.gateway);
    RawClient client(n.gateway->Port());
    ASSERT_TRUE(client.Connected());
    const uint8_t unit = c.served ? kGeneric : kNobody;
    Bytes pdu, answer;
    switch (c.function) {
      case 3:
        pdu = {3, Hi(300), Lo(300), 0, 2};
        answer = {3, 4, Hi(300), Lo(300), Hi(301), Lo(301)};
        break;
      case 5:
        pdu = {5, 0, 7, 0xFF, 0x00};
        answer = pdu;
        break;
      default:
        pdu = {6, 0, 20, 0x12, 0x34};
        answer = pdu;
        break;
    }
    if (!c.served) answer = {static_cast<uint8_t>(c.function | 0x80), 0x0B};
    ++transaction;
    const Bytes expected = Mbap(transaction, 0, unit, answer);
    const auto sent = Clock::now();
    ASSERT_TRUE(client.Send(Mbap(transaction, 0, unit, pdu)));
    EXPECT_EQ(client.Read(expected.size(), kReplyTime + 2s), expected);
    const auto took = Clock::now() - sent;
    if (c.served) {
      EXPECT_LT(took, kReplyTime) << "the reply was held back until the reply time ran out";
    } else {
      EXPECT_GE(took, kReplyTime) << "the exception came before the reply time had passed";
    }
    EXPECT_TRUE(client.Read(1, 150ms).empty()) << "more than one answer";
    if (c.served && c.function == 6) {
      EXPECT_EQ(n.sim->Register(kGeneric, 20), 0x1234);
    }
    if (c.served && c.function == 5) {
      bool on = false;
      n.sim->With<GenericDevice>(kGeneric, [&](GenericDevice& d) { on = d.Coil(7); });
      EXPECT_TRUE(on);
    }
    // The connection goes on: the next read is answered as usual.
    ++transaction;
    const Bytes next = Mbap(transaction, 0, kGeneric, {3, 2, Hi(301), Lo(301)});
    ASSERT_TRUE(client.Send(Mbap(transaction, 0, kGeneric, {3, Hi(301), Lo(301), 0, 1})));
    EXPECT_EQ(client.Read(next.size(), kReplyTime + 2s), next);
  }
}

// A broadcast (unit 0) is carried out by every device and answered by none, the gateway included: on an
// echoing line its echo is no reply either. Units above 247 are nobody's: exception 0x0B.
TEST(TcpGateway, ABroadcastGetsNoAnswerAndUnitsAbove247Exception0x0B) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "echo" : "no echo");
    SimOptions options;
    options.echo = echo;
    const Network n = Start("modbus-tcp://127.0.0.1:0", options);
    ASSERT_TRUE(n.gateway);
    RawClient client(n.gateway->Port());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(Mbap(0x0500, 0, 0, {6, 0, 30, 0x0B, 0xCD})));
    EXPECT_EQ(client.Read(1, 500ms), Bytes{});
    EXPECT_EQ(n.sim->Register(kGeneric, 30), 0x0BCD);
    for (const unsigned unit : {248u, 255u}) {
      SCOPED_TRACE(unit);
      const Bytes expected = Mbap(0x0501, 0, static_cast<uint8_t>(unit), {0x83, 0x0B});
      ASSERT_TRUE(client.Send(Mbap(0x0501, 0, static_cast<uint8_t>(unit), {3, 0, 40, 0, 1})));
      EXPECT_EQ(client.Read(expected.size(), 2s), expected);
    }
  }
}

// A served device whose reply is lost gets no answer from the gateway (the master times out): exception
// 0x0B is for units no device serves.
TEST(TcpGateway, AServedDevicesLostReplyStaysUnanswered) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "echo" : "no echo");
    SimOptions options;
    options.echo = echo;
    options.fault_rate = 1;
    options.fault_kinds = {FaultKind::kNoReply};
    const Network n = Start("modbus-tcp://127.0.0.1:0", options);
    ASSERT_TRUE(n.gateway);
    RawClient client(n.gateway->Port());
    ASSERT_TRUE(client.Connected());
    for (const Bytes& pdu : {Bytes{3, 0, 40, 0, 1}, Bytes{6, 0, 41, 0, 9}}) {
      ASSERT_TRUE(client.Send(Mbap(0x0600, 0, kGeneric, pdu)));
      EXPECT_EQ(client.Read(1, 400ms), Bytes{});
    }
  }
}

// A frame whose protocol id is not 0 is not Modbus: dropped unanswered and not put on the line, and the
// connection goes on with the next request.
TEST(TcpGateway, DropsARequestOfAnotherProtocolIdAndGoesOn) {
  for (const bool echo : {false, true}) {
    for (const uint16_t protocol : {uint16_t{1}, uint16_t{0x8000}}) {
      for (const uint8_t unit : {kGeneric, kNobody}) {
        SCOPED_TRACE(std::string(echo ? "echo" : "no echo") + ", protocol " + std::to_string(protocol) + ", unit " +
                     std::to_string(unit));
        SimOptions options;
        options.echo = echo;
        const Network n = Start("modbus-tcp://127.0.0.1:0", options);
        ASSERT_TRUE(n.gateway);
        RawClient client(n.gateway->Port());
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(Mbap(0x0700, protocol, unit, {6, 0, 50, 0x00, 0x77})));
        EXPECT_EQ(client.Read(1, 250ms), Bytes{});
        EXPECT_EQ(n.sim->Stats().frames, 0u) << "the request went on the line";
        EXPECT_EQ(n.sim->Register(kGeneric, 50), 50);
        const Bytes expected = Mbap(0x0701, 0, kGeneric, {3, 2, 0, 51});
        ASSERT_TRUE(client.Send(Mbap(0x0701, 0, kGeneric, {3, 0, 51, 0, 1})));
        EXPECT_EQ(client.Read(expected.size(), 2s), expected);
      }
    }
  }
}

// tcp:// passes the line's bytes as they come, as a transparent gateway does: on an echoing line the
// echo, then the reply; for a unit no device serves the echo alone, which the master tells from a reply
// as it does on the serial port. It invents nothing: no reply, no exception.
TEST(TcpGateway, RtuOverTcpPassesTheLineAsItIs) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "echo" : "no echo");
    SimOptions options;
    options.echo = echo;
    const Network n = Start("tcp://127.0.0.1:0", options);
    ASSERT_TRUE(n.gateway);
    RawClient client(n.gateway->Port());
    ASSERT_TRUE(client.Connected());
    for (const Bytes& pdu : {Bytes{3, 0, 60, 0, 1}, Bytes{6, 0, 61, 0x0A, 0x0B}}) {
      const Bytes request = Rtu(kGeneric, pdu);
      Bytes expected = echo ? request : Bytes{};
      const Bytes reply = pdu[0] == 3 ? test::WithCrc({kGeneric, 3, 2, 0, 60}) : request;
      expected.insert(expected.end(), reply.begin(), reply.end());
      ASSERT_TRUE(client.Send(request));
      EXPECT_EQ(client.Read(expected.size() + 1, 250ms), expected);

      const Bytes unserved = Rtu(kNobody, pdu);
      ASSERT_TRUE(client.Send(unserved));
      EXPECT_EQ(client.Read(unserved.size() + 1, 250ms), echo ? unserved : Bytes{});
    }
  }
}

TEST(TcpGateway, LibmodbusReadsTheSimulatedDevices) {
  const Network n = Start("modbus-tcp://127.0.0.1:0");
  ASSERT_TRUE(n.gateway);
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", n.gateway->Port());
  modbus_set_slave(ctx, kGeneric);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  uint16_t words[125] = {};
  for (const int count : {1, 10, 125}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(modbus_read_registers(ctx, 100, count, words), count) << modbus_strerror(errno);
    EXPECT_EQ(words[0], 100);
    EXPECT_EQ(words[count - 1], 100 + count - 1);
  }
  modbus_close(ctx);
  modbus_free(ctx);
}

TEST(TcpGateway, RefusesWhatItCannotServe) {
  std::string error;
  EXPECT_EQ(TcpGateway::Start("udp://127.0.0.1:0", "/dev/null", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(TcpGateway::Start("tcp://127.0.0.1:x", "/dev/null", &error), nullptr);
}

}  // namespace
}  // namespace ostrevia::sim
