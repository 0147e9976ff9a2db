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

// A reading as the raw count a file stores: truncated toward zero. A count the file cannot hold (a
// 32-bit counter past 32767, say) is no value, and `outOfRange` says so.
int16_t Raw16(double x, bool* outOfRange) {
  *outOfRange = false;
  if (!std::isfinite(x)) return kNoValueRaw;
  const double whole = std::trunc(x);
  if (!history::CountFits(whole)) {
    *outOfRange = true;
    return kNoValueRaw;
  }
  return static_cast<int16_t>(whole);
}

double WholeSeconds(double now) {
  DateTimeFields f = DecodeDateTime(now);
  f.millisecond = 0;
  return EncodeDateTime(f).value_or(std::floor(now * 86400.0) / 86400.0);
}

std::string SystemError(const char* what, const std::string& name, int error) {
  return std::string(what) + " \"" + name + "\": " + std::strerror(error);
}

// Whether every byte of the open file from `from` to `length` is zero; holes are passed without
// reading them. False when a read fails.
bool OnlyZerosFrom(int fd, uint64_t from, uint64_t length) {
  std::vector<uint8_t> chunk(1 << 20);
  while (from < length) {
    const off_t data = ::lseek(fd, static_cast<off_t>(from), SEEK_DATA);
    if (data < 0) return errno == ENXIO;  // a hole to the end
    from = static_cast<uint64_t>(data);
    if (from >= length) return true;
    const ssize_t got = ::pread(fd, chunk.data(), static_cast<size_t>(std::min<uint64_t>(chunk.size(), length - from)),
                                static_cast<off_t>(from));
    if (got <= 0) return false;
    if (std::any_of(chunk.begin(), chunk.begin() + got, [](uint8_t b) { return b != 0; })) return false;
    from += static_cast<uint64_t>(got);
  }
  return true;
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
    const double x = d->Values[static_cast<size_t>(c)][0];
    out.Value = Raw16(x, &out.OutOfRange);
    // Alarm settings exist for the eight pens; the invalid marker is compared like any reading, and a
    // reading the file cannot hold by its own value.
    const TPenSettings* settings = slot < 8 && recorder.AlarmSettings ? recorder.AlarmSettings + slot : nullptr;
    const double count = out.OutOfRange ? std::trunc(x) : out.Value;
    const float u = static_cast<float>(count / std::pow(10.0, SlotDecimals(recorder, slot, *d)));
    out.Alarm = RecordedAlarmState(settings, u);
    return out;
  }
  const int line = ConstantLineOfSlot(slot);
  if (line >= 0 && lines[line].Enabled) out.Value = Raw16(lines[line].Value, &out.OutOfRange);
  return out;
}

std::vector<uint8_t> RecordBytes(const HistoryFile& recorder, const DeviceList& devices, double now,
                                 std::vector<history::CountOverflow>* overflows) {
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
  const double stamp = WholeSeconds(now);
  history::PutF64(sample, stamp);
  for (int k = 0; k < kRecorderSlots; ++k) {
    const SlotSample s = RecorderSlotSample(recorder, k, slotDevices[k], lines);
    if (s.OutOfRange && overflows) {
      const int line = slotDevices[k] ? -1 : ConstantLineOfSlot(k);
      std::string pen = line >= 0 ? lines[line].Tag : recorder.Tags[k];
      if (pen.empty()) pen = line >= 0 ? lines[line].Name : recorder.ParameterNames[k];
      overflows->push_back({k, pen, stamp});
    }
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
  std::vector<history::CountOverflow> overflows;
  const std::vector<uint8_t> bytes = RecordBytes(recorder, devices, now, &overflows);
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
  outcome.Overflows = std::move(overflows);
  outcome.Time = WholeSeconds(now);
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
  // Walk the records as the reader does: samples, and embedded header blocks where a time stamp is not
  // a date or the version text of a second recording begins.
  constexpr size_t kLooked = history::kVersionMark.size();
  uint64_t pos = kCurrentBlockSize;
  std::vector<uint8_t> chunk;
  uint64_t chunkStart = 0;
  bool readFailed = false;
  bool zeroTime = false;
  while (pos + kCurrentSampleSize <= length) {
    if (pos < chunkStart || pos + kLooked > chunkStart + chunk.size()) {
      chunk.resize(static_cast<size_t>(std::min<uint64_t>(1 << 20, length - pos)));
      const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(pos));
      if (got < static_cast<ssize_t>(kLooked)) {
        readFailed = true;
        break;
      }
      chunk.resize(static_cast<size_t>(got));
      chunkStart = pos;
    }
    const uint8_t* record = chunk.data() + (pos - chunkStart);
    const double t = history::GetF64(record);
    if (t == 0) {
      // A tail of zeros, where the reader stops: new samples go in its place. A zero time with samples
      // after it is damage that appending would hide: the file is not continued.
      zeroTime = true;
      break;
    }
    const bool block = !IsCalendarTime(t) || std::memcmp(record, history::kVersionMark.data(), kLooked) == 0;
    const uint64_t next = pos + (block ? kCurrentBlockSize : kCurrentSampleSize);
    if (next > length) break;
    pos = next;
  }
  const bool zerosToTheEnd = zeroTime && OnlyZerosFrom(fd, pos, length);
  ::close(fd);
  if (zeroTime && !zerosToTheEnd) {
    if (error)
      *error = "O arquivo \"" + name + "\" está danificado (a aquisição no byte " + std::to_string(pos) +
               " tem data e hora zeradas, e há dados depois dela) e não pode ser continuado";
    return ContinuedFile::kRefused;
  }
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
    lastTime_[fileName] = outcome.Time;
    if (!outcome.Message.empty() && say_) say_(outcome.Message);
    for (const history::CountOverflow& o : outcome.Overflows) {
      if (toldOverflow_.emplace(fileName, o.Slot).second && say_) say_(history::CountOverflowMessage(fileName, o));
    }
    return;
  }
  ++lost_[fileName];
  if (failing_.count(fileName)) return;
  failing_[fileName] = true;
  if (say_) say_("Registro histórico não gravado: " + outcome.Message);
}

bool RecordingStatus::WroteInSecondOf(const std::string& fileName, double now) const {
  const auto last = lastTime_.find(fileName);
  return last != lastTime_.end() && std::fabs(WholeSeconds(now) - last->second) * 86400.0 < 0.5;
}

void RunRecorders(RecorderList& recorders, const DeviceList& devices, int64_t clock, double now,
                  RecordingStatus& status) {
  for (size_t i = 0; i < recorders.Count(); ++i) {
    HistoryFile* r = recorders.At(i);
    if (!r) continue;
    // The schedule stands still for this step: the record due is written in the next second.
    if (status.WroteInSecondOf(r->FileName, now)) continue;
    RecorderSchedule s{r->StartClock, r->NextIndex, r->ActiveRateSeconds};
    const RecordTurn turn = AdvanceSchedule(s, clock, r->RateSeconds, r->DataSeen);
    r->StartClock = s.StartClock;
    r->NextIndex = s.NextIndex;
    r->ActiveRateSeconds = s.ActiveRateSeconds;
    if (turn == RecordTurn::Write) status.Report(r->FileName, WriteRecord(*r, devices, now));
  }
}

}  // namespace ostrevia
