// Random reply bytes into echo removal and validation. The first bytes choose the request; the rest is
// what came back. Dest has exactly the caller's room, so a word stored past it is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/modbus_rtu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static const uint16_t kCodes[] = {3, 5, 6, 112, 114, 113};
  ostrevia::CMDPAR params;
  params.Function = kCodes[data[0] % 6];
  params.Count = static_cast<uint32_t>(data[1] | (data[2] & 0x0F) << 8);
  params.Address = data[3];
  params.Value = static_cast<uint16_t>(data[4] << 8 | data[5]);
  data += 6;
  size -= 6;

  const size_t room = params.Function == 112 ? 1 : (params.Function == 3 || params.Function == 114) ? params.Count : 0;
  std::unique_ptr<uint16_t[]> dest(room ? new uint16_t[room] : nullptr);
  params.Dest = dest.get();
  // An exact copy, so that a read past the received bytes is caught too.
  std::vector<uint8_t> received(data, data + size);
  const size_t replyLength = ostrevia::ShapeOf(params).replyLength;
  const int16_t status = ostrevia::ValidateReply(params, received.data(), received.size(), replyLength);
  if (status < 0 || status > 8) std::abort();

  uint8_t request[ostrevia::kTransmitArea];
  for (auto kind : {ostrevia::TransactionKind::Read, ostrevia::TransactionKind::Write})
    if (ostrevia::BuildRequest(params, kind, request) > 12) std::abort();
  return 0;
}
