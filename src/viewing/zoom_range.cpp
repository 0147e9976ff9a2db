/*
 * Computes new axis ranges for zooming a chart and carries ranges between a chart and the texts of
 * a dialog. The history steps, the reset and the wheel work on plain ranges and return new ones,
 * touching no chart. RangeTextsOf writes a target's axes as texts, the Spin functions step a
 * single text, and ApplyZoomRange parses a full set and passes it to the target's setters.
 */
#include "viewing/zoom_range.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/number_text.h"
#include "base/ole_datetime.h"

namespace ostrevia {
namespace {

constexpr int kHistoryDigits = 5;
constexpr int kDefaultDigits = 15;

// The tenth is of the span passed in, so in and out are not inverses: 0 to 10 goes in to 1 to 9,
// and out from there to 0.2 to 9.8.
AxisRange ShiftEnds(AxisRange axis, double sign) {
  const double d = (axis.Max - axis.Min) * 0.1;
  return {axis.Min - sign * d, axis.Max + sign * d};
}

AxisRange ShiftEndsFloat(AxisRange axis, float sign) {
  const float max = static_cast<float>(axis.Max), min = static_cast<float>(axis.Min);
  const float d = (max - min) * 0.1f;
  return {min - sign * d, max + sign * d};
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

ZoomView HistoryZoomInView(const ZoomView& view) {
  return {ShiftEnds(view.Time, -1), ShiftEndsFloat(view.Value, -1)};
}

ZoomView HistoryZoomOutView(const ZoomView& view) {
  return {ShiftEnds(view.Time, 1), ShiftEndsFloat(view.Value, 1)};
}

ZoomView HistoryZoomResetView(AxisRange dataTime, AxisRange dataValue) {
  AxisRange value = ShiftEndsFloat(dataValue, 1);
  // Compared after narrowing to float, so ends that differ only beyond float precision count as
  // flat too; 5 to 5 becomes 3 to 7.
  if (value.Min == value.Max) value = {value.Min - 2, value.Max + 2};
  return {dataTime, value};
}

AxisRange WheelZoomTimeAxis(AxisRange time, double at, double notches) {
  const double span = time.Max - time.Min;
  // The negated test also turns away a NaN span, which a plain span <= 0 would let through.
  if (!(span > 0) || !std::isfinite(at) || !std::isfinite(notches)) return time;
  // A span already beyond a limit is not pushed back across it by a turn the other way.
  const double wanted = std::clamp(span * std::pow(kWheelZoomStep, notches), std::min(span, kWheelSpanMin),
                                   std::max(span, kWheelSpanMax));
  // Where `at` sits on the axis, from 0 at the left end to 1 at the right one.
  at = std::clamp(at, time.Min, time.Max);
  // The share of the span left of `at` is kept: for 0 to 10, `at` 2.5 and one notch forward,
  // wanted is 8, place 0.25 and the result 0.5 to 8.5.
  const double place = (at - time.Min) / span;
  const double min = at - place * wanted;
  return {min, min + wanted};
}

std::string GeneralFloatText(double value, int digits) {
  if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
  if (value == 0) return "0";
  // The digits that fit: rounded to `digits` significant digits first.
  const std::string rounded = ScientificText(value, digits - 1);
  const size_t e = rounded.find('e');
  // Taken from the rounded text because rounding can carry into a further digit: 99999.6 at 5
  // digits has exponent 5, not 4, and comes out as "1E+5".
  const int exponent = std::atoi(rounded.c_str() + e + 1);
  std::string text;
  if (exponent >= digits || exponent < -5) {
    std::string mantissa = rounded.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    text = mantissa + "E" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
  } else {
    text = FixedText(value, std::max(0, digits - 1 - exponent));
    // Zeros are trimmed only behind a point; otherwise 12300 would shrink to 123.
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
  }
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

std::optional<double> ParseFloatText(std::string_view text) { return ParseNumber(text, DecimalComma::Taken); }

ZoomRangeTexts RangeTextsOf(const ZoomRangeTarget& target) {
  const AxisRange time = target.ZoomTimeAxis();
  const AxisRange value = target.ZoomValueAxis();
  // The digit count decides how much of the float shows: 0.1 reads "0,1" with 5 digits but
  // "0,100000001490116" with 15.
  const int digits = target.ZoomKind() == ZoomRangeTarget::Kind::HistoryChart ? kHistoryDigits : kDefaultDigits;
  // Shown as 32-bit floats, as the axes were read into them.
  return {DateToText(time.Min),
          TimeToText(time.Min),
          DateToText(time.Max),
          TimeToText(time.Max),
          GeneralFloatText(static_cast<float>(value.Min), digits),
          GeneralFloatText(static_cast<float>(value.Max), digits)};
}

std::optional<std::string> SpinDate(std::string_view text, int step) {
  const std::optional<double> date = TextToDate(text);
  if (!date) return std::nullopt;
  return DateToText(*date + step);
}

std::optional<std::string> SpinTime(std::string_view text, int step) {
  const std::optional<double> time = TextToTime(text);
  if (!time) return std::nullopt;
  // Whole seconds of the day, wrapping at midnight: the date box is not touched.
  long seconds = std::lround(*time * 86400.0) + step;
  // A C++ remainder keeps the sign, so stepping back from 00:00:00 gives -1; the added day makes
  // it 86399, which is 23:59:59.
  seconds = ((seconds % 86400) + 86400) % 86400;
  return TimeToText(seconds / 86400.0);
}

std::optional<std::string> SpinLimit(std::string_view text, int step) {
  const std::optional<double> value = ParseFloatText(text);
  if (!value) return std::nullopt;
  const float next = static_cast<float>(*value) + static_cast<float>(step);
  return GeneralFloatText(next, kHistoryDigits);
}

std::optional<RangeRefusal> ApplyZoomRange(ZoomRangeTarget& target, const ZoomRangeTexts& texts) {
  const std::string startText = texts.InitialDate + " " + texts.InitialTime;
  const std::string endText = texts.FinishDate + " " + texts.FinishTime;
  // All four values are parsed before the first hook or setter runs, so a refusal leaves the
  // target untouched. The first text that fails is the one reported.
  const std::optional<double> start = TextToDateTime(startText);
  if (!start) return RangeRefusal{Quoted(startText) + " não é uma data e hora válida"};
  const std::optional<double> end = TextToDateTime(endText);
  if (!end) return RangeRefusal{Quoted(endText) + " não é uma data e hora válida"};
  const std::optional<double> low = ParseFloatText(texts.LowLimit);
  if (!low) return RangeRefusal{Quoted(texts.LowLimit) + " não é um número válido"};
  const std::optional<double> high = ParseFloatText(texts.HighLimit);
  if (!high) return RangeRefusal{Quoted(texts.HighLimit) + " não é um número válido"};

  target.BeforeRangeTimeAxis();
  // The current axis is read after the hook has run. Going from 0 to 10 to 20 to 30 sets the
  // maximum first, passing through 0 to 30 instead of 20 to 10.
  SetAxisInOrder(
      target.ZoomTimeAxis(), *start, *end, [&](double v) { target.SetZoomTimeMin(v); },
      [&](double v) { target.SetZoomTimeMax(v); });
  target.BeforeRangeValueAxis();
  SetAxisInOrder(
      target.ZoomValueAxis(), *low, *high, [&](double v) { target.SetZoomValueMin(v); },
      [&](double v) { target.SetZoomValueMax(v); });
  target.AfterRange();
  return std::nullopt;
}

}  // namespace ostrevia
