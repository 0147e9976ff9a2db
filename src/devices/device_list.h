#pragma once
// The network's devices: DeviceList owns one Device per configured label, in creation order; the
// monitoring pens, the poll loop, the collect and dump commands find their device in it by label.
// RecorderList holds (without owning) the history recorders of the monitoring windows that record.
//
// Neither list locks by itself: every caller holds NetworkLock() (src/base/network_lock.h) around its
// use of a list and of the devices in it. The poll and recorder steps hold it for their whole step;
// a user-interface operation clears PollEnabled first, then takes it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device.h"

namespace ostrevia {

class HistoryFile;

// One applied row of the network table.
struct DeviceEntry {
  std::string Name;         // the row's label
  std::string TypeName;     // the row's device type
  std::string AppliedType;  // the row's device type
  uint8_t SlaveAddress = 0;
  uint8_t PortNumber = 0;
  uint16_t BaudRate = 0;  // as in DRVPAR: 115200 arrives truncated to 16 bits
};

class DeviceList {
 public:
  static constexpr size_t kInitialRoom = 100;

  DeviceList() { devices_.reserve(kInitialRoom); }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  // Builds a Device from the entry (UseCount 0, HasData and Polling off), appends it, asks the driver
  // of its type for the channel count and names, and gives each channel one storage element holding
  // the no-value marker. A type without a driver gives a device without channels.
  Device& CreateFromEntry(const DeviceEntry& entry);
  // Re-reads the driver when the entry's type differs from the device's AppliedType, then copies
  // Name, TypeName, AppliedType, SlaveAddress, PortNumber and BaudRate from the entry.
  static void UpdateFromEntry(Device& device, const DeviceEntry& entry);

  // The first device whose Name equals the text exactly (letter case included), or nullptr.
  Device* FindByName(std::string_view name) const;
  // Takes the device out of the list and destroys it; false when it is not in the list.
  bool Remove(const Device* device);
  bool RemoveByName(std::string_view name);
  void Clear() { devices_.clear(); }

  size_t Count() const { return devices_.size(); }
  Device& At(size_t index) const { return *devices_[index]; }

 private:
  std::vector<std::unique_ptr<Device>> devices_;
};

// The 0-based index of the first of the device's ChannelCount channel names equal to the text, or -1.
int ChannelIndexByName(const Device& device, std::string_view parameter);

// Asks the driver of the device's type for the channel count and one element of storage per channel
// (no-value marker, time 0); then for the names: by the channel count (fromParamCount false, as at
// creation) or by the parameter count text of DV_GetDeviceParam(0) (true, as on a type change).
void ReadDriverChannels(Device& device, bool fromParamCount);

class RecorderList {
 public:
  static constexpr size_t kInitialRoom = 10;

  RecorderList() { recorders_.reserve(kInitialRoom); }
  RecorderList(const RecorderList&) = delete;
  RecorderList& operator=(const RecorderList&) = delete;

  void Add(HistoryFile* recorder);
  // Takes the recorder out and closes the gap; false when it is not in the list.
  bool Remove(const HistoryFile* recorder);
  bool Contains(const HistoryFile* recorder) const;
  size_t Count() const { return recorders_.size(); }
  HistoryFile* At(size_t index) const { return recorders_[index]; }
  void Clear() { recorders_.clear(); }

 private:
  std::vector<HistoryFile*> recorders_;
};

}  // namespace ostrevia
