#include "monitor/history_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/input_file.h"
#include "base/ole_datetime.h"
#include "devices/device_list.h"
#include "history/history_reader.h"
#include "monitor/pen_rules.h"
#include "monitor/recorder_schedule.h"

namespace ostrevia {
namespace {

using history::kCurrentBlockSize;
using history::kCurrentHeaderSize;
using history::kCurrentSampleSize;
using history::kPenRecordSize;

// Slots 9 and 10 (0-based 8 and 9) record the constant lines when no device has their label.
int ConstantLineOfSlot(int slot) { return slot == 8 ? 0 : slot == 9 ? 1 : -1; }

// The decimals of a slot: its pen's when the recorder has the window's pen settings, else the
// device's at the slot's position.
uint8_t SlotDecimals(const HistoryFile& recorder, int slot, const Device& d) {
  if (slot < 8 && recorder.AlarmSettings) return static_cast<uint8_t>(recorder.AlarmSettings[slot].Decimals);
  return slot < kDeviceChannels ? d.Decimals[slot] : 0;
}

std::array<ConstantLine, 2> CurrentLines(const HistoryFile& recorder) {
  if (!recorder.ConstantLines) return {};
  return recorder.ConstantLines->Lines();
}

// A float kept as a 16-bit raw count: truncated toward zero, then the low 16 bits. A 32-bit counter
// passes the signed 32-bit range, so the whole number is taken in 64 bits.
int16_t Raw16(double x) {
  if (!std::isfinite(x)) return kNoValueRaw;
  double t = std::trunc(x);
  t = std::fmax(t, -0x1p62);
  t = std::fmin(t, 0x1p62);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(t))));
}

double WholeSeconds(double now) {
  DateTimeFields f = DecodeDateTime(now);
  f.millisecond = 0;
  return EncodeDateTime(f).value_or(std::floor(now * 86400.0) / 86400.0);
}

std::string SystemError(const char* what, const std::string& name, int error) {
  return std::string(what) + " \"" + name + "\": " + std::strerror(error);
}

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

SlotDevices FindSlotDevices(const HistoryFile& recorder, const DeviceList& devices) {
  SlotDevices found{};
  for (int k = 0; k < kRecorderSlots; ++k)
    if (!recorder.DeviceLabels[k].empty()) found[k] = devices.FindByName(recorder.DeviceLabels[k]);
  return found;
}

history::HeaderFields RecorderHeader(const HistoryFile& recorder, const SlotDevices& devices) {
  history::HeaderFields h;
  for (const Device* d : devices) {
    if (!d) continue;
    h.TypeText = d->TypeName;
    h.Title = d->Title;
    break;
  }
  h.FirmwareVersion = 0;
  const unsigned s = recorder.RateSeconds;
  h.Hours = static_cast<uint16_t>(s / 3600);
  h.Minutes = static_cast<uint16_t>((s / 60) % 60);
  h.Seconds = static_cast<uint16_t>(s % 60);
  h.Milliseconds = 0;
  return h;
}

history::PenRecord RecorderPenRecord(const HistoryFile& recorder, int slot, const Device* d,
                                     const std::array<ConstantLine, 2>& lines) {
  history::PenRecord p;
  if (d) {
    p.Used = 1;
    p.TypeText = d->TypeName;
    p.DeviceLabel = recorder.DeviceLabels[slot];
    p.ParameterName = recorder.ParameterNames[slot];
    p.Tag = recorder.Tags[slot];
    p.Unit = recorder.Units[slot];
    // Per-channel elements are taken at the slot's position: the pen set-up stores the pen's
    // decimals there.
    p.Decimals = SlotDecimals(recorder, slot, *d);
    if (slot < kDeviceChannels) {
      p.InputType = d->InputType[slot];
      p.LowerLimit = d->LowerLimit[slot];
      p.UpperLimit = d->UpperLimit[slot];
      p.Multiplier = d->Multiplier[slot];
    }
    return p;
  }
  const int line = ConstantLineOfSlot(slot);
  if (line >= 0) {
    const ConstantLine& l = lines[line];
    p.Used = l.Enabled ? 1 : 0;
    p.TypeText = kConstantSlotText;
    p.DeviceLabel = l.Name;
    p.ParameterName = kConstantSlotText;
    p.Tag = l.Tag;
    p.Unit = l.Unit;
  }
  return p;
}

