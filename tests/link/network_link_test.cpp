// The link to a serial network behind an Ethernet gateway: RTU frames over TCP, and Modbus TCP, against
// scripted gateways on loopback. Everything above the link sees the same statuses as on the serial line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

#include "link/modbus_rtu.h"
#include "link/modbus_tcp.h"
#include "link/net_endpoint.h"
#include "link/serial_link.h"
#include "slave_engine.h"
#include "support/tcp_peer.h"
#include "support/register_reads.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using test::ReadOneWord;
using test::Answer;
using test::Bytes;
using test::TcpPeer;

constexpr uint8_t kGeneric = 1;  // register r of the generic device holds r from register 10 on
constexpr int32_t kTimeout = 40;
constexpr uint16_t kBaud = 49664;  // 115200 as it arrives


// A gateway in front of a simulated generic device.
class SimulatedGateway {
 public:
  explicit SimulatedGateway(TcpPeer::Framing framing) : peer_(framing), engine_(sim::SimOptions{}) {
    std::string error;
    EXPECT_TRUE(engine_.AddDevice(kGeneric, "generic", &error)) << error;
    const bool mbap = framing == TcpPeer::Framing::Mbap;
    peer_.SetResponder([this, mbap](const Bytes& request) {
      const Bytes rtu = mbap ? test::RtuFromMbap(request) : request;
      const auto reply = engine_.Handle(rtu, 0);
      if (!reply || reply->bytes.empty()) return Answer{};
      return Answer{{mbap ? test::MbapFromRtu(reply->bytes, static_cast<uint16_t>(request[0] << 8 | request[1]))
                          : reply->bytes}};
    });
  }
  TcpPeer& Peer() { return peer_; }

 private:
  TcpPeer peer_;
  sim::SlaveEngine engine_;
};

std::unique_ptr<SerialLink> Connect(const std::string& url) {
  auto link = std::make_unique<SerialLink>();
  link->line.Timeout = kTimeout;
  EXPECT_TRUE(link->OpenDriverPath(url, kBaud)) << link->OpenError();
  return link;
}

TEST(NetEndpoints, AreParsedOrRefusedWithAReason) {
  const struct {
    const char* text;
    bool ok;
    LinkProtocol protocol;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"tcp://127.0.0.1:4001", true, LinkProtocol::RtuOverTcp, "127.0.0.1", 4001},
      {"modbus-tcp://gateway.local:502", true, LinkProtocol::ModbusTcp, "gateway.local", 502},
      {"MODBUS-TCP://[::1]:502/", true, LinkProtocol::ModbusTcp, "::1", 502},
      {"tcp://127.0.0.1", false, {}, "", 0},
      {"tcp://:502", false, {}, "", 0},
      {"tcp://host:0", false, {}, "", 0},
      {"tcp://host:65536", false, {}, "", 0},
      {"tcp://host:50x", false, {}, "", 0},
      {"udp://host:502", false, {}, "", 0},
      {"tcp://[::1]502", false, {}, "", 0},
      {"/dev/ttyUSB0", false, {}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto endpoint = ParseEndpoint(c.text, &error);
    ASSERT_EQ(endpoint.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(endpoint->protocol, c.protocol);
    EXPECT_EQ(endpoint->host, c.host);
    EXPECT_EQ(endpoint->port, c.port);
  }
  EXPECT_FALSE(IsEndpointText("/dev/serial/by-id/usb-x"));
  EXPECT_FALSE(IsEndpointText("./odd://name"));
}

TEST(NetworkLinks, OpenThroughThePortMapAndRefuseWhatCannotBeReached) {
  SimulatedGateway gateway(TcpPeer::Framing::Rtu);
  SerialLink link;
  link.line.Timeout = kTimeout;
  link.SetPortResolver([&](unsigned port) -> std::optional<std::string> {
    if (port == 20) return gateway.Peer().Url();
    if (port == 21) return "tcp://127.0.0.1:1";  // nobody listens there
    if (port == 22) return "tcp://127.0.0.1:port";
    return std::nullopt;
  });
  ASSERT_TRUE(link.OpenDriver(20, kBaud)) << link.OpenError();
  EXPECT_EQ(link.Protocol(), LinkProtocol::RtuOverTcp);
  EXPECT_EQ(link.DevicePath(), gateway.Peer().Url());
  EXPECT_EQ(ReadOneWord(link, 300).word, 300);
  for (const uint8_t port : {21, 22}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(link.OpenDriver(port, kBaud));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_NE(link.OpenError().find("127.0.0.1"), std::string::npos) << link.OpenError();
  }
}

// Over tcp:// the frames are those of the serial line: the same statuses for the same replies.
TEST(RtuOverTcp, GivesTheStatusesOfTheSerialLine) {
  TcpPeer peer(TcpPeer::Framing::Rtu);
  auto link = Connect(peer.Url());
  const Bytes good = test::WithCrc({kGeneric, 0x03, 0x02, 0x01, 0x2C});
  Bytes badCrc = good;
  badCrc.back() ^= 0xFF;
  const struct {
    const char* name;
    Answer answer;
    int16_t status;
  } cases[] = {
      {"a whole reply", {{good}}, 0},
      {"a reply in pieces", {{Bytes(good.begin(), good.begin() + 3)}, {Bytes(good.begin() + 3, good.end()), 10ms}}, 0},
      {"another address", {{test::WithCrc({2, 0x03, 0x02, 0x01, 0x2C})}}, 1},
      {"an exception", {{test::WithCrc({kGeneric, 0x83, 0x02, 0x00, 0x00})}}, 5},
      {"a spoilt CRC", {{badCrc}}, 7},
      {"a reply cut short", {{Bytes(good.begin(), good.begin() + 4)}}, 8},
      {"silence", {}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer.SetResponder([&](const Bytes&) { return c.answer; });
    const test::WordRead read = ReadOneWord(*link, 300);
    EXPECT_EQ(read.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(read.word, 300);
    }
  }
}

// A reply that comes after its time-out, or bytes nobody asked for, are never taken for the reply to the
// next request: they are counted as stray and the next read gets its own reply.
TEST(RtuOverTcp, LateAndStrayBytesNeverPassForTheNextReply) {
  TcpPeer peer(TcpPeer::Framing::Rtu);
  auto link = Connect(peer.Url());
  const auto late = std::chrono::milliseconds(ReadBudgetMs(link->Timeouts(), 8 + 7) + 10);
  const auto replyTo = [](const Bytes& request) {
    return test::WithCrc({request[0], 0x03, 0x02, request[2], request[3]});
  };
  peer.SetResponder([&](const Bytes& request) {
    const uint16_t reg = static_cast<uint16_t>(request[2] << 8 | request[3]);
    if (reg == 301) return Answer{{replyTo(request), late}};
    if (reg == 302) return Answer{{replyTo(request)}, {Bytes{0x55, 0xAA, 0x01}, 5ms}};  // noise after the reply
    return Answer{{replyTo(request)}};
  });
  EXPECT_EQ(ReadOneWord(*link, 301).status, 8);
  const test::WordRead next = ReadOneWord(*link, 300);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.word, 300);
  EXPECT_EQ(link->StrayBytes(), 7u);
  // Noise behind a reply while the line had a failure moments ago: the reply may not be the device's.
  EXPECT_EQ(ReadOneWord(*link, 302).status, 7);
  std::this_thread::sleep_for(20ms);
  const test::WordRead after = ReadOneWord(*link, 303);
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.word, 303);
  EXPECT_EQ(link->StrayBytes(), 10u);
}

