/*
 * Keeps the network's devices in step with their configuration entries and drivers, and holds the
 * list of recorders. Creating a device, or updating one whose type changed, goes through
 * ReadDriverChannels, which rebuilds storage and channel names. Each device sits behind a
 * unique_ptr, so a reference to it stays valid while the list grows, until that device is removed.
 * Recorders are plain pointers that are not deleted here.
 */
#include "devices/device_list.h"

#include <algorithm>
#include <array>

#include "devices/driver_interface.h"

namespace ostrevia {

void ReadDriverChannels(Device& device, bool fromParamCount) {
  // A negative answer counts as zero channels, which leaves the device without storage.
  const int count = std::max(DriverChannelCount(device.TypeName), 0);
  device.ChannelCount = static_cast<uint8_t>(count);

  std::array<uint32_t, kDeviceChannels> one{};
  std::fill_n(one.begin(), count, 1u);
  AllocateStorage(device, std::span<const uint32_t>(one.data(), static_cast<size_t>(count)));
  // A live device keeps its latest reading in element 0; until the first read there is none.
  for (int k = 0; k < count; ++k) {
    device.Values[k][0] = kNoValue;
    device.Times[k][0] = 0;
    device.Alarms[k][0] = 0;
  }

  const int names = fromParamCount ? std::max(DriverParamCount(device.TypeName), 0) : count;
  for (int k = 0; k < kDeviceChannels; ++k) {
    // Slots past the last name are blanked, so a change from eight names to two leaves none of the
    // old six behind.
    device.ChannelNames[k] = k < names ? DriverParamText(device.TypeName, k + 1).value_or("") : std::string();
  }
}

Device& DeviceList::CreateFromEntry(const DeviceEntry& entry) {
  auto device = std::make_unique<Device>();
  device->Name = entry.Name;
  device->TypeName = entry.TypeName;
  device->AppliedType = entry.AppliedType;
  device->SlaveAddress = entry.SlaveAddress;
  device->PortNumber = entry.PortNumber;
  device->BaudRate = entry.BaudRate;
  device->UseCount = 0;
  device->HasData = 0;
  device->Polling = 0;
  ReadDriverChannels(*device, false);
  devices_.push_back(std::move(device));
  return *devices_.back();
}

void DeviceList::UpdateFromEntry(Device& device, const DeviceEntry& entry) {
  // An unchanged type skips the driver, since reading it again would replace the arrays and lose
  // the latest readings. TypeName is set first because ReadDriverChannels looks the driver up by
  // it.
  if (entry.TypeName != device.AppliedType) {
    device.TypeName = entry.TypeName;
    ReadDriverChannels(device, true);
  }
  device.Name = entry.Name;
  device.TypeName = entry.TypeName;
  device.AppliedType = entry.AppliedType;
  device.SlaveAddress = entry.SlaveAddress;
  device.PortNumber = entry.PortNumber;
  device.BaudRate = entry.BaudRate;
}

Device* DeviceList::FindByName(std::string_view name) const {
  for (const auto& device : devices_) {
    if (device->Name == name) return device.get();
  }
  return nullptr;
}

bool DeviceList::Remove(const Device* device) {
  const auto found = std::find_if(devices_.begin(), devices_.end(),
                                  [device](const auto& owned) { return owned.get() == device; });
  if (found == devices_.end()) return false;
  devices_.erase(found);
  return true;
}

// An unknown name gives nullptr, which matches no owned device, so the answer is false.
bool DeviceList::RemoveByName(std::string_view name) { return Remove(FindByName(name)); }

int ChannelIndexByName(const Device& device, std::string_view parameter) {
  const int count = std::min<int>(device.ChannelCount, kDeviceChannels);
  for (int k = 0; k < count; ++k) {
    if (device.ChannelNames[k] == parameter) return k;
  }
  return -1;
}

void RecorderList::Add(HistoryFile* recorder) {
  // Duplicates are not filtered: a recorder added twice needs two calls of Remove.
  if (recorder != nullptr) recorders_.push_back(recorder);
}

bool RecorderList::Remove(const HistoryFile* recorder) {
  const auto found = std::find(recorders_.begin(), recorders_.end(), recorder);
  if (found == recorders_.end()) return false;
  recorders_.erase(found);
  return true;
}

bool RecorderList::Contains(const HistoryFile* recorder) const {
  return std::find(recorders_.begin(), recorders_.end(), recorder) != recorders_.end();
}

}  // namespace ostrevia
