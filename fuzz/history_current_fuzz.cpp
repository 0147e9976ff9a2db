// Bytes as a current-format history file: the reader accepts, rejects or stops at damage without
// fault; what it keeps obeys the record's invariants, and the report and the legacy raw counts of it
// are formed without fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "history_read_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  auto file = ostrevia::HistoryFile::Create(ostrevia::HistoryFileSource{}, ostrevia::kOpenRead, nullptr, nullptr);
  ostrevia::Device record;
  const ostrevia::HistoryReadResult result =
      ostrevia::ReadCurrentHistory(ostrevia::MemoryHistoryBytes(bytes), *file, record);
  ostrevia::fuzz::CheckHistoryRead(record, result, 20, bytes);
  return 0;
}
