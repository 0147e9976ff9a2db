#pragma once
// What a monitoring window's chart update publishes: one reading per pen charted in the update, as the
// window shows it (its tag, unit, decimals, alarm mark; an invalid reading without a value), timed by
// the device's reading. Two pens on the same device parameter give one reading (the first pen's).
#include <vector>

#include "monitor/monitor_model.h"
#include "publish/publish_message.h"

namespace ostrevia {

// Reads only the window and the update: no lock.
std::vector<PublishReading> PublishReadingsOf(const MonitorWindow& window, const WindowUpdate& update);

}  // namespace ostrevia
