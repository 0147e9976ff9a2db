/*
 * Turns raw readings into values and text, moves a pen's alarm state on by one value per call, and
 * computes point limits and axis ranges for the chart. Nothing is kept here between calls: the
 * alarm state lives in the caller's settings and marks, which evaluation and acknowledgement both
 * change.
 */
#include "monitor/pen_rules.h"

#include <cmath>
#include <cstdio>

#include "base/number_text.h"
#include "base/ole_datetime.h"

namespace ostrevia {

// Acknowledged silences only the side held in AlarmSide: with Lo 10 and Hi 50, an acknowledged 60
// stays quiet, but a following 5 clears the flag, so the Lo alarm marks and beeps.
bool EvaluateAlarm(TPenSettings& s, AlarmMark& mark, double v, bool sound) {
  bool beep = false;
  if (s.LoEnabled) {
    if (v < s.LoLimit) {
      s.InAlarm = true;
      if (s.Acknowledged && s.AlarmSide != -1) s.Acknowledged = false;
      if (!s.Acknowledged) {
        mark = {kLoMark, true};
        beep = beep || sound;
        s.AlarmSide = -1;
      }
    } else {
      s.InAlarm = false;
    }
  }
  if (s.HiEnabled) {
    if (v > s.HiLimit) {
      s.InAlarm = true;
      if (s.Acknowledged && s.AlarmSide != 1) s.Acknowledged = false;
      if (!s.Acknowledged) {
        mark = {kHiMark, true};
        beep = beep || sound;
        s.AlarmSide = 1;
      }
    } else if (!s.LoEnabled) {
      // With Lo enabled, its test has already set InAlarm for this value; clearing it here would
      // cancel a Lo alarm.
      s.InAlarm = false;
    }
  }
  // With Recognize on, a value back in range keeps its mark until acknowledged; this reset then
  // rearms the pen.
  if (!s.InAlarm && (!s.Recognize || s.Acknowledged)) {
    mark = {};
    s.AlarmSide = 0;
    s.Acknowledged = false;
  }
  return beep;
}

void AcknowledgeAlarms(std::span<TPenSettings> pens, std::span<AlarmMark> marks) {
  for (size_t k = 0; k < pens.size(); ++k) {
    if (!pens[k].Recognize) continue;
    if (k < marks.size()) marks[k] = {};
    pens[k].Acknowledged = true;
  }
}

std::string FormatPenValue(double value, int decimals) {
  return FixedText(value, decimals == 0 ? 0 : decimals == 1 ? 1 : decimals == 2 ? 2 : 3);
}

PenReading ReadingFromRaw(double raw, int decimals) {
  PenReading r;
  if (raw == -9999.0) {
    r.Text = "????";
    return r;
  }
  r.Valid = true;
  r.Value = raw / std::pow(10.0, decimals);
  r.Text = FormatPenValue(r.Value, decimals);
  return r;
}

int ParseDecimals(const std::string& text) {
  if (text.empty()) return 0;
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') return text[0] - '0';
  return -1;
}

uint32_t ChartIntervalSeconds(double interval) {
  if (!(interval > 0)) return 0;
  const DateTimeFields f = DecodeDateTime(interval);
  // Half a millisecond is added so that a span a rounding error short of a whole day counts as
  // that day.
  const double days = std::floor(interval + 0.5 / 86400000.0);
  return static_cast<uint32_t>(days) * 86400u + static_cast<uint32_t>(f.hour * 3600 + f.minute * 60 + f.second);
}

uint32_t InitialMaxPoints(double interval) { return ChartIntervalSeconds(interval); }

uint32_t RespanMaxPoints(double interval, int32_t pollPeriodMs) {
  // A period below 1 ms would divide by zero; it counts as 1 ms.
  const uint64_t period = pollPeriodMs < 1 ? 1 : static_cast<uint64_t>(pollPeriodMs);
  // The product needs 64 bits: 50 days are 4,320,000 s, and times 1000 that exceeds 32 bits.
  return static_cast<uint32_t>(uint64_t{ChartIntervalSeconds(interval)} * 1000 / period);
}

size_t PointsToDrop(size_t count, uint32_t maxPoints) { return count > maxPoints ? count - maxPoints : 0; }

AxisRange RespanTimeAxis(double now, double interval) { return {now - interval, now}; }

AxisRange FollowTimeAxis(AxisRange axis, double now) {
  if (now > axis.Max) {
    const double span = axis.Max - axis.Min;
    axis.Max = now;
    axis.Min = now - span;
  }
  return axis;
}

AxisRange ValueAxisRange(double lo, double hi) {
  // 0 to 100 gives -12 to 112; the fixed 2 keeps a flat series at 5 on 3 to 7.
  const double margin = 0.1 * (hi - lo);
  return {lo - margin - 2, hi + margin + 2};
}

}  // namespace ostrevia
