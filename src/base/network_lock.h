#pragma once
// The network lock: one mutex guarding DeviceList, the Device objects, the serial link with CMDPAR and
// its frame buffer, and RecorderList. A poll step and a recorder step hold it for the whole step; a
// user-interface operation that changes these or uses the link clears PollEnabled first, then takes it.
#include <mutex>

namespace ostrevia {
std::mutex& NetworkLock();
}
