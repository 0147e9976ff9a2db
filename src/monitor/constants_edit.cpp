/*
 * Moves the settings of the constant lines between the shared record, one window's series and the
 * editable texts. EditFromConstants builds the texts, CheckConstantsEdit finds the first bad one,
 * and ApplyConstantsEdit runs that check before it writes to either target.
 */
#include "monitor/constants_edit.h"

#include "devices/network_table.h"

namespace ostrevia {
ConstantsEdit EditFromConstants(const TConstantLines& lines, const ConstantSeriesStates& series) {
  ConstantsEdit edit;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    // One copy per line keeps its fields consistent if another thread writes meanwhile.
    const ConstantLine line = lines.Line(i);
    edit[i].Enabled = line.Enabled;
    edit[i].Colour = line.Colour;
    edit[i].ValueText = std::to_string(line.Value);
    edit[i].WidthText = std::to_string(series[i].Width);
    edit[i].Dotted = series[i].Dotted;
  }
  return edit;
}

std::optional<ConstantsRefusal> CheckConstantsEdit(const ConstantsEdit& edit) {
  using Field = ConstantsRefusal::Field;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const ConstantLineEdit& line = edit[i];
    // Bad text on an unticked line does not block OK.
    if (!line.Enabled) continue;
    if (!ParseTableInteger(line.ValueText)) return ConstantsRefusal{i, Field::Value, NotAnIntegerMessage(line.ValueText)};
    const auto width = ParseTableInteger(line.WidthText);
    if (!width) return ConstantsRefusal{i, Field::Width, NotAnIntegerMessage(line.WidthText)};
    // "0" is an integer, yet still refused as a width.
    if (*width < kConstantWidthMin) {
      return ConstantsRefusal{i, Field::Width, "'" + line.WidthText + "' não é uma largura válida (no mínimo 1)"};
    }
  }
  return std::nullopt;
}

std::optional<ConstantsRefusal> ApplyConstantsEdit(const ConstantsEdit& edit, TConstantLines& lines,
                                                   ConstantSeriesStates& series) {
  // Both lines are checked before the first write; otherwise a bad second line would leave the
  // first one already applied.
  if (auto refusal = CheckConstantsEdit(edit)) return refusal;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const ConstantLineEdit& line = edit[i];
    ConstantSeriesState& s = series[i];
    // Hiding keeps the colour, width and value for a later use.
    if (!line.Enabled) {
      s.Visible = false;
      lines.SetEnabled(i, false);
      continue;
    }
    s.Visible = true;
    s.Colour = line.Colour;
    // The check above has parsed this same text, so the result can be dereferenced.
    s.Width = static_cast<int>(*ParseTableInteger(line.WidthText));
    s.Dotted = line.Dotted;
    lines.SetEnabled(i, true);
    lines.SetColour(i, line.Colour);
    lines.SetValue(i, static_cast<int32_t>(*ParseTableInteger(line.ValueText)));
    lines.SetChanged(i, true);
  }
  return std::nullopt;
}

// Compares text, not numbers: "01" and an empty field give false.
bool ConstantDottedEnabled(std::string_view widthText) { return widthText == "1"; }

}  // namespace ostrevia
