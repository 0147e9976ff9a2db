/*
 * Runs one request and its reply over a TCP stream by converting between RTU and MBAP frames, so
 * that building and checking stay shared with the serial code. The request is built as RTU, then
 * loses its CRC and gains a header. The reply's PDU is received one byte into the receive area, so
 * that putting the unit id before it restores the RTU layout the shared validation reads. Where a
 * failure may leave the stream out of step, the link is marked unsettled.
 */
#include "link/modbus_tcp.h"

#include <atomic>
#include <chrono>

#include "link/crc16.h"
#include "link/serial_link.h"

namespace ostrevia {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by all links, hence atomic; after 65535 it wraps to 0.
std::atomic<uint16_t> nextTransaction{1};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

size_t BuildMbapRequest(const uint8_t* rtu, size_t rtuLength, uint16_t transaction, uint8_t* out) {
  if (rtuLength < 4) return 0;
  // An 8-byte read request gives a PDU of 5 bytes, a length field of 6 (it counts the unit id) and
  // 12 bytes in all.
  const size_t pdu = rtuLength - 3;  // without the address and the CRC
  out[0] = static_cast<uint8_t>(transaction >> 8);
  out[1] = static_cast<uint8_t>(transaction);
  out[2] = 0;
  out[3] = 0;
  out[4] = static_cast<uint8_t>((pdu + 1) >> 8);
  out[5] = static_cast<uint8_t>(pdu + 1);
  out[6] = rtu[0];
  for (size_t i = 0; i < pdu; ++i) out[kMbapHeaderLength + i] = rtu[1 + i];
  return kMbapHeaderLength + pdu;
}

size_t MbapReplyPduLength(const uint8_t* header) {
  const size_t mbapLength = Word(header + 4);
  // The 3 bytes held back are the places of the address and the CRC in the rebuilt frame.
  if (Word(header + 2) != 0 || mbapLength < 2 || mbapLength - 1 > kReceiveArea - 3) return 0;
  return mbapLength - 1;
}

int16_t CheckMbapReply(const CMDPAR& params, const uint8_t* header, size_t pduLength, uint16_t transaction,
                       FrameBuffer& frame) {
  // This comes first: the unit id or exception of an earlier reply says nothing about this
  // request.
  if (Word(header) != transaction) return kMbapEarlierReply;
  if (header[6] != params.Address) return 1;
  const uint8_t* const pdu = frame.receive + 1;
  if ((pdu[0] & 0x80) != 0) {
    // An exception without its code byte still gives 5, with code 0.
    const uint8_t code = pduLength >= 2 ? pdu[1] : 0;
    // The gateway found no path to the device, or the device behind it did not answer: no device.
    if (code == kGatewayPathUnavailable || code == kGatewayTargetFailed) return 8;
    frame.exception = code;
    return 5;
  }
  // The PDU the function needs: the RTU reply without its address and CRC.
  const size_t replyLength = ShapeOf(params).replyLength;
  // Two words under code 3 make an RTU reply of 9 bytes, so 6 are needed: function, byte count and
  // four data bytes.
  const size_t needed = replyLength - 3;
  if (pduLength < needed) return 2;
  if (pduLength > needed) return 7;
  frame.receive[0] = header[6];
  return ValidateCheckedReply(params, frame.receive, replyLength);
}

// frame.exception is not cleared here; RunTransaction does that before it calls.
int16_t RunModbusTcpTransaction(SerialLink& link, const CMDPAR& params, TransactionKind kind, FrameBuffer& frame) {
  frame.crc = 0xFFFF;
  const size_t rtuLength = BuildRequest(params, kind, frame.transmit);
  if (rtuLength == 0) return 6;
  const ReplyShape shape = ShapeOf(params);
  frame.expected = shape.replyLength;
  if (shape.replyLength > kReceiveArea) return 8;
  link.Purge();
  const uint16_t transaction = nextTransaction.fetch_add(1);
  uint8_t request[kTransmitArea + kMbapHeaderLength];
  const size_t length = BuildMbapRequest(frame.transmit, rtuLength, transaction, request);
  frame.crc = Crc16(frame.transmit, rtuLength - 2);
  if (!link.SendFrame(request, length)) {
    link.MarkUnsettled();
    return 8;
  }
  // One deadline covers all the reads below, so dropped replies do not lengthen the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(ReadBudgetMs(link.Timeouts(), shape.replyLength));
  uint8_t* const pdu = frame.receive + 1;  // the reply is rebuilt as an RTU frame in the receive area
  for (;;) {
    uint8_t header[kMbapHeaderLength];
    const size_t got = link.ReceiveUntil(header, sizeof header, deadline);
    // With no byte received the stream still stands at a frame boundary, and a late reply can be
    // dropped by its transaction id.
    if (got < sizeof header) {
      if (got > 0) link.MarkUnsettled();  // part of a frame: the stream is out of step
      return 8;
    }
    const size_t pduLength = MbapReplyPduLength(header);
    if (pduLength == 0) {
      link.MarkUnsettled();
      return 7;
    }
    if (link.ReceiveUntil(pdu, pduLength, deadline) < pduLength) {
      link.MarkUnsettled();
      return 8;
    }
    const int16_t status = CheckMbapReply(params, header, pduLength, transaction, frame);
    if (status != kMbapEarlierReply) return status;
  }
}

}  // namespace ostrevia
