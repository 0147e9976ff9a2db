#pragma once
// Modbus RTU frames built and checked by hand in tests: the CRC goes last, low byte first.
#include <cstdint>
#include <vector>

namespace ostrevia::test {

using Bytes = std::vector<uint8_t>;

// The frame with its CRC appended.
Bytes WithCrc(Bytes frame);
// Whether the frame ends in the CRC of what comes before it.
bool CrcOk(const Bytes& frame);

}  // namespace ostrevia::test