TEST(ModbusTcp, ReadsAndWritesASimulatedDevice) {
  SimulatedGateway gateway(TcpPeer::Framing::Mbap);
  auto link = Connect(gateway.Peer().Url());
  EXPECT_EQ(link->Protocol(), LinkProtocol::ModbusTcp);
  for (const uint16_t reg : {10, 300, 301}) {
    const test::WordRead read = ReadOneWord(*link, reg);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.word, reg);
  }
  // A block of registers, and the request as it went out: MBAP header, unit id, PDU, no CRC.
  uint16_t words[125] = {};
  ASSERT_EQ(test::ReadWords(*link, 100, 125, words), 0);
  EXPECT_EQ(words[0], 100);
  EXPECT_EQ(words[124], 224);
  const Bytes last = gateway.Peer().Requests().back();
  const Bytes expected = {0, 0, 0x00, 0x06, kGeneric, 0x03, 0x00, 100, 0x00, 125};
  EXPECT_EQ(Bytes(last.begin() + 2, last.end()), expected);
  // Every request has a transaction id of its own.
  const auto requests = gateway.Peer().Requests();
  EXPECT_NE(requests[0][1], requests[1][1]);
}

TEST(ModbusTcp, MapsRepliesOntoTheStatuses) {
  TcpPeer peer(TcpPeer::Framing::Mbap);
  auto link = Connect(peer.Url());
  using Shape = std::function<Answer(const Bytes& request)>;
  const auto header = [](const Bytes& request, uint16_t length, uint8_t unit) {
    return Bytes{request[0], request[1], 0, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), unit};
  };
  const auto with = [](Bytes head, const Bytes& pdu) {
    head.insert(head.end(), pdu.begin(), pdu.end());
    return head;
  };
  const Bytes data = {0x03, 0x02, 0x01, 0x2C};
  const struct {
    const char* name;
    Shape answer;
    int16_t status;
  } cases[] = {
      {"a whole reply", [&](const Bytes& r) { return Answer{{with(header(r, 5, kGeneric), data)}}; }, 0},
      {"header and PDU apart",
       [&](const Bytes& r) { return Answer{{header(r, 5, kGeneric)}, {data, 10ms}}; }, 0},
      {"another transaction's reply first, then its own",
       [&](const Bytes& r) {
         Bytes old = header(r, 5, kGeneric);
         old[1] ^= 0x40;
         return Answer{{with(old, {0x03, 0x02, 0x77, 0x77})}, {with(header(r, 5, kGeneric), data)}};
       },
       0},
      {"only another transaction's reply",
       [&](const Bytes& r) {
         Bytes old = header(r, 5, kGeneric);
         old[0] ^= 0x01;
         return Answer{{with(old, data)}};
       },
       8},
      {"another unit id", [&](const Bytes& r) { return Answer{{with(header(r, 5, 2), data)}}; }, 1},
      {"an exception", [&](const Bytes& r) { return Answer{{with(header(r, 3, kGeneric), {0x83, 0x02})}}; }, 5},
      // A gateway's own exceptions say no device answered behind it: as silence on a serial line.
      {"a gateway without a path", [&](const Bytes& r) { return Answer{{with(header(r, 3, kGeneric), {0x83, 0x0A})}}; }, 8},
      {"a gateway whose target did not answer",
       [&](const Bytes& r) { return Answer{{with(header(r, 3, kGeneric), {0x83, 0x0B})}}; }, 8},
      {"a PDU shorter than its function needs",
       [&](const Bytes& r) { return Answer{{with(header(r, 3, kGeneric), {0x03, 0x00})}}; }, 2},
      {"a length field of 0", [&](const Bytes& r) { return Answer{{with(header(r, 0, kGeneric), data)}}; }, 7},
      {"a length field longer than the reply",
       [&](const Bytes& r) { return Answer{{with(header(r, 7, kGeneric), {0x03, 0x04, 0, 1, 0, 2})}}; }, 7},
      {"a protocol id other than 0",
       [&](const Bytes& r) {
         Bytes head = header(r, 5, kGeneric);
         head[3] = 1;
         return Answer{{with(head, data)}};
       },
       7},
      {"another function", [&](const Bytes& r) { return Answer{{with(header(r, 5, kGeneric), {0x04, 0x02, 1, 0x2C})}}; }, 6},
      {"a header cut short", [&](const Bytes& r) { return Answer{{Bytes(r.begin(), r.begin() + 4)}}; }, 8},
      {"silence", [](const Bytes&) { return Answer{}; }, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer.SetResponder(c.answer);
    const test::WordRead read = ReadOneWord(*link, 300);
    EXPECT_EQ(read.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(read.word, 300);
    }
    // Whatever the case left behind, the next exchange is clean.
    peer.SetResponder([&](const Bytes& r) { return Answer{{with(header(r, 5, kGeneric), data)}}; });
    EXPECT_EQ(ReadOneWord(*link, 300).status, 0) << "after " << c.name;
  }
}

