/*
 * Computes where a value panel puts its value and mark, which text size it uses, and how large the
 * panels of a column are. ArrangeValuePanel picks the size first, because the positions depend on
 * that size's height. The functions keep no state: the caller passes in the current size and gets
 * the next one back.
 */
#include "monitor/value_panel_layout.h"

#include <algorithm>

namespace ostrevia {
namespace {

// Centres a part of the given height in a span; halves are truncated.
int Centred(int spanTop, int spanHeight, int partHeight) { return spanTop + (spanHeight - partHeight) / 2; }

// In a monitoring panel an exact fit keeps the current size: with a large text height of 40, a
// client height of 39 gives small, 41 large, and 40 changes nothing.
int NextValuePoints(ValuePanelKind kind, const ValuePanelMetrics& m, int valuePoints) {
  if (kind == ValuePanelKind::History) {
    return m.clientHeight < m.largeTextHeight ? kSmallValuePoints : kLargeValuePoints;
  }
  if (m.largeTextHeight > m.clientHeight) return kSmallValuePoints;
  if (valuePoints == kSmallValuePoints && m.largeTextHeight < m.clientHeight) return kLargeValuePoints;
  return valuePoints;
}

}  // namespace

ValuePanelArrangement ArrangeValuePanel(ValuePanelKind kind, const ValuePanelMetrics& m, int valuePoints) {
  ValuePanelArrangement a;
  const int currentValueHeight = valuePoints == kSmallValuePoints ? m.smallValueHeight : m.largeValueHeight;
  // Judged with the size shown on entry, not the one chosen on the next line.
  a.tagLineVisible = m.clientHeight >= m.unitHeight + currentValueHeight;
  a.valuePoints = NextValuePoints(kind, m, valuePoints);
  const int valueHeight = a.valuePoints == kSmallValuePoints ? m.smallValueHeight : m.largeValueHeight;

  if (a.valuePoints == kLargeValuePoints && a.tagLineVisible) {
    if (kind == ValuePanelKind::Monitoring) {
      // The value sits half the remaining height below the unit's top; the mark is centred on it.
      a.valueTop = (m.clientHeight - m.unitHeight) / 2 + m.unitTop;
      a.markTop = Centred(a.valueTop, valueHeight, m.markHeight);
    } else {
      const int lineBottom = m.unitTop + m.unitHeight;
      a.valueTop = Centred(lineBottom, m.clientHeight - lineBottom, valueHeight);
      a.markTop = Centred(lineBottom, m.clientHeight - lineBottom, m.markHeight);
    }
  } else {
    a.valueTop = Centred(0, m.clientHeight, valueHeight);
    a.markTop = Centred(0, m.clientHeight, m.markHeight);
  }
  return a;
}

int ValueColumnPanelCount(ValuePanelKind kind, bool sixteenPanels) {
  return kind == ValuePanelKind::History && sixteenPanels ? 16 : 8;
}

ValuePanelSize ValueColumnPanelSize(ValuePanelKind kind, bool sixteenPanels, int columnWidth,
                                    int columnHeight) {
  // Monitoring divides by 9 for its 8 panels, leaving one panel's height free: 450 gives 50 each,
  // 400 used.
  const int rows = kind == ValuePanelKind::Monitoring ? 9 : ValueColumnPanelCount(kind, sixteenPanels);
  return {std::max(0, columnWidth - 1), std::max(0, columnHeight) / rows};
}

}  // namespace ostrevia
