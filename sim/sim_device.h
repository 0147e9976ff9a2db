#pragma once
// A simulated slave on the line. Each device type is one class and one entry of the model table.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace ostrevia::sim {

// Modbus exception codes a device answers with.
enum : uint8_t {
  kNoException = 0,
  kIllegalFunction = 1,
  kIllegalDataAddress = 2,
  kIllegalDataValue = 3,
  kDeviceFailure = 4,
};

class SimDevice {
 public:
  explicit SimDevice(uint8_t address) : address_(address) {}
  virtual ~SimDevice() = default;
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  virtual std::string_view TypeName() const = 0;
  uint8_t Address() const { return address_; }

  // The request handlers return kNoException or the exception code to answer with. `seconds` is the
  // simulator's clock since it started, which drives the values that move. A device that does not know
  // a function keeps the default, which refuses it.
  virtual uint8_t ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out);  // code 3
  virtual uint8_t WriteCoil(uint16_t address, bool on);                                      // code 5
  virtual uint8_t WriteRegister(uint16_t address, uint16_t value);                           // code 6
  virtual uint8_t ReadCalibration(uint16_t address, uint16_t* out);                          // code 112
  virtual uint8_t WriteCalibration(uint16_t address, uint16_t value);                        // code 113
  // `out` has room for min(count, 2048) words: a device refuses a larger count before writing any.
  virtual uint8_t ReadMemory(uint32_t start, uint32_t count, uint16_t* out);                 // code 114

  // The stored holding registers, without moving values or side effects; for tests and tools.
  virtual uint16_t RegisterCount() const = 0;
  virtual uint16_t Register(uint16_t address) const = 0;
  virtual void SetRegister(uint16_t address, uint16_t value) = 0;

  // Steady (SimOptions::steady): the values that move stand still, each register serving a fixed value
  // of its own that depends on the device's address (sim/README.md lists them). Writes keep working.
  void SetSteady(bool steady) { steady_ = steady; }
  bool Steady() const { return steady_; }

 private:
  uint8_t address_;
  bool steady_ = false;
};

// One entry per device type: adding a type is one more entry (and its class).
struct DeviceModel {
  std::string_view type;         // as the network table names it
  std::string_view description;  // one line for --help
  std::unique_ptr<SimDevice> (*create)(uint8_t address);
};

std::span<const DeviceModel> DeviceModels();
// nullptr when no model has that type name (compared exactly, letter case included).
const DeviceModel* FindDeviceModel(std::string_view type);

}  // namespace ostrevia::sim
