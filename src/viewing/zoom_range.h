#pragma once
// Which part of a chart is in view: the zoom steps of the history charts, and the zoom range dialog
// (TFormRange) as rules without the dialog.
//
// ZoomRangeTarget is what the range dialog and the zoom commands need of a chart window: its two axes,
// each end set on its own (an axis whose minimum went above its maximum would swap them, so the order
// the ends are set in matters), and the hooks around a range. A monitoring window clears its automatic
// scale before the time axis is set and marks itself zoomed before the value axis is; a history chart
// rewrites its foot (UpdateFootRange) after both.
//
// The history zoom steps move both ends of both axes by a tenth of the span (in 32-bit floats for the
// value axis): in shows 80 % of the span, out 120 %. The range dialog's fields are texts: dates
// "dd/mm/yyyy", times "hh:nn:ss", limits as numbers with a decimal comma (a point is taken too);
// a text that does not convert is refused with a message naming it, and the axes keep what was set
// before the refused step.
#include <optional>
#include <string>
#include <string_view>

#include "monitor/pen_rules.h"

namespace ostrevia {

class ZoomRangeTarget {
 public:
  enum class Kind { HistoryChart, MonitoringWindow };
  virtual ~ZoomRangeTarget() = default;
  virtual Kind ZoomKind() const = 0;
  virtual AxisRange ZoomTimeAxis() const = 0;
  virtual AxisRange ZoomValueAxis() const = 0;
  // Each puts its axis in manual mode first.
  virtual void SetZoomTimeMin(double value) = 0;
  virtual void SetZoomTimeMax(double value) = 0;
  virtual void SetZoomValueMin(double value) = 0;
  virtual void SetZoomValueMax(double value) = 0;
  // Monitoring window: clear the automatic-scale flag; set the zoomed flag.
  virtual void BeforeRangeTimeAxis() {}
  virtual void BeforeRangeValueAxis() {}
  // History chart: UpdateFootRange.
  virtual void AfterRange() {}
};

// --- History zoom steps ------------------------------------------------------------------------------

struct ZoomView {
  AxisRange Time, Value;
};
ZoomView HistoryZoomInView(const ZoomView& view);
ZoomView HistoryZoomOutView(const ZoomView& view);
// Back to the data: the time axis to the data's span; the value axis a tenth of the value span beyond
// each end (32-bit floats). A flat data range gets 2 either side, as the opening gives it.
ZoomView HistoryZoomResetView(AxisRange dataTime, AxisRange dataValue);

// The mouse wheel and the middle-button drag on a history chart's time axis. A wheel turn of `notches`
// (one notch is 120 eighths of a degree; forward is positive) shows 80 % of the span per notch forward
// and 125 % per notch back, keeping the time `at` (under the cursor) where it is on the axis; the span
// stays between one second and a hundred years. A pan moves the whole span by `shift` (days).
inline constexpr double kWheelZoomStep = 0.8;
inline constexpr double kWheelSpanMin = 1.0 / 86400.0;
inline constexpr double kWheelSpanMax = 36525.0;
AxisRange WheelZoomTimeAxis(AxisRange time, double at, double notches);
inline AxisRange PanTimeAxis(AxisRange time, double shift) { return {time.Min + shift, time.Max + shift}; }

// An axis set to (min, max) end by end: the maximum first when min lies above the current maximum,
// so that the axis never holds a minimum above its maximum.
template <class SetMin, class SetMax>
void SetAxisInOrder(AxisRange current, double min, double max, const SetMin& setMin, const SetMax& setMax) {
  if (min > current.Max) {
    setMax(max);
    setMin(min);
  } else {
    setMin(min);
    setMax(max);
  }
}

// --- The range dialog ------------------------------------------------------------------------------

struct ZoomRangeTexts {
  std::string InitialDate, InitialTime, FinishDate, FinishTime, LowLimit, HighLimit;
};

// What the dialog shows for a target's view (FormShow).
ZoomRangeTexts RangeTextsOf(const ZoomRangeTarget& target);

// Numbers as the dialog writes them: the general format with 5 significant digits (history charts),
// or 15 (the default float text of monitoring windows); a decimal comma, no trailing zeros, an
// exponent ("1,2346E+5") only when the fixed form would not fit the digits.
std::string GeneralFloatText(double value, int digits);
std::optional<double> ParseFloatText(std::string_view text);

// The spin buttons: a date one day up or down, a time one second (the time of day only, wrapping at
// midnight), a limit 1.0 (32-bit float). None when the box's text does not convert (nothing changes).
std::optional<std::string> SpinDate(std::string_view text, int step);
std::optional<std::string> SpinTime(std::string_view text, int step);
std::optional<std::string> SpinLimit(std::string_view text, int step);

// OK: the range read from the texts and set on the target in the dialog's order. A text that does not
// convert stops there with its message; what was set before it stays.
struct RangeRefusal {
  std::string message;
};
std::optional<RangeRefusal> ApplyZoomRange(ZoomRangeTarget& target, const ZoomRangeTexts& texts);

}  // namespace ostrevia
