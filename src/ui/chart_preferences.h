#pragma once
// What a chart window takes from the preferences when they change: a monitoring window and a history
// chart window implement it, and the main window hands every such child the new preference state
// (back and grid colours; a monitoring window also its scale flag and its time span).
#include "base/preferences.h"

namespace ostrevia {

class ChartPreferencesTarget {
 public:
  virtual ~ChartPreferencesTarget() = default;
  virtual void ApplyChartPreferences(const PreferenceState& preferences) = 0;
};

}  // namespace ostrevia
