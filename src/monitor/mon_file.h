#pragma once
// The .mon monitoring file: INI sections "Comm Config" and "Graph 1" .. "Graph 8", Windows-1252 on
// disk. Values made of fields are the fields in order, each followed by "|"; a run of separators
// reads as one, so the writer puts a single blank for an empty text field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitoring_setup.h"

namespace ostrevia {

struct MonitoringLoadResult {
  enum Outcome {
    kRead,       // the whole file was read
    kNotOpened,  // the file could not be opened: nothing was read
    kStopped,    // a number field is not a number: what came before it was read (below), then reading stopped
  };
  Outcome outcome = kRead;
  std::string message;  // why it was not opened or where it stopped
  // What a stopped reading got before the stop; the port and baud are always read. Windows holds the
  // sections read whole; the section that stopped the reading is not in it.
  bool TimeoutRead = false;
  bool NetworkRead = false;
  // The section that stopped the reading, as far as it was read: its window is created before the
  // bad number is met and stays, with the constant lines read whole and the series of the pens
  // before the bad one; it is never applied (no pen of it is polled or charted).
  std::optional<MonitoringSetup> StoppedWindow;
};

// Reads the file into `file` (whose earlier contents are replaced: communication settings and
// network rows take the file's values or the defaults of missing keys).
MonitoringLoadResult LoadMonitoringFile(const std::string& path, MonitoringFile& file);
// The same from the file's text (UTF-8).
MonitoringLoadResult ParseMonitoringText(std::string_view text, MonitoringFile& file);

// Writes the file, keeping the sections of other names that an existing file holds, in one replace:
// a failed write leaves the old file as it was. False with the system's reason otherwise.
bool SaveMonitoringFile(const std::string& path, const MonitoringFile& file, std::string* error);
// The new text (UTF-8) of a file that held `existing` (UTF-8, empty for a new file).
std::string MonitoringText(std::string_view existing, const MonitoringFile& file);

// The field rules: splitting treats a run of "|" as one and skips a leading one; joining ends every
// field with "|", writes an empty field as a blank and a "|" inside a field as "_" (it would split it).
std::vector<std::string> SplitFields(std::string_view value);
std::string JoinFields(const std::vector<std::string>& fields);

// The values of one pen and one constant line as the file holds them.
std::string PenValue(const PenSetup& pen);
std::string ConstantValue(const ConstantLineSetup& line);

}  // namespace ostrevia
