// The constants dialog's edit: loaded from the shared record and a window's series, and its OK applied
// to both, or refused as a whole.
#include "monitor/constants_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrevia {
namespace {

using Field = ConstantsRefusal::Field;

// Line 1 enabled at 100 in red, drawn solid at width 3; line 2 disabled at -7, dotted at width 1.
struct Fixture {
  TConstantLines lines;
  // Each entry gives visibility, width, dotted and colour, in that order. Width and dotted style
  // belong to the window's series, while the value comes from the shared record.
  ConstantSeriesStates series{{{true, 3, false, 0x000000FF}, {false, 1, true, kConstantLineColour}}};
  Fixture() {
    lines.SetValue(0, 100);
    lines.SetColour(0, 0x000000FF);
    lines.SetEnabled(0, true);
    lines.SetValue(1, -7);
    // Setting a value or colour raises the changed flag, so the flags are cleared last; later
    // checks can then tell that a raised flag came from the OK under test.
    lines.SetChanged(0, false);
    lines.SetChanged(1, false);
  }
};

TEST(ConstantsEdit, LoadsFromTheRecordAndTheWindowsSeries) {
  Fixture f;
  const ConstantsEdit edit = EditFromConstants(f.lines, f.series);
  EXPECT_TRUE(edit[0].Enabled);
  EXPECT_EQ(edit[0].Colour, 0x000000FFu);
  EXPECT_EQ(edit[0].ValueText, "100");
  EXPECT_EQ(edit[0].WidthText, "3");
  EXPECT_FALSE(edit[0].Dotted);
  EXPECT_FALSE(edit[1].Enabled);
  EXPECT_EQ(edit[1].Colour, kConstantLineColour);
  EXPECT_EQ(edit[1].ValueText, "-7");
  EXPECT_EQ(edit[1].WidthText, "1");
  EXPECT_TRUE(edit[1].Dotted);
}

TEST(ConstantsEdit, OkWritesTickedLinesAndHidesUntickedOnes) {
  Fixture f;
  ConstantsEdit edit = EditFromConstants(f.lines, f.series);
  edit[0].Enabled = false;
  edit[0].ValueText = "not read";  // an unticked line's fields are not converted
  edit[1] = {true, 0x0000FF00, "50", "2", false};
  // An empty result means the edit was accepted, hence ASSERT_FALSE; a refusal would hold the
  // line, field and message.
  ASSERT_FALSE(ApplyConstantsEdit(edit, f.lines, f.series));

  EXPECT_FALSE(f.series[0].Visible);
  EXPECT_FALSE(f.lines.GetEnabled(0));
  EXPECT_EQ(f.lines.GetValue(0), 100);
  // The flag stays down because the line's value and colour were not written.
  EXPECT_FALSE(f.lines.GetChanged(0));
  EXPECT_EQ(f.series[0].Width, 3);  // a hidden series keeps its look for the next time

  EXPECT_TRUE(f.series[1].Visible);
  EXPECT_EQ(f.series[1].Colour, 0x0000FF00u);
  EXPECT_EQ(f.series[1].Width, 2);
  EXPECT_FALSE(f.series[1].Dotted);
  EXPECT_TRUE(f.lines.GetEnabled(1));
  EXPECT_EQ(f.lines.GetColour(1), 0x0000FF00u);
  EXPECT_EQ(f.lines.GetValue(1), 50);
  EXPECT_TRUE(f.lines.GetChanged(1));
}

// Surrounding spaces are accepted and a leading $ marks hexadecimal, so $10 is 16. Both ends of
// the 32-bit range convert; one more than the largest is refused in the next test.
TEST(ConstantsEdit, ValuesConvertAsTypedIntegers) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"0", 0}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {" 42 ", 42}, {"$10", 16}};
  for (const Case& c : cases) {
    Fixture f;
    ConstantsEdit edit = EditFromConstants(f.lines, f.series);
    edit[0].ValueText = c.text;
    ASSERT_FALSE(ApplyConstantsEdit(edit, f.lines, f.series)) << c.text;
    EXPECT_EQ(f.lines.GetValue(0), c.value) << c.text;
  }
}

TEST(ConstantsEdit, ARefusedFieldStopsOkAndChangesNothing) {
  struct Case {
    int line;
    const char* value;
    const char* width;
    Field field;
    const char* message;
  };
  // 2147483648 is one past the 32-bit maximum. The widths 0 and -3 are integers, so they get the
  // message about the minimum instead of the one about conversion.
  const Case cases[] = {
      {0, "abc", "1", Field::Value, "'abc' não é um número inteiro válido"},
      {0, "", "1", Field::Value, "'' não é um número inteiro válido"},
      {0, "1.5", "1", Field::Value, "'1.5' não é um número inteiro válido"},
      {0, "2147483648", "1", Field::Value, "'2147483648' não é um número inteiro válido"},
      {1, "5", "x", Field::Width, "'x' não é um número inteiro válido"},
      {1, "5", "0", Field::Width, "'0' não é uma largura válida (no mínimo 1)"},
      {1, "5", "-3", Field::Width, "'-3' não é uma largura válida (no mínimo 1)"},
  };
  for (const Case& c : cases) {
    Fixture f;
    ConstantsEdit edit = EditFromConstants(f.lines, f.series);
    // Both lines are ticked with new settings, so a half-applied OK would show on the other line too.
    for (ConstantLineEdit& line : edit) line = {true, 0x00ABCDEF, "9", "4", true};
    edit[c.line].ValueText = c.value;
    edit[c.line].WidthText = c.width;
    const ConstantSeriesStates seriesBefore = f.series;

    const auto refusal = ApplyConstantsEdit(edit, f.lines, f.series);
    // Asserted first because the refusal is dereferenced below.
    ASSERT_TRUE(refusal) << c.value << " " << c.width;
    EXPECT_EQ(refusal->line, c.line);
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(refusal->message, c.message);
    for (int i = 0; i < TConstantLines::kLines; ++i) {
      EXPECT_EQ(f.series[i].Visible, seriesBefore[i].Visible);
      EXPECT_EQ(f.series[i].Width, seriesBefore[i].Width);
      EXPECT_EQ(f.series[i].Dotted, seriesBefore[i].Dotted);
      EXPECT_EQ(f.series[i].Colour, seriesBefore[i].Colour);
      // A raised flag would make the next window to redraw empty its series, through TakeRedraw,
      // although nothing changed.
      EXPECT_FALSE(f.lines.GetChanged(i));
    }
    EXPECT_EQ(f.lines.GetValue(0), 100);
    EXPECT_EQ(f.lines.GetValue(1), -7);
    EXPECT_EQ(f.lines.GetColour(0), 0x000000FFu);
    EXPECT_TRUE(f.lines.GetEnabled(0));
    EXPECT_FALSE(f.lines.GetEnabled(1));
  }
}

// The width is compared as text, not as a number: 01 would convert to 1 and still leaves the
// dotted box disabled, as does an empty field.
TEST(ConstantsEdit, DottedNeedsAWidthThatReadsOne) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"2", false}, {"10", false}, {"01", false}, {"", false}};
  for (const auto& [text, enabled] : cases) EXPECT_EQ(ConstantDottedEnabled(text), enabled) << text;
}

}  // namespace
}  // namespace ostrevia
