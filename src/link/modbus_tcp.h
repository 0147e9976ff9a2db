#pragma once
// Modbus TCP on a link opened to a modbus-tcp:// endpoint: the same requests and statuses as on the
// serial line, framed with the MBAP header (transaction id, protocol 0, length, unit id = the slave
// address) instead of the address byte and the CRC. The loggers' own codes 112 and 114 travel the same
// way, the length field carrying the whole reply.
//
// A reply maps onto the statuses of modbus_rtu.h: an exception (function | 0x80) gives 5, but a
// gateway's own 0x0A (no path) and 0x0B (the device behind it did not answer) give 8, as silence on a
// serial line would; a reply shorter
// than its function needs 2, another unit id 1, a length field that cannot be right (below 2, above what
// the receive area holds, longer than the function's reply) or a protocol id other than 0 gives 7. A
// reply with another transaction id answers an earlier request: it is dropped and the read goes on, so
// that nothing but the reply to this request counts, until the time-out (8).
#include <cstddef>
#include <cstdint>

#include "link/modbus_rtu.h"

namespace ostrevia {

inline constexpr size_t kMbapHeaderLength = 7;
inline constexpr uint8_t kGatewayPathUnavailable = 0x0A;
inline constexpr uint8_t kGatewayTargetFailed = 0x0B;

// The Modbus TCP request for an RTU request frame (address, PDU, CRC): MBAP header with `transaction`,
// then the PDU. Returns its length; out has room for kTransmitArea + kMbapHeaderLength bytes.
size_t BuildMbapRequest(const uint8_t* rtu, size_t rtuLength, uint16_t transaction, uint8_t* out);

// The PDU length a reply's MBAP header announces; 0 when the header cannot be right (a protocol id other
// than 0, a length field below 2 or above what the receive area holds), and the stream is out of step.
size_t MbapReplyPduLength(const uint8_t* header);

// What a whole reply means for the request of `params` sent under `transaction`: its header, and its PDU
// of `pduLength` (as MbapReplyPduLength gave it) at frame.receive + 1. The status, or
// kMbapEarlierReply for a reply to an earlier request, which the read skips. `params` is a request
// BuildRequest takes, its reply within the receive area.
inline constexpr int16_t kMbapEarlierReply = -1;
int16_t CheckMbapReply(const CMDPAR& params, const uint8_t* header, size_t pduLength, uint16_t transaction,
                       FrameBuffer& frame);

int16_t RunModbusTcpTransaction(SerialLink& link, const CMDPAR& params, TransactionKind kind, FrameBuffer& frame);

}  // namespace ostrevia
