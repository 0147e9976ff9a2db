#pragma once
// Where the parts of a value panel go after a resize, and how big each panel of a value column is.
// A value panel shows one pen: its tag (top left) and unit (top right) on one line, its value below in
// an 8- or 12-point font, and a mark beside the value: the alarm label of a monitoring window, the
// show/hide check box of a history chart. All sizes are pixels inside the panel; the caller measures
// the labels with its toolkit and applies the outcome.
//
// Monitoring panels switch the value font with a hold: 12 -> 8 only when a 12-point text is taller than
// the panel, 8 -> 12 only when it is lower (equal heights keep the font). History panels take 8 points
// exactly while the panel is lower than a 12-point text.

namespace ostrevia {

enum class ValuePanelKind { Monitoring, History };

inline constexpr int kSmallValuePoints = 8;
inline constexpr int kLargeValuePoints = 12;

struct ValuePanelMetrics {
  int clientHeight = 0;
  int unitTop = 0;            // the tag and unit line's top
  int unitHeight = 0;         // the tag and unit line's height
  int smallValueHeight = 0;   // the value label's height in the 8-point font
  int largeValueHeight = 0;   // ... in the 12-point font
  int largeTextHeight = 0;    // the pixel height of a 12-point font
  int markHeight = 0;         // the alarm label's or the check box's height
};

struct ValuePanelArrangement {
  bool tagLineVisible = false;
  int valuePoints = kLargeValuePoints;
  int valueTop = 0;
  int markTop = 0;
  friend bool operator==(const ValuePanelArrangement&, const ValuePanelArrangement&) = default;
};

// valuePoints is the value font the panel has now (8 or 12); the tag line is judged with that font.
ValuePanelArrangement ArrangeValuePanel(ValuePanelKind kind, const ValuePanelMetrics& metrics,
                                        int valuePoints);

struct ValuePanelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ValuePanelSize&, const ValuePanelSize&) = default;
};

// A monitoring column keeps a ninth of its height below its eight panels for its button; a history
// column divides its height among 8 panels, or 16 when the record needs sixteen.
ValuePanelSize ValueColumnPanelSize(ValuePanelKind kind, bool sixteenPanels, int columnWidth,
                                    int columnHeight);

// How many panels a column shows.
int ValueColumnPanelCount(ValuePanelKind kind, bool sixteenPanels);

}  // namespace ostrevia
