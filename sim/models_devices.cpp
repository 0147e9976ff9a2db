#include "models_devices.h"

#include <cmath>
#include <numbers>

namespace ostrevia::sim {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

uint16_t Word(double value) { return static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))); }

// Steady values (sim/README.md, "Steady values"): a plain number is a base of its register plus (or, for
// a negative one, minus) the device's address A (1..247), the bases of one device at least 100 apart, so
// that the registers of a device differ from each other and one register differs from device to device.
uint16_t SteadyWord(int value) { return static_cast<uint16_t>(static_cast<int16_t>(value)); }

// offset + amplitude * sin(2 pi t / period + phase), as a signed word.
RegisterMapDevice::Signal Sine(double offset, double amplitude, double period, double phase = 0) {
  return [=](double t) { return Word(offset + amplitude * std::sin(kTwoPi * t / period + phase)); };
}

}  // namespace

RegisterMapDevice::RegisterMapDevice(uint8_t address, std::string type) : SimDevice(address), type_(std::move(type)) {}

uint8_t RegisterMapDevice::ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out) {
  if (count == 0 || count > 125) return kIllegalDataValue;
  if (single_register_ && count != 1) return kIllegalDataAddress;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t r = uint32_t{start} + i;
    const auto found = registers_.find(static_cast<uint16_t>(r));
    if (r > 0xFFFF || found == registers_.end()) return kIllegalDataAddress;
    if (failing_.contains(static_cast<uint16_t>(r))) return kDeviceFailure;
  }
  for (uint16_t i = 0; i < count; ++i) out[i] = Value(registers_.at(static_cast<uint16_t>(start + i)), seconds);
  return kNoException;
}

uint16_t RegisterMapDevice::Value(const Entry& entry, double seconds) const {
  if (entry.placed) return entry.stored;
  if (Steady()) return entry.steady ? *entry.steady : entry.moving ? entry.moving(0) : entry.stored;
  return entry.moving ? entry.moving(seconds) : entry.stored;
}

uint8_t RegisterMapDevice::WriteRegister(uint16_t address, uint16_t value) {
  const auto found = registers_.find(address);
  if (found == registers_.end() || !found->second.writable) return kIllegalDataAddress;
  found->second.stored = value;
  found->second.placed = true;
  return kNoException;
}

uint16_t RegisterMapDevice::RegisterCount() const {
  return registers_.empty() ? 0 : static_cast<uint16_t>(registers_.rbegin()->first + 1);
}

uint16_t RegisterMapDevice::Register(uint16_t address) const {
  const auto found = registers_.find(address);
  if (found == registers_.end()) return 0;
  const Entry& entry = found->second;
  return !entry.placed && !entry.moving && Steady() && entry.steady ? *entry.steady : entry.stored;
}

void RegisterMapDevice::SetRegister(uint16_t address, uint16_t value) {
  Entry& entry = registers_[address];
  entry.stored = value;
  entry.moving = nullptr;
  entry.placed = true;
}

void RegisterMapDevice::SetFailing(uint16_t address, bool failing) {
  if (failing) {
    failing_.insert(address);
  } else {
    failing_.erase(address);
  }
}

void RegisterMapDevice::AddStored(uint16_t address, uint16_t value, bool writable, std::optional<uint16_t> steady) {
  registers_[address] = Entry{value, nullptr, writable, steady};
}

void RegisterMapDevice::AddMoving(uint16_t address, Signal signal, std::optional<uint16_t> steady) {
  registers_[address] = Entry{0, std::move(signal), false, steady};
}

void RegisterMapDevice::AddCounter(uint16_t high_address, std::function<uint32_t(double)> counter,
                                   std::optional<uint32_t> steady) {
  const auto half = [](std::optional<uint32_t> v, int shift) -> std::optional<uint16_t> {
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v >> shift);
  };
  AddMoving(high_address, [counter](double t) { return static_cast<uint16_t>(counter(t) >> 16); }, half(steady, 16));
  AddMoving(static_cast<uint16_t>(high_address + 1), [counter](double t) { return static_cast<uint16_t>(counter(t)); },
            half(steady, 0));
}

// "Vextrano": analog inputs 100..107 (0..10000 counts), digital inputs 108, digital outputs 109.
std::unique_ptr<SimDevice> MakeVextrano(uint8_t address) {
  auto device = std::make_unique<RegisterMapDevice>(address, "Vextrano");
  for (uint16_t i = 0; i < 8; ++i) {
    // Steady: 1000 x (i + 1) + A counts (1001..8247 of 0..10000).
    device->AddMoving(static_cast<uint16_t>(100 + i), Sine(5000, 1000 + 500 * i, 30 + 10 * i, i),
                      SteadyWord(1000 * (i + 1) + address));
  }
  // Inputs 1..4 blink with periods of 2, 4, 8 and 16 s; the upper byte stays set. Steady: 0xA5 over A.
  device->AddMoving(
      108,
      [](double t) {
        const auto s = static_cast<uint32_t>(t);
        return static_cast<uint16_t>(0xA500 | ((s / 1) & 1) | ((s / 2) & 1) << 1 | ((s / 4) & 1) << 2 | ((s / 8) & 1) << 3);
      },
      static_cast<uint16_t>(0xA500 | address));
  // Steady, until written: 0x5A over A.
  device->AddStored(109, 0x0003, true, static_cast<uint16_t>(0x5A00 | address));
  return device;
}

