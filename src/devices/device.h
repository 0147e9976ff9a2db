#pragma once
// Device: one device of the serial network, and also the container of an acquisition set (a history
// record read from a file or collected from a logger). Per-channel fields have one element per channel,
// element k - 1 belonging to channel k.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrevia {

inline constexpr int kDeviceChannels = 21;
// The no-value marker of samples and readings, in memory and in files.
inline constexpr float kNoValue = -9999.0f;
inline constexpr int16_t kNoValueRaw = -9999;

template <typename T>
using PerChannel = std::array<T, kDeviceChannels>;

// What the pen records of the file a history record was read from hold beyond the record's own
// fields, so that a save writes them back: each slot's used byte, device type text, device label and
// parameter name. Format None for a record read from no file.
struct HistoryFilePens {
  enum class Format : uint8_t { None, Current, Legacy };
  Format format = Format::None;
  PerChannel<uint8_t> Used{};
  PerChannel<std::string> TypeTexts, DeviceLabels, ParameterNames;
};

struct Device {
  std::string Name;         // the device label; everything finds the device by it
  std::string TypeName;     // device type name = driver library name
  std::string AppliedType;  // the type name as last applied
  uint8_t SlaveAddress = 0;
  uint8_t PortNumber = 0;
  uint16_t BaudRate = 0;
  PerChannel<std::string> ChannelNames;
  uint16_t FirmwareVersion = 0;  // 160 means 1.60
  std::string SerialNumber;
  uint8_t ChannelCount = 0;
  std::string DriverName;  // the type whose driver names the input types
  PerChannel<uint16_t> InputType{};
  PerChannel<uint8_t> Fahrenheit{};
  std::string Title;
  PerChannel<std::string> Tag;
  PerChannel<std::string> Unit;
  PerChannel<int16_t> Multiplier{};
  PerChannel<int16_t> UpperLimit{};
  PerChannel<int16_t> LowerLimit{};
  PerChannel<uint8_t> Decimals{};
  double FirstTime = 0;
  double LastTime = 0;
  double Interval = 0;  // a duration in days
  uint8_t Polling = 0;
  uint8_t HasData = 0;
  // One entry per allocated channel; an empty entry is a channel without an array. A history record
  // without alarm states (a legacy file, a collection) has empty Alarms entries.
  std::vector<std::vector<float>> Values;
  std::vector<std::vector<float>> Alarms;
  std::vector<std::vector<double>> Times;
  // Live devices: the integer a channel's latest reading took from its registers when a 32-bit float
  // may round it (a 32-bit counter), beside its value in Values; none for any other reading.
  PerChannel<std::optional<int64_t>> ExactReading{};
  PerChannel<uint32_t> SampleCount{};
  int32_t UseCount = 0;
  int32_t LastError = 0;
  std::array<uint8_t, 8> DecimalPoint{};
  HistoryFilePens FilePens;  // a history record read from a file
};

// Frees every array of Values, Alarms and Times and gives channel k counts[k] elements in each
// (an empty entry when counts[k] is 0); SampleCount[k] := counts[k], and 0 beyond the counts given.
// At most kDeviceChannels counts are taken. Without alarms (a record that records no alarm states)
// every Alarms entry stays empty. Exact readings go with the old arrays.
void AllocateStorage(Device& device, std::span<const uint32_t> counts, bool alarms = true);

// Whether channel k (0-based) has a value array, and whether it holds a value number i.
bool HasValueArray(const Device& device, int k);
bool HasValueAt(const Device& device, int k, size_t i);
bool HasAlarmAt(const Device& device, int k, size_t i);

}  // namespace ostrevia
