// The zoom rules: the history zoom steps, the range dialog's texts, spins and OK on a target that
// behaves as a chart axis does (an end set beyond the other swaps them), for both kinds of window.
#include "viewing/zoom_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/ole_datetime.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::OleDate;

// An axis as the chart library keeps it: an end set past the other end swaps the two.
struct FakeAxis {
  AxisRange range;
  // Latches: once a setter has crossed the ends it stays true, even if later calls put the range
  // in order again.
  bool everInverted = false;
  // The new end is stored first and the swap follows, so a badly ordered pair of calls loses a
  // value. On 0 to 100, SetMin(500) gives 100 to 500, and SetMax(600) then gives 100 to 600
  // instead of 500 to 600.
  void SetMin(double v) {
    range.Min = v;
    Sanitize();
  }
  void SetMax(double v) {
    range.Max = v;
    Sanitize();
  }
  void Sanitize() {
    // Equal ends do not count as crossed, so a flat range is left alone.
    if (range.Min > range.Max) {
      everInverted = true;
      std::swap(range.Min, range.Max);
    }
  }
};

// Records each setter and hook call by name, in order, while the axes behave as chart axes. A test
// can thus check both the resulting range and the sequence that led to it. Reading the axes is not
// recorded.
class FakeTarget : public ZoomRangeTarget {
 public:
  explicit FakeTarget(Kind kind) : kind_(kind) {}
  Kind ZoomKind() const override { return kind_; }
  AxisRange ZoomTimeAxis() const override { return time.range; }
  AxisRange ZoomValueAxis() const override { return value.range; }
  // The log holds which end the caller asked for. If the axis swaps its ends, the name still tells
  // the call and not where the value ended up.
  void SetZoomTimeMin(double v) override {
    Log("time min");
    time.SetMin(v);
  }
  void SetZoomTimeMax(double v) override {
    Log("time max");
    time.SetMax(v);
  }
  void SetZoomValueMin(double v) override {
    Log("value min");
    value.SetMin(v);
  }
  void SetZoomValueMax(double v) override {
    Log("value max");
    value.SetMax(v);
  }
  // The hooks change nothing on the axes and only leave their place in the sequence.
  void BeforeRangeTimeAxis() override { Log("before time"); }
  void BeforeRangeValueAxis() override { Log("before value"); }
  void AfterRange() override { Log("after"); }
  void Log(const char* step) { steps.push_back(step); }

  // Public, so that tests can set a starting range directly, without a log entry and without a
  // swap.
  FakeAxis time, value;
  std::vector<std::string> steps;

 private:
  Kind kind_;
};

