#pragma once
// What a monitoring window's chart update publishes: one reading per pen charted in the update, as the
// window shows it (its tag, unit, decimals, alarm mark; an invalid reading without a value), timed by
// the device's reading. Two pens on the same device parameter give one reading (the first pen's).
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "monitor/monitor_model.h"
#include "publish/publish_message.h"

namespace ostrevia {

// Reads only the window and the update: no lock.
std::vector<PublishReading> PublishReadingsOf(const MonitorWindow& window, const WindowUpdate& update);

// The readings of updates that are new: a window updating faster than its devices are polled sees a
// reading again, which is published once, when the device has read it (a new reading time). A failed
// read is published once too, until the device reads again. Each window's pens are told apart (two
// windows on one device parameter publish it each with their own tag and decimals, as before).
class FreshReadings {
 public:
  std::vector<PublishReading> Of(const MonitorWindow& window, const WindowUpdate& update);

 private:
  struct Seen {
    double ReadingTime = 0;
    bool Valid = false;
  };
  std::map<std::tuple<const MonitorWindow*, std::string, std::string>, Seen> last_;  // window, device, parameter
};

}  // namespace ostrevia
