/*
 * Checks the arithmetic that lays out one value panel and the column that holds such panels, with
 * plain numbers and no window. Metrics fixes the label heights, so a case varies just the panel's
 * height and the font size it had before. Check runs the arrangement for one kind of panel and
 * compares its four results. The column cases test size and count together, since the divisor of
 * the height need not be the count.
 */
#include "monitor/value_panel_layout.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

// A tag line of 13 pixels at the top (y 1), an 8-point value 13 high, a 12-point value 16 high, a
// 12-point text 16 high, a 13-pixel mark.
ValuePanelMetrics Metrics(int clientHeight) {
  return {.clientHeight = clientHeight,
          .unitTop = 1,
          .unitHeight = 13,
          .smallValueHeight = 13,
          .largeValueHeight = 16,
          .largeTextHeight = 16,
          .markHeight = 13};
}

struct ArrangeCase {
  const char* what;
  int clientHeight;
  int pointsBefore;
  ValuePanelArrangement expected;  // tag line, points, value top, mark top
};

void Check(ValuePanelKind kind, const ArrangeCase& c) {
  SCOPED_TRACE(c.what);
  const ValuePanelArrangement a = ArrangeValuePanel(kind, Metrics(c.clientHeight), c.pointsBefore);
  EXPECT_EQ(a.tagLineVisible, c.expected.tagLineVisible);
  EXPECT_EQ(a.valuePoints, c.expected.valuePoints);
  EXPECT_EQ(a.valueTop, c.expected.valueTop);
  EXPECT_EQ(a.markTop, c.expected.markTop);
}

// The tag line shows when its 13 pixels and the value's height fit: 13 + 16 = 29 does, 28 does
// not. With it, the value tops agree with 1 + (height - 13) / 2, so 40 gives 14. Without it, value
// and mark are centred separately: at 17 they get (17 - 16) / 2 = 0 and (17 - 13) / 2 = 2.
TEST(ValuePanelLayout, MonitoringPanelHoldsItsFontAndPlacesTheValueUnderTheUnit) {
  const ArrangeCase cases[] = {
      {"tall: value at half the rest below the unit's top, mark centred on it", 40, 12, {true, 12, 14, 15}},
      {"tag line just fits beside a 12-point value", 29, 12, {true, 12, 9, 10}},
      {"one pixel short of the tag line: both centred", 28, 12, {false, 12, 6, 7}},
      {"panel as high as a 12-point text keeps 12 points", 16, 12, {false, 12, 0, 1}},
      {"panel lower than a 12-point text drops to 8 points", 15, 12, {false, 8, 1, 1}},
      {"panel as high as a 12-point text keeps 8 points", 16, 8, {false, 8, 1, 1}},
      {"higher than a 12-point text: back to 12, tag judged with the 8-point value", 17, 8, {false, 12, 0, 2}},
      {"back to 12 with room for the tag line", 30, 8, {true, 12, 9, 10}},
      {"tag line fits the 8-point value only, then placed as 12", 27, 8, {true, 12, 8, 9}},
      {"smaller than the labels: negative halves truncate toward zero", 8, 8, {false, 8, -2, -2}},
  };
  for (const auto& c : cases) Check(ValuePanelKind::Monitoring, c);
}

// At 26 the tag line fits the earlier 8-point value exactly, yet 12 points are placed in the 12
// pixels left: 14 + (12 - 16) / 2 = 12 for the value, and 14 + (12 - 13) / 2 = 14 for the mark, as
// -1 / 2 truncates to 0.
TEST(ValuePanelLayout, HistoryPanelFollowsTheHeightAndCentresBelowTheTagLine) {
  const ArrangeCase cases[] = {
      {"tall: value and check box centred below the tag line", 40, 12, {true, 12, 19, 20}},
      {"panel as high as a 12-point text takes 12 points", 16, 12, {false, 12, 0, 1}},
      {"panel lower than a 12-point text takes 8 points", 15, 12, {false, 8, 1, 1}},
      {"no hold: 8 points go back to 12 at equal heights", 16, 8, {false, 12, 0, 1}},
      {"space below the tag line lower than the value", 26, 8, {true, 12, 12, 14}},
  };
  for (const auto& c : cases) Check(ValuePanelKind::History, c);
}

TEST(ValuePanelLayout, ColumnsDivideTheirHeight) {
  // Monitoring divides 458 by 9 and gets 50; sixteen history panels get 407 / 16 = 25. The width
  // is one less than the column's, but stops at 0.
  const struct {
    ValuePanelKind kind;
    bool sixteen;
    int width, height;
    ValuePanelSize size;
    int count;
  } cases[] = {
      {ValuePanelKind::Monitoring, false, 108, 458, {107, 50}, 8},  // a ninth left for the button
      {ValuePanelKind::Monitoring, true, 108, 458, {107, 50}, 8},   // monitoring has no sixteen panels
      {ValuePanelKind::History, false, 108, 407, {107, 50}, 8},
      {ValuePanelKind::History, true, 108, 407, {107, 25}, 16},
      {ValuePanelKind::History, true, 0, 10, {0, 0}, 16},  // a collapsed column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " sixteen " << c.sixteen);
    EXPECT_EQ(ValueColumnPanelSize(c.kind, c.sixteen, c.width, c.height), c.size);
    EXPECT_EQ(ValueColumnPanelCount(c.kind, c.sixteen), c.count);
  }
}

}  // namespace
}  // namespace ostrevia
