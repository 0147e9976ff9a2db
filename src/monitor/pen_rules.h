#pragma once
// The rules of a monitoring window that are not about widgets: a pen's reading and its text, the
// Hi/Lo alarm evaluation and acknowledgement, and the respan of the chart's series and axes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ostrevia {

// One pen's alarm settings and state (eight per window). The recorder thread reads LoEnabled,
// HiEnabled, LoLimit and HiLimit: they change only under the network lock.
struct TPenSettings {
  bool Enabled = false;       // the pen has a device and is charted
  bool LoEnabled = false;
  bool HiEnabled = false;
  bool InAlarm = false;       // the latest value is beyond an enabled limit
  bool Recognize = false;     // alarms latch until acknowledged
  bool Acknowledged = false;
  int16_t AlarmSide = 0;      // -1 the mark shows a Lo alarm, 1 a Hi alarm, 0 no mark
  float LoLimit = 0;
  float HiLimit = 0;
  uint32_t Colour = 0;
  // The pen's decimals as applied. The recorder scales a slot's readings by them: the devices' own
  // per-position decimals are shared by every window that charts the device.
  int8_t Decimals = 0;
};

// A pen's alarm label: " Lo ", " Hi " or empty, shown or hidden.
struct AlarmMark {
  std::string Text;
  bool Visible = false;
};

inline constexpr const char* kLoMark = " Lo ";
inline constexpr const char* kHiMark = " Hi ";

// Evaluates a valid value against the pen's limits, updating its state and its mark. A value equal
// to a limit is no alarm; an unacknowledged alarm asks for a beep (returned true) at every
// evaluation when sound is on; with Recognize on, the mark stays until acknowledged.
bool EvaluateAlarm(TPenSettings& pen, AlarmMark& mark, double value, bool sound);

// "&Reconhecer Alarmes": every pen with Recognize has its mark emptied and hidden and is acknowledged.
void AcknowledgeAlarms(std::span<TPenSettings> pens, std::span<AlarmMark> marks);

// A reading as the window shows it: raw -9999 is invalid ("????"); otherwise raw / 10^decimals,
// written with 0, 1, 2 or (any other number) 3 decimals and a point as the separator.
struct PenReading {
  bool Valid = false;
  double Value = 0;
  std::string Text;
};
PenReading ReadingFromRaw(double raw, int decimals);
std::string FormatPenValue(double value, int decimals);

// Decimals as typed: empty is 0; anything but one digit 0..3 is refused (-1).
int ParseDecimals(const std::string& text);

// The chart interval (a date-time span) in whole seconds.
uint32_t ChartIntervalSeconds(double interval);
// MaxPoints before the first respan (the interval in seconds) and after it (seconds x 1000 / period).
uint32_t InitialMaxPoints(double interval);
uint32_t RespanMaxPoints(double interval, int32_t pollPeriodMs);
// How many of the oldest points a series of `count` points drops to keep `maxPoints`.
size_t PointsToDrop(size_t count, uint32_t maxPoints);

struct AxisRange {
  double Min = 0, Max = 0;
};
// The time axis after a respan: it ends now and spans the chart interval.
AxisRange RespanTimeAxis(double now, double interval);
// The time axis at an update: when now lies after its end, it moves to end now with the same span.
AxisRange FollowTimeAxis(AxisRange axis, double now);
// The value axis around the lowest and highest visible Y: 10 % and 2 units beyond each end.
AxisRange ValueAxisRange(double lo, double hi);

}  // namespace ostrevia
