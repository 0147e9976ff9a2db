/*
 * Appends a CRC to a frame, low byte first, and checks one by computing it again over everything
 * but the last two bytes.
 */
#include "support/crc_frame.h"

#include "link/crc16.h"

namespace ostrevia::test {

Bytes WithCrc(Bytes frame) {
  const uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

bool CrcOk(const Bytes& frame) {
  // One byte at least must precede the CRC's two.
  if (frame.size() < 3) return false;
  const uint16_t crc = Crc16(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame.back() == (crc >> 8);
}

}  // namespace ostrevia::test
