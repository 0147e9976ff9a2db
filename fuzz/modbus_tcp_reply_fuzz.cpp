// Random bytes from a Modbus TCP gateway into the reply checks, cut up as the transaction cuts its
// stream: a header, the PDU it announces, and on to the next reply while the transaction ids differ.
// The first bytes choose the request and its transaction id; the rest is what came back. Dest has
// exactly the caller's room, and the receive area past the PDU is poisoned, so that a look at a byte
// that never came is caught.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/modbus_rtu.h"
#include "link/modbus_tcp.h"

#include "fuzzed_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFuzzedRequestBytes + 2) return 0;
  FuzzedRequest fuzzed = RequestFrom(data);
  ostrevia::CMDPAR& params = fuzzed.params;
  const uint16_t transaction = static_cast<uint16_t>(data[6] << 8 | data[7]);
  data += kFuzzedRequestBytes + 2;
  size -= kFuzzedRequestBytes + 2;

  // What the transaction checks before it reads.
  static ostrevia::FrameBuffer frame;
  bool built = false;
  for (auto kind : {ostrevia::TransactionKind::Read, ostrevia::TransactionKind::Write})
    built = built || ostrevia::BuildRequest(params, kind, frame.transmit) > 0;
  const size_t replyLength = ostrevia::ShapeOf(params).replyLength;
  if (!built || replyLength > ostrevia::kReceiveArea) return 0;
  if (replyLength < 4) std::abort();  // a request it builds always has a reply of address, code, CRC

  size_t at = 0;
  int replies = 0;
  for (;;) {
    if (size - at < ostrevia::kMbapHeaderLength) break;  // the time-out: 8
    const uint8_t* header = data + at;
    at += ostrevia::kMbapHeaderLength;
    const size_t pduLength = ostrevia::MbapReplyPduLength(header);
    if (pduLength == 0) break;  // out of step: 7
    if (pduLength > ostrevia::kReceiveArea - 3) std::abort();
    if (size - at < pduLength) break;  // cut short: 8
    frame.exception = 0;
    std::memcpy(frame.receive + 1, data + at, pduLength);
    at += pduLength;
    uint8_t* const after = frame.receive + 1 + pduLength;
    const size_t rest = static_cast<size_t>(frame.receive + sizeof frame.receive - after);
    ASAN_POISON_MEMORY_REGION(after, rest);
    const int16_t status = ostrevia::CheckMbapReply(params, header, pduLength, transaction, frame);
    ASAN_UNPOISON_MEMORY_REGION(after, rest);
    ++replies;
    if (status == ostrevia::kMbapEarlierReply) {
      if ((header[0] << 8 | header[1]) == transaction) std::abort();
      continue;
    }
    if (status < 0 || status > 8) std::abort();
    // Only an exception reply carries a code, and only one of its PDU.
    if (status == 5 && frame.exception != (pduLength >= 2 ? frame.receive[2] : 0)) std::abort();
    if (status != 5 && frame.exception != 0) std::abort();
    if (status == 0 && pduLength != replyLength - 3) std::abort();
    break;
  }
  (void)replies;
  return 0;
}
