#pragma once
// Headless monitoring: what the main window holds for monitoring (the device and recorder lists, the
// network table, the constant lines, the two background threads) and its monitoring windows without
// widgets, for ostrevia-cli monitor and the tests. A session loads a .mon file as the program does,
// polls and records on its threads, and runs the windows' chart updates when asked.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/poll_threads.h"
#include "devices/device_list.h"
#include "devices/network_table.h"
#include "monitor/constant_lines.h"
#include "monitor/history_recorder.h"
#include "monitor/mon_file.h"
#include "monitor/monitor_model.h"
#include "monitor/pen_setup_apply.h"
#include "monitor/poll_walk.h"

namespace ostrevia {

class MonitoringSession {
 public:
  using Say = std::function<void(const std::string&)>;
  // say: what the program would show (messages of the loading and the apply, the recorder's
  // failures, "Pointer loosing "); called from any of the threads.
  explicit MonitoringSession(Say say);
  // Told on the poll thread when the link's port is lost (true, with its number) and when it is back
  // (false, the same number): once each. Set before the first Load.
  using LinkChange = std::function<void(bool lost, unsigned port)>;
  void SetLinkChange(LinkChange change) { linkChange_ = std::move(change); }
  // Stops the threads (a step under way ends first), frees the windows and closes the link.
  ~MonitoringSession();
  MonitoringSession(const MonitoringSession&) = delete;
  MonitoringSession& operator=(const MonitoringSession&) = delete;

  struct LoadOutcome {
    MonitoringLoadResult file;
    size_t windows = 0;  // windows created, the one of a section that stopped the reading included
    // The history files of windows set to record that do not (the file could not be created or
    // continued); those windows poll and chart all the same.
    std::vector<std::string> notRecording;
  };
  // LoadMonitoringFile: the communication settings, the network table (its devices), one window per
  // "Graph N" section applied with ContinueHistory set; then the poll is enabled (automatic
  // communication). The threads are started on the first load. A section that stops the reading
  // (a bad number) keeps its window, created and not applied; the sections after it are not read.
  LoadOutcome Load(const std::string& path);

  // One chart timer tick of every window, front (first loaded) to back, at the time each window's update
  // gets hold of the devices (after a poll step under way); or at a fixed time.
  std::vector<WindowUpdate> UpdateWindows();
  std::vector<WindowUpdate> UpdateWindows(double now);
  // Stops the poll, lets the step under way end, and stops both threads; no record is left half written.
  void Stop();

  // Records that fell due and could not be written, per history file; read it after Stop.
  const std::map<std::string, uint64_t>& LostRecords() const { return status_.LostRecords(); }

  int32_t PollPeriod() const { return poll_.GetPollPeriod(); }
  void SetPollPeriod(int32_t ms) { poll_.SetPollPeriod(ms); }
  bool PollEnabled() const { return poll_.GetPollEnabled(); }
  void SetAutoComm(bool on) { env_.AutoComm = on; }

  const std::vector<std::unique_ptr<MonitorWindow>>& Windows() const { return windows_; }
  DeviceList& Devices() { return devices_; }
  TConstantLines& ConstantLines() { return lines_; }
  MonitoringFile Settings() const { return file_; }
  // The .mon writer over this session's windows.
  bool Save(const std::string& path, std::string* error) const;

 private:
  void StartThreads();

  Say say_;
  DeviceList devices_;
  RecorderList recorders_;
  TConstantLines lines_;
  NetworkTable table_{};
  AppliedLabels applied_{};
  MonitoringFile file_;
  PollCursor cursor_;
  RecordingStatus status_;
  uThreadMain poll_;
  uThreadHist hist_;
  MonitorEnvironment env_;
  std::vector<std::unique_ptr<MonitorWindow>> windows_;
  bool started_ = false;
  LinkChange linkChange_;
  bool linkLost_ = false;  // as the poll thread last saw it
  unsigned lostPort_ = 0;
};

}  // namespace ostrevia
