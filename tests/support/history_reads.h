#pragma once
// A history file's bytes read from memory by the program's own reader, with the file object it fills.
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/device.h"
#include "history/history_file.h"
#include "history/history_reader.h"

namespace ostrevia::fixture {

template <typename File>
struct HistoryRead {
  Device record;
  HistoryReadResult result;
  std::unique_ptr<File> file;
};

HistoryRead<HistoryFile> ReadCurrentBytes(const std::vector<uint8_t>& bytes);
HistoryRead<LegacyHistoryFile> ReadLegacyBytes(const std::vector<uint8_t>& bytes);

}  // namespace ostrevia::fixture
