#include "monitor/pen_setup_apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/file_name.h"
#include "base/input_file.h"
#include "base/message_catalogue.h"
#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "devices/device_list.h"
#include "devices/network_config.h"
#include "link/serial_link.h"
#include "monitor/history_recorder.h"
#include "monitor/poll_loop.h"

namespace ostrevia {
namespace {

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

HistoryFileSource Description(const MonitoringSetup& dialog) {
  HistoryFileSource d;
  for (int k = 0; k < kMonitorPens; ++k) {
    d.DeviceLabels[k] = dialog.Pens[k].DeviceName;
    d.ParameterNames[k] = dialog.Pens[k].ParameterName;
    d.Tags[k] = dialog.Pens[k].Tag;
    d.Units[k] = dialog.Pens[k].Unit;
  }
  for (int k = kMonitorPens; k < 16; ++k) d.DeviceLabels[k] = std::string(kNoDeviceText);
  d.FileName = HistoryFileNameOf(dialog.HistoryFileName);
  d.RateSeconds = static_cast<uint16_t>(std::clamp(dialog.RateSeconds, kMinRateSeconds, kMaxRateSeconds));
  return d;
}

// With no baud entry selected nothing is opened.
bool OpenLinkOf(const MonitorEnvironment& env) {
  const std::optional<uint16_t> baud = SelectedBaudField(env.BaudText);
  if (!baud) return false;
  if (env.OpenLink) return env.OpenLink(env.PortNumber, *baud);
  return DDM_OpenDriver(env.PortNumber, *baud);
}

bool LinkIsOpen(const MonitorEnvironment& env) { return env.LinkIsOpen ? env.LinkIsOpen() : DDM_IfDriverExist(); }

// Why `name` cannot be recorded into, or empty: an existing name must be a regular file, a new one
// must lie in a folder that exists and can be written.
std::string PathRefusal(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return {};
    return InputFileFailure{InputFileFailure::kNotRegular, static_cast<int>(st.st_mode & S_IFMT)}.Reason();
  }
  if (errno != ENOENT) return std::strerror(errno);
  const std::filesystem::path folder = std::filesystem::path(name).parent_path();
  const std::string dir = folder.empty() ? std::string(".") : folder.string();
  int why = 0;
  if (::stat(dir.c_str(), &st) != 0) why = errno;
  else if (!S_ISDIR(st.st_mode)) why = ENOTDIR;
  else if (::access(dir.c_str(), W_OK | X_OK) != 0) why = errno;
  if (why == 0) return {};
  return "a pasta \"" + dir + "\" não pode receber o arquivo (" + std::strerror(why) + ")";
}

// The other window that records into `name`, or none.
const MonitorWindow* WindowRecordingTo(const MonitorEnvironment& env, const MonitorWindow& self,
                                       const std::string& name) {
  for (const MonitorWindow* other : env.Windows) {
    if (other == &self || !other->Recorder) continue;
    if (SameHistoryFile(other->Recorder->FileName, name)) return other;
  }
  return nullptr;
}

struct Refusal {
  std::string Message, File;
};

// The history file as typed and as recorded (".hst" added): refused when the name typed is something
// other than a file, when the file recorded is not one or cannot be made, or when another window
// records it.
Refusal HistoryFileRefusal(const MonitorWindow& w, const std::string& typed, const std::string& recorded,
                           const PenSetupTexts& texts) {
  struct stat st;
  for (const std::string* name : {&typed, &recorded}) {
    if (name == &typed && (typed == recorded || ::stat(typed.c_str(), &st) != 0)) continue;
    if (const std::string why = PathRefusal(*name); !why.empty())
      return {FillPlaceholders(texts.NotAFile, {*name, why}), *name};
  }
  if (const MonitorWindow* other = WindowRecordingTo(w.Env, w, recorded))
    return {FillPlaceholders(texts.FileInUse, {recorded, other->Caption}), recorded};
  return {};
}

}  // namespace

bool SameHistoryFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && ca == cb;
}

std::string RepairHistoryFileName(const std::string& field) {
  const size_t slash = field.rfind('/');
  if (slash == std::string::npos) return RepairFileName(field);
  return field.substr(0, slash + 1) + RepairFileName(field.substr(slash + 1));
}

std::string HistoryFileNameOf(const std::string& field) {
  return field.find(".hst") == std::string::npos ? field + ".hst" : field;
}

