#pragma once
// A monitoring window's state without its widgets (the window shows it; headless monitoring runs on
// it alone): its pens with their devices, use counts, labels and alarm marks, the title, the history
// recorder, the constant-line series; and the operations that are not about widgets: the chart update,
// the close, and the set-up a window gives the .mon writer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "monitor/constant_lines.h"
#include "monitor/monitoring_setup.h"
#include "monitor/pen_rules.h"

namespace ostrevia {

class DeviceList;
class MonitorWindow;
class RecorderList;
class uThreadMain;
struct Device;

// Seconds a pen waits for its device's first data before it is charted with whatever the device holds.
inline constexpr int kFirstDataWaitSeconds = 11;

struct MonitorPen {
  Device* PenDevice = nullptr;      // the pen's device, or none
  Device* CountedDevice = nullptr;  // the device whose UseCount this pen raised
  bool Counted = false;
  std::string DeviceName{kNoDeviceText};
  std::string ParameterName{kNoDeviceText};
  std::string TagLabel, UnitLabel;  // the value panel's tag and unit
  int8_t Decimals = 0;
  bool SeriesVisible = false;
  uint32_t SeriesColour = 0;
  int32_t Style = kStyleSolid;
  int32_t Width = 1;
  bool Sound = false;
  std::string ValueText = "----";
  AlarmMark Mark;
  double WaitingSince = 0;  // when the updates began waiting for the device's first data; 0: not waiting
};

// A constant line as one window draws it.
struct ConstantSeries {
  bool Visible = false;
  uint32_t Colour = kConstantLineColour;
  int32_t Style = kStyleDotted;
  int32_t Width = 1;
};

// What the windows share: the lists and the link, the constant lines, the poll thread.
struct MonitorEnvironment {
  DeviceList& Devices;
  RecorderList& Recorders;
  TConstantLines& ConstantLines;
  uThreadMain& Poll;
  bool AutoComm = true;
  uint8_t PortNumber = 0;  // the network configuration's port and baud text, for opening the link
  std::string BaudText;    // an entry of the baud list, or a text that selects none (no opening then)
  std::function<bool()> LinkIsOpen;              // DDM_IfDriverExist unless set
  std::function<bool(uint8_t, uint16_t)> OpenLink;  // DDM_OpenDriver unless set
  double FirstSampleTime = 0;  // the first sample charted by any window since the program started
  // The monitoring windows that exist, oldest first: each window's model enters at its creation and
  // leaves at its destruction (a history file is recorded by one window only).
  std::vector<const MonitorWindow*> Windows;
};

class MonitorWindow {
 public:
  // Creation: pens empty with their design colours; the shared lines take the series' colour.
  MonitorWindow(MonitorEnvironment& env, std::string caption);
  // Destruction takes the recorder out of the recorder list (under the network lock, taken here).
  ~MonitorWindow();
  MonitorWindow(const MonitorWindow&) = delete;
  MonitorWindow& operator=(const MonitorWindow&) = delete;

  MonitorEnvironment& Env;
  std::string Caption;
  std::string Title;
  std::array<TPenSettings, kMonitorPens> Settings;
  std::array<MonitorPen, kMonitorPens> Pens;
  std::array<ConstantSeries, 2> Constants;
  std::unique_ptr<HistoryFile> Recorder;
  bool ChartTimerRunning = false;
  bool RecognizeButton = false;  // "&Reconhecer Alarmes" shown and enabled
  uint32_t AcquisitionCount = 0;
  bool Closing = false;

  // Takes the recorder out of the list and frees it (the caller holds the network lock).
  void DropRecorder();
};

struct PenUpdate {
  bool Charted = false;  // a point was added in this update
  PenReading Reading;
  double ReadingTime = 0;  // when the device read it; 0 when it keeps no time
  // Where the point stands: a valid reading at the time it was read; an invalid one (a failed read keeps
  // the time of the last good reading) or one without a time, at the update's Time.
  double Time = 0;
  bool Beep = false;
};

struct WindowUpdate {
  bool Ran = false;      // the poll is enabled and the window not closing
  bool HadData = false;  // at least one pen's device delivered: the counters moved
  double Time = 0;       // when the update looked at the devices: the clock read once it held the lock
  // The time the update's values stand at, as its printed line and status line show it: the newest of
  // its charted valid readings; Time when it has none.
  double ValuesTime = 0;
  uint32_t Count = 0;    // the acquisition number shown (the first update shows 0)
  std::array<PenUpdate, kMonitorPens> Pens;
  std::array<ConstantRedraw, 2> Constants;
};

// One chart update (TimerGraficoTimer): for every pen whose device is polled, its newest reading, the
// alarm evaluation and the value text; the recorder's DataSeen; the constant lines' redraw. A pen whose
// device has no data yet is left out of the update for up to 11 seconds. Takes the network lock for the
// reads, and reads `clock` only once it holds it: a poll step under way holds the lock for seconds when
// devices do not answer, and the values it leaves were read during it, not when the update began.
WindowUpdate UpdateMonitorWindow(MonitorWindow& window, const std::function<double()>& clock);
// The same at a fixed time.
WindowUpdate UpdateMonitorWindow(MonitorWindow& window, double now);

// "&Reconhecer Alarmes".
void RecognizeAlarms(MonitorWindow& window);

// FormClose after the question: every pen's device use count goes down (messages say what went
// wrong); the caller destroys the window afterwards.
std::vector<std::string> ReleaseMonitorWindow(MonitorWindow& window);

// The set-up the .mon writer stores for a window.
MonitoringSetup SetupOfWindow(const MonitorWindow& window);

}  // namespace ostrevia