// "Vextrano_QC": analog inputs 200..203, status and counter set-up 204..209, counters at 210, 212, 214
// and 216 (high word first). Counter 1 crosses 100000 and counter 2 the 16-bit boundary soon after the
// start; counter 3 wraps around 2^32.
std::unique_ptr<SimDevice> MakeVextranoQc(uint8_t address) {
  auto device = std::make_unique<RegisterMapDevice>(address, "Vextrano_QC");
  // Steady: 1000 + A, -(2000 + A), 3000 + A, -(4000 + A).
  device->AddMoving(200, Sine(2500, 2000, 40), SteadyWord(1000 + address));
  device->AddMoving(201, Sine(0, 500, 25), SteadyWord(-(2000 + address)));  // goes negative
  device->AddMoving(202, Sine(8000, 100, 10), SteadyWord(3000 + address));
  device->AddMoving(203, Sine(-1200, 300, 60), SteadyWord(-(4000 + address)));
  device->AddStored(204, 0x0001);  // status: running
  for (uint16_t r = 205; r < 210; ++r) device->AddStored(r, 0);
  // Steady, counter k = 1..4: high word 0x3000 k + A, low word 0x100 k + A (k = 3 and 4 above 2^31).
  const auto counter = [address](uint32_t k) { return (0x3000 * k + address) << 16 | (0x100 * k + address); };
  device->AddCounter(210, [](double t) { return static_cast<uint32_t>(99990 + static_cast<uint64_t>(t * 10)); },
                     counter(1));
  device->AddCounter(212, [](double t) { return static_cast<uint32_t>(65530 + static_cast<uint64_t>(t)); }, counter(2));
  device->AddCounter(214, [](double t) { return static_cast<uint32_t>(4294967000u + static_cast<uint64_t>(t * 50)); },
                     counter(3));
  device->AddCounter(216, [](double t) { return static_cast<uint32_t>(123456789 + static_cast<uint64_t>(t * 100)); },
                     counter(4));
  return device;
}

// "K740": process value 1 (25.0 °C ± 2.0, tenths), setpoint 2 (writable), control output 5 (tenths of
// a percent); one register per read.
std::unique_ptr<SimDevice> MakeK740(uint8_t address) {
  auto device = std::make_unique<RegisterMapDevice>(address, "K740");
  // Steady: 100 x register + A (the setpoint until written).
  device->AddMoving(1, Sine(250, 20, 60), SteadyWord(100 + address));
  device->AddStored(2, 250, true, SteadyWord(200 + address));
  device->AddMoving(5, Sine(500, 400, 60, std::numbers::pi), SteadyWord(500 + address));
  device->ReadOneRegisterAtATime();
  return device;
}

// "K740_HUM": temperature 1 and humidity 2 (tenths), setpoints 3 and 4 (writable), alarms 5 and 6.
std::unique_ptr<SimDevice> MakeK740Hum(uint8_t address) {
  auto device = std::make_unique<RegisterMapDevice>(address, "K740_HUM");
  // Steady: 100 x register + A for 1..4 (the setpoints until written); alarm 5 on, alarm 6 off.
  device->AddMoving(1, Sine(235, 15, 90), SteadyWord(100 + address));
  device->AddMoving(2, Sine(600, 50, 120), SteadyWord(200 + address));
  device->AddStored(3, 240, true, SteadyWord(300 + address));
  device->AddStored(4, 550, true, SteadyWord(400 + address));
  device->AddMoving(5, [](double t) { return static_cast<uint16_t>(std::fmod(t, 60) < 10 ? 1 : 0); }, uint16_t{1});
  device->AddStored(6, 0);
  return device;
}

// "K74x_LOP": process values 512 and 513, setpoints 514 and 515 (writable), outputs 516 and 517.
std::unique_ptr<SimDevice> MakeK74xLop(uint8_t address) {
  auto device = std::make_unique<RegisterMapDevice>(address, "K74x_LOP");
  // Steady: 100 x (register - 511) + A (the setpoints until written).
  device->AddMoving(512, Sine(1500, 30, 45), SteadyWord(100 + address));
  device->AddMoving(513, Sine(800, 20, 75), SteadyWord(200 + address));
  device->AddStored(514, 1500, true, SteadyWord(300 + address));
  device->AddStored(515, 800, true, SteadyWord(400 + address));
  device->AddMoving(516, Sine(600, 300, 45, std::numbers::pi), SteadyWord(500 + address));
  device->AddMoving(517, Sine(400, 200, 75, std::numbers::pi), SteadyWord(600 + address));
  return device;
}

}  // namespace ostrevia::sim
