#include "link/modbus_rtu.h"

#include <algorithm>

#include "link/crc16.h"
#include "link/modbus_tcp.h"
#include "link/serial_link.h"

namespace ostrevia {

CMDPAR CmdPar;
int16_t CommStatus = 0;
uint8_t CommException = 0;

namespace {

constexpr uint8_t kReadCalibration = 0x70;  // 112
constexpr uint8_t kWriteCalibration = 0x71;  // 113
constexpr uint8_t kReadMemory = 0x72;       // 114

FrameBuffer& GlobalFrame() {
  static FrameBuffer frame;
  return frame;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Long(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void PutWord(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

bool TakesCode(TransactionKind kind, uint16_t function) {
  switch (function) {
    case 3: case kReadCalibration: case kReadMemory: return kind == TransactionKind::Read;
    case 5: case 6: return true;
    case kWriteCalibration: return kind == TransactionKind::Write;
    default: return false;
  }
}

bool IsNormalReplyCode(uint8_t code) {
  return code == 3 || code == 5 || code == 6 || code == kReadCalibration || code == kReadMemory;
}

// Words a reply may store: the room the caller gave for the code it asked for.
size_t RoomOf(const CMDPAR& params) {
  if (params.Dest == nullptr) return 0;
  switch (params.Function) {
    case 3: case kReadMemory: return params.Count;
    case kReadCalibration: return 1;
    default: return 0;
  }
}

// Stores up to `words` words from `data` into Dest.
void StoreWords(const CMDPAR& params, const uint8_t* data, size_t words) {
  for (size_t i = 0; i < words; ++i) params.Dest[i] = Word(data + 2 * i);
}

// Whole words that fit between a reply's data offset and its CRC.
size_t WordsHeld(size_t replyLength, size_t dataOffset) {
  return replyLength >= dataOffset + 2 ? (replyLength - 2 - dataOffset) / 2 : 0;
}

}  // namespace

size_t BuildRequest(const CMDPAR& params, TransactionKind kind, uint8_t* out) {
  if (!TakesCode(kind, params.Function)) return 0;
  out[0] = params.Address;
  out[1] = static_cast<uint8_t>(params.Function);
  size_t length = 6;
  switch (params.Function) {
    case 3:
      PutWord(out + 2, params.Start);
      PutWord(out + 4, params.Count);
      break;
    case 5: case 6: case kWriteCalibration:
      PutWord(out + 2, params.Start);
      PutWord(out + 4, params.Value);
      break;
    case kReadCalibration:
      PutWord(out + 2, params.Start);
      PutWord(out + 4, 0);
      break;
    case kReadMemory:
      PutWord(out + 2, params.Start >> 16);
      PutWord(out + 4, params.Start);
      PutWord(out + 6, params.Count >> 16);
      PutWord(out + 8, params.Count);
      length = 10;
      break;
  }
  const uint16_t crc = Crc16(out, length);
  out[length] = static_cast<uint8_t>(crc);
  out[length + 1] = static_cast<uint8_t>(crc >> 8);
  return length + 2;
}

ReplyShape ShapeOf(const CMDPAR& params) {
  const size_t n = params.Count;
  switch (params.Function) {
    case 3: return {8, 2 * n + 5};
    case 5: case 6: case kWriteCalibration: return {8, 8};
    case kReadCalibration: return {8, 6};
    case kReadMemory: return {12, 2 * n + 8};
    default: return {0, 0};
  }
}

int16_t ValidateReply(const CMDPAR& params, const uint8_t* received, size_t receivedLength, size_t replyLength) {
  if (receivedLength < replyLength) return 8;
  const size_t r = replyLength;
  if (r <= 2) return 2;
  // Without an echo only the reply came; with one, the reply is what follows it.
  const uint8_t* reply = received + (receivedLength - r);
  const uint16_t crc = Crc16(reply, r - 2);
  if (reply[r - 2] != static_cast<uint8_t>(crc) || reply[r - 1] != static_cast<uint8_t>(crc >> 8)) return 7;
  return ValidateCheckedReply(params, reply, r);
}

int16_t ValidateCheckedReply(const CMDPAR& params, const uint8_t* reply, size_t r) {
  if (reply[0] != params.Address) return 1;
  const size_t room = RoomOf(params);
  // A valid frame of another code is no answer to this request: a read answered by a write's frame
  // carries no data, anything else answers another question.
  const uint8_t code = reply[1];
  if (IsNormalReplyCode(code) && code != static_cast<uint8_t>(params.Function)) {
    const bool readAnsweredByWrite = TakesCode(TransactionKind::Read, params.Function) &&
                                     !TakesCode(TransactionKind::Write, params.Function) && (code == 5 || code == 6);
    return readAnsweredByWrite ? 2 : 6;
  }
  switch (code) {
    case 3: {
      const size_t byteCount = reply[2];
      // A reply with fewer words than asked leaves the rest of Dest unset: not a success.
      if (byteCount == 0 || byteCount / 2 < params.Count) return 2;
      StoreWords(params, reply + 3, std::min({byteCount / 2, room, WordsHeld(r, 3)}));
      return 0;
    }
    case 5:
      if (r < 6) return 2;
      return Word(reply + 4) == 0xFF00 || Word(reply + 4) == 0x0000 ? 0 : 4;
    case 6:
      if (r < 6) return 2;
      if (Word(reply + 2) > 255) return 3;
      return Word(reply + 4) == params.Value ? 0 : 4;
    case kReadCalibration:
      if (r < 4) return 2;
      StoreWords(params, reply + 2, std::min<size_t>(1, room));
      return 0;
    case kReadMemory: {
      if (r < 6) return 2;
      const size_t wordCount = Long(reply + 2);
      if (wordCount == 0 || wordCount < params.Count) return 2;
      StoreWords(params, reply + 6, std::min({wordCount, room, WordsHeld(r, 6)}));
      return 0;
    }
    case 0x83: case 0x85: case 0x86: case 0xF2:
      return 5;
    default:
      return 6;
  }
}

int16_t RunTransaction(SerialLink& link, const CMDPAR& params, TransactionKind kind, FrameBuffer& frame) {
  frame.exception = 0;
  // A lost port fails every transaction at once until it is back; its opening may be another protocol.
  if (!link.Ready()) return 8;
  if (link.Protocol() == LinkProtocol::ModbusTcp) return RunModbusTcpTransaction(link, params, kind, frame);
  frame.crc = 0xFFFF;
  const size_t length = BuildRequest(params, kind, frame.transmit);
  if (length == 0) return 6;
  const ReplyShape shape = ShapeOf(params);
  frame.expected = shape.echoLength + shape.replyLength;
  // An exchange the receive area could not hold is not started.
  if (frame.expected > kReceiveArea) return 8;
  link.ProbeEchoFor(frame.transmit, length);
  link.Purge(frame.transmit, length);
  frame.crc = Crc16(frame.transmit, length - 2);
  if (!link.SendFrame(frame.transmit, length)) {
    link.ExchangeEnded(frame.transmit, length, /*answered=*/false, /*owes=*/false);
    return 8;
  }
  const SerialLink::Exchange got =
      link.ReceiveExchange(frame.transmit, length, shape.replyLength, frame.receive, kReceiveArea);
  int16_t status = 8;
  switch (got.verdict) {
    case ExchangeVerdict::Reply:
      status = ValidateReply(params, frame.receive + got.replyOffset, got.replyLength, shape.replyLength);
      break;
    case ExchangeVerdict::Exception:
      status = 5;
      frame.exception = got.exception;
      break;
    case ExchangeVerdict::Nothing:
      status = 8;
      break;
    case ExchangeVerdict::Short:
      // Only a frame in the place of the reply counts: the last bytes of a spoilt exchange are not one.
      status = ValidateReply(params, frame.receive, got.received, shape.replyLength);
      if (status == 0) status = 7;
      break;
    case ExchangeVerdict::Doubtful:
      status = got.received > 0 ? 7 : 8;
      break;
  }
  if (status == 5 && frame.exception == 0 && got.replyLength >= 3) frame.exception = frame.receive[got.replyOffset + 2];
  // Whatever the device still sends for this request must not be taken for the reply to another one. A
  // whole frame from this address ends the exchange, and so does part of one (the reply began; what is
  // left of it comes within the settling, or never); silence, another address's frame or a doubtful one
  // leaves this reply owed.
  const bool answered = status == 0 || status == 5;
  const bool owes = !answered && got.verdict != ExchangeVerdict::Short &&
                    (status == 8 || status == 1 || got.verdict == ExchangeVerdict::Doubtful);
  link.ExchangeEnded(frame.transmit, length, answered, owes);
  return status;
}

int ReadWords() {
  CommStatus = RunTransaction(Link(), CmdPar, TransactionKind::Read, GlobalFrame());
  CommException = GlobalFrame().exception;
  return CommStatus;
}

int WriteWords() {
  CommStatus = RunTransaction(Link(), CmdPar, TransactionKind::Write, GlobalFrame());
  CommException = GlobalFrame().exception;
  return CommStatus;
}

}  // namespace ostrevia