PenSetupResult ApplyPenSetup(MonitorWindow& w, MonitoringSetup& dialog, bool& continueHistory,
                          const ApplyQuestions& questions, const PenSetupTexts& texts) {
  PenSetupResult result;
  MonitorEnvironment& env = w.Env;
  // 1. The poll pauses; it is restored whichever way the apply ends.
  const MonitorPollPause pause(env.Poll, env.AutoComm);

  // 2. Decimals.
  for (const PenSetup& row : dialog.Pens) {
    if (ParseDecimals(row.Decimals) < 0) {
      result.Messages.push_back(texts.Decimals);
      return result;
    }
  }

  // 3. History file: a name, without characters a file name cannot hold, and what to do with a file
  // that exists. The name checked is the one the recorder will write (".hst" added). Questions are
  // asked without the network lock.
  if (dialog.History) {
    const HistoryFileSource description = Description(dialog);
    if (dialog.HistoryFileName.empty()) {
      result.Messages.push_back(texts.EmptyFileName);
      return result;
    }
    const std::string repaired = RepairHistoryFileName(dialog.HistoryFileName);
    if (repaired != dialog.HistoryFileName) {
      if (questions.ReplaceInvalidCharacters && questions.ReplaceInvalidCharacters(texts.InvalidCharacters)) {
        dialog.HistoryFileName = repaired;
        result.NameRepaired = true;
      }
      return result;
    }
    // A name that is not a file (a device, a folder) is not turned into another by the ".hst" added,
    // and a file another window records is not recorded twice. Nothing is asked of such a file; the
    // pens go on without recording.
    if (const Refusal refused = HistoryFileRefusal(w, dialog.HistoryFileName, description.FileName, texts);
        !refused.Message.empty()) {
      result.Messages.push_back(refused.Message);
      result.NotRecording = true;
      result.NotRecordedFile = refused.File;
    } else {
      if (FileExists(description.FileName)) {
        if (!continueHistory) {
          const auto answer =
              questions.ExistingFile ? questions.ExistingFile(texts.FileExists) : ApplyQuestions::Existing::Cancel;
          if (answer == ApplyQuestions::Existing::Cancel) return result;
          if (answer == ApplyQuestions::Existing::Continue) {
            continueHistory = true;
          } else if (w.Recorder) {
            std::lock_guard lock(NetworkLock());
            w.DropRecorder();
          }
        }
      } else {
        continueHistory = false;
      }
      // A file to be continued by a new recorder must be one, and must end with a whole record. One that
      // is not is left as it is and not recorded into; the rest of the set-up goes on.
      if (!w.Recorder && continueHistory) {
        std::string why;
        const ContinuedFile prepared = PrepareContinuedFile(description.FileName, &why);
        if (prepared == ContinuedFile::kRefused) {
          result.Messages.push_back(why);
          result.NotRecording = true;
          result.NotRecordedFile = description.FileName;
        }
        if (prepared == ContinuedFile::kEmpty) continueHistory = false;  // nothing to continue: a new file
      }
    }
  }

  std::unique_lock lock(NetworkLock());
  // 4. Pens.
  bool found = false;
  for (int k = 0; k < kMonitorPens; ++k) {
    PenSetup& row = dialog.Pens[k];
    MonitorPen& pen = w.Pens[k];
    Device* d = env.Devices.FindByName(row.DeviceName);
    pen.PenDevice = d;
    if (!d) {
      pen.ValueText = "----";
      row.Tag.clear();
      row.Unit.clear();
      row.Decimals.clear();
      row.ParameterName.clear();
      pen.SeriesVisible = false;
      w.Settings[k].Enabled = false;
      if (row.DeviceName != kNoDeviceText) {
        result.Messages.push_back(texts.DeviceNotFound);
        result.PensNotFound.push_back(k);
      } else {
        row.DeviceName = std::string(kNoDeviceText);
      }
    } else {
      d->Title = dialog.Title;
      pen.SeriesVisible = true;
      d->Polling = 1;
      w.Settings[k].Enabled = true;
      // The history writer takes title, decimals and units from the pen's device by pen position.
      for (int j = 0; j < kMonitorPens; ++j) {
        d->Decimals[j] = static_cast<uint8_t>(std::max(0, ParseDecimals(dialog.Pens[j].Decimals)));
        d->Unit[j] = dialog.Pens[j].Unit;
      }
      found = true;
    }
    pen.ParameterName = row.ParameterName;
    pen.DeviceName = row.DeviceName;
    if (row.Tag.empty()) row.Tag = row.ParameterName;
    pen.TagLabel = row.Tag;
    pen.UnitLabel = row.Unit;
    pen.Decimals = static_cast<int8_t>(std::max(0, ParseDecimals(row.Decimals)));
    w.Settings[k].Decimals = pen.Decimals;
  }

  // 5. Title.
  w.Title = dialog.Title;

  // 6, 7. The recorder, from the description as the rows read now.
  if (dialog.History && !result.NotRecording) {
    const HistoryFileSource now = Description(dialog);
    const auto create = [&](int mode) {
      std::string why;
      w.Recorder = HistoryFile::Create(now, mode, &env.ConstantLines, &why, &env.Recorders);
      if (!w.Recorder) {
        result.Messages.push_back(why);
        result.NotRecording = true;
        result.NotRecordedFile = now.FileName;
        return;
      }
      w.Recorder->SetAlarmSettings(w.Settings.data());
      w.Caption = dialog.HistoryFileName + texts.CaptionSuffix;
    };
    if (!w.Recorder) {
      create(continueHistory ? kOpenAppend : kOpenNew);
    } else if (w.Recorder->Differs(now)) {
      if (!continueHistory) {
        // Asked once the pens are applied, after what they had to say, and without the lock.
        lock.unlock();
        if (questions.ShowMessage) {
          for (const std::string& message : result.Messages) questions.ShowMessage(message);
          result.Messages.clear();
        }
        const bool createAnew = questions.CreateNewHistory && questions.CreateNewHistory(texts.CreateNewHistory);
        lock.lock();
        if (!createAnew) return result;
        w.DropRecorder();
        create(kOpenNew);
      } else {
        result.Messages.push_back(texts.PensChanged);
        continueHistory = false;
      }
    }
    if (w.Recorder) w.Recorder->SetRate(now.RateSeconds);
  }

  // 8. Constant lines.
  std::array<TConstantLines::Fields, 2> fields;
  for (int i = 0; i < 2; ++i) {
    const ConstantLineSetup& c = dialog.ConstantLines[i];
    fields[i] = {c.Name, c.Tag, c.Unit, c.Value};
  }
  const auto visible = env.ConstantLines.ApplyPenSetup(dialog.Constants, fields);
  for (int i = 0; i < 2; ++i) w.Constants[i].Visible = visible[i];

  // 9. The chart timer runs when a pen found its device.
  w.ChartTimerRunning = found;

  // 10. Use counts: the counts of the previous apply are given back, then those of this one taken.
  for (MonitorPen& pen : w.Pens) {
    if (pen.Counted && pen.CountedDevice) --pen.CountedDevice->UseCount;
    if (pen.SeriesVisible && pen.PenDevice) {
      ++pen.PenDevice->UseCount;
      pen.Counted = true;
    } else {
      pen.Counted = false;
    }
    pen.CountedDevice = pen.PenDevice;
  }

  // 11. The link.
  if (!LinkIsOpen(env) && !OpenLinkOf(env)) {
    std::string message = texts.PortBusy1 + std::to_string(env.PortNumber) + " " + texts.PortBusy2;
    if (!SelectedBaudField(env.BaudText)) message += "\n" + NoBaudSelectedLine(env.BaudText, texts.BaudLabel);
    result.Messages.push_back(std::move(message));
    result.HideDialog = true;
    return result;
  }

  // 12. The poll is restored as the pause ends; the dialog hides.
  result.Completed = true;
  result.HideDialog = true;
  return result;
}

