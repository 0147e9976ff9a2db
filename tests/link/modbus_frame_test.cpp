// Request frames, reply shapes and reply validation, without a port.
#include <array>

#include <gtest/gtest.h>

#include "link/crc16.h"
#include "link/modbus_rtu.h"
#include "support/pty_peer.h"

namespace ostrevia {
namespace {

using test::Bytes;
using test::WithCrc;

// The expected value is a literal, so Crc16 is checked without help from WithCrc, which supplies
// the checksum in the tests below.
TEST(ModbusCrc, KnownFrame) {
  const uint8_t frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
  EXPECT_EQ(Crc16(frame, sizeof frame), 0xCDC5);  // sent as C5 CD
}

// Count comes before value, so a write passes 0 for the count: Params(1, 6, 153, 0, 15) writes 15
// to register 153. Dest is not assigned here; Validate, or the test itself, must point it at a
// buffer before a reply is checked.
CMDPAR Params(uint8_t address, uint16_t function, uint32_t start, uint32_t count = 0, uint16_t value = 0) {
  CMDPAR p;
  p.Address = address;
  p.Function = function;
  p.Start = start;
  p.Count = count;
  p.Value = value;
  return p;
}

// Returns just the bytes BuildRequest reports as written, out of a buffer of kTransmitArea bytes.
// A refused request has length 0 and so comes back as an empty vector, which is what
// EachEntryTakesOnlyItsCodes looks for.
Bytes Build(const CMDPAR& params, TransactionKind kind) {
  std::array<uint8_t, kTransmitArea> out{};
  return Bytes(out.begin(), out.begin() + static_cast<long>(BuildRequest(params, kind, out.data())));
}

// Fields go out high byte first. Code 3 keeps the low 16 bits of start and count, so 0x12345
// becomes 23 45 and 0x10002 becomes 00 02. Code 114 sends both in 32 bits: 4096 is 00 00 10 00 and
// 2048 is 00 00 08 00.
TEST(ModbusRequest, LayoutsByCode) {
  const struct {
    const char* name;
    CMDPAR params;
    // The entry the request comes through. Code 5 is accepted by both kinds, so the table has it
    // once under each.
    TransactionKind kind;
    Bytes body;  // without the CRC
  } cases[] = {
      {"read 125 registers", Params(1, 3, 0, 125), TransactionKind::Read, {0x01, 0x03, 0x00, 0x00, 0x00, 0x7D}},
      {"read sends the low 16 bits", Params(9, 3, 0x12345, 0x10002), TransactionKind::Read,
       {0x09, 0x03, 0x23, 0x45, 0x00, 0x02}},
      {"write coil", Params(2, 5, 0x0013, 0, 0xFF00), TransactionKind::Write, {0x02, 0x05, 0x00, 0x13, 0xFF, 0x00}},
      {"write coil through the read entry", Params(2, 5, 0x0013, 0, 0), TransactionKind::Read,
       {0x02, 0x05, 0x00, 0x13, 0x00, 0x00}},
      {"write register", Params(3, 6, 153, 0, 15), TransactionKind::Write, {0x03, 0x06, 0x00, 0x99, 0x00, 0x0F}},
      {"calibration word sends no count", Params(4, 112, 75, 99), TransactionKind::Read,
       {0x04, 0x70, 0x00, 0x4B, 0x00, 0x00}},
      {"calibration write has the register layout", Params(4, 113, 10, 0, 0x1234), TransactionKind::Write,
       {0x04, 0x71, 0x00, 0x0A, 0x12, 0x34}},
      {"memory block with 32-bit fields", Params(5, 114, 4096, 2048), TransactionKind::Read,
       {0x05, 0x72, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(Build(c.params, c.kind), WithCrc(c.body)) << c.name;
}

TEST(ModbusRequest, EachEntryTakesOnlyItsCodes) {
  EXPECT_TRUE(Build(Params(1, 3, 0, 1), TransactionKind::Write).empty());
  EXPECT_TRUE(Build(Params(1, 114, 0, 1), TransactionKind::Write).empty());
  // Code 113 builds a frame as a Write in LayoutsByCode, so here it is the kind that causes the
  // refusal, not the code.
  EXPECT_TRUE(Build(Params(1, 113, 0), TransactionKind::Read).empty());
  EXPECT_TRUE(Build(Params(1, 4, 0, 1), TransactionKind::Read).empty());
  EXPECT_TRUE(Build(Params(1, 0x103, 0, 1), TransactionKind::Read).empty());  // 16-bit code, not 3
}

// The echo is as long as the request: 6 bytes and 2 of CRC, or 10 and 2 for code 114. Replies
// follow the data: 125 registers give 3 + 250 + 2 = 255, the single word of code 112 gives 2 + 2 +
// 2 = 6, and 2048 words of code 114 give 6 + 4096 + 2 = 4104.
TEST(ModbusRequest, EchoAndReplyLengths) {
  const struct {
    CMDPAR params;
    size_t echo, reply;
  } cases[] = {{Params(1, 3, 0, 125), 8, 255}, {Params(1, 5, 0), 8, 8},         {Params(1, 6, 0), 8, 8},
               {Params(1, 112, 0), 8, 6},      {Params(1, 114, 0, 2048), 12, 4104}};
  for (const auto& c : cases) {
    const ReplyShape shape = ShapeOf(c.params);
    EXPECT_EQ(shape.echoLength, c.echo) << c.params.Function;
    EXPECT_EQ(shape.replyLength, c.reply) << c.params.Function;
  }
}

// Validates `received` for a request with `params` and returns the status; the words stored land in
// `words`, the room of Count words (one for 112) followed by a canary that must survive.
struct Outcome {
  int16_t status;
  std::vector<uint16_t> words;
  bool canaryIntact;
};
// Fills the room before validation. No reply in these tests carries this word, so finding it
// afterwards means nothing was stored there. A new case must not use it as data.
constexpr uint16_t kUntouched = 0xEEEE;
constexpr uint16_t kCanary = 0xC0DE;

// Takes params by value, so setting Dest leaves the caller's table entry alone.
Outcome Validate(CMDPAR params, const Bytes& received) {
  // Code 112 yields one word whatever Count says. A write with Count 0 has no room at all, so Dest
  // then points straight at the canary and even one stored word would spoil it.
  const size_t room = params.Function == 112 ? 1 : params.Count;
  std::vector<uint16_t> dest(room + 1, kUntouched);
  dest[room] = kCanary;
  params.Dest = dest.data();
  const int16_t status = ValidateReply(params, received.data(), received.size(), ShapeOf(params).replyLength);
  // The canary must be read before pop_back removes it; after that the vector holds the room alone
  // and can be compared with the expected words.
  const bool canary = dest[room] == kCanary;
  dest.pop_back();
  return {status, dest, canary};
}

// The first argument is a copy that is extended and returned, so shared frames such as goodRead
// stay unchanged.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A reply to read2 is 3 + 4 + 2 = 9 bytes. Fewer bytes than that in total expect status 8, as with
// the 5 bytes of a short exception alone. The same exception behind the 8-byte echo makes 13,
// enough bytes but no valid reply, and expects 7. A coil reply may carry either on or off, whereas
// a register write must return the value that was sent.
TEST(ModbusValidation, StatusesByReply) {
  const CMDPAR read2 = Params(1, 3, 0, 2);
  const CMDPAR writeCoil = Params(1, 5, 7, 0, 0xFF00);
  const CMDPAR write153 = Params(1, 6, 153, 0, 15);
  const Bytes goodRead = WithCrc({0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02});
  Bytes badCrc = goodRead;
  // Flipping one bit of the last byte keeps the length at 9, so the case reaches the CRC check and
  // does not end as a timeout.
  badCrc.back() ^= 0x01;

  const struct {
    const char* name;
    CMDPAR params;
    Bytes received;
    int16_t status;
  } cases[] = {
      {"read without echo", read2, goodRead, 0},
      {"read after its echo", read2, Concat(Build(read2, TransactionKind::Read), goodRead), 0},
      {"nothing came", read2, {}, 8},
      {"cut short", read2, Bytes(goodRead.begin(), goodRead.end() - 1), 8},
      {"echo then a reply one byte short", read2,
       Concat(Build(read2, TransactionKind::Read), Bytes(goodRead.begin(), goodRead.end() - 1)), 7},
      {"CRC spoilt", read2, badCrc, 7},
      {"another address", read2, WithCrc({0x02, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02}), 1},
      {"read carrying no data", read2, WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}), 2},
      {"read carrying one word of two", read2, WithCrc({0x01, 0x03, 0x02, 0x00, 0x0A, 0x01, 0x02}), 2},
      {"memory block carrying one word of two", Params(1, 114, 0, 2),
       WithCrc({0x01, 0x72, 0x00, 0x00, 0x00, 0x01, 0xAB, 0xCD, 0x00, 0x01}), 2},
      {"exception of the expected length", read2, WithCrc({0x01, 0x83, 0x02, 0x00, 0x00, 0x00, 0x00}), 5},
      {"short exception after the echo", read2,
       Concat(Build(read2, TransactionKind::Read), WithCrc({0x01, 0x83, 0x02})), 7},
      {"short exception without echo", read2, WithCrc({0x01, 0x83, 0x02}), 8},
      {"other function byte", read2, WithCrc({0x01, 0x04, 0x04, 0x00, 0x0A, 0x01, 0x02}), 6},
      {"coil on", writeCoil, WithCrc({0x01, 0x05, 0x00, 0x07, 0xFF, 0x00}), 0},
      {"coil off although on was asked", writeCoil, WithCrc({0x01, 0x05, 0x00, 0x07, 0x00, 0x00}), 0},
      {"coil value neither on nor off", writeCoil, WithCrc({0x01, 0x05, 0x00, 0x07, 0x12, 0x34}), 4},
      {"coil exception", writeCoil, WithCrc({0x01, 0x85, 0x02, 0x00, 0x00, 0x00}), 5},
      {"register write echoed", write153, WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x0F}), 0},
      {"register write echoing 0", write153, WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x00}), 4},
      {"register above 255", write153, WithCrc({0x01, 0x06, 0x01, 0x00, 0x00, 0x0F}), 3},
      {"register 255 is still a register", Params(1, 6, 255, 0, 15), WithCrc({0x01, 0x06, 0x00, 0xFF, 0x00, 0x0F}), 0},
      {"register 256 is above 255", Params(1, 6, 256, 0, 15), WithCrc({0x01, 0x06, 0x01, 0x00, 0x00, 0x0F}), 3},
      {"register write exception", write153, WithCrc({0x01, 0x86, 0x04, 0x00, 0x00, 0x00}), 5},
      {"calibration word", Params(1, 112, 3), WithCrc({0x01, 0x70, 0x12, 0x34}), 0},
      {"calibration exception is no standard one", Params(1, 112, 3), WithCrc({0x01, 0xF0, 0x02, 0x00}), 6},
      {"memory block", Params(1, 114, 0, 1), WithCrc({0x01, 0x72, 0x00, 0x00, 0x00, 0x01, 0xAB, 0xCD}), 0},
      {"memory block with no words", Params(1, 114, 0, 1), WithCrc({0x01, 0x72, 0x00, 0x00, 0x00, 0x00, 0, 0}), 2},
      {"memory exception", Params(1, 114, 0, 1), WithCrc({0x01, 0xF2, 0x02, 0x00, 0x00, 0x00, 0, 0}), 5},
      {"read of no words: the reply holds just a CRC", Params(1, 3, 0, 0), WithCrc({0x01, 0x03, 0x00}), 2},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Validate(c.params, c.received);
    // The status is compared for every case, and the canary too, since a failing reply must not
    // write past the room either.
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_TRUE(outcome.canaryIntact) << c.name;
  }
}

