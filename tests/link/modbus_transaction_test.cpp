// Whole transactions over a real pseudo-terminal against a scripted device.
#include <memory>

#include <gtest/gtest.h>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "support/pty_peer.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::Bytes;
using test::PtyPeer;
using test::WithCrc;

constexpr uint16_t kCanary = 0xC0DE;

class ModbusTransaction : public ::testing::Test {
 protected:
  void SetUp() override {
    link_.line.Timeout = 40;  // short time-outs keep the silent cases quick
    ASSERT_TRUE(link_.OpenDriverPath(peer_.SlavePath(), 49664)) << link_.OpenError();
  }

  // Runs one transaction; the words land in words_, the canary after Count words must survive.
  int16_t Run(uint8_t address, uint16_t function, uint32_t start, uint32_t count, uint16_t value = 0,
              TransactionKind kind = TransactionKind::Read) {
    const size_t room = function == 112 ? 1 : count;
    words_.assign(room + 1, 0);
    words_[room] = kCanary;
    CMDPAR params;
    params.Address = address;
    params.Function = function;
    params.Start = start;
    params.Count = count;
    params.Value = value;
    params.Dest = words_.data();
    const int16_t status = RunTransaction(link_, params, kind, *frame_);
    EXPECT_EQ(words_[room], kCanary) << "a reply wrote past Count words";
    words_.pop_back();
    return status;
  }

  PtyPeer peer_;
  SerialLink link_;
  std::unique_ptr<FrameBuffer> frame_ = std::make_unique<FrameBuffer>();
  std::vector<uint16_t> words_;
};

Bytes RegisterReply(uint8_t address, const std::vector<uint16_t>& words) {
  Bytes reply{address, 0x03, static_cast<uint8_t>(2 * words.size())};
  for (uint16_t w : words) {
    reply.push_back(static_cast<uint8_t>(w >> 8));
    reply.push_back(static_cast<uint8_t>(w));
  }
  return WithCrc(reply);
}

TEST_F(ModbusTransaction, RegisterReadWithAndWithoutEcho) {
  for (bool echo : {false, true}) {
    peer_.SetEcho(echo);
    peer_.AnswerAlways(RegisterReply(1, {10, 20, 30}));
    EXPECT_EQ(Run(1, 3, 0x0010, 3), 0) << "echo " << echo;
    EXPECT_EQ(words_, (std::vector<uint16_t>{10, 20, 30})) << "echo " << echo;
  }
  const auto requests = peer_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], WithCrc({0x01, 0x03, 0x00, 0x10, 0x00, 0x03}));
}

TEST_F(ModbusTransaction, RepliesThatGoWrong) {
  const Bytes good = RegisterReply(1, {7, 8});
  Bytes badCrc = good;
  badCrc[3] ^= 0x40;
  const struct {
    const char* name;
    bool echo;
    Answer answer;
    int16_t status;
  } cases[] = {
      {"silent device", false, {}, 8},
      {"silent device after the echo", true, {}, 8},
      {"one byte missing after the echo", true, {{Bytes(good.begin(), good.end() - 1)}}, 7},
      {"one byte missing without echo", false, {{Bytes(good.begin(), good.end() - 1)}}, 8},
      {"noise", true, {{badCrc}}, 7},
      {"another address", false, {{RegisterReply(2, {7, 8})}}, 1},
      {"exception of the expected length", false, {{WithCrc({0x01, 0x83, 0x02, 0x00, 0x00, 0x00, 0x00})}}, 5},
      // A standard exception ends the read at once, with or without echo.
      {"standard exception after the echo", true, {{WithCrc({0x01, 0x83, 0x02})}}, 5},
      {"standard exception without echo", false, {{WithCrc({0x01, 0x83, 0x02})}}, 5},
      {"exception with a spoilt CRC", false, {{Bytes{0x01, 0x83, 0x02, 0x00, 0x00}}}, 8},
      {"exception from another address", true, {{WithCrc({0x02, 0x83, 0x02})}}, 7},
      {"empty read reply", false, {{WithCrc({0x01, 0x03, 0x00, 0, 0, 0, 0})}}, 2},
      // The byte-gap rule: a pause longer than 20 ms (115200 baud) ends the read.
      {"reply stalling mid-way", false, {{Bytes(good.begin(), good.begin() + 4)}, {Bytes(good.begin() + 4, good.end()), 150ms}}, 8},
      // The failures above disturbed the line: a reply is followed by a quiet check, and bytes in it
      // make the reply doubtful (a late reply of another request, and the device's own behind it?).
      {"reply and then stray bytes", false, {{good}, {{0x55, 0x55, 0x55}, 5ms}}, 7},
      {"echo, reply and then stray bytes", true, {{good}, {{0x55, 0x55, 0x55}, 5ms}}, 7},
      // Bytes right behind the reply make a frame longer than the reply, on any line.
      {"reply running on", false, {{[&] { Bytes b = good; b.push_back(0x55); return b; }()}}, 7},
      {"reply with short pauses", true, {{Bytes(good.begin(), good.begin() + 4), 5ms}, {Bytes(good.begin() + 4, good.end()), 5ms}}, 0},
  };
  for (const auto& c : cases) {
    peer_.SetEcho(c.echo);
    const Answer answer = c.answer;
    peer_.SetResponder([answer](const Bytes&) { return answer; });
    EXPECT_EQ(Run(1, 3, 0, 2), c.status) << c.name;
    std::this_thread::sleep_for(200ms);  // lets a stalled reply finish before the next case purges it
  }
}

