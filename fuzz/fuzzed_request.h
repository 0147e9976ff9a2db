#pragma once
// The request a Modbus fuzz target's first six bytes choose (code, count, address, value), with Dest
// exactly the room the caller of that code gives, so that a word stored past it is caught.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/modbus_rtu.h"

struct FuzzedRequest {
  ostrevia::CMDPAR params;
  std::unique_ptr<uint16_t[]> dest;
};

inline constexpr size_t kFuzzedRequestBytes = 6;

inline FuzzedRequest RequestFrom(const uint8_t* data) {
  static const uint16_t kCodes[] = {3, 5, 6, 112, 114, 113};
  FuzzedRequest r;
  r.params.Function = kCodes[data[0] % 6];
  r.params.Count = static_cast<uint32_t>(data[1] | (data[2] & 0x0F) << 8);
  r.params.Address = data[3];
  r.params.Value = static_cast<uint16_t>(data[4] << 8 | data[5]);
  const uint16_t f = r.params.Function;
  const size_t room = f == 112 ? 1 : (f == 3 || f == 114) ? r.params.Count : 0;
  if (room > 0) r.dest.reset(new uint16_t[room]);
  r.params.Dest = r.dest.get();
  return r;
}