int16_t RecordedAlarmState(const TPenSettings* s, float u) {
  if (!s) return 0;
  // Each limit counts only when its alarm is on: a Lo limit left at its value with the Lo alarm off
  // does not hide a Hi alarm.
  if (s->LoEnabled && s->LoLimit > u) return -1;
  if (s->HiEnabled && u > s->HiLimit) return 1;
  return 0;
}

SlotSample RecorderSlotSample(const HistoryFile& recorder, int slot, const Device* d,
                              const std::array<ConstantLine, 2>& lines) {
  SlotSample out;
  if (d) {
    const int c = ChannelIndexByName(*d, recorder.ParameterNames[slot]);
    if (c < 0 || !HasValueAt(*d, c, 0)) return out;
    const int16_t raw = Raw16(d->Values[static_cast<size_t>(c)][0]);
    out.Value = raw;
    // Alarm settings exist for the eight pens; the invalid marker is compared like any reading.
    const TPenSettings* settings = slot < 8 && recorder.AlarmSettings ? recorder.AlarmSettings + slot : nullptr;
    const float u = static_cast<float>(raw / std::pow(10.0, SlotDecimals(recorder, slot, *d)));
    out.Alarm = RecordedAlarmState(settings, u);
    return out;
  }
  const int line = ConstantLineOfSlot(slot);
  if (line >= 0 && lines[line].Enabled) out.Value = Raw16(lines[line].Value);
  return out;
}

std::vector<uint8_t> RecordBytes(const HistoryFile& recorder, const DeviceList& devices, double now) {
  const SlotDevices slotDevices = FindSlotDevices(recorder, devices);
  const std::array<ConstantLine, 2> lines = CurrentLines(recorder);
  std::vector<uint8_t> bytes;
  if (!recorder.HeaderWritten) {
    bytes.assign(kCurrentBlockSize, 0);
    history::EncodeCurrentHeader(bytes.data(), RecorderHeader(recorder, slotDevices));
    for (int k = 0; k < kRecorderSlots; ++k)
      history::EncodePenRecord(bytes.data() + kCurrentHeaderSize + kPenRecordSize * static_cast<size_t>(k),
                               RecorderPenRecord(recorder, k, slotDevices[k], lines));
  }
  const size_t at = bytes.size();
  bytes.resize(at + kCurrentSampleSize, 0);
  uint8_t* sample = bytes.data() + at;
  history::PutF64(sample, WholeSeconds(now));
  for (int k = 0; k < kRecorderSlots; ++k) {
    const SlotSample s = RecorderSlotSample(recorder, k, slotDevices[k], lines);
    history::PutI16(sample + 8 + 4 * k, s.Value);
    history::PutI16(sample + 10 + 4 * k, s.Alarm);
  }
  return bytes;
}

RecordOutcome WriteRecord(HistoryFile& recorder, const DeviceList& devices, double now) {
  RecordOutcome outcome;
  std::string error;
  if (!FileExists(recorder.FileName)) {
    // The file went away while recording: it is made anew, so the recording goes on in a whole file.
    if (!HistoryFile::OpenFile(recorder.Stream, recorder.FileName, kOpenNew, &error)) {
      outcome.Message = error;
      return outcome;
    }
    if (recorder.HeaderWritten)
      outcome.Message = "Arquivo histórico \"" + recorder.FileName + "\" não existia mais e foi criado de novo";
    recorder.HeaderWritten = false;
  }
  if (!recorder.Open(kOpenAppend, &error)) {
    outcome.Message = error;
    return outcome;
  }
  const int64_t before = recorder.Stream.Length();
  if (before == 0 && recorder.HeaderWritten) {
    // Emptied in place by someone else: samples without a header would make it unreadable.
    recorder.HeaderWritten = false;
    outcome.Message = "Arquivo histórico \"" + recorder.FileName + "\" estava vazio e foi recomeçado";
  }
  const std::vector<uint8_t> bytes = RecordBytes(recorder, devices, now);
  if (!recorder.Stream.Write(bytes.data(), bytes.size(), &error)) {
    recorder.Close();
    // What went in of a record cut short is taken out again.
    if (before >= 0) {
      int r;
      do r = ::truncate(recorder.FileName.c_str(), before);
      while (r != 0 && errno == EINTR);
    }
    outcome.Message = error;
    return outcome;
  }
  const bool synced = recorder.Stream.Sync(&error);
  recorder.Close();
  recorder.HeaderWritten = true;
  outcome.Written = true;
  if (!synced) outcome.Message = error;
  return outcome;
}