TEST_F(ModbusTransaction, WritesCheckTheEchoedFields) {
  const struct {
    const char* name;
    uint16_t function;
    uint32_t start;
    uint16_t value;
    Bytes reply;
    int16_t status;
  } cases[] = {
      {"coil on", 5, 19, 0xFF00, WithCrc({0x01, 0x05, 0x00, 0x13, 0xFF, 0x00}), 0},
      {"coil with another value", 5, 19, 0xFF00, WithCrc({0x01, 0x05, 0x00, 0x13, 0x00, 0x01}), 4},
      {"erase register written", 6, 153, 15, WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x0F}), 0},
      {"erase register echoing 0", 6, 153, 15, WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x00}), 4},
      {"register above 255", 6, 300, 15, WithCrc({0x01, 0x06, 0x01, 0x2C, 0x00, 0x0F}), 3},
  };
  for (bool echo : {false, true}) {
    // A new opening for each adapter: what it learnt of the echo belongs to the adapter it talks through.
    link_.CloseDriver();
    ASSERT_TRUE(link_.OpenDriverPath(peer_.SlavePath(), 49664)) << link_.OpenError();
    peer_.SetEcho(echo);
    for (const auto& c : cases) {
      peer_.AnswerAlways(c.reply);
      EXPECT_EQ(Run(1, c.function, c.start, 0, c.value, TransactionKind::Write), c.status)
          << c.name << (echo ? " with echo" : "");
    }
  }
}

// A write's reply is byte for byte its request, and so is the echo of a two-wire adapter: a write that
// only its echo answered must not pass, on the first transaction of an opening too. Before the first
// write of an opening that has not shown its echo yet, a broadcast read (which no device answers) shows
// it.
TEST_F(ModbusTransaction, AWriteAnsweredOnlyByItsEchoIsNoAnswer) {
  const Bytes reply = WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x0F});
  const struct {
    const char* name;
    bool echo;
    bool deviceAnswers;
    bool readFirst;  // a read before the write shows the echo, so no probe is needed
    int16_t status;
    size_t probes;
  } cases[] = {
      {"echo, nobody at the address", true, false, false, 8, 1},
      {"echo, nobody at the address, after a read", true, false, true, 8, 0},
      {"echo, the device answers", true, true, false, 0, 1},
      {"no echo, the device answers", false, true, false, 0, 1},
      {"no echo, the device answers, after a read", false, true, true, 0, 0},
      {"no echo, nobody at the address", false, false, false, 8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link_.CloseDriver();
    ASSERT_TRUE(link_.OpenDriverPath(peer_.SlavePath(), 49664)) << link_.OpenError();
    peer_.SetEcho(c.echo);
    const bool answers = c.deviceAnswers;
    peer_.SetResponder([answers, reply](const Bytes& request) {
      if (request[1] == 3) return Answer{{RegisterReply(1, {5})}};
      return answers ? Answer{{reply}} : Answer{};
    });
    if (c.readFirst) {
      ASSERT_EQ(Run(1, 3, 0, 1), 0);
    }
    const size_t probesBefore = peer_.Broadcasts();
    EXPECT_EQ(Run(1, 6, 153, 0, 15, TransactionKind::Write), c.status);
    // Once known, the echo is not probed again in this opening.
    EXPECT_EQ(Run(1, 6, 153, 0, 15, TransactionKind::Write), c.status);
    EXPECT_EQ(peer_.Broadcasts() - probesBefore, c.probes);
  }
}

