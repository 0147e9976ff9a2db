#include "base/file_replacement.h"

#include "base/input_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <vector>

namespace ostrevia {
namespace {

std::string FileError(const char* what, const std::string& name, int error) {
  return std::string(what) + " \"" + name + "\": " + std::strerror(error);
}

}  // namespace

bool HistoryStream::Open(const std::string& name, int mode, std::string* error) {
  Close();
  int fd = -1;
  if (mode == kOpenRead) {
    // Only a regular file is read: a FIFO would wait in open() for a writer.
    InputFileFailure failure;
    fd = OpenInputFile(name, &failure);
    if (fd < 0) {
      if (error) *error = failure.Message(name);
      return false;
    }
  } else if (mode == kOpenAppend) {
    do fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (error) *error = FileError("Não foi possível abrir o arquivo", name, errno);
      return false;
    }
    // Other writers are refused while this one appends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      ::close(fd);
      if (error) *error = FileError("O arquivo está em uso", name, why);
      return false;
    }
  } else {
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (error) *error = FileError("Não foi possível criar o arquivo", name, errno);
      return false;
    }
    ::close(fd);
    return true;
  }
  fd_ = fd;
  name_ = name;
  return true;
}

void HistoryStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t HistoryStream::Length() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int64_t HistoryStream::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

bool HistoryStream::Write(const void* data, size_t n, std::string* error) {
  const auto* in = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd_, in, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (error) *error = FileError("Não foi possível gravar o arquivo", name_, errno);
      return false;
    }
    in += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool HistoryStream::WriteAt(uint64_t offset, const void* data, size_t n, std::string* error) {
  const auto* in = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::pwrite(fd_, in, n, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      if (error) *error = FileError("Não foi possível gravar o arquivo", name_, errno);
      return false;
    }
    in += put;
    offset += static_cast<uint64_t>(put);
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool HistoryStream::Sync(std::string* error) {
  if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", name_, errno);
    return false;
  }
  return true;
}

