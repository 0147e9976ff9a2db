// Random reply bytes into echo removal and validation, and through the reader that decides which bytes
// of an exchange are its reply, arriving in pieces a millisecond apart. The first bytes choose the
// request; the rest is what came back. Dest has exactly the caller's room, so a word stored past it is
// caught, and the reader's buffer exactly what came, so a read past it is caught too.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/modbus_rtu.h"
#include "link/reply_rules.h"

#include "fuzzed_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFuzzedRequestBytes) return 0;
  FuzzedRequest fuzzed = RequestFrom(data);
  ostrevia::CMDPAR& params = fuzzed.params;
  data += kFuzzedRequestBytes;
  size -= kFuzzedRequestBytes;
  // An exact copy, so that a read past the received bytes is caught too.
  std::vector<uint8_t> received(data, data + size);
  const size_t replyLength = ostrevia::ShapeOf(params).replyLength;
  const int16_t status = ostrevia::ValidateReply(params, received.data(), received.size(), replyLength);
  if (status < 0 || status > 8) std::abort();

  uint8_t request[ostrevia::kTransmitArea];
  size_t requestLength = 0;
  for (auto kind : {ostrevia::TransactionKind::Read, ostrevia::TransactionKind::Write}) {
    const size_t length = ostrevia::BuildRequest(params, kind, request);
    if (length > 12) std::abort();
    if (length > 0) requestLength = length;
  }
  if (requestLength == 0 || received.empty()) return 0;

  using namespace std::chrono;
  const ostrevia::LineTime sent{hours(1)};
  const auto echo = static_cast<ostrevia::AdapterEcho>(received[0] % 3);
  std::vector<uint8_t> buffer(received.size());
  ostrevia::ExchangeReader reader(request, requestLength, replyLength, echo, ostrevia::LineTiming{}, sent,
                                  milliseconds(500), milliseconds(received[0] & 0x10 ? 20 : 0), buffer.data(),
                                  buffer.size());
  size_t fed = 0;
  ostrevia::LineTime now = sent;
  for (int steps = 0; !reader.Done() && steps < 100000; ++steps) {
    now += milliseconds(1);
    const size_t want = reader.Want();
    if (fed < received.size() && now <= reader.WaitUntil()) {
      const size_t n = want > 0 ? std::min({want, received.size() - fed, buffer.size() - reader.Got()}) : 1;
      if (want > 0 && n == 0) std::abort();  // it asks for more than its room
      if (want > 0) {
        std::copy(received.begin() + static_cast<long>(fed), received.begin() + static_cast<long>(fed + n),
                  buffer.begin() + static_cast<long>(reader.Got()));
        reader.Received(n, now);
      } else {
        reader.RanOn(n, now);
      }
      fed += n;
    } else {
      const ostrevia::LineTime until = reader.WaitUntil();
      reader.TimedOut(now < until ? until : now);
    }
  }
  if (!reader.Done()) std::abort();
  if (reader.ReplyOffset() + reader.ReplyLength() > reader.Got()) std::abort();
  return 0;
}