// The reply to an earlier request, late past its time-out, is dropped by its transaction id.
TEST(ModbusTcp, ALateReplyIsDroppedByItsTransactionId) {
  SimulatedGateway gateway(TcpPeer::Framing::Mbap);
  TcpPeer& peer = gateway.Peer();
  auto link = Connect(peer.Url());
  const auto late = std::chrono::milliseconds(ReadBudgetMs(link->Timeouts(), 7) + 10);
  peer.SetResponder([&](const Bytes& request) {
    const Bytes reply = {request[0], request[1], 0, 0, 0, 5, request[6], 0x03, 0x02, request[8], request[9]};
    if (request[9] == 45) return Answer{{reply, late}};
    return Answer{{reply}};
  });
  EXPECT_EQ(ReadOneWord(*link, 45).status, 8);
  std::this_thread::sleep_for(late);  // the late reply is in the stream before the next request
  const test::WordRead next = ReadOneWord(*link, 46);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.word, 46);
}

// A gateway that drops the connection: the reads fail with status 8 at once, and writing to the closed
// connection does not end the program.
TEST(NetworkLinks, ADroppedConnectionFailsTheReadsWithoutSignals) {
  for (const auto framing : {TcpPeer::Framing::Rtu, TcpPeer::Framing::Mbap}) {
    SimulatedGateway gateway(framing);
    auto link = Connect(gateway.Peer().Url());
    ASSERT_EQ(ReadOneWord(*link, 300).status, 0);
    gateway.Peer().DropConnection();
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadOneWord(*link, 300).status, 8);
    EXPECT_TRUE(link->IsOpen());
    // Opening again reaches the gateway again.
    ASSERT_TRUE(link->OpenDriverPath(gateway.Peer().Url(), kBaud)) << link->OpenError();
    EXPECT_EQ(ReadOneWord(*link, 300).word, 300);
    EXPECT_EQ(gateway.Peer().Connections(), 2);
  }
}

}  // namespace
}  // namespace ostrevia
