#pragma once
// "generic": 1000 holding registers and 1000 coils. Registers 0..9 move on their own (ramps, sines,
// noise) and refuse writes; registers 10..999 are plain memory.
#include <array>
#include <bitset>
#include <random>

#include "sim_device.h"

namespace ostrevia::sim {

class GenericDevice : public SimDevice {
 public:
  static constexpr uint16_t kRegisters = 1000;
  static constexpr uint16_t kCoils = 1000;
  static constexpr uint16_t kMovingRegisters = 10;

  explicit GenericDevice(uint8_t address);

  std::string_view TypeName() const override { return "generic"; }
  uint8_t ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out) override;
  uint8_t WriteCoil(uint16_t address, bool on) override;
  uint8_t WriteRegister(uint16_t address, uint16_t value) override;

  uint16_t RegisterCount() const override { return kRegisters; }
  uint16_t Register(uint16_t address) const override;
  void SetRegister(uint16_t address, uint16_t value) override;
  bool Coil(uint16_t address) const { return address < kCoils && coils_[address]; }

  // The value of moving register `index` (0..9) at `seconds`; noise draws from the device's generator.
  // Steady: 1000 + 10 x address + index at any time.
  uint16_t MovingValue(uint16_t index, double seconds);

 private:
  std::array<uint16_t, kRegisters> registers_{};
  std::bitset<kCoils> coils_;
  std::minstd_rand noise_;
};

}  // namespace ostrevia::sim
