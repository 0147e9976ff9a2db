#pragma once
// History file objects: a pen description tied to a history file name and, while it is open, the file.
// HistoryFile describes 20 pens (current format, the monitoring recorder, readers and exports);
// LegacyHistoryFile 16 (the legacy format: its reader and the save command).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ostrevia {

struct TPenSettings;    // a monitoring window's pen settings (eight per window)
class TConstantLines;   // the one constant-lines record
class RecorderList;

enum HistoryOpenMode : int {
  kOpenRead = 0,    // reading, shared with any other reader or writer
  kOpenAppend = 1,  // writing at the end, refusing other writers
  kOpenNew = 2,     // created empty (an existing file is truncated) and closed again
};

template <size_t N>
struct HistorySource {
  std::array<std::string, N> DeviceLabels, ParameterNames, Tags, Units;
  std::string FileName;
  uint16_t RateSeconds = 0;
};
using HistoryFileSource = HistorySource<20>;
using LegacyHistoryFileSource = HistorySource<16>;

// The open file of a file object: a descriptor with whole-buffer writes and positioned reads.
class HistoryStream {
 public:
  HistoryStream() = default;
  HistoryStream(const HistoryStream&) = delete;
  HistoryStream& operator=(const HistoryStream&) = delete;
  ~HistoryStream() { Close(); }

  // Opens name in mode 0 or 1 (mode 2 creates the file empty and leaves it closed). False with a
  // message naming the file and the system's reason when it cannot.
  bool Open(const std::string& name, int mode, std::string* error);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Length of the open file, or -1.
  int64_t Length() const;
  // Reads up to n bytes at offset; returns the count read (short only at the end of the file), -1 on error.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) const;
  // Writes all n bytes at the end; false with a message when the system refuses any of them.
  bool Write(const void* data, size_t n, std::string* error);
  // Writes all n bytes at offset (a container that goes back to fill in its header); as Write.
  bool WriteAt(uint64_t offset, const void* data, size_t n, std::string* error);
  // Flushes what was written to the disk; false with a message when the system cannot.
  bool Sync(std::string* error);
  // Starts putting what was written so far on the disk without waiting for it, so that a long file's
  // final Sync has little left to wait for. Errors show at that Sync.
  void StartWriteBack();

 private:
  friend class FileReplacement;
  int fd_ = -1;
  std::string name_;
};

// A whole file replaced safely: the new contents go to a temporary file created beside the target,
// exclusively (never through a planted link) under a name nobody can guess, and take the target's
// place only once they are complete and on the disk. Until Commit the target stays as it was; an
// uncommitted temporary file is removed by the destructor, and by SIGINT or SIGTERM when the program
// has no handler of its own for them (one that has one ends in order and runs the destructors).
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Abandon(); }

  // Creates the temporary file in the target's folder. False with a message naming the target.
  bool Begin(const std::string& target, std::string* error);
  // The temporary file, open for writing; its messages name the target.
  HistoryStream& Stream() { return stream_; }
  // Flushes the new contents, gives them the permission bits of the file they replace (when there is
  // one), puts them in its place and flushes the folder, so that the new name survives a power cut.
  // False with a message naming the target; the target is then as it was unless the folder flush
  // alone failed.
  bool Commit(std::string* error);
  // Removes the temporary file; the target stays as it was.
  void Abandon();
  bool Begun() const { return !tempName_.empty(); }
  const std::string& TempName() const { return tempName_; }

 private:
  HistoryStream stream_;
  std::string target_;
  std::string tempName_;
  int slot_ = -1;  // the entry in the table of temporary files removed on a signal, or -1
};

// The whole file written by write into a FileReplacement's stream and committed; messages name the target.
bool ReplaceFile(const std::string& target, const std::function<bool(HistoryStream& out, std::string* error)>& write,
                 std::string* error);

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
