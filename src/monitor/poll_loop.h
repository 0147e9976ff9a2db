#pragma once
// The monitoring poll step PollDevices (run by uThreadMain while PollEnabled is set) and the rules of
// who sets and clears PollEnabled: the play and stop communication buttons, the pause around a pen
// set-up's apply, the end of a monitoring file's loading, the last monitoring window closed.
#include <functional>
#include <optional>
#include <string>

#include "monitor/poll_walk.h"

namespace ostrevia {

class DeviceList;
class uThreadMain;
struct Device;

// Shown when the walk finds an empty entry in the device list.
inline constexpr const char* kPointerLostText = "Pointer loosing ";

// What the poll step does on the link; the program's own link unless a test says otherwise.
struct PollLink {
  std::function<bool()> IsOpen;           // DDM_IfDriverExist
  std::function<void()> Close;            // DDM_CloseDriver
  std::function<int(Device&)> Read;       // ReadDeviceValues: 0 on success
  std::function<int()> Status;            // CommStatus after a failed read
  std::function<void(std::string)> SetStatusText;  // CommStatusText
  // The port a lost link is retrying (SerialLink::LostPort); unset or nullopt: not lost. While it is
  // lost the devices stay polled, each read fails at once, and the status line names the port.
  std::function<std::optional<unsigned>()> LostPort;
  static PollLink Program();
};

// One poll step. The caller holds the network lock (the poll thread's step does). reportToUi is given
// "Pointer loosing " to show on the user-interface thread; it must not wait for that thread.
void PollDevices(DeviceList& devices, PollCursor& cursor, const std::function<void(const std::string&)>& reportToUi,
                 const PollLink& link = PollLink::Program());

// The main window's play and stop communication buttons.
struct CommButtons {
  bool Visible = false;  // shown only while automatic communication is off
  bool PlayEnabled = false;
  bool StopEnabled = false;
};
void PlayComm(uThreadMain& poll, CommButtons& buttons);   // SButtonPlayCommClick
void StopComm(uThreadMain& poll, CommButtons& buttons);   // SButtonStopCommClick
// After a monitoring file was loaded: the poll runs with automatic communication; without it the play
// button is offered when neither button is enabled. The pen set-up dialog's hiding does the latter.
void AfterMonitoringFileLoaded(bool autoComm, uThreadMain& poll, CommButtons& buttons);
void AfterPenDialogHidden(bool autoComm, CommButtons& buttons);
// The last monitoring window closed: the poll stops and both buttons are disabled.
void AfterLastMonitorWindowClosed(uThreadMain& poll, CommButtons& buttons);

// Clears PollEnabled for an operation of the user-interface thread that uses the link or changes the
// device list, and restores it when it ends (however it ends): set with automatic communication,
// otherwise as it was. Take the network lock after constructing it, which waits for a running step.
class MonitorPollPause {
 public:
  MonitorPollPause(uThreadMain& poll, bool autoComm);
  ~MonitorPollPause();
  MonitorPollPause(const MonitorPollPause&) = delete;
  MonitorPollPause& operator=(const MonitorPollPause&) = delete;
  bool WasEnabled() const { return wasEnabled_; }

 private:
  uThreadMain& poll_;
  bool autoComm_;
  bool wasEnabled_;
};

}  // namespace ostrevia
