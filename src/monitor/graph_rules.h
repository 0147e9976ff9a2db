#pragma once
// The rules of a monitoring window (TFormGraph) that are not about widgets, over its MonitorWindow
// model: which pens the window's keys and the main window's pen menu offer, the status line's texts,
// where the alarm-limit lines of the selected pen go, what follows the single-pen dialog, and the
// single-pen dialog's edit filled from a pen and written back into it.
//
// A pen "is polled" when it has a device and that device is being polled; the poll thread writes
// Polling, so the callers of PenIsPolled and MonitorPenMenu hold the network lock.
#include <array>
#include <optional>
#include <string>

#include "monitor/monitor_host.h"
#include "monitor/monitor_model.h"
#include "monitor/pen_edit.h"

namespace ostrevia {

// The pen has a device that is being polled: Shift+F1 ... Shift+F8 open its dialog, its menu item shows.
bool PenIsPolled(const MonitorPen& pen);

// The main window's items "Pena 1" ... "Pena 8" at the window's activation: the pen's tag, shown
// exactly when the pen is polled.
std::array<PenMenuItem, kMonitorPens> MonitorPenMenu(const MonitorWindow& window);

// Activation: a pen whose device or parameter name is empty names none ("Nenhum").
void NameEmptyPensNone(MonitorWindow& window);

// The status line after an update with data: "Data: dd/mm/yyyy hh:nn:ss" and "Aquisição: n", with
// the window's own words for "Data" and "Aquisição".
struct AcquisitionTexts {
  std::string DateTime;
  std::string Count;
};
AcquisitionTexts AcquisitionStatus(double time, uint32_t count, const std::string& dataWord,
                                   const std::string& acquisitionWord);

// One alarm-limit line of the selected pen: hidden when its alarm is off; otherwise a horizontal
// line at the limit from the earliest to the latest time of the pen's series (no points while the
// series is empty: there is no time to draw it at).
struct LimitLine {
  bool Visible = false;
  std::optional<AxisRange> Times;  // the two points' times
  double Value = 0;
};
LimitLine AlarmLimitLine(bool alarmOn, float limit, std::optional<AxisRange> penTimes);

// After the single-pen dialog closed (confirmed or not): "&Reconhecer Alarmes" is shown and enabled
// exactly when some pen latches its alarms, and the pen's alarm mark is hidden when both its alarms
// are off.
void AfterPenDialog(MonitorWindow& window, int pen);

}  // namespace ostrevia
