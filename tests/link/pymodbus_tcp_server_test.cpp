// Our master over modbus-tcp:// against an independent Modbus TCP server: pymodbus, run by
// pymodbus_server.py next to this file, on loopback. The units that server serves and the faults some of
// them show are described at the top of the script.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/modbus_rtu.h"
#include "link/net_endpoint.h"
#include "link/serial_link.h"
#include "support/files.h"
#include "support/peers.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t kPlain = 17;      // answers as pymodbus answers
constexpr uint8_t kLate = 24;       // answers kLateBy late
constexpr uint8_t kNotServed = 30;  // no context on the server
constexpr int32_t kTimeout = 300;
constexpr uint16_t kBaud = 49664;  // 115200 as it arrives
constexpr auto kLateBy = 1000ms;
constexpr uint16_t kCoilMirror = 400;  // coil c is mirrored in holding register 400 + c

// Register r of every served unit holds this until written.
uint16_t Held(uint32_t reg) { return static_cast<uint16_t>(1000 + reg); }

// The Python that has pymodbus's server: Debian's own first (a Python of the user's may come first on
// the PATH), then whichever the PATH gives.
const std::optional<std::string>& PymodbusPython() {
  static const std::optional<std::string> python = []() -> std::optional<std::string> {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
      if (fixture::RunProgram(candidate, {"-c", "import pymodbus.server"}).status == 0) return candidate;
    }
    return std::nullopt;
  }();
  return python;
}

struct ServerOptions {
  bool answerMissing = false;  // answer for units it does not serve with an exception
};

// One run of the pymodbus server at a time, with no input and its output in a log; killed when stopped
// or destroyed, and with the test when it ends.
class PymodbusServer {
 public:
  explicit PymodbusServer(ServerOptions options = {}) : options_(options) {}
  ~PymodbusServer() { Stop(); }
  PymodbusServer(const PymodbusServer&) = delete;
  PymodbusServer& operator=(const PymodbusServer&) = delete;

  // Starts the server on `port` (0: a free one it picks) and waits until it accepts connections. false,
  // with the reason in Error(), when it does not.
  bool Start(uint16_t port = 0) {
    Stop();
    const std::string ready = scratch_.File("ready");
    std::remove(ready.c_str());
    std::vector<std::string> args = {"-B", OSTREVIA_PYMODBUS_SERVER,
                                     "--port", std::to_string(port), "--ready", ready,
                                     "--delay", std::to_string(std::chrono::duration<double>(kLateBy).count())};
    if (options_.answerMissing) args.push_back("--answer-missing");
    program_ = std::make_unique<fixture::RunningProgram>(*PymodbusPython(), args, Log(), Log());
    if (!program_->Started()) return Failed("cannot start " + *PymodbusPython());
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
      if (program_->Wait(20ms) >= 0) return Failed("the server ended at its start:\n" + fixture::ReadText(Log()));
      const std::string text = fixture::ReadText(ready);
      if (!text.empty()) {
        port_ = static_cast<uint16_t>(std::stoi(text));
        std::string error;
        const int probe = ConnectTcp(NetEndpoint{LinkProtocol::ModbusTcp, "127.0.0.1", port_}, kConnectTimeout, &error);
        if (probe < 0) return Failed("the server does not accept: " + error);
        ::close(probe);
        return true;
      }
    }
    return Failed("the server did not listen within 30 s:\n" + fixture::ReadText(Log()));
  }
  void Stop() { program_.reset(); }  // killed and reaped
  uint16_t Port() const { return port_; }
  std::string Url() const { return "modbus-tcp://127.0.0.1:" + std::to_string(port_); }
  const std::string& Error() const { return error_; }

 private:
  std::string Log() const { return scratch_.File("server.log"); }
  bool Failed(const std::string& why) {
    Stop();
    error_ = why;
    return false;
  }

  ServerOptions options_;
  fixture::ScratchFolder scratch_;
  std::unique_ptr<fixture::RunningProgram> program_;
  uint16_t port_ = 0;
  std::string error_;
};

