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

class TranslationList;

// The texts of Reason() and Message(), shared by the whole program and replaced from the translation
// file at start-up ("%1" and "%2" stand for the path, the kind of file, the limit and the reason).
enum InputFileText {
  kInputOpenFailed = 0,  // "Não foi possível abrir o arquivo \"%1\": %2"
  kInputReadFailed,      // "Não foi possível ler o arquivo \"%1\": %2"
  kInputNotRegular,      // "não é um arquivo comum (é %1)"
  kInputFolder,          // "uma pasta"
  kInputFifo,
  kInputDevice,
  kInputSocket,
  kInputOtherKind,       // "de outro tipo"
  kInputTooLarge,        // "o arquivo passa de %1 bytes"
  kInputFileTextCount
};
const std::string& InputFileTextOf(int entry);
// The built-in texts, by entry.
const std::string& InputFileBuiltInText(int entry);
// Replaces each text whose line the file holds (lines kInputFileFirstLine on, in entry order); a file
// without them keeps the built-in texts, unremarked.
void TranslateInputFileTexts(const TranslationList& translation);
// Back to the built-in texts (tests).
void ResetInputFileTexts();

// Opens `path` read-only without waiting (O_NONBLOCK, cleared again once the file is known to be
// regular) and checks that it is a regular file. The descriptor, or -1 with `failure` filled.
int OpenInputFile(const std::string& path, InputFileFailure* failure);

// The whole file into `bytes`, refused when it is not regular or holds more than `limit` bytes (also
// when it grows past the limit while being read). False with `failure` filled; `bytes` is then empty.
bool ReadInputFile(const std::string& path, uint64_t limit, std::string& bytes, InputFileFailure* failure);

}  // namespace ostrevia
