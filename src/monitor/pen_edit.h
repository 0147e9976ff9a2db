#pragma once
// What the single-pen dialog (TFormPenConf) edits and what its OK does, without the dialog: one pen's
// enable box, colour, line width and style, sound, Lo and Hi alarms with their limits as typed, and the
// latching of alarms; filled from the pen's settings and series, checked, and written back.
#include <optional>
#include <string>
#include <string_view>

#include "base/colour.h"

namespace ostrevia {

struct MonitorPen;
struct TPenSettings;

struct PenEdit {
  bool SeriesVisible = false;  // the pen's series is shown: colour and alarm boxes are enabled
  bool Enabled = false;        // CheckPenEnable
  TColor Colour = 0;           // ShapeColorPen
  int Width = 1;               // EditPenWidth / UpDownWidth
  bool Dotted = false;         // CheckPenDot
  bool Sound = false;          // CheckSound
  bool LoEnabled = false;      // CheckAlrLo
  std::string LoText = "0";    // EditAlrLo, with the comma as decimal separator
  bool HiEnabled = false;      // CheckAlrHi
  std::string HiText = "0";    // EditAlrHi
  bool Recognize = false;      // ckRecognizeAlarm
};

inline constexpr int kPenWidthMin = 1;

// The dialog's messages (its message table, replaceable from the translation).
struct PenEditTexts {
  std::string LoAboveHi = "O alarme Lo deve ter valor inferior ao do alarme Hi!";
  std::string LoInvalid = "Valor digitado para alarme Lo é inválido!";
  std::string HiInvalid = "Valor digitado para alarme  Hi é inválido!";
};

// Filling the dialog from pen p: its settings (enable, alarms, limits, recognition, colour) and its
// series (visibility, line style and width) and sound.
PenEdit EditFromPen(const TPenSettings& settings, const MonitorPen& pen);

// A limit as the field shows it: the stored 32-bit value in general decimal form with up to 15
// significant digits and the comma as separator ("0" for 0, 12.7f gives "12,6999998092651"). Values
// below 0,00001 or with more than 15 integer digits are written with an exponent ("1E20", "1,5E-7").
std::string LimitText(float value);

// A limit field read as a real number with the comma as separator: blanks around it are allowed, an
// empty field is 0; an optional sign, digits with at most one comma, an optional exponent ("E-7").
// Nothing for any other text, or for a number beyond the range of a 32-bit float.
std::optional<double> ParseLimit(std::string_view text);

// The keys a limit field takes (as typed into `fieldText`): backspace, the comma, the digits, and a
// minus sign only while the field holds none. Every other key is dropped.
inline constexpr char32_t kBackspaceKey = 8;
bool LimitKeyAccepted(std::string_view fieldText, char32_t key);

// Which controls are enabled for an edit: the colour and the alarm boxes while the series is shown,
// each limit field while its box is ticked, "Reconhecer Alarmes" while a Lo or Hi alarm is ticked,
// "Linha Pontilhada" while the width is below 2.
struct PenControlsEnabled {
  bool Colour = true;      // ShapeColorPen
  bool AlarmLo = true;     // CheckAlrLo
  bool AlarmHi = true;     // CheckAlrHi
  bool LimitLo = false;    // EditAlrLo
  bool LimitHi = false;    // EditAlrHi
  bool Recognize = false;  // ckRecognizeAlarm
  bool Dotted = true;      // CheckPenDot
};
PenControlsEnabled ControlsEnabled(const PenEdit& edit);
constexpr bool LimitFieldEnabled(bool alarmTicked) { return alarmTicked; }
constexpr bool RecognizeEnabled(bool loTicked, bool hiTicked) { return loTicked || hiTicked; }
constexpr bool PenDottedEnabled(int width) { return width < 2; }

// A click on an alarm box: "Reconhecer Alarmes" is cleared when it becomes disabled.
void AlarmBoxClicked(PenEdit& edit);

// Why an OK was refused, in the program's words.
struct PenEditRefusal {
  enum class Kind {
    MinusSign,   // a minus sign that is not the first character of a ticked alarm's limit
    NotANumber,  // a limit that does not read as a real number (ticked or not)
    LoAboveHi,   // both alarms ticked and the Lo limit above the Hi limit
  };
  Kind kind = Kind::MinusSign;
  bool hi = false;  // the field: false Lo, true Hi (both for LoAboveHi)
  std::string message;
};

// The checks of OK in their order: the minus sign of the Lo then the Hi limit (only for a ticked
// alarm), both limits as real numbers (empty = 0), then Lo above Hi when both are ticked (equal limits
// are accepted). Nothing when OK may apply.
std::optional<PenEditRefusal> CheckPenEdit(const PenEdit& edit, const PenEditTexts& texts = {});

// OK's apply to pen p: sound, enable and series visibility, alarms, line width and style (dotted as the
// box is ticked, also while it is disabled), recognition (false when no alarm is ticked), limits, and
// the colour of the settings and of the series. A refused edit (CheckPenEdit) changes nothing and is
// returned. The limits and enables are read by the recorder thread: the writes hold the network lock,
// taken here.
std::optional<PenEditRefusal> ApplyPenEdit(const PenEdit& edit, TPenSettings& settings, MonitorPen& pen,
                                           const PenEditTexts& texts = {});

}  // namespace ostrevia
