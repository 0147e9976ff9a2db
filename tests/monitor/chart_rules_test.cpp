// Time-axis ticks and labels, the zoom drag's direction, zoom by a percentage, and the running value
// range of a series that grows at its end and loses points at its front.
#include "monitor/chart_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>

#include "base/ole_datetime.h"

namespace ostrevia {
namespace {

constexpr double kMinute = 60 * kOneSecond;
constexpr double kHour = 60 * kMinute;

TEST(ChartRules, TimeTickStepIsTheSmallestReadableStepThatFits) {
  const struct {
    const char* name;
    double span;
    int ticks;
    double minimum;
    double step;
  } cases[] = {
      {"ten minutes, ten ticks", 10 * kMinute, 10, kOneSecond, kMinute},
      {"an hour, seven ticks", kHour, 7, kOneSecond, 10 * kMinute},
      {"a day, four ticks", 1.0, 4, kOneSecond, 6 * kHour},
      {"ten seconds: the desired increment holds", 10 * kOneSecond, 20, kOneSecond, kOneSecond},
      {"the stored one-second increment is one second", 3 * kOneSecond, 10, 1.15740740740741e-05, kOneSecond},
      {"below a second when allowed", 0.0864 * kOneSecond, 5, 0, 0.02 * kOneSecond},
      {"a month: whole days", 30.0, 5, kOneSecond, 10.0},
      {"years", 3650.0, 3, kOneSecond, 2000.0},
      {"far beyond any date, still a handful of ticks", 1e12, 10, kOneSecond, 1e11},
      {"no span: the desired increment", 0.0, 10, 5 * kOneSecond, 5 * kOneSecond},
      {"no room for ticks counts as one", 10 * kMinute, 0, kOneSecond, 10 * kMinute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(DateTimeTickStep(c.span, c.ticks, c.minimum) / c.step, 1.0, 1e-9);
  }
}

TEST(ChartRules, TimeLabelsFollowTheDateTimeFormat) {
  const double noon = *EncodeDateTime({2023, 3, 15, 12, 34, 56, 789});
  const double early = *EncodeDateTime({2023, 3, 5, 7, 8, 9, 5});
  const double justBeforeMidnight = *EncodeDate(2023, 3, 15) + 86399999.6 / 86400000.0;
  const struct {
    double value;
    const char* format;
    const char* text;
  } cases[] = {
      {noon, "hh:mm:ss", "12:34:56"},
      {noon, "  hh:mm:ss", "  12:34:56"},
      {noon, "dd/mm/yyyy", "15/03/2023"},
      {noon, "dd/mm/yyyy hh:nn:ss", "15/03/2023 12:34:56"},
      {noon, "HH:MM", "12:34"},           // letters in either case
      {noon, "hh mm", "12 34"},           // still after the hour
      {noon, "mm hh", "03 12"},           // before it, the month
      {noon, "ss.zzz", "56.789"},
      {noon, "'at' hh\"h\"", "at 12h"},   // quoted text as it is
      {noon, "yy", "23"},
      {early, "d/m/yy h:n:s.z", "5/3/23 7:8:9.5"},
      {early, "dd/mm hh:nn:ss", "05/03 07:08:09"},
      {justBeforeMidnight, "dd/mm/yyyy hh:nn:ss", "16/03/2023 00:00:00"},  // rounded to the millisecond
      {noon, "'open quote hh", "open quote hh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatDateTimeLabel(c.value, c.format), c.text);
  }
}

TEST(ChartRules, ZoomDragRightAndDownZoomsLeftOrUpUndoes) {
  const struct {
    int x0, y0, x1, y1;
    ZoomDrag kind;
  } cases[] = {
      {10, 10, 200, 150, ZoomDrag::Zoom},
      {10, 10, 26, 26, ZoomDrag::Zoom},  // just enough each way
      {10, 10, 25, 150, ZoomDrag::None}, // too narrow
      {10, 10, 200, 25, ZoomDrag::None}, // too flat
      {200, 50, 20, 150, ZoomDrag::Undo},   // to the left
      {50, 200, 150, 20, ZoomDrag::Undo},   // upwards
      {200, 200, 20, 20, ZoomDrag::Undo},
      {50, 50, 40, 45, ZoomDrag::None},     // a slip of the hand while clicking
      {50, 50, 50, 50, ZoomDrag::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    EXPECT_EQ(ClassifyZoomDrag(c.x0, c.y0, c.x1, c.y1), c.kind);
  }
}

TEST(ChartRules, ZoomByPercentKeepsTheMiddle) {
  const double ten = *EncodeDateTime({2023, 3, 15, 10, 0, 0, 0});
  const struct {
    AxisRange axis;
    double percent;
    AxisRange zoomed;
  } cases[] = {
      {{-10, 110}, 120, {0, 100}},
      {{0, 100}, 80, {-12.5, 112.5}},
      {{0, 100}, 100, {0, 100}},
      {{0, 100}, 0, {0, 100}},
      {{0, 100}, -50, {0, 100}},
      {{ten, ten + 10 * kMinute}, 120, {ten + 50 * kOneSecond, ten + 9 * kMinute + 10 * kOneSecond}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    const AxisRange z = ZoomAxisPercent(c.axis, c.percent);
    EXPECT_NEAR(z.Min, c.zoomed.Min, 1e-9);
    EXPECT_NEAR(z.Max, c.zoomed.Max, 1e-9);
  }
}

// The running range against a walk over the values it should hold, through a long mix of pushes
// (with repeats, NaN and steady runs) and front drops, some of them more than is held.
TEST(ChartRules, SlidingValueRangeAgreesWithAWalkOverItsValues) {
  std::mt19937 random(7);
  SlidingValueRange range;
  std::deque<double> held;
  for (int step = 0; step < 20000; ++step) {
    const int what = static_cast<int>(random() % 100);
    if (what < 60) {
      double v = static_cast<double>(static_cast<int>(random() % 21) - 10);
      if (what < 3) v = std::numeric_limits<double>::quiet_NaN();
      range.Push(v);
      held.push_back(v);
    } else if (what < 98) {
      const size_t n = random() % 4;
      range.PopFront(n);
      held.erase(held.begin(), held.begin() + static_cast<long>(std::min(n, held.size())));
    } else {
      range.Clear();
      held.clear();
    }
    ASSERT_EQ(range.Size(), held.size()) << "step " << step;
    double lo = INFINITY, hi = -INFINITY;
    for (double v : held) {
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const auto r = range.Range();
    if (std::isinf(lo)) {
      ASSERT_FALSE(r.has_value()) << "step " << step;
    } else {
      ASSERT_TRUE(r.has_value()) << "step " << step;
      ASSERT_EQ(r->Min, lo) << "step " << step;
      ASSERT_EQ(r->Max, hi) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace ostrevia
