#pragma once
// A collection as a command runs it: the poll paused while the logger is read, the link opened on
// demand (and closed again when this opened it), then the memory download.
#include <atomic>
#include <functional>
#include <string>

#include "collect/memory_download.h"
#include "devices/poll_threads.h"
#include "devices/device.h"

namespace ostrevia {

struct CollectOutcome {
  bool linkOpen = false;  // false: the link was closed and could not be opened; nothing was read
  std::string linkError;  // why, when linkOpen is false
  int result = kCollectConfigPart1Failed;
  EraseReport erase;
};

// Collects the logger into `record`. `pollEnabled` is the poll thread's flag (none when no poll runs);
// `openLink` opens the link when it is closed (DDM_OpenDriver with the network's port and baud, or a
// path) and says whether it is open.
CollectOutcome CollectLogger(const Device& logger, Device& record, std::atomic<bool>* pollEnabled,
                             const std::function<bool()>& openLink, const DownloadOptions& options = {});

}  // namespace ostrevia