void SetLoadedSeries(MonitorWindow& w, const MonitoringSetup& setup) {
  std::lock_guard lock(NetworkLock());
  // The constant lines read from the file: in the shared record and this window's series.
  for (int i = 0; i < 2; ++i) {
    const ConstantLineSetup& c = setup.ConstantLines[i];
    if (!c.Enabled) continue;
    TConstantLines& lines = w.Env.ConstantLines;
    lines.SetEnabled(i, true);
    lines.SetValue(i, c.Value);
    lines.SetTag(i, c.Tag);
    lines.SetUnit(i, c.Unit);
    lines.SetName(i, c.Name);
    lines.SetColour(i, c.Colour);
    w.Constants[i] = {true, c.Colour, c.Style, c.Width};
  }
  // The pens' series and alarm settings.
  for (int k = 0; k < kMonitorPens; ++k) {
    const PenSetup& p = setup.Pens[k];
    MonitorPen& pen = w.Pens[k];
    TPenSettings& s = w.Settings[k];
    pen.SeriesColour = p.Colour;
    s.Colour = p.Colour;
    pen.Style = p.Style;
    pen.Width = p.Width;
    pen.Sound = p.Sound;
    s.LoEnabled = p.LoEnabled;
    if (p.LoEnabled) s.LoLimit = p.LoLimit;
    s.HiEnabled = p.HiEnabled;
    if (p.HiEnabled) s.HiLimit = p.HiLimit;
    s.Recognize = p.Recognize;
    if (p.Recognize) w.RecognizeButton = true;
  }
}

PenSetupResult ApplyLoadedSetup(MonitorWindow& w, const MonitoringSetup& setup, const PenSetupTexts& texts,
                                MonitoringSetup* shown) {
  MonitoringSetup dialog = setup;
  {
    std::lock_guard lock(NetworkLock());
    // The pen rows: a device's parameter as its type lists it.
    for (PenSetup& row : dialog.Pens) {
      const Device* d = w.Env.Devices.FindByName(row.DeviceName);
      if (!d) continue;
      if (ChannelIndexByName(*d, row.ParameterName) < 0)
        row.ParameterName = d->ChannelCount > 0 ? d->ChannelNames[0] : std::string();
    }
  }
  SetLoadedSeries(w, setup);
  bool continueHistory = true;
  ApplyQuestions questions;
  questions.ReplaceInvalidCharacters = [](const std::string&) { return true; };
  questions.ExistingFile = [](const std::string&) { return ApplyQuestions::Existing::Continue; };
  questions.CreateNewHistory = [](const std::string&) { return true; };
  PenSetupResult result = ApplyPenSetup(w, dialog, continueHistory, questions, texts);
  if (result.NameRepaired) {
    std::vector<std::string> before = std::move(result.Messages);
    result = ApplyPenSetup(w, dialog, continueHistory, questions, texts);
    result.Messages.insert(result.Messages.begin(), before.begin(), before.end());
  }
  if (shown) *shown = dialog;
  return result;
}

}  // namespace ostrevia
