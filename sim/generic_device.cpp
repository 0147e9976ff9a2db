/*
 * Simulates a device whose lowest registers are computed from the time at each read, while the
 * rest are plain memory. Reads choose between the two per register, so one request may span both.
 * Line requests get exception codes for bad addresses, whereas the direct register accessors
 * bypass those replies.
 */
#include "generic_device.h"

#include <cmath>
#include <numbers>

namespace ostrevia::sim {

GenericDevice::GenericDevice(uint8_t address) : SimDevice(address), noise_(address + 1u) {
  // Recognisable contents for the memory part: register r holds r.
  for (uint16_t r = kMovingRegisters; r < kRegisters; ++r) registers_[r] = r;
}

// Goes through int16_t so that a negative value becomes its two's complement word: -300 is sent as
// 65236. The rounded value must fit 16 signed bits.
static uint16_t Signed(double value) { return static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))); }

// Outside steady mode, registers 5 and 7 draw from the shared generator at each read, so their
// values depend on earlier reads as well as on t.
uint16_t GenericDevice::MovingValue(uint16_t index, double t) {
  // Steady: 1000 + 10 x address + index, unique over every generic device and above the memory's
  // starting contents (r in register r).
  if (Steady()) return static_cast<uint16_t>(1000 + 10 * Address() + index);
  constexpr double kTwoPi = 2 * std::numbers::pi;
  switch (index) {
    case 0: return static_cast<uint16_t>(static_cast<int64_t>(t * 10) % 1000);        // ramp 0..999, 10/s
    case 1: return Signed(1000 * std::sin(kTwoPi * t / 60));                           // sine ±1000, 1 min
    case 2: return Signed(500 + 400 * std::sin(kTwoPi * t / 10));                      // sine 100..900, 10 s
    case 3: {                                                                          // triangle 0..1000, 40 s
      // phase runs from 0 up to 2 over 40 s: t = 30 gives 1.5, on the falling side, hence 500.
      double phase = std::fmod(t, 40) / 20;
      return Signed(1000 * (phase < 1 ? phase : 2 - phase));
    }
    case 4: return std::fmod(t, 20) < 10 ? 100 : 0;                                    // square 0/100, 20 s
    case 5: return static_cast<uint16_t>(500 + static_cast<int>(noise_() % 101) - 50); // noise 450..550
    case 6: return static_cast<uint16_t>(999 - static_cast<int64_t>(t * 5) % 1000);    // falling ramp
    case 7: return Signed(250 + 200 * std::sin(kTwoPi * t / 30) + static_cast<int>(noise_() % 21) - 10);
    case 8: return static_cast<uint16_t>(static_cast<int64_t>(t) & 0xFFFF);            // seconds running
    default: return Signed(-300 + 50 * std::cos(kTwoPi * t / 120));                    // negative values
  }
}

uint8_t GenericDevice::ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out) {
  // The whole range is checked before anything is written to out. The 32-bit sum makes start 65535
  // with count 2 come to 65537, not wrap to 1.
  if (static_cast<uint32_t>(start) + count > kRegisters) return kIllegalDataAddress;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t r = start + i;
    out[i] = r < kMovingRegisters ? MovingValue(r, seconds) : registers_[r];
  }
  return kNoException;
}

uint8_t GenericDevice::WriteCoil(uint16_t address, bool on) {
  if (address >= kCoils) return kIllegalDataAddress;
  coils_[address] = on;
  return kNoException;
}

uint8_t GenericDevice::WriteRegister(uint16_t address, uint16_t value) {
  // Moving registers refuse writes because reads compute them and would never show a stored value.
  if (address < kMovingRegisters || address >= kRegisters) return kIllegalDataAddress;
  registers_[address] = value;
  return kNoException;
}

// Returns the stored word, not the moving value a line read would give; out of range reads as 0.
uint16_t GenericDevice::Register(uint16_t address) const { return address < kRegisters ? registers_[address] : 0; }

void GenericDevice::SetRegister(uint16_t address, uint16_t value) {
  if (address < kRegisters) registers_[address] = value;
}

}  // namespace ostrevia::sim