// Fixes the date at 30/12/2026, so the cases need only name the time of day.
double Clock(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

TEST(HistoryZoom, StepsInAndOutByATenthOfTheSpan) {
  // The spans are 600 s and 100, so a tenth off each end is 60 s and 10: the view becomes 10:01 to
  // 10:09 and 10 to 90.
  const ZoomView start{{Clock(10, 0, 0), Clock(10, 10, 0)}, {0, 100}};
  const ZoomView in = HistoryZoomInView(start);
  EXPECT_EQ(TimeToText(in.Time.Min), "10:01:00");
  EXPECT_EQ(TimeToText(in.Time.Max), "10:09:00");
  EXPECT_FLOAT_EQ(in.Value.Min, 10);
  EXPECT_FLOAT_EQ(in.Value.Max, 90);
  // Zooming out is not the inverse of zooming in, because the tenth is taken from the present
  // span. From 480 s it is 48 s, giving 10:00:12 to 10:09:48, and from 80 it is 8, giving 2 to 98.
  const ZoomView out = HistoryZoomOutView(in);
  EXPECT_EQ(TimeToText(out.Time.Min), "10:00:12");
  EXPECT_EQ(TimeToText(out.Time.Max), "10:09:48");
  EXPECT_FLOAT_EQ(out.Value.Min, 2);
  EXPECT_FLOAT_EQ(out.Value.Max, 98);
  // The value axis is worked in 32-bit floats.
  const ZoomView fine = HistoryZoomInView({{0, 1}, {0.1, 0.3}});
  // Exact equality is meant: the sum has to be done in floats and widened only at the end. The
  // same sum in doubles gives a slightly different number.
  EXPECT_EQ(fine.Value.Min, static_cast<double>(0.1f + (0.3f - 0.1f) * 0.1f));
}

TEST(HistoryZoom, ResetGoesBackToTheDataWithATenthBeyondTheValues) {
  const ZoomView view = HistoryZoomResetView({Clock(9, 0, 0), Clock(11, 0, 0)}, {20, 30});
  // The time axis returns to the ends of the data with no margin; only the values are widened,
  // here by 1 on a span of 10.
  EXPECT_EQ(view.Time.Min, Clock(9, 0, 0));
  EXPECT_EQ(view.Time.Max, Clock(11, 0, 0));
  EXPECT_FLOAT_EQ(view.Value.Min, 19);
  EXPECT_FLOAT_EQ(view.Value.Max, 31);
  // A flat record gets two either side instead of an axis of no height.
  const ZoomView flat = HistoryZoomResetView({0, 1}, {25, 25});
  EXPECT_FLOAT_EQ(flat.Value.Min, 23);
  EXPECT_FLOAT_EQ(flat.Value.Max, 27);
}

TEST(HistoryZoom, TheWheelKeepsTheTimeUnderTheCursorAndTheSpanWithinItsLimits) {
  // Times are in days, so a second is 1/86400. The cases are written in seconds and converted
  // where they are used.
  const double second = 1.0 / 86400;
  const AxisRange axis{1000.0, 1000.0 + 600 * second};
  const struct {
    double at;       // seconds from the left end
    // Positive notches zoom in. One notch multiplies the span by 0.8, so 600 s becomes 480 s; one
    // back divides by it and gives 750 s. Fractions count in proportion, as a power of 0.8.
    double notches;
    double min, max;  // seconds from the old left end
  } cases[] = {
      {150, 1, 30, 510},        // a quarter in: the quarter stays a quarter of 480 s
      {600, 1, 120, 600},       // at the right end
      {0, -1, 0, 750},          // at the left end, one notch back
      {300, 2, 108, 492},       // 64 %
      {300, 0.5, 300 - 0.5 * 600 * std::sqrt(0.8), 300 + 0.5 * 600 * std::sqrt(0.8)},  // half a notch
      {-100, 1, 0, 480},        // a cursor beyond the axis counts at its end
      {300, 40, 299.5, 300.5},  // never below a second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    // With the cursor 150 s in, a quarter of the axis lies to its left. A quarter of the new 480 s
    // is 120 s, so the axis runs from 30 s to 510 s.
    const AxisRange zoomed = WheelZoomTimeAxis(axis, axis.Min + c.at * second, c.notches);
    // Subtracting dates around day 1000 loses some digits, so the comparison in seconds allows a
    // small tolerance.
    EXPECT_NEAR((zoomed.Min - axis.Min) / second, c.min, 1e-5);
    EXPECT_NEAR((zoomed.Max - axis.Min) / second, c.max, 1e-5);
  }
  // Never above a hundred years; a span already beyond a limit is not pushed across it.
  const AxisRange wide = WheelZoomTimeAxis({0, 30000}, 15000, -10);
  // Ten notches back would stretch 30000 days more than ninefold, so the upper limit decides the
  // result.
  EXPECT_DOUBLE_EQ(wide.Max - wide.Min, kWheelSpanMax);
  // Half a second is already under the one-second minimum. Zooming in leaves that span as it is:
  // it neither shrinks further nor jumps up to the minimum.
  const AxisRange tiny{1000.0, 1000.0 + 0.5 * second};
  const AxisRange out = WheelZoomTimeAxis(tiny, tiny.Min, 1);
  EXPECT_NEAR((out.Max - out.Min) / second, 0.5, 1e-6);
  // A degenerate axis or cursor stays as it is.
  const AxisRange flat{5, 5};
  EXPECT_EQ(WheelZoomTimeAxis(flat, 5, 1).Max, 5);
  EXPECT_EQ(WheelZoomTimeAxis(axis, std::nan(""), 1).Min, axis.Min);
  // A pan moves both ends by the same amount, so the span is kept; a negative shift goes back in
  // time.
  const AxisRange panned = PanTimeAxis(axis, -60 * second);
  EXPECT_DOUBLE_EQ(panned.Min, axis.Min - 60 * second);
  EXPECT_DOUBLE_EQ(panned.Max, axis.Max - 60 * second);
}

TEST(ZoomRangeTexts, NumbersInTheGeneralFormat) {
  const struct {
    double value;
    // Counts significant digits, not decimals: with 5, 123.456789 becomes 123,46. A whole part of
    // more than five digits goes to exponent form, so 123456 becomes 1,2346E+5, while 99999 is
    // still written out.
    int digits;
    const char* text;
  } cases[] = {
      {25, 5, "25"},          {25.5, 5, "25,5"},          {-3.25, 5, "-3,25"},   {123.456789, 5, "123,46"},
      {0.00012345, 5, "0,00012345"}, {99999, 5, "99999"}, {123456, 5, "1,2346E+5"}, {0.000001, 5, "1E-6"},
      {0, 5, "0"},            {0.1f, 15, "0,100000001490116"}, {1e300, 5, "1E+300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(GeneralFloatText(c.value, c.digits), c.text);
  }
  const struct {
    const char* text;
    // Either a comma or a point is taken as the decimal sign, and spaces around the number are
    // ignored. Nullopt marks a refusal, which covers hexadecimal, infinity, trailing letters and a
    // number too large for a double.
    std::optional<double> value;
  } parses[] = {{"25", 25}, {"25,5", 25.5}, {" -3.25 ", -3.25}, {"1,2346E+5", 123460}, {"", std::nullopt},
                {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt},
                {"1e999", std::nullopt}, {"12a", std::nullopt}};
  for (const auto& p : parses) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(ParseFloatText(p.text), p.value);
  }
}

TEST(ZoomRangeTexts, FormShowWritesTheAxesOfEitherKind) {
  FakeTarget history(ZoomRangeTarget::Kind::HistoryChart);
  // The two ends lie on different days, so a mix-up between the initial and finish boxes would
  // show.
  history.time.range = {OleDate(2026, 12, 30, 10, 0, 0), OleDate(2026, 12, 31, 8, 30, 15)};
  history.value.range = {-12.345678, 123.456789};
  const ZoomRangeTexts h = RangeTextsOf(history);
  EXPECT_EQ(h.InitialDate, "30/12/2026");
  EXPECT_EQ(h.InitialTime, "10:00:00");
  EXPECT_EQ(h.FinishDate, "31/12/2026");
  EXPECT_EQ(h.FinishTime, "08:30:15");
  // Five significant digits, rounded: -12.345678 becomes -12,346 and 123.456789 becomes 123,46.
  EXPECT_EQ(h.LowLimit, "-12,346");
  EXPECT_EQ(h.HighLimit, "123,46");

  FakeTarget monitoring(ZoomRangeTarget::Kind::MonitoringWindow);
  monitoring.time.range = history.time.range;
  monitoring.value.range = {0.5, 10};
  const ZoomRangeTexts m = RangeTextsOf(monitoring);
  // 0.5 and 10 are exact in a 32-bit float, so their long default form ends up just as short.
  EXPECT_EQ(m.LowLimit, "0,5");
  EXPECT_EQ(m.HighLimit, "10");
  // The 32-bit float the axis was read into shows through the default text.
  monitoring.value.range = {0.1, 1};
  EXPECT_EQ(RangeTextsOf(monitoring).LowLimit, "0,100000001490116");
}

TEST(ZoomRangeSpins, StepADayASecondOrOne) {
  const struct {
    // A pointer to the function lets one table drive all three spins, which share the same
    // signature.
    std::optional<std::string> (*spin)(std::string_view, int);
    const char* text;
    int step;
    // Nullopt means the text did not convert, and the dialog then leaves the box as it was. Dates
    // carry over months, years and leap days, so a day before 01/03/2024 is 29/02/2024. Times wrap
    // round midnight. A limit of 99999 plus 1 needs six digits and so turns into 1E+5.
    std::optional<std::string> result;
  } cases[] = {
      {SpinDate, "30/12/2026", 1, "31/12/2026"},  {SpinDate, "31/12/2026", 1, "01/01/2027"},
      {SpinDate, "01/03/2024", -1, "29/02/2024"}, {SpinDate, "32/12/2026", 1, std::nullopt},
      {SpinDate, "__/__/____", 1, std::nullopt},  {SpinTime, "10:00:00", 1, "10:00:01"},
      {SpinTime, "10:00:00", -1, "09:59:59"},     {SpinTime, "23:59:59", 1, "00:00:00"},  // the date box stays
      {SpinTime, "00:00:00", -1, "23:59:59"},     {SpinTime, "25:00:00", 1, std::nullopt},
      {SpinLimit, "25", 1, "26"},                 {SpinLimit, "0,5", -1, "-0,5"},
      {SpinLimit, "99999", 1, "1E+5"},            {SpinLimit, "x", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.step));
    EXPECT_EQ(c.spin(c.text, c.step), c.result);
  }
}

