#include "history/history_file.h"

#include "base/input_file.h"
#include "devices/device_list.h"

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

// Temporary files being written, removed when SIGINT or SIGTERM ends the program. A slot is claimed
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

// Sixteen hex digits from the system's random source.
std::string UnguessableSuffix() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
    // No random source: still unique in this process, and the exclusive create refuses any planted name.
    static std::atomic<uint64_t> counter{0};
    bits = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(::time(nullptr)) ^ (counter++ << 48);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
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

}  // namespace

bool FileReplacement::Begin(const std::string& target, std::string* error) {
  Abandon();
  InstallSignalCleanup();
  target_ = target;
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A name at the file system's limit takes a short temporary name in the same folder.
  const std::string stem = base.size() + 22 > NAME_MAX ? std::string(".ostrevia") : base;
  const std::string prefix = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + stem;
  int fd = -1;
  int why = 0;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    tempName_ = prefix + ".tmp-" + UnguessableSuffix();
    do fd = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    why = errno;
    if (fd < 0 && why != EEXIST) break;
  }
  if (fd < 0) {
    tempName_.clear();
    if (error) *error = FileError("Não foi possível criar o arquivo", target, why);
    return false;
  }
  slot_ = PublishLiveTemp(tempName_);
  stream_.fd_ = fd;
  stream_.name_ = target;
  return true;
}

bool FileReplacement::Commit(std::string* error) {
  if (!stream_.IsOpen()) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", target_, EBADF);
    return false;
  }
  auto fail = [&](int why) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", target_, why);
    Abandon();
    return false;
  };
  if (!stream_.Sync(error)) return Abandon(), false;
  // The new file takes the old one's permission bits. A file system without them (a FAT stick)
  // refuses the change, and there is nothing to keep then.
  struct stat old;
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(stream_.fd_, old.st_mode & 0777);
  const int fd = stream_.fd_;
  stream_.fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return fail(errno);
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) return fail(errno);
  WithdrawLiveTemp(slot_);
  slot_ = -1;
  tempName_.clear();
  if (!SyncFolder(FolderOf(target_))) {
    if (error) *error = FileError("Não foi possível gravar o arquivo", target_, errno);
    return false;
  }
  return true;
}

void FileReplacement::Abandon() {
  stream_.Close();
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
  WithdrawLiveTemp(slot_);
  slot_ = -1;
  tempName_.clear();
}

bool ReplaceFile(const std::string& target, const std::function<bool(HistoryStream& out, std::string* error)>& write,
                 std::string* error) {
  FileReplacement replacement;
  return replacement.Begin(target, error) && write(replacement.Stream(), error) && replacement.Commit(error);
}

bool HistoryFile::OpenFile(HistoryStream& stream, const std::string& name, int mode, std::string* error) {
  return stream.Open(name, mode, error);
}

namespace {

// Both kinds of history file take the same pen description from their source.
template <typename File, typename Source>
void CopySource(File& file, const Source& source) {
  file.DeviceLabels = source.DeviceLabels;
  file.ParameterNames = source.ParameterNames;
  file.Tags = source.Tags;
  file.Units = source.Units;
  file.FileName = source.FileName;
  file.RateSeconds = source.RateSeconds;
}

}  // namespace

std::unique_ptr<HistoryFile> HistoryFile::Create(const HistoryFileSource& source, int mode,
                                                 TConstantLines* constantLines, std::string* error,
                                                 RecorderList* recorders) {
  std::unique_ptr<HistoryFile> file(new HistoryFile);
  CopySource(*file, source);
  if (mode == kOpenNew) {
    file->HeaderWritten = false;
    if (!file->Open(kOpenNew, error)) return nullptr;
  } else if (mode == kOpenAppend) {
    file->HeaderWritten = true;
  }
  if (constantLines) file->ConstantLines = constantLines;
  if (recorders) {
    recorders->Add(file.get());
    file->recorders_ = recorders;
  }
  return file;
}

HistoryFile::~HistoryFile() {
  if (recorders_) recorders_->Remove(this);
}

bool HistoryFile::Differs(const HistoryFileSource& source) const {
  return DeviceLabels != source.DeviceLabels || ParameterNames != source.ParameterNames ||
         FileName != source.FileName;
}

std::unique_ptr<LegacyHistoryFile> LegacyHistoryFile::Create(const LegacyHistoryFileSource& source, int mode,
                                                             std::string* error) {
  std::unique_ptr<LegacyHistoryFile> file(new LegacyHistoryFile);
  CopySource(*file, source);
  if (mode == kOpenNew) {
    if (!file->Open(kOpenNew, error)) return nullptr;
  } else if (mode == kOpenAppend) {
    file->HeaderWritten = true;
  }
  return file;
}

}  // namespace ostrevia
