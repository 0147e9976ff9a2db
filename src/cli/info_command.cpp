// ostrevia-cli info: a history file as the program reads it, as one JSON object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "cli/command.h"
#include "base/json_text.h"
#include "cli/options.h"
#include "devices/device.h"
#include "history/history_file.h"
#include "history/history_reader.h"

namespace ostrevia::cli {
namespace {

// An OLE date-time as ISO 8601 local time to the millisecond ("2024-03-05T14:30:00.250"); JSON null for
// a value outside the years 100 to 9999, which no calendar text can show.
void AppendReadableTime(std::string& out, double value) {
  // The upper bound is exclusive, so any time on 31 December 9999 (day 2958465 and a fraction)
  // still gets a text.
  constexpr double kFirstDay = -657434;  // 1 January 100
  constexpr double kLastDay = 2958466;   // 1 January 10000
  // Written as a negated range test so that NaN, for which both comparisons are false, also ends
  // as null instead of reaching the decoder.
  if (!(value >= kFirstDay && value < kLastDay)) {
    out += "null";
    return;
  }
  const DateTimeFields f = DecodeDateTime(value);
  // Two quotes, the 23 characters of the date and time and the final zero make 26, so four-digit
  // years fit with room to spare.
  char text[32];
  std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03d\"", f.year, f.month, f.day, f.hour, f.minute,
                f.second, f.millisecond);
  out += text;
}

// Long sample lists go out in pieces rather than as one text.
void FlushIfLarge(std::string& out, FILE* to) {
  // The threshold is 1 MiB (1048576 bytes). A cut may fall anywhere in the JSON, because the
  // pieces join up again on the stream. Write errors are not looked at here; they stay in the
  // stream's error flag, which Run tests at the end.
  if (out.size() < (1u << 20)) return;
  std::fwrite(out.data(), 1, out.size(), to);
  out.clear();
}

// Writes slot k's list as a JSON array, or null when the slot has no list or an empty one. The
// append callback formats one element, which lets times and float values share this loop.
template <typename T, typename Append>
void AppendArray(std::string& out, FILE* to, const std::vector<std::vector<T>>& arrays, int k, uint32_t count,
                 Append append) {
  if (static_cast<size_t>(k) >= arrays.size() || arrays[k].empty()) {
    out += "null";
    return;
  }
  out += '[';
  // The shorter of the two lengths wins: a count of 5 over 3 stored elements writes 3, so the loop
  // cannot read past the vector.
  const size_t n = std::min<size_t>(count, arrays[k].size());
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    append(out, arrays[k][i]);
    FlushIfLarge(out, to);
  }
  out += ']';
}

// A template because the two formats have different file classes. All it needs of them is
// DeviceLabels and ParameterNames; the other values come from the Device record, which both
// readers fill.
template <typename FileObject>
void Describe(bool legacy, const Device& record, const FileObject& file, const HistoryReadResult& result,
              bool samples, FILE* to) {
  std::string out = "{";
  // Puts a comma before each key but the first, which it recognises by the text still being just
  // "{". It therefore works only while nothing has been flushed: a key added after the sample
  // arrays could find the text emptied and lose its comma.
  auto key = [&](const char* name) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
  };
  key("format");
  out += legacy ? "\"legacy\"" : "\"current\"";
  key("LastError");
  out += std::to_string(record.LastError);
  key("DriverName");
  AppendJsonString(out, record.DriverName);
  key("Title");
  AppendJsonString(out, record.Title);
  key("FirmwareVersion");
  out += std::to_string(record.FirmwareVersion);
  key("SerialNumber");
  AppendJsonString(out, record.SerialNumber);
  key("Interval");
  AppendJsonDouble(out, record.Interval);
  key("IntervalSeconds");
  // A day has 86400000 ms. Rounding to whole milliseconds before dividing removes the binary
  // residue of the day fraction: an interval of 1/86400 day gives 1000 ms and prints as 1 second.
  AppendJsonDouble(out, std::round(record.Interval * 86400000.0) / 1000.0);
  key("FirstTime");
  AppendJsonDouble(out, record.FirstTime);
  key("FirstTimeText");
  AppendReadableTime(out, record.FirstTime);
  key("LastTime");
  AppendJsonDouble(out, record.LastTime);
  key("LastTimeText");
  AppendReadableTime(out, record.LastTime);
  key("ChannelCount");
  out += std::to_string(record.ChannelCount);
  // The key is absent for an undamaged file, so its presence alone tells a consumer that the
  // samples stop early.
  if (result.outcome == HistoryReadResult::kDamaged) {
    key("damaged");
    out += "{\"sample\":" + std::to_string(result.damagedSample) +
           ",\"offset\":" + std::to_string(result.damagedOffset) + ",\"message\":";
    AppendJsonString(out, result.message);
    out += '}';
  }
  key("slots");
  out += '[';
  // The label list sets the number of slots. The same k indexes the reader's used flags and the
  // record's per-slot arrays, so those must be at least as long.
  const int slots = static_cast<int>(file.DeviceLabels.size());
  for (int k = 0; k < slots; ++k) {
    if (k) out += ',';
    // Slots are numbered from 1 in the output and from 0 in the arrays.
    out += "{\"slot\":" + std::to_string(k + 1);
    out += ",\"used\":";
    out += result.used[k] ? "true" : "false";
    out += ",\"DeviceLabel\":";
    AppendJsonString(out, file.DeviceLabels[k]);
    out += ",\"ParameterName\":";
    AppendJsonString(out, file.ParameterNames[k]);
    out += ",\"Tag\":";
    AppendJsonString(out, record.Tag[k]);
    out += ",\"Unit\":";
    AppendJsonString(out, record.Unit[k]);
    out += ",\"Decimals\":" + std::to_string(record.Decimals[k]);
    out += ",\"InputType\":" + std::to_string(record.InputType[k]);
    out += ",\"LowerLimit\":" + std::to_string(record.LowerLimit[k]);
    out += ",\"UpperLimit\":" + std::to_string(record.UpperLimit[k]);
    out += ",\"Multiplier\":" + std::to_string(record.Multiplier[k]);
    out += ",\"SampleCount\":" + std::to_string(record.SampleCount[k]);
    if (samples) {
      // SampleCount is an upper limit only; AppendArray also respects the length of each list, so
      // the three arrays may differ in length.
      const uint32_t n = record.SampleCount[k];
      out += ",\"Times\":";
      AppendArray(out, to, record.Times, k, n, AppendJsonDouble);
      out += ",\"Values\":";
      AppendArray(out, to, record.Values, k, n, AppendJsonFloat);
      out += ",\"Alarms\":";
      AppendArray(out, to, record.Alarms, k, n, AppendJsonFloat);
    }
    out += '}';
  }
  out += "]}\n";
  // Writes what is left since the last flush, or the whole object when it never reached the
  // threshold.
  std::fwrite(out.data(), 1, out.size(), to);
}

