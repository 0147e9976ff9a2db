/*
 * Computes what a chart shows without touching a widget: tick steps and labels for a time axis in
 * days, the meaning of a mouse drag, a zoomed axis range, and the extremes of a sliding run of
 * values. The free functions keep no state between calls. SlidingValueRange does: it numbers the
 * pushed values and keeps two queues of candidates for lowest and highest, so its pushes and pops
 * must go in step with the series it describes.
 */
#include "monitor/chart_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/ole_datetime.h"

namespace ostrevia {
namespace {

// Readable steps up to a day, in seconds.
constexpr double kStepsInSeconds[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,   0.2,   0.5,
                                      1,     2,     5,     10,   15,   30,   60,    120,   300,
                                      600,   900,   1800,  3600, 7200, 10800, 21600, 43200, 86400};

// The slack is relative, so rounding in a span cannot push the choice on to the next candidate. A
// wanted step of 0 is met by the first one.
bool AtLeast(double step, double wanted) { return step >= wanted * (1 - 1e-6); }

std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

}  // namespace

double DateTimeTickStep(double span, int tickCount, double minimumStep) {
  // A zero, negative or NaN span counts as 0, which leaves the decision to the minimum step. An
  // hour with room for 7 ticks wants about 514 s and gets 600 s.
  const double wanted = std::max(span > 0 ? span / std::max(tickCount, 1) : 0.0, minimumStep);
  for (double seconds : kStepsInSeconds) {
    const double step = seconds * kOneSecond;
    if (AtLeast(step, wanted)) return step;
  }
  // Whole days beyond: 1, 2, 5 times a power of ten, as far as the span asks (a step that leaves too
  // many ticks would make the axis build them all).
  for (double decade = 1;; decade *= 10) {
    for (double factor : {1.0, 2.0, 5.0}) {
      // Ten days with 4 ticks want 2.5, so 1 and 2 fail and 5 is returned. The infinity test
      // guarantees that the loop ends.
      if (AtLeast(decade * factor, wanted) || std::isinf(decade)) return decade * factor;
    }
  }
}

std::string FormatDateTimeLabel(double value, std::string_view format) {
  const DateTimeFields f = DecodeDateTime(value);
  std::string out;
  bool afterHour = false;  // m and mm are minutes right after an hour field
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      const size_t end = format.find(c, i + 1);
      // A quote without its partner runs to the end of the format.
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == lower) ++run;
    const auto field = [&](int v) { out += Digits(v, run >= 2 ? 2 : 1); };  // "h" 7, "hh" 07
    switch (lower) {
      case 'y':
        out += run <= 2 ? Digits(f.year % 100, 2) : Digits(f.year, 4);
        break;
      case 'm':
        field(afterHour ? f.minute : f.month);
        break;
      case 'd':
        field(f.day);
        break;
      case 'h':
        field(f.hour);
        break;
      case 'n':
        field(f.minute);
        break;
      case 's':
        field(f.second);
        break;
      case 'z':
        out += Digits(f.millisecond, run >= 3 ? 3 : 1);
        break;
      default:
        out.append(format.substr(i, run));
        i += run;
        continue;  // other characters leave the hour context as it is ("hh:mm")
    }
    // In "hh:mm dd/mm" the first mm is the minute; dd ends the hour context, so the second is the
    // month.
    afterHour = lower == 'h';
    i += run;
  }
  return out;
}

ZoomDrag ClassifyZoomDrag(int x0, int y0, int x1, int y1, int minimumPixels) {
  const int dx = x1 - x0, dy = y1 - y0;
  if (dx >= minimumPixels && dy >= minimumPixels) return ZoomDrag::Zoom;
  // With a minimum of 16, 40 right and 1 up is an undo, while 40 right and 5 down is neither zoom
  // nor undo.
  if ((dx < 0 || dy < 0) && std::max(std::abs(dx), std::abs(dy)) >= minimumPixels) return ZoomDrag::Undo;
  return ZoomDrag::None;
}

AxisRange ZoomAxisPercent(AxisRange axis, double percent) {
  if (!(percent > 0)) return axis;
  const double middle = (axis.Min + axis.Max) / 2;
  // At 80 percent, 0 to 100 has a half span of 62.5 and becomes -12.5 to 112.5.
  const double half = (axis.Max - axis.Min) / 2 * 100 / percent;
  return {middle - half, middle + half};
}

// Drops from the back the older values that the new one makes irrelevant: they leave the run
// before it does. After 3, 5, 4 the lows hold 3, 4 and the highs 5, 4.
void SlidingValueRange::Push(double value) {
  // A NaN uses up an index too, so that PopFront counts it like any other point.
  const uint64_t index = next_++;
  if (std::isnan(value)) return;
  while (!lows_.empty() && lows_.back().value >= value) lows_.pop_back();
  lows_.push_back({index, value});
  while (!highs_.empty() && highs_.back().value <= value) highs_.pop_back();
  highs_.push_back({index, value});
}

void SlidingValueRange::PopFront(size_t count) {
  // Popping more than is held empties the run instead of moving past the next index.
  first_ = std::min(next_, first_ + count);
  DropExpired();
}

void SlidingValueRange::Clear() {
  first_ = next_;
  lows_.clear();
  highs_.clear();
}

void SlidingValueRange::DropExpired() {
  while (!lows_.empty() && lows_.front().index < first_) lows_.pop_front();
  while (!highs_.empty() && highs_.front().index < first_) highs_.pop_front();
}

std::optional<AxisRange> SlidingValueRange::Range() const {
  // The newest held value that is not NaN ends both queues, so they are empty together.
  if (lows_.empty()) return std::nullopt;
  return AxisRange{lows_.front().value, highs_.front().value};
}

}  // namespace ostrevia
