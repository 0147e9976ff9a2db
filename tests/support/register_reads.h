#pragma once
// Holding-register reads (function 3) as the link tests and benchmarks make them through the master
// (header only: the benchmarks take it without the test support library).
#include <cstdint>
#include <memory>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::test {

// The generic simulated device; its register r holds r from register 10 on.
inline constexpr uint8_t kGenericAddress = 1;

// `count` registers from `start` into `dest`: the transaction's status.
inline int16_t ReadWords(SerialLink& link, FrameBuffer& frame, uint16_t start, uint16_t count, uint16_t* dest,
                         uint8_t address = kGenericAddress) {
  CMDPAR params;
  params.Address = address;
  params.Function = 3;
  params.Start = start;
  params.Count = count;
  params.Dest = dest;
  return RunTransaction(link, params, TransactionKind::Read, frame);
}

inline int16_t ReadWords(SerialLink& link, uint16_t start, uint16_t count, uint16_t* dest,
                         uint8_t address = kGenericAddress) {
  auto frame = std::make_unique<FrameBuffer>();
  return ReadWords(link, *frame, start, count, dest, address);
}

struct WordRead {
  int16_t status;
  uint16_t word;
};

inline WordRead ReadOneWord(SerialLink& link, FrameBuffer& frame, uint16_t reg,
                            uint8_t address = kGenericAddress) {
  uint16_t word = 0;
  const int16_t status = ReadWords(link, frame, reg, 1, &word, address);
  return {status, word};
}

inline WordRead ReadOneWord(SerialLink& link, uint16_t reg, uint8_t address = kGenericAddress) {
  auto frame = std::make_unique<FrameBuffer>();
  return ReadOneWord(link, *frame, reg, address);
}

}  // namespace ostrevia::test