#define SKIP_WITHOUT_PYMODBUS()                                                                         \
  SKIP_WITHOUT_PEER(PymodbusPython(), "no python3 here imports pymodbus.server: install python3-pymodbus, " \
                                      "python3-serial and python3-serial-asyncio (scripts/packages.txt)")

struct Request {
  uint8_t unit = kPlain;
  uint16_t function = 3;
  uint32_t start = 0, count = 0;
  uint16_t value = 0;
  TransactionKind kind = TransactionKind::Read;
};

class AgainstPymodbus : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PYMODBUS();
    ASSERT_TRUE(server_.Start()) << server_.Error();
    Connect();
  }
  void Connect() {
    link_.line.Timeout = kTimeout;
    ASSERT_TRUE(link_.OpenDriverPath(server_.Url(), kBaud)) << link_.OpenError();
    ASSERT_EQ(link_.Protocol(), LinkProtocol::ModbusTcp);
  }
  int16_t Run(const Request& r, uint16_t* dest = nullptr) {
    CMDPAR p;
    p.Address = r.unit;
    p.Function = r.function;
    p.Start = r.start;
    p.Count = r.count;
    p.Value = r.value;
    p.Dest = dest;
    return RunTransaction(link_, p, r.kind, *frame_);
  }
  struct Word {
    int16_t status;
    uint16_t value;
  };
  Word ReadWord(uint32_t reg, uint8_t unit = kPlain) {
    uint16_t word = 0;
    const int16_t status = Run({.unit = unit, .function = 3, .start = reg, .count = 1}, &word);
    return {status, word};
  }

  PymodbusServer server_;
  SerialLink link_;
  std::unique_ptr<FrameBuffer> frame_ = std::make_unique<FrameBuffer>();
};

TEST_F(AgainstPymodbus, ReadsBlocksOfTheValuesItHolds) {
  const struct {
    uint32_t start, count;
  } cases[] = {{7, 1}, {0, 10}, {7, 10}, {0, 125}, {387, 125} /* up to the last register */};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " words from " << c.start);
    // One word more than asked, which the read must leave alone.
    std::vector<uint16_t> words(c.count + 1, 0xBEEF);
    ASSERT_EQ(Run({.function = 3, .start = c.start, .count = c.count}, words.data()), 0);
    std::vector<uint16_t> expected;
    for (uint32_t i = 0; i < c.count; ++i) expected.push_back(Held(c.start + i));
    expected.push_back(0xBEEF);
    EXPECT_EQ(words, expected);
  }
}

TEST_F(AgainstPymodbus, HoldsWhatIsWritten) {
  const struct {
    const char* name;
    Request write;
    uint32_t readBack;
    uint16_t held;
  } cases[] = {
      {"a register", {.function = 6, .start = 20, .value = 4321, .kind = TransactionKind::Write}, 20, 4321},
      {"register 255, the highest code 6 reaches",
       {.function = 6, .start = 255, .value = 0xFFFF, .kind = TransactionKind::Write}, 255, 0xFFFF},
      {"a coil on", {.function = 5, .start = 3, .value = 0xFF00, .kind = TransactionKind::Write}, kCoilMirror + 3, 1},
      {"the same coil off", {.function = 5, .start = 3, .value = 0x0000, .kind = TransactionKind::Write},
       kCoilMirror + 3, 0},
      {"a register, through the read entry", {.function = 6, .start = 21, .value = 7}, 21, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(c.write), 0);
    const Word read = ReadWord(c.readBack);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.value, c.held);
  }
  // A neighbour of the written register is untouched.
  EXPECT_EQ(ReadWord(22).value, Held(22));
}

