#pragma once
// Opening a file the program reads: only a regular file is read. A FIFO, a device, a socket or a folder
// given as an input file is refused at once with its reason (a FIFO would wait for ever for a writer in
// open(), /dev/zero would never end); text inputs are read whole up to a size limit, past which they
// are refused, not cut. Every reader of an outside file opens it here.
#include <cstdint>
#include <string>

namespace ostrevia {

struct InputFileFailure {
  enum Kind {
    kNone,
    kOpen,        // open() failed: Error holds errno
    kNotRegular,  // not a regular file (a FIFO, a device, a folder ...)
    kTooLarge,    // larger than the limit given
    kRead,        // a read failed: Error holds errno
  };
  Kind kind = kNone;
  int Error = 0;
  uint64_t Limit = 0;  // the limit a kTooLarge file passed
  // The reason as a user reads it: the system's text ("No such file or directory") for kOpen and
  // kRead, else what is wrong with the file.
  std::string Reason() const;
  // "Não foi possível abrir o arquivo "path": " (or "ler" for a failed read) and the reason.
  std::string Message(const std::string& path) const;
};

// Opens `path` read-only without waiting (O_NONBLOCK, cleared again once the file is known to be
// regular) and checks that it is a regular file. The descriptor, or -1 with `failure` filled.
int OpenInputFile(const std::string& path, InputFileFailure* failure);

// The whole file into `bytes`, refused when it is not regular or holds more than `limit` bytes (also
// when it grows past the limit while being read). False with `failure` filled; `bytes` is then empty.
bool ReadInputFile(const std::string& path, uint64_t limit, std::string& bytes, InputFileFailure* failure);

}  // namespace ostrevia
