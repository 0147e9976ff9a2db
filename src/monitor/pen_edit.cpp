/*
 * Carries one pen's settings into an edit and back, with the limits as comma-decimal text in
 * between. EditFromPen and LimitText build the edit, the key and enabling rules serve the form
 * while the user works, and ApplyPenEdit writes the result. It runs CheckPenEdit itself first, so
 * nothing is written unless both limits parse.
 */
#include "monitor/pen_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/network_lock.h"
#include "base/number_text.h"
#include "devices/network_table.h"
#include "monitor/monitor_model.h"

namespace ostrevia {
namespace {

// The general form keeps fixed notation from 0,00001 up to 15 integer digits.
constexpr int kLimitDigits = 15;
constexpr int kFixedLowestExponent = -5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text that reads as a real number: sign, digits with at most one comma (at least one digit), and an
// exponent with its own digits.
bool LooksLikeRealNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  int digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == ',') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // A digit on either side of the comma will do: ",5" and "5," pass, a lone "," or "-" does not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int exponentDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == t.size();
}

// A ticked alarm's limit may carry a minus sign in the first position only.
bool MinusSignMisplaced(std::string_view text) { return text.find('-', 1) != std::string_view::npos; }

}  // namespace

PenEdit EditFromPen(const TPenSettings& settings, const MonitorPen& pen) {
  PenEdit edit;
  edit.SeriesVisible = pen.SeriesVisible;
  edit.Enabled = settings.Enabled;
  edit.LoEnabled = settings.LoEnabled;
  edit.HiEnabled = settings.HiEnabled;
  edit.Recognize = settings.Recognize;
  edit.LoText = LimitText(settings.LoLimit);
  edit.HiText = LimitText(settings.HiLimit);
  edit.Colour = settings.Colour;
  edit.Dotted = pen.Style == kStyleDotted;
  edit.Width = std::max<int>(kPenWidthMin, pen.Width);
  edit.Sound = pen.Sound;
  return edit;
}

std::string LimitText(float value) {
  const double v = value;
  if (v == 0) return "0";
  // ParseLimit does not read NAN or INF back, so OK refuses a field left with such a text.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";

  // The 15 significant digits, rounded, and the decimal exponent of the first.
  const std::string rounded = ScientificText(std::fabs(v), kLimitDigits - 1);
  const std::string_view sci(rounded);  // d.dddde±xx
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (IsDigit(c)) digits += c;
  }
  int exponent = 0;
  std::string_view exponentText = sci.substr(e + 1);
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = v < 0 ? "-" : "";
  if (exponent >= kLimitDigits || exponent < kFixedLowestExponent) {
    text += digits[0];
    if (digits.size() > 1) text += "," + digits.substr(1);
    text += "E" + std::to_string(exponent);
  } else if (exponent >= 0) {
    // 12.7f gives the digits 126999998092651 and exponent 1, so two digits go before the comma:
    // "12,6999998092651". 100 gives the digit 1 and exponent 2, so two zeros are added.
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
      text += digits + std::string(integerDigits - digits.size(), '0');
    } else {
      text += digits.substr(0, integerDigits) + "," + digits.substr(integerDigits);
    }
  } else {
    // 0.03125 has the digits 3125 and exponent -2, so one zero follows the comma: "0,03125".
    text += "0," + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return text;
}

std::optional<double> ParseLimit(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0.0;  // empty (or blank) counts as 0
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // The shape is tested before the conversion so that only the comma form gets through; "1.5" is
  // refused here.
  if (!LooksLikeRealNumber(text)) return std::nullopt;
  const std::optional<double> read = ParseNumber(text, DecimalComma::Taken);
  if (!read) return std::nullopt;
  const double value = *read;
  // A 32-bit float holds it: what rounds to the largest float is that float, anything beyond is refused.
  constexpr double kMax = std::numeric_limits<float>::max();
  // The largest float is 2^128 - 2^104 and the next step would be 2^128. This is their midpoint,
  // from which rounding goes up out of range, so it is refused itself; the clamp keeps values just
  // below it within the float range for the cast in ApplyPenEdit.
  const double beyondMax = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  if (std::fabs(value) >= beyondMax) return std::nullopt;
  return std::clamp(value, -kMax, kMax);
}

