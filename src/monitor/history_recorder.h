#pragma once
// The monitoring history recorder: the recorder step over RecorderList and the record writer that
// appends one sample (after the header and the 20 pen records of a new file) to a recorder's history
// file. Each record opens the file, appends in one write, flushes it to the disk and closes it, so a
// recording cut off by a crash or a power loss keeps every complete sample; a write that fails part
// way is cut back, so the samples after it stay in step.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devices/device.h"
#include "history/history_file.h"
#include "history/history_format.h"
#include "monitor/constant_lines.h"

namespace ostrevia {

class DeviceList;
class RecorderList;
struct TPenSettings;

inline constexpr int kRecorderSlots = 20;
// Type text and parameter name of the constant lines' slots 9 and 10.
inline constexpr const char* kConstantSlotText = "Const.";

// The devices of a recorder's slots, looked up by label afresh at every record.
using SlotDevices = std::array<const Device*, kRecorderSlots>;
SlotDevices FindSlotDevices(const HistoryFile& recorder, const DeviceList& devices);

// What the first record writes before its sample.
history::HeaderFields RecorderHeader(const HistoryFile& recorder, const SlotDevices& devices);
// slot: 0-based (0..19); lines: the constant lines as they are now.
history::PenRecord RecorderPenRecord(const HistoryFile& recorder, int slot, const Device* device,
                                     const std::array<ConstantLine, 2>& lines);

struct SlotSample {
  int16_t Value = kNoValueRaw;
  int16_t Alarm = kNoValueRaw;
  bool OutOfRange = false;  // the reading's count does not fit the file: Value is no value
};
SlotSample RecorderSlotSample(const HistoryFile& recorder, int slot, const Device* device,
                              const std::array<ConstantLine, 2>& lines);

// The alarm state recorded for a reading u in engineering units: -1 below an enabled Lo limit, 1 above
// an enabled Hi limit, else 0 (no settings: 0).
int16_t RecordedAlarmState(const TPenSettings* settings, float u);

// The bytes one record appends: the header and pen records when the file has none yet, then the
// 88-byte sample stamped with `now` cut to whole seconds.
// The pens whose readings did not fit go into `overflows` when given.
std::vector<uint8_t> RecordBytes(const HistoryFile& recorder, const DeviceList& devices, double now,
                                 std::vector<history::CountOverflow>* overflows = nullptr);

struct RecordOutcome {
  bool Written = false;
  std::string Message;  // why it was not written, or that the file had to be made anew
  // Of a written record: the pens whose readings did not fit and were written as no value.
  std::vector<history::CountOverflow> Overflows;
  double Time = 0;  // of a written record: its time stamp
};
// Appends one record. A file that no longer exists is made anew, header first; any other failure
// (a read-only folder, a full disk, a file in use) leaves the file as it was and the record unwritten.
RecordOutcome WriteRecord(HistoryFile& recorder, const DeviceList& devices, double now);

// A file to be continued must be a history file of the current format; a record cut short at its end
// (a crash while writing) is cut off so that new samples follow the last whole one. An empty file
// (a recording that never wrote its first record) is started anew instead. kRefused, with why, when
// the file cannot be read or is not such a file; it is then left as it was. A file cut off during
// its first record (the start of a header, no whole sample) is started anew too.
enum class ContinuedFile { kReady, kEmpty, kRefused };
ContinuedFile PrepareContinuedFile(const std::string& name, std::string* error);

// Tells each failure of a recorder's file once, until a record of that file is written again; tells
// once per pen and file that readings did not fit it; counts the records each file lost.
class RecordingStatus {
 public:
  using Say = std::function<void(const std::string&)>;
  explicit RecordingStatus(Say say) : say_(std::move(say)) {}
  void Report(const std::string& fileName, const RecordOutcome& outcome);
  bool Failing(const std::string& fileName) const { return failing_.count(fileName) != 0; }
  // Records that fell due and were not written, per file (files that lost none are not listed).
  const std::map<std::string, uint64_t>& LostRecords() const { return lost_; }
  // Whether the last record written to the file bears the second of `now`: time stamps are whole
  // seconds, and those of a file strictly increase.
  bool WroteInSecondOf(const std::string& fileName, double now) const;

 private:
  Say say_;
  std::map<std::string, bool> failing_;
  std::map<std::string, uint64_t> lost_;
  std::map<std::string, double> lastTime_;
  std::set<std::pair<std::string, int>> toldOverflow_;
};

// One recorder step (uThreadHist): every recorder of the list whose record is due appends it. A record
// that falls due in the second of the file's last sample waits for the next step. The caller holds the
// network lock. clock: the process clock in ms; now: the current date-time.
void RunRecorders(RecorderList& recorders, const DeviceList& devices, int64_t clock, double now,
                  RecordingStatus& status);

}  // namespace ostrevia