void HistoryStream::StartWriteBack() {
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

namespace {

// Temporary files with a name, removed when SIGINT or SIGTERM ends the program. A slot is claimed
// (1), filled, then published (2); the handler only reads published slots.
constexpr int kLiveSlots = 16;
struct LiveTemp {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
LiveTemp g_live[kLiveSlots];

// The signal ends the program: nothing of what it was writing may stay behind.
void RemoveLiveTemps(int signal) {
  for (LiveTemp& live : g_live) {
    if (live.state.load(std::memory_order_acquire) == 2) ::unlink(live.path);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Only where the signal would end the program as it stands: a program with a handler of its own (or
// one that ignores the signal) ends in order, and the destructors remove what is left.
void InstallSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM}) {
      struct sigaction current{};
      if (::sigaction(signal, nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
      struct sigaction action{};
      action.sa_handler = RemoveLiveTemps;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
  });
}

int PublishLiveTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kLiveSlots; ++i) {
    int expected = 0;
    if (g_live[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      std::memcpy(g_live[i].path, path.c_str(), path.size() + 1);
      g_live[i].state.store(2, std::memory_order_release);
      return i;
    }
  }
  return -1;  // still removed on failure and at the end, only not on a signal
}

void WithdrawLiveTemp(int slot) {
  if (slot >= 0) g_live[slot].state.store(0, std::memory_order_release);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr size_t kSuffixDigits = 16;

// The start of the target's temporary names, folder included; the suffix is kSuffixDigits hex digits.
// A name at the file system's limit takes a short temporary name in the same folder.
std::string TemporaryPrefix(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string stem = base.size() + 6 + kSuffixDigits > NAME_MAX ? std::string(".ostrevia") : base;
  return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + stem + ".tmp-";
}

// kSuffixDigits hex digits from the system's random source.
std::string UnguessableSuffix() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
    // No random source: still unique in this process, and the exclusive create refuses any planted name.
    static std::atomic<uint64_t> counter{0};
    bits = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(::time(nullptr)) ^ (counter++ << 48);
  }
  char text[kSuffixDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

bool IsTemporaryName(std::string_view name, std::string_view stemAndTmp) {
  if (name.size() != stemAndTmp.size() + kSuffixDigits || name.substr(0, stemAndTmp.size()) != stemAndTmp) return false;
  for (const char c : name.substr(stemAndTmp.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool SyncFolder(const std::string& folder) {
  int fd;
  do fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int why = errno;
  ::close(fd);
  errno = why;
  return synced;
}

std::atomic<bool> g_forceNamed{false};

// An unnamed file gets its name through its /proc/self/fd entry; without /proc it could never get one.
bool UnnamedFilesCanBeLinked() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// Gives the unnamed file open at fd the name `name`, which must not exist.
bool LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The entry `name` of the folder open at folderFd, removed when it is a regular file of the user's
// that no writer holds: every writer holds a lock on its temporary file until it is renamed or gone.
bool RemoveAbandonedAt(int folderFd, const char* name) {
  struct stat before{};
  if (::fstatat(folderFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(before.st_mode) || before.st_uid != ::geteuid()) return false;
  int fd = ::openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened{}, now{};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && SameFile(opened, before) &&
      ::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, before))
    removed = ::unlinkat(folderFd, name, 0) == 0;
  ::close(fd);
  return removed;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void ForceNamedTemporaryFiles(bool on) { g_forceNamed.store(on); }

bool RemoveAbandonedTemporary(const std::string& path) {
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool removed = RemoveAbandonedAt(folder, FileNameOf(path).c_str());
  ::close(folder);
  return removed;
}

void RemoveLeftoverTemporaries(const std::string& target) {
  if (target.empty() || target.back() == '/') return;  // names no file
  const std::string stemAndTmp = FileNameOf(TemporaryPrefix(target));
  DIR* folder = ::opendir(FolderOf(target).c_str());
  if (!folder) return;
  // Names first, removals after: a folder is not changed while it is being read.
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(folder))
    if (IsTemporaryName(entry->d_name, stemAndTmp)) found.emplace_back(entry->d_name);
  for (const std::string& name : found) RemoveAbandonedAt(::dirfd(folder), name.c_str());
  ::closedir(folder);
}

bool FileReplacement::Begin(const std::string& target, std::string* error, unsigned newFileMode) {
  Abandon();
  InstallSignalCleanup();
  target_ = target;
  prefix_ = TemporaryPrefix(target);
  RemoveLeftoverTemporaries(target);
  int fd = -1;
  int why = 0;
  // An unnamed file in the target's folder: a kill while it is written leaves nothing behind.
  if (!g_forceNamed.load() && UnnamedFilesCanBeLinked()) {
    do fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode);
    while (fd < 0 && errno == EINTR);
    why = errno;
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);  // held until the file has its place: a later writer leaves its name alone
      stream_.fd_ = fd;
      stream_.name_ = target;
      unnamed_ = true;
      return true;
    }
    // Only a file system without unnamed files falls back to a named one; other errors are the target's.
    if (why != EOPNOTSUPP && why != EISDIR && why != EINVAL) {
      if (error) *error = FileError("Não foi possível criar o arquivo", target, why);
      return false;
    }
  }
  // A named file, created exclusively (never through a planted link) under a name nobody can guess.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    tempName_ = prefix_ + UnguessableSuffix();
    do fd = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
    while (fd < 0 && errno == EINTR);
    why = errno;
    if (fd < 0) {
      if (why != EEXIST) break;
      continue;
    }
    // Locked, then checked: a cleaner that took the name away before the lock makes this one start over.
    struct stat opened{}, named{};
    ::flock(fd, LOCK_EX);
    if (::fstat(fd, &opened) != 0 || ::lstat(tempName_.c_str(), &named) != 0 || !SameFile(opened, named)) {
      ::close(fd);
      fd = -1;
      why = EEXIST;
    }
  }
  if (fd < 0) {
    tempName_.clear();
    if (error) *error = FileError("Não foi possível criar o arquivo", target, why);
    return false;
  }
  slot_ = PublishLiveTemp(tempName_);
  stream_.fd_ = fd;
  stream_.name_ = target;
  unnamed_ = false;
  return true;
}

bool FileReplacement::Name(std::string* error) {
  if (!unnamed_) return true;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = prefix_ + UnguessableSuffix();
    if (LinkUnnamed(stream_.fd_, name)) {
      tempName_ = name;
      slot_ = PublishLiveTemp(tempName_);
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  if (error) *error = FileError("Não foi possível gravar o arquivo", target_, errno);
  return false;
}

bool FileReplacement::Commit(std::string* error) {
  if (!stream_.IsOpen()) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", target_, EBADF);
    return false;
  }
  if (!stream_.Sync(error)) return Abandon(), false;
  // The new file takes the old one's permission bits. A file system without them (a FAT stick)
  // refuses the change, and there is nothing to keep then.
  struct stat old;
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(stream_.fd_, old.st_mode & 0777);
  // The name and the rename follow one another at once: only a kill between the two leaves the
  // temporary name, which the target's next write removes. The lock is held until the rename is done.
  if (!Name(error)) return Abandon(), false;
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) {
    const int why = errno;
    if (error) *error = FileError("Não foi possível gravar o arquivo", target_, why);
    Abandon();
    return false;
  }
  WithdrawLiveTemp(slot_);
  slot_ = -1;
  tempName_.clear();
  stream_.Close();
  if (!SyncFolder(FolderOf(target_))) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", target_, errno);
    return false;
  }
  return true;
}

int FileReplacement::CommitAsNewFile(const std::string& name, std::string* error) {
  auto fail = [&](int why) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", name, why);
    Abandon();
    return why;
  };
  if (!stream_.IsOpen()) return fail(EBADF);
  if (!stream_.Sync(error)) return Abandon(), EIO;
  if (unnamed_) {
    if (!LinkUnnamed(stream_.fd_, name)) {
      if (errno == EEXIST) return EEXIST;
      return fail(errno);
    }
  } else if (::link(tempName_.c_str(), name.c_str()) != 0) {
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: a rename in the same folder, to a name still free.
    struct stat st{};
    if (::lstat(name.c_str(), &st) == 0) return EEXIST;
    if (::rename(tempName_.c_str(), name.c_str()) != 0) return fail(errno);
    WithdrawLiveTemp(slot_);
    slot_ = -1;
    tempName_.clear();
  }
  Abandon();  // the temporary name, if any, goes; the new one stays
  SyncFolder(FolderOf(name));
  return 0;
}

void FileReplacement::Abandon() {
  // The name goes before the descriptor closes, and with it the lock that keeps other writers off it.
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
  WithdrawLiveTemp(slot_);
  slot_ = -1;
  tempName_.clear();
  stream_.Close();
  unnamed_ = false;
}

bool ReplaceFile(const std::string& target, const std::function<bool(HistoryStream& out, std::string* error)>& write,
                 std::string* error, unsigned newFileMode) {
  FileReplacement replacement;
  return replacement.Begin(target, error, newFileMode) && write(replacement.Stream(), error) && replacement.Commit(error);
}

}  // namespace ostrevia
