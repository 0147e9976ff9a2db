#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/message_catalogue.h"
#include "base/translation.h"

namespace ostrevia {
namespace {

const std::array<std::string, kInputFileTextCount> kBuiltIn = {
    "Não foi possível abrir o arquivo \"%1\": %2",
    "Não foi possível ler o arquivo \"%1\": %2",
    "não é um arquivo comum (é %1)",
    "uma pasta",
    "um FIFO",
    "um dispositivo",
    "um socket",
    "de outro tipo",
    "o arquivo passa de %1 bytes",
};

std::array<std::string, kInputFileTextCount>& Table() {
  static std::array<std::string, kInputFileTextCount> table = kBuiltIn;
  return table;
}

const std::string& KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return InputFileTextOf(kInputFolder);
  if (S_ISFIFO(mode)) return InputFileTextOf(kInputFifo);
  if (S_ISCHR(mode) || S_ISBLK(mode)) return InputFileTextOf(kInputDevice);
  if (S_ISSOCK(mode)) return InputFileTextOf(kInputSocket);
  return InputFileTextOf(kInputOtherKind);
}

bool Fail(InputFileFailure* failure, InputFileFailure::Kind kind, int error = 0, uint64_t limit = 0) {
  if (failure) *failure = {kind, error, limit};
  return false;
}

}  // namespace

std::string InputFileFailure::Reason() const {
  switch (kind) {
    case kNone:
      return {};
    case kOpen:
    case kRead:
      return std::strerror(Error);
    case kNotRegular:
      return FillPlaceholders(InputFileTextOf(kInputNotRegular), {KindOfFile(static_cast<mode_t>(Error))});
    case kTooLarge:
      return FillPlaceholders(InputFileTextOf(kInputTooLarge), {std::to_string(Limit)});
  }
  return {};
}

std::string InputFileFailure::Message(const std::string& path) const {
  return FillPlaceholders(InputFileTextOf(kind == kRead ? kInputReadFailed : kInputOpenFailed), {path, Reason()});
}

const std::string& InputFileTextOf(int entry) {
  static const std::string kEmpty;
  return entry >= 0 && entry < kInputFileTextCount ? Table()[static_cast<size_t>(entry)] : kEmpty;
}

const std::string& InputFileBuiltInText(int entry) {
  static const std::string kEmpty;
  return entry >= 0 && entry < kInputFileTextCount ? kBuiltIn[static_cast<size_t>(entry)] : kEmpty;
}

void TranslateInputFileTexts(const TranslationList& translation) {
  for (int entry = 0; entry < kInputFileTextCount; ++entry) {
    if (const std::string* line = translation.Line(static_cast<size_t>(kInputFileFirstLine + entry))) {
      Table()[static_cast<size_t>(entry)] = *line;
    }
  }
}

void ResetInputFileTexts() { Table() = kBuiltIn; }

int OpenInputFile(const std::string& path, InputFileFailure* failure) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail(failure, InputFileFailure::kOpen, errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int why = errno;
    ::close(fd);
    Fail(failure, InputFileFailure::kOpen, why);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // The file's type travels in Error for the reason's text.
    Fail(failure, InputFileFailure::kNotRegular, static_cast<int>(st.st_mode & S_IFMT));
    return -1;
  }
  // Reads of a regular file never wait; the flag goes all the same, as a reader expects blocking reads.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (failure) *failure = {};
  return fd;
}

bool ReadInputFile(const std::string& path, uint64_t limit, std::string& bytes, InputFileFailure* failure) {
  bytes.clear();
  const int fd = OpenInputFile(path, failure);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return Fail(failure, InputFileFailure::kTooLarge, 0, limit);
  }
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      // A file that grows while it is read is held to the same limit.
      if (bytes.size() + static_cast<size_t>(got) > limit) {
        ::close(fd);
        bytes.clear();
        return Fail(failure, InputFileFailure::kTooLarge, 0, limit);
      }
      bytes.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int why = errno;
      ::close(fd);
      bytes.clear();
      return Fail(failure, InputFileFailure::kRead, why);
    }
  }
  ::close(fd);
  return true;
}

}  // namespace ostrevia
