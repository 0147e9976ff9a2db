#include "collect/collect_session.h"

#include <mutex>

#include "app/network_lock.h"
#include "link/serial_link.h"

namespace ostrevia {

PollPause::PollPause(std::atomic<bool>* pollEnabled) : flag_(pollEnabled) {
  if (flag_) was_ = flag_->exchange(false);
}

PollPause::~PollPause() {
  if (flag_) flag_->store(was_);
}

CollectOutcome CollectLogger(const Device& logger, Device& record, std::atomic<bool>* pollEnabled,
                             const std::function<bool()>& openLink, const DownloadOptions& options) {
  CollectOutcome outcome;
  PollPause pause(pollEnabled);
  Device source;
  bool openedHere = false;
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    source.Name = logger.Name;
    source.TypeName = logger.TypeName;
    source.SlaveAddress = logger.SlaveAddress;
    if (!DDM_IfDriverExist()) {
      openedHere = openLink && openLink();
      if (!openedHere || !DDM_IfDriverExist()) {
        outcome.linkError = Link().OpenError();
        if (outcome.linkError.empty()) outcome.linkError = "the serial link is not open";
        if (openedHere) DDM_CloseDriver();
        return outcome;
      }
    }
  }
  outcome.linkOpen = true;
  outcome.result = DownloadLogger(source, record, options, &outcome.erase);
  if (openedHere) {
    std::lock_guard<std::mutex> lock(NetworkLock());
    DDM_CloseDriver();
  }
  return outcome;
}

}  // namespace ostrevia
