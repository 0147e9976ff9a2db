#pragma once
// Writing a whole file safely, and the open file that history files, exports and the settings share:
// a descriptor with whole-buffer writes and positioned reads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ostrevia {

enum HistoryOpenMode : int {
  kOpenRead = 0,    // reading, shared with any other reader or writer
  kOpenAppend = 1,  // writing at the end, refusing other writers
  kOpenNew = 2,     // created empty (an existing file is truncated) and closed again
};

// The open file of a history file, an export or a replaced file: a descriptor with whole-buffer
// writes and positioned reads. (Its name is the history files' own, which were its first users.)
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

// A whole file replaced safely: the new contents go to a file of the target's folder that has no
// name while it is written (a kill then leaves nothing behind), and take the target's place only once
// they are complete and on the disk, through a temporary name nobody can guess and a rename. On a file
// system without unnamed files the temporary file has that name from the start, created exclusively
// (never through a planted link). Until Commit the target stays as it was. A temporary name is removed
// by the destructor, by SIGINT or SIGTERM when the program has no handler of its own for them (one
// that has one ends in order and runs the destructors), and, when a kill left it, by the next write
// of the same target.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Abandon(); }

  // Removes the target's leftover temporary files and creates the new one in the target's folder. A
  // new target gets newFileMode (less the umask); one that exists keeps its own bits. False with a
  // message naming the target.
  bool Begin(const std::string& target, std::string* error, unsigned newFileMode = 0666);
  // The temporary file, open for writing; its messages name the target.
  HistoryStream& Stream() { return stream_; }
  // Flushes the new contents, gives them the permission bits of the file they replace (when there is
  // one), puts them in its place and flushes the folder, so that the new name survives a power cut.
  // False with a message naming the target; the target is then as it was unless the folder flush
  // alone failed.
  bool Commit(std::string* error);
  // Flushes the new contents and gives them the name `name`, which must be free: nothing is replaced.
  // 0 when done; EEXIST when the name is taken (still begun: another name may be tried); another
  // error number, with a message naming `name`, when it failed (then abandoned).
  int CommitAsNewFile(const std::string& name, std::string* error);
  // Removes the temporary file; the target stays as it was.
  void Abandon();
  bool Begun() const { return stream_.IsOpen(); }
  // The temporary file's name; empty while it has none.
  const std::string& TempName() const { return tempName_; }

 private:
  bool Name(std::string* error);  // gives an unnamed file its temporary name

  HistoryStream stream_;
  std::string target_;
  std::string prefix_;    // the target's temporary names but their random digits
  std::string tempName_;
  bool unnamed_ = false;  // the file has no name yet
  int slot_ = -1;         // the entry in the table of temporary files removed on a signal, or -1
};

// Removes what a killed writer of target left: the temporary files of that target that no writer
// holds any more. Links and anything but a regular file of the user's are left alone. Begin does it
// for every write; a program calls it at start-up for a file it rewrites rarely.
void RemoveLeftoverTemporaries(const std::string& target);
// Removes path when it is a regular file of the user's (not a link) that no writer of ours holds.
bool RemoveAbandonedTemporary(const std::string& path);

// Writes through named temporary files from the start, as on a file system without unnamed ones
// (tests; a program leaves it off).
void ForceNamedTemporaryFiles(bool on);

// The whole file written by write into a FileReplacement's stream and committed; messages name the target.
bool ReplaceFile(const std::string& target, const std::function<bool(HistoryStream& out, std::string* error)>& write,
                 std::string* error, unsigned newFileMode = 0666);

}  // namespace ostrevia
