#pragma once
// The remote I/O modules and controllers ("Vextrano", "Vextrano_QC", "K740", "K740_HUM", "K74x_LOP"):
// register maps as drivers/README.md gives them, with values that move (or stand still: steady).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "sim_device.h"

namespace ostrevia::sim {

// A device made of a fixed set of holding registers, each either moving with time or stored.
class RegisterMapDevice : public SimDevice {
 public:
  using Signal = std::function<uint16_t(double seconds)>;

  RegisterMapDevice(uint8_t address, std::string type);

  std::string_view TypeName() const override { return type_; }
  // Code 3: every register of the range must exist (else exception 2) and not be failing (else
  // exception 4); a device that reads one register at a time refuses longer reads (exception 2).
  uint8_t ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out) override;
  // Code 6: writable registers only (exception 2 otherwise).
  uint8_t WriteRegister(uint16_t address, uint16_t value) override;

  uint16_t RegisterCount() const override;  // one past the highest register
  // The stored value; steady, a stored register not yet written or placed gives its steady value.
  uint16_t Register(uint16_t address) const override;
  // Stores the value and stops the register moving (tests place exact words this way).
  void SetRegister(uint16_t address, uint16_t value) override;

  // A failing register (a broken sensor) answers every read that touches it with exception 4.
  void SetFailing(uint16_t address, bool failing);

  // Building the map. `steady` is the register's value under SimOptions::steady (none: a stored register
  // keeps its stored value, a moving one stands at its signal's value at time 0). A stored register with
  // a steady value serves it until it is written (code 6) or placed (SetRegister), the stored value then.
  void AddStored(uint16_t address, uint16_t value, bool writable = false,
                 std::optional<uint16_t> steady = std::nullopt);
  void AddMoving(uint16_t address, Signal signal, std::optional<uint16_t> steady = std::nullopt);
  // A 32-bit counter in two registers, high word first; `steady` is its fixed 32-bit value.
  void AddCounter(uint16_t high_address, std::function<uint32_t(double seconds)> counter,
                  std::optional<uint32_t> steady = std::nullopt);
  void ReadOneRegisterAtATime() { single_register_ = true; }

 private:
  struct Entry {
    uint16_t stored = 0;
    Signal moving;  // empty: the stored value
    bool writable = false;
    std::optional<uint16_t> steady;
    bool placed = false;  // written or placed: the stored value from then on, steady or not
  };
  uint16_t Value(const Entry& entry, double seconds) const;

  std::string type_;
  std::map<uint16_t, Entry> registers_;
  std::set<uint16_t> failing_;
  bool single_register_ = false;
};

std::unique_ptr<SimDevice> MakeVextrano(uint8_t address);
std::unique_ptr<SimDevice> MakeVextranoQc(uint8_t address);
std::unique_ptr<SimDevice> MakeK740(uint8_t address);
std::unique_ptr<SimDevice> MakeK740Hum(uint8_t address);
std::unique_ptr<SimDevice> MakeK74xLop(uint8_t address);

}  // namespace ostrevia::sim
