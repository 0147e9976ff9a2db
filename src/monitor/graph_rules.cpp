/*
 * Stateless helpers over a MonitorWindow and plain values: two write into the window they are
 * given, the others return results for the caller to use, and none takes a lock itself.
 */
#include "monitor/graph_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "devices/device.h"

namespace ostrevia {

bool PenIsPolled(const MonitorPen& pen) { return pen.PenDevice && pen.PenDevice->Polling; }

std::array<PenMenuItem, kMonitorPens> MonitorPenMenu(const MonitorWindow& window) {
  std::array<PenMenuItem, kMonitorPens> items;
  for (int k = 0; k < kMonitorPens; ++k) {
    items[k].Caption = window.Pens[k].TagLabel;
    items[k].Shown = PenIsPolled(window.Pens[k]);
  }
  return items;
}

void NameEmptyPensNone(MonitorWindow& window) {
  for (MonitorPen& pen : window.Pens) {
    // The two names are tested separately, so a pen with a device but no parameter keeps its
    // device name.
    if (pen.DeviceName.empty()) pen.DeviceName = kNoDeviceText;
    if (pen.ParameterName.empty()) pen.ParameterName = kNoDeviceText;
  }
}

AcquisitionTexts AcquisitionStatus(double time, uint32_t count, const std::string& dataWord,
                                   const std::string& acquisitionWord) {
  return {dataWord + ": " + DateTimeToText(time), acquisitionWord + ": " + std::to_string(count)};
}

LimitLine AlarmLimitLine(bool alarmOn, float limit, std::optional<AxisRange> penTimes) {
  LimitLine line;
  if (!alarmOn) return line;
  line.Visible = true;
  line.Times = penTimes;
  line.Value = limit;
  return line;
}

void AfterPenDialog(MonitorWindow& window, int pen) {
  // Comes before the range check because it depends on every pen's settings: a pen of -1 still
  // updates the button.
  window.RecognizeButton = std::any_of(window.Settings.begin(), window.Settings.end(),
                                       [](const TPenSettings& s) { return s.Recognize; });
  if (pen < 0 || pen >= kMonitorPens) return;
  const TPenSettings& s = window.Settings[pen];
  // One enabled alarm leaves the mark as it was; a hidden mark is not turned on here.
  if (!s.LoEnabled && !s.HiEnabled) window.Pens[pen].Mark.Visible = false;
}

}  // namespace ostrevia
