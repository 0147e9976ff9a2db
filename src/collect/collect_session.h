#pragma once
// A collection as a command runs it: the poll paused while the logger is read, the link opened on
// demand (and closed again when this opened it), then the memory download.
#include <atomic>
#include <functional>
#include <string>

#include "collect/memory_download.h"
#include "devices/device.h"

namespace ostrevia {

// Clears the poll's enable flag for its lifetime and restores it as it was. The first transaction then
// waits, on the network lock, for a poll step still running.
class PollPause {
 public:
  explicit PollPause(std::atomic<bool>* pollEnabled);
  ~PollPause();
  PollPause(const PollPause&) = delete;
  PollPause& operator=(const PollPause&) = delete;

 private:
  std::atomic<bool>* flag_;
  bool was_ = false;
};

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
