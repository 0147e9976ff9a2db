// ostrevia-cli info: a history file as the program reads it, as one JSON object.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_text.h"
#include "cli/options.h"
#include "devices/device.h"
#include "history/history_file.h"
#include "history/history_reader.h"

namespace ostrevia::cli {
namespace {

// Long sample lists go out in pieces rather than as one text.
void FlushIfLarge(std::string& out, FILE* to) {
  if (out.size() < (1u << 20)) return;
  std::fwrite(out.data(), 1, out.size(), to);
  out.clear();
}

template <typename T, typename Append>
void AppendArray(std::string& out, FILE* to, const std::vector<std::vector<T>>& arrays, int k, uint32_t count,
                 Append append) {
  if (static_cast<size_t>(k) >= arrays.size() || arrays[k].empty()) {
    out += "null";
    return;
  }
  out += '[';
  const size_t n = std::min<size_t>(count, arrays[k].size());
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    append(out, arrays[k][i]);
    FlushIfLarge(out, to);
  }
  out += ']';
}

template <typename FileObject>
void Describe(bool legacy, const Device& record, const FileObject& file, const HistoryReadResult& result,
              bool samples, FILE* to) {
  std::string out = "{";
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
  key("FirstTime");
  AppendJsonDouble(out, record.FirstTime);
  key("LastTime");
  AppendJsonDouble(out, record.LastTime);
  key("ChannelCount");
  out += std::to_string(record.ChannelCount);
  if (result.outcome == HistoryReadResult::kDamaged) {
    key("damaged");
    out += "{\"sample\":" + std::to_string(result.damagedSample) +
           ",\"offset\":" + std::to_string(result.damagedOffset) + ",\"message\":";
    AppendJsonString(out, result.message);
    out += '}';
  }
  key("slots");
  out += '[';
  const int slots = static_cast<int>(file.DeviceLabels.size());
  for (int k = 0; k < slots; ++k) {
    if (k) out += ',';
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
  std::fwrite(out.data(), 1, out.size(), to);
}

int Run(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "info FILE [--samples]";
  Options given;
  std::string problem;
  if (!given.Parse(args, {.flags = {"samples"}, .positionals = 1}, problem))
    return UsageError("info", kUsage, problem);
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
    if (result.outcome != HistoryReadResult::kRejected) Describe(true, record, *file, result, samples, stdout);
  } else {
    HistoryFileSource source;
    source.FileName = fileName;
    auto file = HistoryFile::Create(source, kOpenRead, nullptr, nullptr);
    result = ReadCurrentHistory(*file, record);
    if (result.outcome != HistoryReadResult::kRejected) Describe(false, record, *file, result, samples, stdout);
  }
  if (result.outcome == HistoryReadResult::kRejected) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  if (result.outcome == HistoryReadResult::kDamaged) std::fprintf(stderr, "%s\n", result.message.c_str());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

const CliCommand kInfo{"info", "info FILE [--samples]   describe a history file as JSON (with --samples: every sample)",
                       Run};
const RegisterCommand kRegisterInfo(kInfo);

}  // namespace
}  // namespace ostrevia::cli
