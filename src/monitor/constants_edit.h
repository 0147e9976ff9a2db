#pragma once
// What the constants dialog edits and what its OK does, without the dialog: per line the enable box,
// the colour, the value and width as typed and the dotted box, loaded from the shared record and one
// window's two constant series, and the OK that writes them back. The dialog shows and edits a
// ConstantsEdit; the monitoring window loads one and applies what OK leaves.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/colour.h"
#include "monitor/constant_lines.h"

namespace ostrevia {

// One window's series of a constant line: what the window draws it with.
struct ConstantSeriesState {
  bool Visible = false;
  int Width = 1;
  bool Dotted = true;
  TColor Colour = kConstantLineColour;
};
using ConstantSeriesStates = std::array<ConstantSeriesState, TConstantLines::kLines>;

// One line's controls; value and width are texts because the user types them.
struct ConstantLineEdit {
  bool Enabled = true;       // CheckConst1 / CheckConst2
  TColor Colour = kConstantLineColour;  // ShapeConst1 / ShapeConst2
  std::string ValueText = "0";  // EditValueConst1 / EditValueConst2
  std::string WidthText = "1";  // EditWidth1 / EditWidth2
  bool Dotted = false;          // CheckBoxLinha1 / CheckBoxLinha2
};
using ConstantsEdit = std::array<ConstantLineEdit, TConstantLines::kLines>;

inline constexpr int kConstantWidthMin = 1;

// The field an OK refused, and why in the program's words.
struct ConstantsRefusal {
  enum class Field { Value, Width };
  int line = 0;  // 0 for the first line, 1 for the second
  Field field = Field::Value;
  std::string message;
};

ConstantsEdit EditFromConstants(const TConstantLines& lines, const ConstantSeriesStates& series);

// The first field OK would refuse: a value that is not a 32-bit integer, a width that is not an integer
// or is below 1. Only the lines whose box is ticked are read.
std::optional<ConstantsRefusal> CheckConstantsEdit(const ConstantsEdit& edit);

// OK: a ticked line shows its series in the swatch's colour, width and style and takes the colour and
// value into the record (enabled, changed); an unticked line hides its series and is disabled. A
// refused field changes nothing at all and is returned.
std::optional<ConstantsRefusal> ApplyConstantsEdit(const ConstantsEdit& edit, TConstantLines& lines,
                                                   ConstantSeriesStates& series);

// The dotted box has a meaning only for a line of width 1.
bool ConstantDottedEnabled(std::string_view widthText);
// The line's colour and value controls follow its enable box.
constexpr bool ConstantControlsEnabled(bool enableTicked) { return enableTicked; }

}  // namespace ostrevia