// Count limits what is stored, whatever the reply announces: a byte count of 0xFE would mean 127
// words, yet only two are kept. In the other direction, a byte count of 3 holds one whole word,
// which satisfies Count 1 but not Count 2.
TEST(ModbusValidation, WordsStored) {
  const struct {
    const char* name;
    CMDPAR params;
    Bytes reply;
    std::vector<uint16_t> words;  // the room after validation
  } cases[] = {
      {"register words, high byte first", Params(1, 3, 0, 2), WithCrc({0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02}),
       {0x000A, 0x0102}},
      // An odd byte count stores its whole words only; the reply still has the length of Count words.
      {"odd byte count", Params(1, 3, 0, 1), WithCrc({0x01, 0x03, 0x03, 0x00, 0x0A}), {0x000A}},
      // Fewer words than asked is no success: nothing is stored, the room keeps what it held.
      {"odd byte count short of Count", Params(1, 3, 0, 2), WithCrc({0x01, 0x03, 0x03, 0x00, 0x0A, 0x01, 0x02}),
       {kUntouched, kUntouched}},
      {"byte count above Count", Params(1, 3, 0, 2), WithCrc({0x01, 0x03, 0xFE, 0x00, 0x0A, 0x01, 0x02}),
       {0x000A, 0x0102}},
      {"calibration word", Params(1, 112, 3), WithCrc({0x01, 0x70, 0x12, 0x34}), {0x1234}},
      {"memory words", Params(1, 114, 0, 2), WithCrc({0x01, 0x72, 0, 0, 0, 2, 0xAB, 0xCD, 0x00, 0x01}),
       {0xABCD, 0x0001}},
      {"memory word count above Count", Params(1, 114, 0, 2),
       WithCrc({0x01, 0x72, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD, 0x00, 0x01}), {0xABCD, 0x0001}},
      {"memory word count below Count", Params(1, 114, 0, 2), WithCrc({0x01, 0x72, 0, 0, 0, 1, 0xAB, 0xCD, 0, 1}),
       {kUntouched, kUntouched}},
      {"a failed reply stores nothing", Params(1, 3, 0, 2), WithCrc({0x02, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02}),
       {kUntouched, kUntouched}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Validate(c.params, c.reply);
    // Compares the entire room, so a word wrongly stored by a rejected reply shows up as well as a
    // wrong value.
    EXPECT_EQ(outcome.words, c.words) << c.name;
    EXPECT_TRUE(outcome.canaryIntact) << c.name;
  }
}

// The frames are padded or cut to the length the request expects, so length alone cannot reject
// them. A one-word register read expects 3 + 2 + 2 = 7 bytes, and the coil write frame given to it
// has 5 and a CRC. Keep this when adding cases, or they would end in another status.
TEST(ModbusValidation, AValidFrameOfAnotherCodeIsNoAnswer) {
  // Each frame has a valid CRC and the right address; it answers another request. None stores a word,
  // and none passes for a success: a one-word read answered by a write's frame carries no data.
  const struct {
    const char* name;
    CMDPAR params;
    Bytes reply;
    int16_t status;
  } cases[] = {
      {"register read answered by a coil write", Params(1, 3, 0, 1), WithCrc({0x01, 0x05, 0x00, 0x00, 0x00}), 2},
      {"register read answered by a register write", Params(1, 3, 0, 1), WithCrc({0x01, 0x06, 0x00, 0x00, 0x00}), 2},
      {"memory read answered by a register read", Params(1, 114, 0, 1),
       WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78, 0x00}), 6},
      {"calibration read answered by a register read", Params(1, 112, 0), WithCrc({0x01, 0x03, 0x02, 0x55}), 6},
      {"calibration read answered by a memory read", Params(1, 112, 0), WithCrc({0x01, 0x72, 0x00, 0x00}), 6},
      {"register read answered by a calibration read", Params(1, 3, 0, 1), WithCrc({0x01, 0x70, 0x12, 0x34, 0x00}), 6},
      {"register write answered by a register read", Params(1, 6, 10, 0, 9), WithCrc({0x01, 0x03, 0x06, 0x09, 0x09, 0x09}), 6},
      {"coil write answered by a register write", Params(1, 5, 10, 0, 0xFF00),
       WithCrc({0x01, 0x06, 0x00, 0x0A, 0xFF, 0x00}), 6},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Validate(c.params, c.reply);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    // For the two writes the room is empty and this comparison holds trivially; there the canary
    // check below is the one that detects a stored word.
    EXPECT_EQ(outcome.words, std::vector<uint16_t>(outcome.words.size(), kUntouched)) << c.name;
    EXPECT_TRUE(outcome.canaryIntact) << c.name;
  }
  // A write has no room at all: Dest may still point at the buffer of an earlier caller.
  CMDPAR write = Params(1, 6, 10, 4, 1);
  // ValidateReply is called directly here because Validate would replace Dest with its own buffer.
  uint16_t earlier[4] = {1, 2, 3, 4};
  write.Dest = earlier;
  // This has the 8 bytes of a write reply but the form of a register read. Taken as a read, its
  // first word would be 0x0909 and would replace the 1 in earlier[0].
  const Bytes reply = WithCrc({0x01, 0x03, 0x06, 0x09, 0x09, 0x09});
  // Any failure will do here; the table above already expects status 6 for the same frame.
  EXPECT_NE(ValidateReply(write, reply.data(), reply.size(), ShapeOf(write).replyLength), 0);
  EXPECT_EQ(earlier[0], 1);
  EXPECT_EQ(earlier[3], 4);
}

}  // namespace
}  // namespace ostrevia
