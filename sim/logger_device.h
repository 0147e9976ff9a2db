#pragma once
// "Murlentrack": the 8-channel data logger. Its configuration registers, calibration area and
// acquisition memory are laid out as the program's memory download reads them; sim/README.md has the map.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim_device.h"

namespace ostrevia::sim {

// A calendar time as the logger keeps it (tenths of a second only in run headers).
struct LoggerTime {
  int year = 2024, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, tenths = 0;
  friend bool operator==(const LoggerTime&, const LoggerTime&) = default;
};

// The current local time, to the second.
LoggerTime LoggerLocalNow();

// The known signals the logger records, as functions of the interval index g (counted from the first
// interval of the first run, across runs). With P = period:
//   ramp:   offset + amplitude * (g mod P) / P      (integer division; amplitude == period gives offset + g mod P)
//   sine:   offset + round(amplitude * sin(2 pi (g mod P) / P))
//   square: offset + amplitude while g mod P < (P + 1) / 2, else offset - amplitude
// limited to the signed 16-bit range; a result equal to the run marker 0x8888 is stored one higher.
enum class LoggerSignal : uint8_t { kRamp, kSine, kSquare };

struct LoggerChannel {
  bool enabled = false;
  uint8_t input_type = 0;  // 0..31
  bool fahrenheit = false;
  bool decimal_point = false;  // register 154
  uint8_t decimals = 0;        // 0..3, register 152 (input types 18 and 19)
  uint16_t multiplier = 1;     // stored every that many base intervals (at least 1)
  int16_t lower_limit = 0, upper_limit = 1000;
  std::string tag, unit;  // at most 8 characters each (longer ones are cut)
  LoggerSignal signal = LoggerSignal::kRamp;
  int16_t offset = 0, amplitude = 100;
  uint16_t period = 100;  // in base intervals
};

// One acquisition run: its start and the number of base intervals it holds.
struct LoggerRun {
  LoggerTime start;
  uint32_t intervals = 0;
  friend bool operator==(const LoggerRun&, const LoggerRun&) = default;
};

struct LoggerSetup {
  uint16_t firmware = 205;                          // register 199
  uint16_t serial_high = 2718, serial_low = 2818;   // registers 197, 198
  uint8_t state = 0;                                // register 9, bits 0..1
  int mode = 1;                                     // 1: one acquisition; 2: runs with 0x8888 headers
  std::string title = "Murlentrack";                // at most 16 characters
  std::array<LoggerChannel, 8> channels{};
  uint8_t hours = 0, minutes = 0, seconds = 10, tenths = 0;  // base interval
  uint32_t memory_words = 65536;                    // memory size S
  // Mode 1 holds at most one run (no header); mode 2 stores one run per entry.
  std::vector<LoggerRun> runs;
};

class LoggerDevice : public SimDevice {
 public:
  static constexpr uint16_t kRegisters = 256;
  static constexpr uint16_t kLiveRegisters = 8;  // registers 0..7: each channel's current value
  static constexpr uint16_t kCalibrationWords = 76;  // addresses 0..75
  static constexpr uint32_t kMaxBlockWords = 2048;
  static constexpr uint16_t kRunMarker = 0x8888;
  static constexpr uint16_t kErasedWord = 0xFFFF;
  static constexpr uint16_t kEraseRegister = 153;
  static constexpr uint16_t kEraseStart = 15, kEraseEnd = 0;

  // Starts with DefaultSetup() ending at the current local time.
  explicit LoggerDevice(uint8_t address);
  // Starts with `setup`, or with an empty memory when it is refused.
  LoggerDevice(uint8_t address, const LoggerSetup& setup);

  // A logger worth looking at: four channels of mixed input types and multipliers, one mode-1 run of
  // 3000 intervals of 10 s ending at `end`.
  static LoggerSetup DefaultSetup(const LoggerTime& end);
  // A memory of `words` words (a multiple of 8), every one of them written: the default channels and
  // four more, all stored every interval of 10 s, in one mode-1 run ending at `end`.
  static LoggerSetup FullSetup(uint32_t words, const LoggerTime& end);
  static constexpr uint32_t kMaxFullWords = 1u << 24;

  // Rebuilds the configuration registers, the calibration area and the memory from `setup`.
  // Returns the empty text, or why the setup was refused (nothing changes then).
  std::string Load(const LoggerSetup& setup);
  const LoggerSetup& Setup() const { return setup_; }

  std::string_view TypeName() const override { return "Murlentrack"; }
  uint8_t ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out) override;
  uint8_t WriteRegister(uint16_t address, uint16_t value) override;
  uint8_t ReadCalibration(uint16_t address, uint16_t* out) override;
  uint8_t WriteCalibration(uint16_t address, uint16_t value) override;
  uint8_t ReadMemory(uint32_t start, uint32_t count, uint16_t* out) override;

  uint16_t RegisterCount() const override { return kRegisters; }
  uint16_t Register(uint16_t address) const override;
  void SetRegister(uint16_t address, uint16_t value) override;

  const std::vector<uint16_t>& Memory() const { return memory_; }
  std::vector<uint16_t>& MutableMemory() { return memory_; }
  std::array<uint16_t, kCalibrationWords>& Calibration() { return calibration_; }
  // Words written since the last erase (registers 182/195); above the size once the memory has wrapped.
  uint64_t WordsWritten() const { return written_; }
  bool Wrapped() const { return wrapped_; }
  // Where the oldest acquisition still whole in a wrapped memory begins, and its time.
  uint32_t OldestPosition() const { return oldest_position_; }
  const LoggerTime& OldestTime() const { return oldest_time_; }
  // The runs as recorded: a firmware below 200 stops recording when the memory is full.
  const std::vector<LoggerRun>& RecordedRuns() const { return recorded_; }

  struct EraseLog {
    int starts = 0;     // writes of 15 to register 153
    int ends = 0;       // writes of 0 to register 153
    int completed = 0;  // ends that followed a start, each of which cleared the memory
  };
  const EraseLog& Erase() const { return erase_; }

  // Code-114 reads that include memory word `word` fail with exception 4 (device failure), as from a
  // damaged memory block; nullopt ends that.
  void FailMemoryReadsAt(std::optional<uint32_t> word) { failing_word_ = word; }
  // The next `count` writes to the erase register fail with exception 4 and change nothing.
  void FailEraseWrites(int count) { failing_erase_writes_ = count; }

  // The current value of live register `channel` (0..7) at `seconds`; steady: 100 x channel + address.
  int16_t LiveValue(int channel, double seconds) const;

  static int16_t SignalWord(const LoggerChannel& channel, uint64_t interval);
  static uint64_t IntervalTenths(const LoggerSetup& setup);
  // `time` moved by `tenths` tenths of a second (either way).
  static LoggerTime AddTenths(const LoggerTime& time, int64_t tenths);
  static bool IsValidTime(const LoggerTime& time);

 private:
  void Generate();
  void WriteConfigRegisters();
  void WritePointerRegisters();
  void ClearMemory();

  LoggerSetup setup_;
  std::array<uint16_t, kRegisters> registers_{};
  std::array<uint16_t, kCalibrationWords> calibration_{};
  std::vector<uint16_t> memory_;
  std::vector<LoggerRun> recorded_;
  uint64_t written_ = 0;
  bool wrapped_ = false;
  uint32_t oldest_position_ = 0;
  LoggerTime oldest_time_{};
  EraseLog erase_;
  bool erase_pending_ = false;
  std::optional<uint32_t> failing_word_;
  int failing_erase_writes_ = 0;
};

}  // namespace ostrevia::sim
