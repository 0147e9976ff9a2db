#include "monitor/monitoring_loader.h"

namespace ostrevia {

LoadedMonitoringWindows LoadMonitoringWindows(const MonitoringFile& file, const MonitoringLoadResult& read,
                                              const MonitoringWindowSteps& steps, const PenSetupTexts& texts) {
  LoadedMonitoringWindows out;
  const auto say = [&](const std::string& text) {
    if (steps.Say) steps.Say(text);
  };
  // The one pen set-up dialog carries its constants group from section to section: a section without
  // constant lines is applied with the group as the section before it left it.
  bool constantsOn = false;
  std::array<ConstantLineSetup, 2> constantFields{};
  for (MonitoringSetup setup : file.Windows) {
    if (setup.Constants) {
      constantsOn = true;
      constantFields = setup.ConstantLines;
    } else if (constantsOn) {
      setup.Constants = true;
      for (int i = 0; i < 2; ++i) {
        setup.ConstantLines[i] = constantFields[i];
        setup.ConstantLines[i].Enabled = false;  // in the group's fields, not read from this section
      }
    }
    MonitorWindow* window = steps.CreateWindow();
    if (!window) return out;
    MonitoringSetup shown;
    const PenSetupResult r = ApplyLoadedSetup(*window, setup, texts, &shown);
    if (steps.ShowInDialog) steps.ShowInDialog(shown);
    size_t notFound = 0;
    for (const std::string& m : r.Messages) {
      std::string text = window->Caption + ": " + m;
      if (m == texts.DeviceNotFound && notFound < r.PensNotFound.size()) {
        const int k = r.PensNotFound[notFound++];
        text += " (Pena " + std::to_string(k + 1) + ": \"" + setup.Pens[k].DeviceName + "\")";
      }
      say(text);
    }
    if (r.NotRecording) {
      const std::string& named = r.NotRecordedFile;
      out.notRecording.push_back(!named.empty() ? named : HistoryFileNameOf(RepairHistoryFileName(setup.HistoryFileName)));
    }
    if (steps.WindowApplied) steps.WindowApplied(*window);
    ++out.windows;
  }
  // The window of the section that stopped the reading was created before the bad number was met.
  if (read.StoppedWindow) {
    MonitorWindow* window = steps.CreateWindow();
    if (!window) return out;
    SetLoadedSeries(*window, *read.StoppedWindow);
    if (steps.WindowApplied) steps.WindowApplied(*window);
    ++out.windows;
  }
  return out;
}

}  // namespace ostrevia
