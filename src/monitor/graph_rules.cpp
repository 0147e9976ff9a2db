#include "monitor/graph_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/network_lock.h"
#include "app/ole_datetime.h"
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
  window.RecognizeButton = std::any_of(window.Settings.begin(), window.Settings.end(),
                                       [](const TPenSettings& s) { return s.Recognize; });
  if (pen < 0 || pen >= kMonitorPens) return;
  const TPenSettings& s = window.Settings[pen];
  if (!s.LoEnabled && !s.HiEnabled) window.Pens[pen].Mark.Visible = false;
}

std::string LimitText(float limit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", static_cast<double>(limit));
  std::string s = text;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

float LimitFromText(const std::string& text) {
  std::string s = text;
  std::replace(s.begin(), s.end(), ',', '.');
  return s.empty() ? 0.0f : static_cast<float>(std::strtod(s.c_str(), nullptr));
}

PenEdit PenEditOfWindow(const MonitorWindow& window, int pen) {
  const MonitorPen& p = window.Pens[pen];
  const TPenSettings& s = window.Settings[pen];
  PenEdit e;
  e.SeriesVisible = p.SeriesVisible;
  e.Enabled = s.Enabled;
  e.Colour = s.Colour;
  e.Width = p.Width;
  e.Dotted = p.Style == kStyleDotted;
  e.Sound = p.Sound;
  e.LoEnabled = s.LoEnabled;
  e.LoText = LimitText(s.LoLimit);
  e.HiEnabled = s.HiEnabled;
  e.HiText = LimitText(s.HiLimit);
  e.Recognize = s.Recognize;
  return e;
}

void ApplyPenEditToWindow(MonitorWindow& window, int pen, const PenEdit& e) {
  MonitorPen& p = window.Pens[pen];
  p.Sound = e.Sound;
  p.SeriesVisible = e.Enabled;
  p.Width = std::max(e.Width, 1);
  p.Style = e.Dotted ? kStyleDotted : kStyleSolid;
  p.SeriesColour = e.Colour;
  std::lock_guard lock(NetworkLock());
  TPenSettings& s = window.Settings[pen];
  s.Enabled = e.Enabled;
  s.LoEnabled = e.LoEnabled;
  s.HiEnabled = e.HiEnabled;
  s.Recognize = (e.LoEnabled || e.HiEnabled) && e.Recognize;
  s.LoLimit = LimitFromText(e.LoText);
  s.HiLimit = LimitFromText(e.HiText);
  s.Colour = e.Colour;
}

}  // namespace ostrevia
