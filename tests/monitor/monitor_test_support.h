/*
 * Keeps the device, recorder and line lists a monitor works on, with a link that is just two flags
 * and a counter. Opening it through env counts the attempt and sets linkOpen to linkOpens, so with
 * linkOpens false every attempt fails.
 */
#pragma once
// A monitoring environment without a link: devices with named channels, a scripted link opening.
#include <memory>
#include <string>
#include <vector>

#include "devices/poll_threads.h"
#include "devices/device_list.h"
#include "monitor/monitor_model.h"

namespace ostrevia::testing_support {

struct MonitorRig {
  DeviceList devices;
  RecorderList recorders;
  TConstantLines lines;
  uThreadMain poll;
  bool linkOpen = false;
  bool linkOpens = true;
  int openings = 0;
  MonitorEnvironment env{devices, recorders, lines, poll, true, 3, "19200", {}, {}, 0, {}};

  // The callbacks capture this, so the rig must stay where it was built; a copy's env would still
  // work on the original.
  MonitorRig() {
    env.LinkIsOpen = [this] { return linkOpen; };
    env.OpenLink = [this](uint8_t, uint16_t) {
      ++openings;
      linkOpen = linkOpens;
      return linkOpens;
    };
  }

  Device& Add(const std::string& name, const std::vector<std::string>& channels, const std::vector<float>& raws = {}) {
    Device& d = devices.CreateFromEntry({name, "X", "X", 1, 0, 0});
    d.ChannelCount = static_cast<uint8_t>(channels.size());
    AllocateStorage(d, std::vector<uint32_t>(channels.size(), 1));
    for (size_t c = 0; c < channels.size(); ++c) {
      d.ChannelNames[c] = channels[c];
      // A channel beyond the end of raws gets -9999.
      d.Values[c][0] = c < raws.size() ? raws[c] : -9999.0f;
    }
    return d;
  }
};

}  // namespace ostrevia::testing_support
