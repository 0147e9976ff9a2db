/*
 * Keeps a monitoring window's state without widgets, from its entry in the shared window list to
 * the return of its devices' use counts. An update goes from a pen's device to the channel it
 * names, makes a reading, evaluates the alarm and returns the result for the caller to draw.
 * Device reads and use counts are touched under the network lock. ReleaseMonitorWindow comes
 * before destruction, because the destructor does not lower use counts.
 */
#include "monitor/monitor_model.h"

#include <algorithm>

#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "devices/device_list.h"

namespace ostrevia {

MonitorWindow::MonitorWindow(MonitorEnvironment& env, std::string caption) : Env(env), Caption(std::move(caption)) {
  for (int k = 0; k < kMonitorPens; ++k) {
    Settings[k].Colour = kPenColours[k];
    Pens[k].SeriesColour = kPenColours[k];
  }
  for (int i = 0; i < 2; ++i) Env.ConstantLines.SetColour(i, Constants[i].Colour);
  // The list holds a bare pointer, which the destructor erases, so the window must stay at one
  // address.
  Env.Windows.push_back(this);
}

MonitorWindow::~MonitorWindow() {
  std::erase(Env.Windows, this);
  if (!Recorder) return;
  std::lock_guard lock(NetworkLock());
  DropRecorder();
}

void MonitorWindow::DropRecorder() { Recorder.reset(); }

WindowUpdate UpdateMonitorWindow(MonitorWindow& w, double now) {
  return UpdateMonitorWindow(w, [now] { return now; });
}

WindowUpdate UpdateMonitorWindow(MonitorWindow& w, const std::function<double()>& clock) {
  WindowUpdate u;
  // Tested before the lock is taken, so a closing window or a disabled poll gets its empty update
  // without waiting for a poll step.
  if (w.Closing || !w.Env.Poll.GetPollEnabled()) return u;
  u.Ran = true;
  std::lock_guard lock(NetworkLock());
  const double now = clock();
  u.Time = now;
  double newest = 0;
  for (int k = 0; k < kMonitorPens; ++k) {
    MonitorPen& pen = w.Pens[k];
    Device* d = pen.PenDevice;
    if (!d || !d->Polling) continue;
    // The first data: the pen waits (without holding up the others) until the device has been read
    // once, or until the wait has lasted long enough.
    if (!d->HasData) {
      if (pen.WaitingSince == 0) pen.WaitingSince = now;
      // Times count in days, hence the 86400: a pen waiting since 45000.5 is 5 seconds in at about
      // 45000.500058 and is skipped; from 11 seconds on it proceeds even without data.
      if ((now - pen.WaitingSince) * 86400.0 < kFirstDataWaitSeconds) continue;
    }
    if (w.Recorder) w.Recorder->SetDataSeen();
    // Set before the channel lookup, so the acquisition number moves even when the device has no
    // channel of the pen's name.
    u.HadData = true;
    const int c = ChannelIndexByName(*d, pen.ParameterName);
    if (c < 0 || !HasValueAt(*d, c, 0)) continue;
    // A counter's exact count when the read kept one (its float rounds it past 2^24).
    const std::optional<int64_t>& exact = d->ExactReading[static_cast<size_t>(c)];
    const double raw = exact ? static_cast<double>(*exact) : d->Values[static_cast<size_t>(c)][0];
    PenUpdate& p = u.Pens[k];
    p.Charted = true;
    p.Reading = ReadingFromRaw(raw, pen.Decimals);
    const auto& times = d->Times;
    if (static_cast<size_t>(c) < times.size() && !times[static_cast<size_t>(c)].empty())
      p.ReadingTime = times[static_cast<size_t>(c)][0];
    p.Time = p.Reading.Valid && p.ReadingTime != 0 ? p.ReadingTime : now;
    if (p.Reading.Valid && p.ReadingTime != 0) newest = std::max(newest, p.ReadingTime);
    if (w.Env.FirstSampleTime == 0) w.Env.FirstSampleTime = p.Time;
    // An invalid reading skips the evaluation: the alarm mark stays as it was and Beep stays
    // false, while the value text is still replaced.
    if (pen.DeviceName != kNoDeviceText && w.Settings[k].Enabled && p.Reading.Valid)
      p.Beep = EvaluateAlarm(w.Settings[k], pen.Mark, p.Reading.Value, pen.Sound);
    pen.ValueText = p.Reading.Text;
  }
  u.ValuesTime = newest != 0 ? newest : now;
  if (u.HadData) u.Count = w.AcquisitionCount++;
  for (int i = 0; i < 2; ++i) u.Constants[i] = w.Env.ConstantLines.TakeRedraw(i, w.Constants[i].Visible);
  return u;
}

void RecognizeAlarms(MonitorWindow& w) {
  // AcknowledgeAlarms takes the marks as one array, but they live inside the pens, so they are
  // copied out and written back.
  std::array<AlarmMark, kMonitorPens> marks;
  for (int k = 0; k < kMonitorPens; ++k) marks[k] = w.Pens[k].Mark;
  AcknowledgeAlarms(w.Settings, marks);
  for (int k = 0; k < kMonitorPens; ++k) w.Pens[k].Mark = marks[k];
}

std::vector<std::string> ReleaseMonitorWindow(MonitorWindow& w) {
  std::vector<std::string> messages;
  std::lock_guard lock(NetworkLock());
  w.Closing = true;
  // Call this once per window: the pens keep their device pointers, so a second call would lower
  // the counts again. A device on two pens goes down by two.
  for (MonitorPen& pen : w.Pens) {
    if (!pen.PenDevice) continue;
    if (pen.PenDevice->Name != kNoDeviceText) {
      if (pen.PenDevice->UseCount > 0) --pen.PenDevice->UseCount;
    } else {
      messages.emplace_back("Error in FormGraph:FormClose");
    }
  }
  return messages;
}

MonitoringSetup SetupOfWindow(const MonitorWindow& w) {
  MonitoringSetup s;
  s.Title = w.Title;
  for (int k = 0; k < kMonitorPens; ++k) {
    const MonitorPen& pen = w.Pens[k];
    const TPenSettings& set = w.Settings[k];
    PenSetup& p = s.Pens[k];
    p.DeviceName = pen.DeviceName;
    p.ParameterName = pen.ParameterName;
    p.Tag = pen.TagLabel;
    p.Unit = pen.UnitLabel;
    p.Decimals = std::to_string(pen.Decimals);
    p.Colour = pen.SeriesColour;
    p.Style = pen.Style;
    p.Width = pen.Width;
    p.Sound = pen.Sound;
    p.LoEnabled = set.LoEnabled;
    p.LoLimit = set.LoLimit;
    p.HiEnabled = set.HiEnabled;
    p.HiLimit = set.HiLimit;
    p.Recognize = set.Recognize;
  }
  // Value, tag, unit and enabling come from the lines that the windows share; colour, style and
  // width are this window's own.
  const auto lines = w.Env.ConstantLines.Lines();
  for (int i = 0; i < 2; ++i) {
    ConstantLineSetup& c = s.ConstantLines[i];
    c.Enabled = lines[i].Enabled;
    c.Value = lines[i].Value;
    c.Tag = lines[i].Tag;
    c.Unit = lines[i].Unit;
    c.Name = lines[i].Name;
    c.Colour = w.Constants[i].Colour;
    c.Style = w.Constants[i].Style;
    c.Width = w.Constants[i].Width;
  }
  s.Constants = lines[0].Enabled || lines[1].Enabled;
  if (w.Recorder && !w.Recorder->FileName.empty()) {
    s.History = true;
    s.HistoryFileName = w.Recorder->FileName;
    s.RateSeconds = w.Recorder->RateSeconds;
  }
  return s;
}

}  // namespace ostrevia