TEST_F(ModbusTransaction, LoggerCodes) {
  peer_.SetEcho(true);
  peer_.AnswerAlways(WithCrc({0x01, 0x70, 0xBE, 0xEF}));
  EXPECT_EQ(Run(1, 112, 42, 0), 0);
  EXPECT_EQ(words_, (std::vector<uint16_t>{0xBEEF}));
  EXPECT_EQ(peer_.Requests().back(), WithCrc({0x01, 0x70, 0x00, 0x2A, 0x00, 0x00}));

  // A whole block of acquisition memory, the longest exchange there is.
  peer_.SetResponder([](const Bytes& request) {
    Bytes reply{request[0], 0x72, request[6], request[7], request[8], request[9]};
    const uint32_t count = static_cast<uint32_t>(request[8] << 8 | request[9]);
    for (uint32_t i = 0; i < count; ++i) {
      reply.push_back(static_cast<uint8_t>(i >> 8));
      reply.push_back(static_cast<uint8_t>(i));
    }
    return Answer{{WithCrc(reply)}};
  });
  for (bool echo : {true, false}) {
    peer_.SetEcho(echo);
    ASSERT_EQ(Run(1, 114, 4096, 2048), 0) << "echo " << echo;
    ASSERT_EQ(words_.size(), 2048u);
    EXPECT_EQ(words_[0], 0);
    EXPECT_EQ(words_[2047], 2047);
  }
  EXPECT_EQ(peer_.Requests().back(), WithCrc({0x01, 0x72, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00}));
}

TEST_F(ModbusTransaction, ALongerReplyNeverWritesPastCount) {
  // A device answering with more words than asked: the reply is cut at its expected length and then
  // fails its CRC, or carries a byte count the room cannot take. Either way Dest keeps its bounds.
  peer_.AnswerAlways(RegisterReply(1, {1, 2, 3, 4, 5, 6}));
  EXPECT_NE(Run(1, 3, 0, 2), 0);
  peer_.AnswerAlways(WithCrc({0x01, 0x03, 0xFA, 0x00, 0x01, 0x00, 0x02}));  // claims 125 words
  EXPECT_EQ(Run(1, 3, 0, 2), 0);
  EXPECT_EQ(words_, (std::vector<uint16_t>{1, 2}));
}

TEST_F(ModbusTransaction, AClosedLinkGivesNoReply) {
  link_.CloseDriver();
  EXPECT_EQ(Run(1, 3, 0, 1), 8);
}

TEST(ModbusVanishedPort, GivesNoReplyAndNoHang) {
  auto peer = std::make_unique<PtyPeer>();
  SerialLink link;
  ASSERT_TRUE(link.OpenDriverPath(peer->SlavePath(), 9600));
  peer.reset();  // the adapter is pulled out
  auto frame = std::make_unique<FrameBuffer>();
  uint16_t word = 0;
  CMDPAR params;
  params.Address = 1;
  params.Function = 3;
  params.Count = 1;
  params.Dest = &word;
  EXPECT_EQ(RunTransaction(link, params, TransactionKind::Read, *frame), 8);
  EXPECT_TRUE(link.IsOpen());  // the caller decides when to close
  link.CloseDriver();
}

TEST_F(ModbusTransaction, TheProgramEntriesUseTheOneLinkAndParameterBlock) {
  link_.CloseDriver();
  Link().SetPortResolver([this](unsigned) { return std::optional<std::string>(peer_.SlavePath()); });
  ASSERT_TRUE(DDM_OpenDriver(1, 9600)) << Link().OpenError();
  peer_.AnswerAlways(RegisterReply(5, {1234}));
  uint16_t word = 0;
  CmdPar = CMDPAR{};
  CmdPar.Address = 5;
  CmdPar.Function = 3;
  CmdPar.Start = 100;
  CmdPar.Count = 1;
  CmdPar.Dest = &word;
  EXPECT_EQ(ReadWords(), 0);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(word, 1234);

  peer_.AnswerAlways(WithCrc({0x05, 0x06, 0x00, 0x99, 0x00, 0x00}));
  CmdPar.Function = 6;
  CmdPar.Start = 153;
  CmdPar.Value = 15;
  EXPECT_NE(WriteWords(), 0);
  EXPECT_EQ(CommStatus, 4);
  CmdPar.Function = 3;  // not a write code: nothing is sent
  const size_t sent = peer_.Requests().size();
  EXPECT_EQ(WriteWords(), 6);
  EXPECT_EQ(peer_.Requests().size(), sent);
  DDM_CloseDriver();
  Link().SetPortResolver(nullptr);
}

}  // namespace
}  // namespace ostrevia
