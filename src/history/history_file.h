#pragma once
// History file objects: a pen description tied to a history file name and, while it is open, the file.
// HistoryFile describes 20 pens (current format, the monitoring recorder, readers and exports);
// LegacyHistoryFile 16 (the legacy format: its reader and the save command).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/file_replacement.h"

namespace ostrevia {

struct TPenSettings;    // a monitoring window's pen settings (eight per window)
class TConstantLines;   // the one constant-lines record
class RecorderList;

template <size_t N>
struct HistorySource {
  std::array<std::string, N> DeviceLabels, ParameterNames, Tags, Units;
  std::string FileName;
  uint16_t RateSeconds = 0;
};
using HistoryFileSource = HistorySource<20>;
using LegacyHistoryFileSource = HistorySource<16>;

class HistoryFile {
 public:
  // Mode 2 creates the file empty at once; mode 1 means the file already holds its header. Returns
  // nullptr with a message when mode 2 cannot create the file. A recorder is given the recorder list:
  // it is in it from here until it is destroyed (the caller holds the network lock around both).
  // Readers and exports pass none.
  static std::unique_ptr<HistoryFile> Create(const HistoryFileSource& source, int mode,
                                             TConstantLines* constantLines, std::string* error,
                                             RecorderList* recorders = nullptr);
  ~HistoryFile();
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  std::array<std::string, 20> DeviceLabels, ParameterNames, Tags, Units;
  std::string FileName;
  uint16_t RateSeconds = 0;
  const TPenSettings* AlarmSettings = nullptr;  // the first of 8, or none
  TConstantLines* ConstantLines = nullptr;
  int64_t StartClock = 0;  // ms of the process clock; 0 = not started (64 bits: no wrap in long runs)
  int32_t NextIndex = 1;
  uint16_t ActiveRateSeconds = 0;
  HistoryStream Stream;
  bool HeaderWritten = false;
  bool DataSeen = false;

  // True when a device label, a parameter name or the file name differs from the source's.
  bool Differs(const HistoryFileSource& source) const;
  void SetRate(uint16_t seconds) { RateSeconds = seconds; }
  uint16_t Rate() const { return RateSeconds; }
  const std::string& GetFileName() const { return FileName; }
  void SetDataSeen() { DataSeen = true; }
  bool GetDataSeen() const { return DataSeen; }
  void SetAlarmSettings(const TPenSettings* settings) {
    if (settings) AlarmSettings = settings;
  }
  void AdoptRate() { ActiveRateSeconds = RateSeconds; }
  bool Open(int mode, std::string* error) { return OpenFile(Stream, FileName, mode, error); }
  void Close() { Stream.Close(); }

  // Shared by both file objects: mode 2 creates name empty and closes it again.
  static bool OpenFile(HistoryStream& stream, const std::string& name, int mode, std::string* error);

 private:
  HistoryFile() = default;
  RecorderList* recorders_ = nullptr;
};

class LegacyHistoryFile {
 public:
  static std::unique_ptr<LegacyHistoryFile> Create(const LegacyHistoryFileSource& source, int mode,
                                                   std::string* error);

  std::array<std::string, 16> DeviceLabels, ParameterNames, Tags, Units;
  std::string FileName;
  uint16_t RateSeconds = 0;
  HistoryStream Stream;
  bool HeaderWritten = false;

  bool Open(int mode, std::string* error) { return HistoryFile::OpenFile(Stream, FileName, mode, error); }
  void Close() { Stream.Close(); }

 private:
  LegacyHistoryFile() = default;
};

}  // namespace ostrevia
