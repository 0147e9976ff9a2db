#include "history/history_file.h"

#include "devices/device_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    do fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (error) *error = FileError("Não foi possível abrir o arquivo", name, errno);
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

bool ReplaceFile(const std::string& target,
                 const std::function<bool(const std::string& replacement, std::string* error)>& write,
                 std::string* error) {
  static std::atomic<unsigned> counter{0};
  const std::string replacement = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::string why;
  bool done = write(replacement, &why);
  if (done && std::rename(replacement.c_str(), target.c_str()) != 0) {
    why = FileError("Não foi possível gravar o arquivo", target, errno);
    done = false;
  }
  if (!done) {
    ::unlink(replacement.c_str());
    for (size_t at = why.find(replacement); at != std::string::npos; at = why.find(replacement, at)) {
      why.replace(at, replacement.size(), target);
      at += target.size();
    }
    if (error) *error = why;
  }
  return done;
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
