#pragma once
// The rules of a chart that are not about widgets, shared by the monitoring and history charts:
//   - the time axis: its X values are OLE dates (days since 30 December 1899); a tick step is the
//     smallest readable step (1 s, 2 s, 5 s ... 1 h ... 1 day, whole days beyond) that is at least the
//     desired increment and leaves no more than the ticks the axis has room for; labels are written
//     with a date-time format ("hh:mm:ss", "  hh:mm:ss", "dd/mm/yyyy" ...);
//   - the rectangle zoom: a drag right and down, at least a few pixels each way, zooms to the
//     rectangle; a drag left or up undoes the zoom; anything smaller is a click and does nothing;
//   - a zoom by a percentage around the middle of an axis;
//   - the lowest and highest Y of a series that grows at its end and loses points at its front,
//     kept as the points come and go, so that a chart update needs no walk over every point.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/pen_rules.h"

namespace ostrevia {

inline constexpr double kOneSecond = 1.0 / 86400.0;

// The tick step of a time axis spanning `span` days with room for `tickCount` ticks, never below
// `minimumStep` (days; 0 allows steps down to a millisecond). A step within a millionth of a candidate
// counts as that candidate (1.15740740740741e-05 is one second).
double DateTimeTickStep(double span, int tickCount, double minimumStep);

// `value` written with a date-time format: yyyy and yy the year, m and mm the month (the minute when
// they follow an hour field), d and dd the day, h and hh the hour, n and nn the minute, s and ss the
// second, z and zzz the milliseconds; text in double or single quotes and every other character are
// written as they are. Letters match in either case. The value is rounded to the millisecond first.
std::string FormatDateTimeLabel(double value, std::string_view format);

// What a mouse drag from (x0, y0) to (x1, y1) on a chart does, in pixels (y grows downwards).
enum class ZoomDrag { None, Zoom, Undo };
inline constexpr int kZoomMinimumPixels = 16;
ZoomDrag ClassifyZoomDrag(int x0, int y0, int x1, int y1, int minimumPixels = kZoomMinimumPixels);

// An axis zoomed to `percent` around its middle: above 100 shows less (120 shows 1/1.2 of the span),
// below 100 more. A percentage that is not above 0 leaves the axis as it is.
AxisRange ZoomAxisPercent(AxisRange axis, double percent);

// The lowest and highest value of a first-in first-out run of values: Push adds at the end, PopFront
// drops the oldest ones. Each operation costs a constant time on average. NaN values take no part.
class SlidingValueRange {
 public:
  void Push(double value);
  void PopFront(size_t count);
  void Clear();
  size_t Size() const { return static_cast<size_t>(next_ - first_); }
  // None while no value (other than NaN) is held.
  std::optional<AxisRange> Range() const;

 private:
  struct Entry {
    uint64_t index;
    double value;
  };
  void DropExpired();
  uint64_t first_ = 0, next_ = 0;  // the indices of the oldest value held and of the next one
  std::deque<Entry> lows_, highs_;  // ascending and descending values, oldest first
};

}  // namespace ostrevia
