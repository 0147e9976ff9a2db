/*
 * Carries the state of a line from the process that closes it to the next one that opens it,
 * through one small text file per line. The identity string is the key: its hash names the file,
 * and its full text is repeated inside so that the reader can check it. Leaving a record writes a
 * temporary file and renames it into place; taking one reads the file and removes it. A failure on
 * either side ends as no record, without an error for the caller. Times are stored as steady-clock
 * counts, which compare between processes only within one boot.
 */
#include "link/line_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ostrevia {

namespace {

using Clock = std::chrono::steady_clock;

int64_t Ticks(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

Clock::time_point FromTicks(int64_t ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); }

// The folder of the records, made when missing; empty when it cannot be trusted.
std::string RecordFolder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/ostrevia";
  } else {
    // The effective user id keeps users apart in the shared /tmp and is the same id the owner
    // check below expects.
    folder = "/tmp/ostrevia-" + std::to_string(::geteuid());
  }
  // EEXIST is accepted because the folder outlives the process, but what exists may be anything,
  // so the checks below decide.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat does not follow a symbolic link, so a link fails S_ISDIR. The mask 077 refuses group or
  // other permissions: 0700 passes, 0750 does not.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

// Writer and reader find the file by this value, so it must be the same in every process, which
// std::hash does not promise.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string RecordPath(const std::string& folder, const std::string& identity) {
  char name[40];
  std::snprintf(name, sizeof name, "/line-%016" PRIx64, Fnv1a(identity));
  return folder + name;
}

// Forgets records nobody took: lines that were not opened again.
void SweepOldRecords(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    // The prefix also matches "line-....new.PID" files, so temporaries left by a process that died
    // before its rename are swept too.
    if (std::strncmp(entry->d_name, "line-", 5) != 0) continue;
    struct stat st {};
    // 600 seconds is ten times kRecordLife, well beyond the age at which TakeLineRecord still
    // accepts a record.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && now - st.st_mtime > 600)
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

std::string LineIdentity(int fd, const std::string& path, bool connection) {
  if (connection) return "connection " + path;
  struct stat st {};
  // An empty identity makes both TakeLineRecord and LeaveLineRecord do nothing.
  if (::fstat(fd, &st) != 0) return {};
  char text[96];
  std::snprintf(text, sizeof text, "device %" PRIu64 " made %" PRId64 ".%09ld", static_cast<uint64_t>(st.st_rdev),
                static_cast<int64_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
  return text;
}

std::optional<LineRecord> TakeLineRecord(const std::string& identity) {
  if (identity.empty()) return std::nullopt;
  const std::string folder = RecordFolder();
  if (folder.empty()) return std::nullopt;
  const std::string path = RecordPath(folder, identity);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[512];
  // One byte is kept back for the terminator that the string functions below need. The file is
  // removed before its content is checked, so a damaged record is not met again.
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  (void)::unlink(path.c_str());
  if (n <= 0) return std::nullopt;
  text[n] = '\0';
  // "ostrevia line record 1\n" "<identity>\n" "closed <ns> clean <0|1> owed-until <ns>\n"
  const char* header = "ostrevia line record 1\n";
  const size_t headerLength = std::strlen(header);
  if (std::strncmp(text, header, headerLength) != 0) return std::nullopt;
  const char* line = text + headerLength;
  const char* end = std::strchr(line, '\n');
  // Two identities could share a hash and so a file name; only the full text settles whose record
  // this is.
  if (end == nullptr || std::string(line, end) != identity) return std::nullopt;
  int64_t closed = 0, owed = 0;
  int clean = 0, used = 0;
  // sscanf does not count %n in its result, so 3 means that all three numbers were read.
  if (std::sscanf(end + 1, "closed %" SCNd64 " clean %d owed-until %" SCNd64 "\n%n", &closed, &clean, &owed, &used) != 3 ||
      (clean != 0 && clean != 1)) {
    return std::nullopt;
  }
  // With a closing at 100 s, owed until 190 s and read at 120 s, the age of 20 s is accepted and
  // owedUntil is cut to 160 s.
  const Clock::time_point now = Clock::now(), closedAt = FromTicks(closed), owedUntil = FromTicks(owed);
  // A closing in the future (another boot) or long ago tells nothing of the line as it is now.
  if (closedAt > now || now - closedAt > kRecordLife) return std::nullopt;
  LineRecord record;
  record.clean = clean == 1;
  // What was owed cannot run longer than a record lives.
  record.owedUntil = owedUntil > closedAt + kRecordLife ? closedAt + kRecordLife : owedUntil;
  return record;
}

void LeaveLineRecord(const std::string& identity, const LineRecord& record) {
  // The reader takes the identity up to the first newline, so one that contains a newline could
  // not be read back.
  if (identity.empty() || identity.find('\n') != std::string::npos) return;
  const std::string folder = RecordFolder();
  if (folder.empty()) return;
  SweepOldRecords(folder);
  const std::string path = RecordPath(folder, identity);
  // The process id keeps two processes closing the same line from writing one temporary; staying
  // in the same folder lets the rename be atomic.
  const std::string temporary = path + ".new." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char text[512];
  // snprintf returns the length the whole text needs, so a record too long for the buffer shows as
  // length >= sizeof text and is not written.
  const int length = std::snprintf(text, sizeof text,
                                   "ostrevia line record 1\n%s\nclosed %" PRId64 " clean %d owed-until %" PRId64 "\n",
                                   identity.c_str(), Ticks(Clock::now()), record.clean ? 1 : 0, Ticks(record.owedUntil));
  const bool written = length > 0 && length < static_cast<int>(sizeof text) &&
                       ::write(fd, text, static_cast<size_t>(length)) == length;
  ::close(fd);
  // On failure only the temporary is removed; a record already at path stays as it was.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) (void)::unlink(temporary.c_str());
}

}  // namespace ostrevia
