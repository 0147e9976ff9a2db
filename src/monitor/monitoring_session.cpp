/*
 * Runs monitoring from a .mon file without widgets: one loop polls the devices, another runs the
 * recorders, and the caller asks for chart updates. Load starts the loops, rebuilds the devices
 * under a poll pause, then creates the windows, whose pens need those devices, and settles the
 * poll last. Save goes the other way, gathering the kept communication settings and the windows'
 * present state into a file.
 */
#include "monitor/monitoring_session.h"

#include <mutex>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "devices/network_config.h"
#include "link/serial_link.h"
#include "monitor/monitoring_loader.h"
#include "monitor/poll_loop.h"
#include "monitor/recorder_schedule.h"

namespace ostrevia {

// The environment refers to this session's own lists and poll, so the windows must not outlive it.
// Port 0 and an empty baud text stand until Load sets them.
MonitoringSession::MonitoringSession(Say say)
    : say_(std::move(say)),
      status_([this](const std::string& text) {
        if (say_) say_(text);
      }),
      env_{devices_, recorders_, lines_, poll_, true, 0, {}, {}, {}, 0, {}} {}

MonitoringSession::~MonitoringSession() {
  // The order matters: the loops end first, so no step runs while windows go; use counts are
  // lowered while the windows still exist; the driver closes last.
  Stop();
  for (auto& w : windows_) ReleaseMonitorWindow(*w);
  windows_.clear();
  DDM_CloseDriver();
}

void MonitoringSession::StartThreads() {
  if (started_) return;
  started_ = true;
  poll_.SetPollDevices([this] {
    PollDevices(devices_, cursor_, [this](const std::string& text) {
      if (say_) say_(text);
    });
    const std::optional<unsigned> lost = Link().LostPort();
    // Only a change is reported: losing port 3 gives one call (true, 3), further steps stay
    // silent, and recovery gives (false, 3) because lostPort_ keeps the number.
    if (lost.has_value() != linkLost_) {
      linkLost_ = lost.has_value();
      if (lost) lostPort_ = *lost;
      if (linkChange_) linkChange_(linkLost_, lostPort_);
    }
  });
  hist_.SetRunRecorders([this] { RunRecorders(recorders_, devices_, ProcessClockMs(), Now(), status_); });
  poll_.Start();
  hist_.Start();
}

void MonitoringSession::Stop() {
  poll_.SetPollEnabled(false);
  // A suspended loop runs no more steps; suspending waits for the one under way.
  poll_.Suspend();
  hist_.Suspend();
  poll_.Terminate();
  hist_.Terminate();
  poll_.Join();
  hist_.Join();
}

MonitoringSession::LoadOutcome MonitoringSession::Load(const std::string& path) {
  LoadOutcome out;
  if (!windows_.empty()) {
    // One monitoring file at a time: its windows hold the devices that loading would replace.
    out.file.outcome = MonitoringLoadResult::kNotOpened;
    out.file.message = "Não é possível abrir mais de um arquivo de Monitoração (.mon).";
    return out;
  }
  MonitoringFile file;
  out.file = LoadMonitoringFile(path, file);
  // Only an unopened file ends here, with the network untouched; a stopped reading goes on with
  // what was read before the bad number.
  if (out.file.outcome == MonitoringLoadResult::kNotOpened) return out;
  StartThreads();

  // Loading rebuilds the network: the devices of the table are replaced.
  {
    const MonitorPollPause pause(poll_, false);
    RemoveAppliedDevices(applied_, devices_);
    file_.PortNumber = file.PortNumber;
    file_.Comm.Baud = file.Comm.Baud;
    // A port number that does not fit 1..255 would, cut to 8 bits, reach another port: no port then.
    const bool portInRange = file.PortNumber >= 1 && file.PortNumber <= 255;
    if (!portInRange && say_) {
      say_("port number " + std::to_string(file.PortNumber) + " in " + path +
           " is outside 1 to 255: the link is not opened");
    }
    // For example, 259 cut to 8 bits would be port 3; here it becomes 0, while file_ keeps 259 for
    // Save.
    env_.PortNumber = portInRange ? static_cast<uint8_t>(file.PortNumber) : 0;
    env_.BaudText = file.Comm.Baud;
    if (out.file.TimeoutRead) {
      file_.Comm.Timeout = file.Comm.Timeout;
      std::lock_guard lock(NetworkLock());
      Link().line.Timeout = file.Comm.Timeout;
    }
    if (out.file.NetworkRead) {
      table_ = file.Comm.Rows;
      const auto applied = ApplyNetworkTable(table_, applied_, devices_, env_.PortNumber,
                                             SelectedBaudField(env_.BaudText).value_or(0));
      // A table that fails to apply is reported but does not end the load: its rows are kept and
      // the windows are still created.
      if (!applied.ok && say_) say_(applied.error);
      file_.Comm.Rows = table_;
    }
  }
  if (out.file.outcome == MonitoringLoadResult::kStopped && say_) say_(out.file.message);

  MonitoringWindowSteps steps;
  steps.CreateWindow = [this]() -> MonitorWindow* {
    if (windows_.size() >= static_cast<size_t>(kMaxMonitorWindows)) {
      if (say_) say_("O número máximo de Gráficos de monitoração que podem ser abertos é 8(oito)!");
      return nullptr;
    }
    windows_.push_back(std::make_unique<MonitorWindow>(env_, "Monitoração " + std::to_string(windows_.size() + 1)));
    // The pointer stays valid as windows_ grows, since the vector moves only the owning pointers.
    return windows_.back().get();
  };
  steps.Say = [this](const std::string& text) {
    if (say_) say_(text);
  };
  const LoadedMonitoringWindows loaded = LoadMonitoringWindows(file, out.file, steps);
  out.windows = loaded.windows;
  out.notRecording = loaded.notRecording;
  // The end of a loading: with automatic communication the poll runs.
  CommButtons buttons;
  AfterMonitoringFileLoaded(env_.AutoComm, poll_, buttons);
  return out;
}

std::vector<WindowUpdate> MonitoringSession::UpdateWindows() {
  std::vector<WindowUpdate> updates;
  // A window whose chart timer is stopped still gets an entry, with Ran false, so positions match
  // windows_. Passing Now itself lets each window read the clock once it holds the lock.
  for (auto& w : windows_) updates.push_back(w->ChartTimerRunning ? UpdateMonitorWindow(*w, Now) : WindowUpdate{});
  return updates;
}

std::vector<WindowUpdate> MonitoringSession::UpdateWindows(double now) {
  std::vector<WindowUpdate> updates;
  for (auto& w : windows_) updates.push_back(w->ChartTimerRunning ? UpdateMonitorWindow(*w, now) : WindowUpdate{});
  return updates;
}

bool MonitoringSession::Save(const std::string& path, std::string* error) const {
  // Starts from the communication settings kept by Load; the poll period and the windows are taken
  // as they are now.
  MonitoringFile f = file_;
  f.PollPeriod = poll_.GetPollPeriod();
  f.Windows.clear();
  for (const auto& w : windows_) f.Windows.push_back(SetupOfWindow(*w));
  return SaveMonitoringFile(path, f, error);
}

}  // namespace ostrevia