bool LimitKeyAccepted(std::string_view fieldText, char32_t key) {
  if (key == kBackspaceKey || key == U',' || (key >= U'0' && key <= U'9')) return true;
  // Only the presence of a minus sign is judged, not the cursor position; a minus or a second
  // comma in the wrong place is left to CheckPenEdit.
  return key == U'-' && fieldText.find('-') == std::string_view::npos;
}

PenControlsEnabled ControlsEnabled(const PenEdit& edit) {
  PenControlsEnabled on;
  on.Colour = on.AlarmLo = on.AlarmHi = edit.SeriesVisible;
  on.LimitLo = LimitFieldEnabled(edit.LoEnabled);
  on.LimitHi = LimitFieldEnabled(edit.HiEnabled);
  on.Recognize = RecognizeEnabled(edit.LoEnabled, edit.HiEnabled);
  on.Dotted = PenDottedEnabled(edit.Width);
  return on;
}

void AlarmBoxClicked(PenEdit& edit) {
  if (!RecognizeEnabled(edit.LoEnabled, edit.HiEnabled)) edit.Recognize = false;
}

std::optional<PenEditRefusal> CheckPenEdit(const PenEdit& edit, const PenEditTexts& texts) {
  using Kind = PenEditRefusal::Kind;
  // Tested before the number so that "5-3" in a ticked field gets the alarm's own message; in an
  // unticked field it falls through to NotANumber.
  if (edit.LoEnabled && MinusSignMisplaced(edit.LoText)) return PenEditRefusal{Kind::MinusSign, false, texts.LoInvalid};
  if (edit.HiEnabled && MinusSignMisplaced(edit.HiText)) return PenEditRefusal{Kind::MinusSign, true, texts.HiInvalid};
  // Both fields are read, whether their alarm is ticked or not.
  const std::optional<double> lo = ParseLimit(edit.LoText);
  if (!lo) return PenEditRefusal{Kind::NotANumber, false, NotARealNumberMessage(edit.LoText)};
  const std::optional<double> hi = ParseLimit(edit.HiText);
  if (!hi) return PenEditRefusal{Kind::NotANumber, true, NotARealNumberMessage(edit.HiText)};
  // Compared as read, before any cast to float. Lo 10 and Hi 0 pass when only one alarm is ticked.
  if (edit.LoEnabled && edit.HiEnabled && *lo > *hi) return PenEditRefusal{Kind::LoAboveHi, false, texts.LoAboveHi};
  return std::nullopt;
}

std::optional<PenEditRefusal> ApplyPenEdit(const PenEdit& edit, TPenSettings& settings, MonitorPen& pen,
                                           const PenEditTexts& texts) {
  if (auto refusal = CheckPenEdit(edit, texts)) return refusal;
  // Both results can be dereferenced since CheckPenEdit has just read the same texts. Parsing
  // stays ahead of the lock, which then covers only the writes.
  const auto lo = static_cast<float>(*ParseLimit(edit.LoText));
  const auto hi = static_cast<float>(*ParseLimit(edit.HiText));
  const bool anyAlarm = edit.LoEnabled || edit.HiEnabled;

  std::lock_guard lock(NetworkLock());
  pen.Sound = edit.Sound;
  settings.Enabled = edit.Enabled;
  // Visibility follows the enable box: after a pen is disabled here, EditFromPen reports its
  // series as hidden and the dialog's Load greys the colour and alarm boxes.
  pen.SeriesVisible = edit.Enabled;
  settings.LoEnabled = edit.LoEnabled;
  settings.HiEnabled = edit.HiEnabled;
  pen.Width = std::max(kPenWidthMin, edit.Width);
  pen.Style = edit.Dotted ? kStyleDotted : kStyleSolid;
  settings.Recognize = anyAlarm && edit.Recognize;
  settings.LoLimit = lo;
  settings.HiLimit = hi;
  settings.Colour = edit.Colour;
  pen.SeriesColour = edit.Colour;
  return std::nullopt;
}

}  // namespace ostrevia