constexpr const char* kUsage = "info FILE [--samples]";
// Lower case and without a full stop, because the command list prints it as it stands while the
// command's own help capitalises it and adds the stop.
constexpr const char* kPurpose = "describe a history file as one JSON object";
constexpr const char* kHelp =
    R"HELP(Reads FILE (a .hst history file of the current or the legacy format, told apart by its
contents) as the program opens it and prints one JSON object:
  format             "current" or "legacy"
  LastError, DriverName, Title, FirmwareVersion, SerialNumber, ChannelCount
  Interval           the sample interval in days; IntervalSeconds the same in seconds
  FirstTime, LastTime            OLE date-times (days since 30 December 1899, local time)
  FirstTimeText, LastTimeText    the same as "yyyy-mm-ddThh:mm:ss.zzz" (null out of range)
  damaged            only for a file damaged after its header: the first sample not read,
                     its offset and the program's message
  slots              one object per pen slot: slot, used, DeviceLabel, ParameterName, Tag,
                     Unit, Decimals, InputType, LowerLimit, UpperLimit, Multiplier,
                     SampleCount, and with --samples Times (OLE date-times), Values, Alarms
A file the program refuses prints the program's message on standard error.

Options:
  --samples         add every sample of every slot
  -h, --help        show this help and exit

Exit status:
  0   the file was read (a damaged one included: its message goes to standard error)
  1   the file is refused, or the output cannot be written
  2   the command line is wrong

Examples:
  ostrevia-cli info linha1.hst
)HELP";

// Both branches follow the same steps: create the file object, read it into record, describe it.
// The exit status is then settled in common from result.
int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.flags = {"samples"}, .positionals = 1}, problem))
    return UsageError("info", kUsage, problem);
  // The parser is given one positional as the limit; a missing one has to be caught here.
  if (given.Positionals().empty()) return UsageError("info", kUsage, "FILE is required");
  const std::string fileName = given.Positionals()[0];
  const bool samples = given.Has("samples");

  const bool legacy = IsLegacyHistoryFile(fileName);
  Device record;
  HistoryReadResult result;
  if (legacy) {
    LegacyHistoryFileSource source;
    source.FileName = fileName;
    auto file = LegacyHistoryFile::Create(source, kOpenRead, nullptr);
    result = ReadLegacyHistory(*file, record);
    // Described inside the branch because the file object, which holds the labels, is gone at the
    // closing brace.
    if (result.outcome != HistoryReadResult::kRejected) Describe(true, record, *file, result, samples, stdout);
  } else {
    HistoryFileSource source;
    source.FileName = fileName;
    auto file = HistoryFile::Create(source, kOpenRead, nullptr, nullptr);
    result = ReadCurrentHistory(*file, record);
    if (result.outcome != HistoryReadResult::kRejected) Describe(false, record, *file, result, samples, stdout);
  }
  // A refused file leaves standard output empty, so a script never gets half an object.
  if (result.outcome == HistoryReadResult::kRejected) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  // The JSON has already been produced for the part that was read, so this message does not change
  // the exit status.
  if (result.outcome == HistoryReadResult::kDamaged) std::fprintf(stderr, "%s\n", result.message.c_str());
  // Flushing first forces the buffered rest out, so that a full disk shows up now. The error flag
  // also covers the earlier writes, whose results were not checked.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Has static lifetime because the command list keeps pointers, and stands before the registration
// object so that it is initialised first.
const CliCommand kInfo{"info", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegisterInfo(kInfo);

}  // namespace
}  // namespace ostrevia::cli
