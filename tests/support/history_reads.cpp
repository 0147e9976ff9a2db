/*
 * Feeds bytes held in memory to the current or the legacy history reader and returns its result
 * together with the record and file object passed to it.
 */
#include "support/history_reads.h"

namespace ostrevia::fixture {

HistoryRead<HistoryFile> ReadCurrentBytes(const std::vector<uint8_t>& bytes) {
  HistoryRead<HistoryFile> r;
  // Created before the read, which takes the object itself by reference.
  r.file = HistoryFile::Create(HistoryFileSource{}, kOpenRead, nullptr, nullptr);
  r.result = ReadCurrentHistory(MemoryHistoryBytes(bytes), *r.file, r.record);
  return r;
}

HistoryRead<LegacyHistoryFile> ReadLegacyBytes(const std::vector<uint8_t>& bytes) {
  HistoryRead<LegacyHistoryFile> r;
  r.file = LegacyHistoryFile::Create(LegacyHistoryFileSource{}, kOpenRead, nullptr);
  r.result = ReadLegacyHistory(MemoryHistoryBytes(bytes), *r.file, r.record);
  return r;
}

}  // namespace ostrevia::fixture
