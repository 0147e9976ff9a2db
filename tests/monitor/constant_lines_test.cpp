// The shared constant-lines record: accessors, the redraw rule of each window, the pen set-up's apply.
#include "monitor/constant_lines.h"

#include <gtest/gtest.h>

#include <thread>

namespace ostrevia {
namespace {

TEST(ConstantLines, ValueAndColourChangesMarkTheLineChanged) {
  TConstantLines lines;
  EXPECT_EQ(lines.GetColour(0), 12615808u);
  lines.SetTag(0, "T");
  lines.SetUnit(0, "U");
  lines.SetName(0, "N");
  lines.SetEnabled(0, true);
  EXPECT_FALSE(lines.GetChanged(0));  // texts and enabling do not
  lines.SetValue(0, 100);
  EXPECT_TRUE(lines.GetChanged(0));
  EXPECT_FALSE(lines.GetChanged(1));
  lines.SetChanged(0, false);
  lines.SetColour(0, 255);
  EXPECT_TRUE(lines.GetChanged(0));
  const ConstantLine l = lines.Line(0);
  EXPECT_EQ(l.Value, 100);
  EXPECT_EQ(l.Colour, 255u);
  EXPECT_EQ(l.Tag, "T");
  EXPECT_EQ(l.Unit, "U");
  EXPECT_EQ(l.Name, "N");
  EXPECT_TRUE(l.Enabled);
  // Other line numbers read a default line and change nothing.
  lines.SetValue(2, 7);
  lines.SetValue(-1, 7);
  EXPECT_EQ(lines.GetValue(2), 0);
  EXPECT_EQ(lines.Lines()[1].Value, 0);
}

TEST(ConstantLines, TheFirstWindowToRedrawConsumesAChangeAndTheLastSetsEnabled) {
  TConstantLines lines;
  lines.SetValue(0, 100);
  lines.SetChanged(0, false);
  lines.SetValue(0, 50);  // changed in one window's constants dialog

  // Window A redraws first: it empties its series and draws at 50.
  ConstantRedraw a = lines.TakeRedraw(0, true);
  EXPECT_TRUE(a.Draw);
  EXPECT_TRUE(a.ClearFirst);
  EXPECT_EQ(a.Value, 50);
  // Window B keeps its earlier points and adds the new ones beside them.
  ConstantRedraw b = lines.TakeRedraw(0, true);
  EXPECT_TRUE(b.Draw);
  EXPECT_FALSE(b.ClearFirst);
  EXPECT_TRUE(lines.GetEnabled(0));
  // A window whose series is hidden disables the line until a window with it visible redraws.
  EXPECT_FALSE(lines.TakeRedraw(0, false).Draw);
  EXPECT_FALSE(lines.GetEnabled(0));
  lines.TakeRedraw(0, true);
  EXPECT_TRUE(lines.GetEnabled(0));
}

TEST(ConstantLines, ThePenSetupEnablesNamedLinesOnly) {
  TConstantLines lines;
  lines.SetColour(1, 4242);
  const std::array<TConstantLines::Fields, 2> fields = {TConstantLines::Fields{"Alta", "TA", "C", 100},
                                                        TConstantLines::Fields{"", "TB", "C", 0}};
  auto visible = lines.ApplyPenSetup(true, fields);
  EXPECT_TRUE(visible[0]);
  EXPECT_FALSE(visible[1]);
  EXPECT_TRUE(lines.GetEnabled(0));
  EXPECT_TRUE(lines.GetChanged(0));
  EXPECT_EQ(lines.GetValue(0), 100);
  EXPECT_EQ(lines.GetName(0), "Alta");
  EXPECT_EQ(lines.GetTag(0), "TA");
  EXPECT_FALSE(lines.GetEnabled(1));
  EXPECT_EQ(lines.GetColour(1), 4242u);  // colours are not the pen set-up's

  visible = lines.ApplyPenSetup(false, fields);
  EXPECT_FALSE(visible[0]);
  EXPECT_FALSE(visible[1]);
  EXPECT_FALSE(lines.GetEnabled(0));
  EXPECT_EQ(lines.GetValue(0), 100);  // the group off only disables
}

TEST(ConstantLines, ReadersOnAnotherThreadSeeWholeLines) {
  TConstantLines lines;
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      lines.ApplyPenSetup(true, {TConstantLines::Fields{"N" + std::to_string(i), "T" + std::to_string(i), "U", i},
                                 TConstantLines::Fields{"M", "S", "V", -i}});
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const ConstantLine l = lines.Line(0);
    if (l.Enabled) {
      EXPECT_EQ(l.Name, "N" + std::to_string(l.Value));
    }
  }
  writer.join();
}

}  // namespace
}  // namespace ostrevia