// Keeps each case on one line; the arguments follow the field order of ZoomRangeTexts.
ZoomRangeTexts Range(const char* d0, const char* t0, const char* d1, const char* t1, const char* lo, const char* hi) {
  return {d0, t0, d1, t1, lo, hi};
}

TEST(ZoomRangeOk, SetsEachAxisInTheOrderThatKeepsItsMinimumBelowItsMaximum) {
  struct Case {
    const char* name;
    ZoomRangeTexts texts;
    // The whole expected log, hooks included: each axis is announced before its ends are set, time
    // comes before value, and the closing hook runs once at the end.
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"inside the view: minima first",
       Range("30/12/2026", "10:02:00", "30/12/2026", "10:05:00", "10", "20"),
       {"before time", "time min", "time max", "before value", "value min", "value max", "after"}},
      {"entirely after the view: maxima first",
       Range("31/12/2026", "08:00:00", "31/12/2026", "09:00:00", "500", "600"),
       {"before time", "time max", "time min", "before value", "value max", "value min", "after"}},
      {"before the view: minima first",
       Range("29/12/2026", "08:00:00", "29/12/2026", "09:00:00", "-600", "-500"),
       {"before time", "time min", "time max", "before value", "value min", "value max", "after"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTarget target(ZoomRangeTarget::Kind::HistoryChart);
    // The order depends on this starting view. For a range entirely before it, setting the maximum
    // first would go wrong: SetMax(-500) on 0 to 100 swaps to -500 to 0, and the minimum of -600
    // then leaves -600 to 0.
    target.time.range = {Clock(10, 0, 0), Clock(10, 10, 0)};
    target.value.range = {0, 100};
    // Nullopt means that the texts were accepted and applied.
    EXPECT_EQ(ApplyZoomRange(target, c.texts), std::nullopt);
    EXPECT_EQ(target.steps, c.steps);
    // Checks the moments between the calls as well as the end result, since the flag remembers a
    // swap at either step.
    EXPECT_FALSE(target.time.everInverted);
    EXPECT_FALSE(target.value.everInverted);
    EXPECT_EQ(DateToText(target.time.range.Min) + " " + TimeToText(target.time.range.Min),
              c.texts.InitialDate + " " + c.texts.InitialTime);
    EXPECT_EQ(TimeToText(target.time.range.Max), c.texts.FinishTime);
    // The optional can be dereferenced here because every limit text in this table is a valid
    // number.
    EXPECT_EQ(target.value.range.Min, *ParseFloatText(c.texts.LowLimit));
    EXPECT_EQ(target.value.range.Max, *ParseFloatText(c.texts.HighLimit));
  }
}

TEST(ZoomRangeOk, ATextThatDoesNotConvertIsRefusedAndChangesNothing) {
  const struct {
    ZoomRangeTexts texts;
    // The message quotes the rejected text as it stands. Date and time are converted together, so
    // both appear in it, joined by a space, even if just one of them is wrong.
    const char* message;
  } cases[] = {
      {Range("31/02/2026", "10:00:00", "30/12/2026", "10:05:00", "0", "1"),
       "'31/02/2026 10:00:00' não é uma data e hora válida"},
      {Range("30/12/2026", "10:00:00", "30/12/2026", "1_:__:__", "0", "1"),
       "'30/12/2026 1_:__:__' não é uma data e hora válida"},
      {Range("30/12/2026", "10:00:00", "30/12/2026", "10:05:00", "baixo", "1"), "'baixo' não é um número válido"},
      {Range("30/12/2026", "10:00:00", "30/12/2026", "10:05:00", "0", ""), "'' não é um número válido"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FakeTarget target(ZoomRangeTarget::Kind::MonitoringWindow);
    target.time.range = {Clock(10, 0, 0), Clock(10, 10, 0)};
    target.value.range = {0, 100};
    const auto refusal = ApplyZoomRange(target, c.texts);
    // An assertion and not an expectation, because the next line dereferences the refusal.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, c.message);
    // An empty log also rules out the hooks, so all the texts must be converted before the first
    // one is called. Otherwise a monitoring window could lose its automatic scale to a refused OK.
    EXPECT_TRUE(target.steps.empty());
    EXPECT_EQ(target.time.range.Min, Clock(10, 0, 0));
  }
}

}  // namespace
}  // namespace ostrevia
