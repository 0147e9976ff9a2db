#pragma once
// The slaves' side of the line without any I/O: takes one request frame, lets the addressed device
// answer it, and spoils the reply when the fault injector says so.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim_device.h"

namespace ostrevia::sim {

enum class FaultKind : uint8_t {
  kNoReply,          // the reply is swallowed
  kBadCrc,           // one CRC byte is wrong
  kCutShort,         // only the first 1 .. R-1 bytes go out
  kOtherAddress,     // a valid frame, but from another address
  kExceptionReply,   // the exception form padded to the expected reply length
  kTrailingGarbage,  // 1..16 random bytes follow the reply
  kLateReply,        // the reply goes out after the master's time-out
};
inline constexpr std::array kAllFaultKinds = {
    FaultKind::kNoReply,        FaultKind::kBadCrc,          FaultKind::kCutShort,  FaultKind::kOtherAddress,
    FaultKind::kExceptionReply, FaultKind::kTrailingGarbage, FaultKind::kLateReply,
};
std::string_view FaultKindName(FaultKind kind);

struct SimOptions {
  bool echo = false;   // return every request byte first, like a two-wire RS-485 adapter
  bool pace = false;   // send each byte after its line time at `baud`
  uint32_t baud = 9600;
  double fault_rate = 0;  // share of replies spoilt, 0..1
  uint64_t seed = 1;
  std::vector<FaultKind> fault_kinds;  // the kinds the injector picks from; empty: all of them
  std::chrono::microseconds reply_delay{0};  // before every reply
  // How late a late reply is; 0: past the master's time-out for that reply at `baud` with its default setting.
  std::chrono::milliseconds late_reply{0};
  // Values stand still: every register that moves serves a fixed value of its own instead, chosen from its
  // register and the device's address (sim/README.md, "Steady values"), so that a read that shows
  // another register's or another device's value stands out. Writes keep working.
  bool steady = false;
};

struct SimStats {
  uint64_t frames = 0;      // frames cut from the line
  uint64_t bad_crc = 0;     // dropped for their CRC
  uint64_t malformed = 0;   // a CRC-valid frame of the wrong length for its code
  uint64_t not_ours = 0;    // addressed to no device of this network
  uint64_t broadcasts = 0;  // address 0: carried out, never answered
  uint64_t requests = 0;    // requests a device answered (before faults)
  uint64_t exceptions = 0;  // of which answered with a standard exception
  std::array<uint64_t, kAllFaultKinds.size()> faults{};
  std::optional<FaultKind> last_fault;
};

// One request a device answered, as it came: its code and the fields it carries (code 3 and 112: the
// register; 114: the first word and the word count; 5, 6: the register and the value as `count`).
struct ServedRequest {
  uint8_t address = 0;
  uint8_t function = 0;
  uint32_t start = 0;
  uint32_t count = 0;
  friend bool operator==(const ServedRequest&, const ServedRequest&) = default;
};
// The served requests kept, the newest last; older ones are dropped beyond this.
inline constexpr size_t kServedRequestLog = 65536;

struct SlaveReply {
  uint8_t address = 0;
  std::vector<uint8_t> bytes;  // empty: nothing goes out
  std::chrono::microseconds delay{0};
  bool late = false;  // outside the line's normal turn-taking
  std::optional<FaultKind> fault;
};

class SlaveEngine {
 public:
  explicit SlaveEngine(const SimOptions& options);

  // Adds a device of a type of the model table; false (and why) for an unknown type, an address outside
  // 1..247 or one already taken.
  bool AddDevice(uint8_t address, std::string_view type, std::string* error);
  bool AddDevice(std::unique_ptr<SimDevice> device, std::string* error);

  // One request frame cut from the line, CRC included; `seconds` is the simulator clock.
  std::optional<SlaveReply> Handle(std::span<const uint8_t> frame, double seconds);

  void SetOptions(const SimOptions& options);
  const SimOptions& Options() const { return options_; }
  const SimStats& Stats() const { return stats_; }
  uint64_t RequestCount(uint8_t address) const;
  const std::vector<ServedRequest>& ServedRequests() const { return served_; }
  void ClearServedRequests() { served_.clear(); }
  SimDevice* Device(uint8_t address);
  std::vector<uint8_t> Addresses() const;

  // The reply length the master expects for a request (the exception fault pads to it).
  static size_t ExpectedReplyLength(std::span<const uint8_t> request);
  // The late-reply delay for a request when the option leaves it at 0.
  static std::chrono::milliseconds DefaultLateDelay(uint32_t baud, size_t request_bytes, size_t reply_bytes);

 private:
  std::vector<uint8_t> Answer(SimDevice& device, std::span<const uint8_t> frame, double seconds);
  void ApplyFault(SlaveReply& reply, std::span<const uint8_t> request);
  std::vector<FaultKind> FaultChoices() const;

  SimOptions options_;
  std::mt19937_64 rng_;
  std::map<uint8_t, std::unique_ptr<SimDevice>> devices_;
  std::map<uint8_t, uint64_t> request_counts_;
  std::vector<ServedRequest> served_;
  SimStats stats_;
};

// Appends the CRC (low byte first).
void AppendCrc(std::vector<uint8_t>& frame);
bool CrcMatches(std::span<const uint8_t> frame);

}  // namespace ostrevia::sim
