#pragma once
// CRC-16/MODBUS: initial 0xFFFF, reflected polynomial 0xA001, no final XOR; sent low byte first.
#include <cstddef>
#include <cstdint>

namespace ostrevia {

constexpr uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  return crc;
}

constexpr uint16_t Crc16(const uint8_t* data, size_t length, uint16_t crc = 0xFFFF) {
  for (size_t i = 0; i < length; ++i) crc = Crc16Update(crc, data[i]);
  return crc;
}

}  // namespace ostrevia