TEST_F(AgainstPymodbus, GivesTheStatusOfEachReply) {
  using K = TransactionKind;
  const struct {
    const char* name;
    Request request;
    int16_t status;
  } cases[] = {
      // pymodbus's own answers
      {"a read past the last register: exception", {.function = 3, .start = 510, .count = 5}, 5},
      {"a read of 126 words: exception", {.function = 3, .start = 0, .count = 126}, 5},
      {"a write past the last register: exception", {.function = 6, .start = 600, .value = 1, .kind = K::Write}, 5},
      {"a code-6 register above 255", {.function = 6, .start = 300, .value = 9, .kind = K::Write}, 3},
      {"the loggers' code 112: exception", {.function = 112, .start = 1}, 5},
      {"the loggers' code 113: exception", {.function = 113, .start = 1, .value = 9, .kind = K::Write}, 5},
      {"the loggers' code 114: exception", {.function = 114, .start = 0, .count = 4}, 5},
      {"a unit it does not serve: no reply", {.unit = kNotServed, .function = 3, .start = 7, .count = 1}, 8},
      // pymodbus's reply altered on its way out
      {"a reply for another unit", {.unit = 18, .function = 3, .start = 7, .count = 1}, 1},
      {"only a reply with another transaction id", {.unit = 20, .function = 3, .start = 7, .count = 1}, 8},
      {"a write echoing another value", {.unit = 21, .function = 6, .start = 7, .value = 1, .kind = K::Write}, 4},
      {"a read answered one register short", {.unit = 22, .function = 3, .start = 7, .count = 2}, 2},
      {"a read answered one register more", {.unit = 26, .function = 3, .start = 7, .count = 2}, 7},
      {"a reply with protocol id 1", {.unit = 23, .function = 3, .start = 7, .count = 1}, 7},
      {"a read answered with function 4", {.unit = 25, .function = 3, .start = 7, .count = 1}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> words(std::max<uint32_t>(c.request.count, 1), 0xBEEF);
    EXPECT_EQ(Run(c.request, words.data()), c.status);
    if (c.status != 0) {
      EXPECT_EQ(words, std::vector<uint16_t>(words.size(), 0xBEEF)) << "a failed read stored words";
    }
    // Whatever the case left on the connection, the next exchange gets its own reply.
    const Word next = ReadWord(8);
    EXPECT_EQ(next.status, 0) << "after " << c.name;
    EXPECT_EQ(next.value, Held(8)) << "after " << c.name;
  }
}

// A reply that comes after its time-out is in the stream when the next request goes: it is dropped by
// its transaction id, and the next read gets its own.
TEST_F(AgainstPymodbus, ALateReplyIsNotTakenForTheNextOne) {
  EXPECT_EQ(ReadWord(30, kLate).status, 8);
  std::this_thread::sleep_for(kLateBy);
  for (const uint32_t reg : {31, 32}) {
    const Word next = ReadWord(reg);
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.value, Held(reg));
  }
}

// The server goes away: every read fails at once with 8, the link stays open, and once the server is
// back on its port a new opening reaches it.
TEST_F(AgainstPymodbus, AStoppedServerFailsTheReadsUntilItIsBack) {
  ASSERT_EQ(ReadWord(7).status, 0);
  const uint16_t port = server_.Port();
  server_.Stop();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadWord(7).status, 8);
  EXPECT_TRUE(link_.IsOpen());
  ASSERT_TRUE(server_.Start(port)) << server_.Error();
  Connect();
  const Word read = ReadWord(7);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.value, Held(7));
}

// Told to answer for units it has no data of, pymodbus replies with exception 11 (the gateway's target
// did not respond) instead of staying silent: no device answered, status 8, as silence on a line is.
TEST(PymodbusAsGateway, AMissingUnitsException11IsNoDevice) {
  SKIP_WITHOUT_PYMODBUS();
  PymodbusServer server({.answerMissing = true});
  ASSERT_TRUE(server.Start()) << server.Error();
  SerialLink link;
  link.line.Timeout = kTimeout;
  ASSERT_TRUE(link.OpenDriverPath(server.Url(), kBaud)) << link.OpenError();
  auto frame = std::make_unique<FrameBuffer>();
  const struct {
    uint8_t unit;
    int16_t status;
  } cases[] = {{kNotServed, 8}, {kPlain, 0}, {kNotServed + 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    uint16_t word = 0;
    CMDPAR p;
    p.Address = c.unit;
    p.Function = 3;
    p.Start = 9;
    p.Count = 1;
    p.Dest = &word;
    EXPECT_EQ(RunTransaction(link, p, TransactionKind::Read, *frame), c.status);
    if (c.status == 0) {
      EXPECT_EQ(word, Held(9));
    }
  }
}

}  // namespace
}  // namespace ostrevia
