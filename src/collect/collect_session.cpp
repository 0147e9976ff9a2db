/*
 * Copies the logger's identity and makes sure the link is open under the network lock, then
 * downloads with that lock released and closes the link only if it was opened here. A link that
 * was already open is left open.
 */
#include "collect/collect_session.h"

#include <mutex>

#include "base/network_lock.h"
#include "link/serial_link.h"

namespace ostrevia {

CollectOutcome CollectLogger(const Device& logger, Device& record, std::atomic<bool>* pollEnabled,
                             const std::function<bool()>& openLink, const DownloadOptions& options) {
  CollectOutcome outcome;
  // Declared first, so it is destroyed last: on either return path the pause outlasts the link's
  // closing.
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
        // Covers an openLink that reported success although no driver exists afterwards.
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
