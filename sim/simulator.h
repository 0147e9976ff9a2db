#pragma once
// The simulated device network on a fresh pseudo-terminal, served from a background thread. Tests talk
// to SlavePath() as to a serial port; ostrevia-sim puts a symbolic link in front of it.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "request_assembler.h"
#include "slave_engine.h"

namespace ostrevia::sim {

struct DeviceSpec {
  uint8_t address = 0;
  std::string type;  // a type of the model table
};

// "ADDRESS:TYPE", address 1..247 in decimal; nullopt (and why) otherwise.
std::optional<DeviceSpec> ParseDeviceSpec(std::string_view text, std::string* error);

class Simulator {
 public:
  // Creates the pseudo-terminal (its slave side in raw mode), adds the devices and starts serving.
  // nullptr (and why) when the terminal cannot be made or a device is refused.
  static std::unique_ptr<Simulator> Start(const std::vector<DeviceSpec>& devices, const SimOptions& options = {},
                                          std::string* error = nullptr);
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Ends the serving thread and closes the terminal; safe to call twice.
  void Stop();
  // The adapter pulled out: the serving thread ends and the terminal is closed, so that its slave device
  // vanishes and a master holding it open finds it hung up. The devices keep their state. Unplugging
  // twice, or a stopped simulator, does nothing.
  void Unplug();
  // The adapter put back: a new pseudo-terminal (another SlavePath()) served by the same devices; false
  // (and why) when it cannot be made. A plugged simulator is left as it is.
  bool Replug(std::string* error = nullptr);
  bool Plugged() const { return thread_.joinable(); }
  // The slave device, e.g. /dev/pts/7; another one after a Replug (not to be asked meanwhile from
  // another thread).
  const std::string& SlavePath() const { return slave_path_; }

  // Options take effect from the next byte received.
  void SetOptions(const SimOptions& options);
  SimOptions Options() const;
  SimStats Stats() const;
  uint64_t RequestCount(uint8_t address) const;
  // The addresses of the devices, lowest first.
  std::vector<uint8_t> Addresses() const;
  // The requests the devices answered, oldest first (at most kServedRequestLog), and forgetting them.
  std::vector<ServedRequest> ServedRequests() const;
  void ClearServedRequests();

  // Runs fn on the device at `address` (as a T) while no request is being served; false when there is
  // no such device or it is not a T.
  template <class T = SimDevice, class F>
  bool With(uint8_t address, F&& fn) {
    bool found = false;
    WithDevice(address, [&](SimDevice& device) {
      if (auto* typed = dynamic_cast<T*>(&device)) {
        found = true;
        fn(*typed);
      }
    });
    return found;
  }
  // The stored holding register (moving values not applied); nullopt for no such device or register.
  std::optional<uint16_t> Register(uint8_t address, uint16_t reg);
  bool SetRegister(uint8_t address, uint16_t reg, uint16_t value);

 private:
  explicit Simulator(const SimOptions& options);
  void WithDevice(uint8_t address, const std::function<void(SimDevice&)>& fn);
  // Makes the terminal and starts serving it; an error text, empty on success.
  std::string OpenTerminal();
  void Run();

  mutable std::mutex mutex_;  // guards engine_
  SlaveEngine engine_;
  SimClock::time_point started_;
  int master_fd_ = -1, slave_fd_ = -1, wake_fd_ = -1;
  std::string slave_path_;
  std::thread thread_;
};

}  // namespace ostrevia::sim