ContinuedFile PrepareContinuedFile(const std::string& name, std::string* error) {
  InputFileFailure failure;
  const int fd = OpenInputFile(name, &failure);
  if (fd < 0) {
    if (error) *error = failure.Message(name);
    return ContinuedFile::kRefused;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    if (error) *error = SystemError("Não foi possível ler o arquivo", name, errno);
    ::close(fd);
    return ContinuedFile::kRefused;
  }
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  if (length == 0) {
    ::close(fd);
    return ContinuedFile::kEmpty;
  }
  uint8_t mark[history::kVersionMark.size()];
  const size_t markBytes = static_cast<size_t>(std::min<uint64_t>(length, sizeof mark));
  if (::pread(fd, mark, markBytes, 0) != static_cast<ssize_t>(markBytes) ||
      std::memcmp(mark, history::kVersionMark.data(), markBytes) != 0) {
    ::close(fd);
    if (error) *error = "O arquivo \"" + name + "\" não é um arquivo histórico que possa ser continuado";
    return ContinuedFile::kRefused;
  }
  if (length < kCurrentBlockSize) {
    // Cut off while its first record went in: it holds no whole sample, and starts anew.
    ::close(fd);
    return ContinuedFile::kEmpty;
  }
  // Walk the records: samples, and embedded header blocks where a time stamp is not a date.
  uint64_t pos = kCurrentBlockSize;
  std::vector<uint8_t> chunk;
  uint64_t chunkStart = 0;
  bool readFailed = false;
  while (pos + kCurrentSampleSize <= length) {
    if (pos < chunkStart || pos + 8 > chunkStart + chunk.size()) {
      chunk.resize(static_cast<size_t>(std::min<uint64_t>(1 << 20, length - pos)));
      const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(pos));
      if (got < 8) {
        readFailed = true;
        break;
      }
      chunk.resize(static_cast<size_t>(got));
      chunkStart = pos;
    }
    const double t = history::GetF64(chunk.data() + (pos - chunkStart));
    const uint64_t next = pos + (IsCalendarTime(t) ? kCurrentSampleSize : kCurrentBlockSize);
    if (next > length) break;
    pos = next;
  }
  ::close(fd);
  if (readFailed) {
    if (error) *error = SystemError("Não foi possível ler o arquivo", name, EIO);
    return ContinuedFile::kRefused;
  }
  if (pos < length && ::truncate(name.c_str(), static_cast<off_t>(pos)) != 0) {
    if (error) *error = SystemError("Não foi possível gravar o arquivo", name, errno);
    return ContinuedFile::kRefused;
  }
  return ContinuedFile::kReady;
}

void RecordingStatus::Report(const std::string& fileName, const RecordOutcome& outcome) {
  if (outcome.Written) {
    failing_.erase(fileName);
    if (!outcome.Message.empty() && say_) say_(outcome.Message);
    return;
  }
  if (failing_.count(fileName)) return;
  failing_[fileName] = true;
  if (say_) say_("Registro histórico não gravado: " + outcome.Message);
}

void RunRecorders(RecorderList& recorders, const DeviceList& devices, int64_t clock, double now,
                  RecordingStatus& status) {
  for (size_t i = 0; i < recorders.Count(); ++i) {
    HistoryFile* r = recorders.At(i);
    if (!r) continue;
    RecorderSchedule s{r->StartClock, r->NextIndex, r->ActiveRateSeconds};
    const RecordTurn turn = AdvanceSchedule(s, clock, r->RateSeconds, r->DataSeen);
    r->StartClock = s.StartClock;
    r->NextIndex = s.NextIndex;
    r->ActiveRateSeconds = s.ActiveRateSeconds;
    if (turn == RecordTurn::Write) status.Report(r->FileName, WriteRecord(*r, devices, now));
  }
}

}  // namespace ostrevia
