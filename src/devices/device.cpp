/*
 * Lays out the per-channel arrays of a Device and answers whether a given element exists.
 * AllocateStorage sizes the arrays and SampleCount together, and the queries that take an element
 * number test against both, so an index they accept lies inside the array and inside the count.
 */
#include "devices/device.h"

#include <algorithm>

namespace ostrevia {

void AllocateStorage(Device& device, std::span<const uint32_t> counts, bool alarms) {
  const size_t n = std::min<size_t>(counts.size(), kDeviceChannels);
  device.Values.clear();
  device.Alarms.clear();
  device.Times.clear();
  device.Values.resize(n);
  device.Alarms.resize(n);
  device.Times.resize(n);
  device.SampleCount.fill(0);
  device.ExactReading.fill(std::nullopt);
  for (size_t k = 0; k < n; ++k) {
    device.SampleCount[k] = counts[k];
    if (counts[k] == 0) continue;
    device.Values[k].resize(counts[k]);
    // Without alarms the entry exists but stays empty, so HasAlarmAt answers false for it.
    if (alarms) device.Alarms[k].resize(counts[k]);
    device.Times[k].resize(counts[k]);
  }
}

bool HasValueArray(const Device& device, int k) {
  return k >= 0 && static_cast<size_t>(k) < device.Values.size() && !device.Values[k].empty();
}

bool HasValueAt(const Device& device, int k, size_t i) {
  return k >= 0 && static_cast<size_t>(k) < device.Values.size() && i < device.Values[k].size() &&
         i < device.SampleCount[k];
}

bool HasAlarmAt(const Device& device, int k, size_t i) {
  return k >= 0 && static_cast<size_t>(k) < device.Alarms.size() && i < device.Alarms[k].size() &&
         i < device.SampleCount[k];
}

}  // namespace ostrevia
