#pragma once
// The windows of a monitoring file: one per "Graph N" section, front to back, each created without the
// pen set-up dialog, filled from its section and applied as "&Aplicar" does with ContinueHistory set.
// The program (its monitoring windows) and ostrevia-cli monitor (windows without widgets) both load
// through here; they differ only in how a window is made and what follows its apply.
#include <functional>
#include <string>
#include <vector>

#include "monitor/mon_file.h"
#include "monitor/monitor_model.h"
#include "monitor/pen_setup_apply.h"

namespace ostrevia {

struct MonitoringWindowSteps {
  // A new window's model; none when no more windows may be opened (the loading ends there; the
  // creator has said why).
  std::function<MonitorWindow*()> CreateWindow;
  // After a window was applied (or, for the section that stopped the reading, only set up).
  std::function<void(MonitorWindow&)> WindowApplied;
  // The pen set-up dialog as the apply of a section left it (rows, title, history and constants
  // group): the group stays for the next "&Aplicar". None without a dialog.
  std::function<void(const MonitoringSetup&)> ShowInDialog;
  // What the program would show: the apply's messages, prefixed with the window's caption.
  std::function<void(const std::string&)> Say;
};

struct LoadedMonitoringWindows {
  size_t windows = 0;
  // The history files of windows set to record that do not (the file could not be created or continued).
  std::vector<std::string> notRecording;
};

// `read` is what the reader said of `file`: a section that stopped the reading keeps a window that is
// created and set up but not applied; the sections after it are not there.
LoadedMonitoringWindows LoadMonitoringWindows(const MonitoringFile& file, const MonitoringLoadResult& read,
                                              const MonitoringWindowSteps& steps, const PenSetupTexts& texts = {});

}  // namespace ostrevia
