#include "history/history_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <new>
#include <vector>

#include "base/history_texts.h"
#include "base/input_file.h"
#include "base/ole_datetime.h"
#include "history/history_file.h"
#include "history/history_format.h"
#include "history/sample_arrays.h"

namespace ostrevia {
namespace {

using namespace history;

// The legacy reader's copy of the message, which no translation replaces.
constexpr const char* kLegacyInvalidFormat = "Formato de Histórico inválido";

struct Layout {
  size_t headerSize;
  size_t fieldsOffset;  // where the common header fields begin
  int slots;
  size_t sampleSize;
  size_t blockSize;
  bool alarms;
};
constexpr Layout kCurrentLayout{kCurrentHeaderSize, kVersionSize, kCurrentSlots, kCurrentSampleSize,
                                kCurrentBlockSize, true};
constexpr Layout kLegacyLayout{kLegacyHeaderSize, 0, kLegacySlots, kLegacySampleSize, kLegacyBlockSize, false};

// The reader's own opening of a history file: a regular file only (a FIFO would wait for a writer,
// /dev/zero would never end), read by position.
class InputHistoryBytes : public HistoryBytes {
 public:
  explicit InputHistoryBytes(int fd) : fd_(fd) {}
  ~InputHistoryBytes() override { ::close(fd_); }
  InputHistoryBytes(const InputHistoryBytes&) = delete;
  InputHistoryBytes& operator=(const InputHistoryBytes&) = delete;

  uint64_t Length() const override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n, size_t* got) const override {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return true;
  }
  uint64_t KnownZerosFrom(uint64_t from, uint64_t atLeast) const override {
    const uint64_t length = Length();
    // A few short holes are stepped over; a file of many is taken at its length.
    for (int hole = 0; hole < 64 && from < length; ++hole) {
      const off_t begin = ::lseek(fd_, static_cast<off_t>(from), SEEK_HOLE);
      if (begin < 0 || static_cast<uint64_t>(begin) >= length) return length;
      const off_t data = ::lseek(fd_, begin, SEEK_DATA);
      const uint64_t end = data < 0 ? length : static_cast<uint64_t>(data);
      if (end - static_cast<uint64_t>(begin) >= atLeast) return static_cast<uint64_t>(begin);
      from = end;
    }
    return length;
  }

 private:
  int fd_;
};

// Reads [offset, offset + n) in one go; bytes past the end of the file read as zero.
bool ReadZeroFilled(const HistoryBytes& bytes, uint64_t offset, uint8_t* out, size_t n) {
  size_t got = 0;
  if (!bytes.ReadAt(offset, out, n, &got)) return false;
  std::memset(out + got, 0, n - got);
  return true;
}

HistoryReadResult Reject(Device& record, std::string message) {
  HistoryReadResult result;
  result.outcome = HistoryReadResult::kRejected;
  result.message = std::move(message);
  record.LastError = 1;
  return result;
}

std::string DamageMessage(uint32_t sample, uint64_t offset, double t, double p) {
  // The date that does not exist, as the correction would have formed it.
  const DateTimeFields tf = DecodeDateTime(t);
  const DateTimeFields pf = DecodeDateTime(p);
  const bool nextYear = (tf.month == pf.month && tf.day < pf.day) || tf.month < pf.month;
  char date[96];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d", tf.day, tf.month,
                nextYear ? pf.year + 1 : pf.year, tf.hour, tf.minute, tf.second);
  return "Arquivo histórico danificado: a aquisição " + std::to_string(sample) + " (byte " +
         std::to_string(offset) + ") tem a data inexistente " + date + "; as " + std::to_string(sample) +
         " aquisições anteriores foram lidas.";
}

// A time stamp of exactly zero (30/12/1899 00:00:00) is what a tail of zeros holds: a file
// preallocated and cut off, or a sparse one. It ends the record.
std::string ZeroTimeMessage(uint32_t sample, uint64_t offset) {
  return "Arquivo histórico danificado: a aquisição " + std::to_string(sample) + " (byte " +
         std::to_string(offset) + ") tem data e hora zeradas; as " + std::to_string(sample) +
         " aquisições anteriores foram lidas.";
}

template <typename FileObject>
HistoryReadResult ReadHistory(const Layout& layout, const std::string& invalidMessage, const HistoryBytes& bytes,
                              FileObject& file, Device& record) {
  HistoryReadResult result;
  const uint64_t length = bytes.Length();

  uint8_t header[kCurrentHeaderSize];
  if (!ReadZeroFilled(bytes, 0, header, layout.headerSize)) return Reject(record, invalidMessage);
  const HeaderFields fields = DecodeHeaderFields(header + layout.fieldsOffset);
  record.DriverName = fields.TypeText;
  record.Title = fields.Title;
  record.FirmwareVersion = static_cast<uint16_t>(fields.FirmwareVersion);
  record.SerialNumber = fields.SerialNumber;
  record.LastError = 0;
  if (!IsValidInterval(fields)) return Reject(record, invalidMessage);
  record.Interval = EncodeTime(fields.Hours, fields.Minutes, fields.Seconds, fields.Milliseconds);

  record.ChannelCount = static_cast<uint8_t>(layout.slots);
  record.FilePens.format = layout.alarms ? HistoryFilePens::Format::Current : HistoryFilePens::Format::Legacy;
  std::vector<uint8_t> pens(layout.slots * kPenRecordSize);
  if (!ReadZeroFilled(bytes, layout.headerSize, pens.data(), pens.size())) return Reject(record, invalidMessage);
  std::array<int, kDeviceChannels> usedSlots{};
  int usedCount = 0;
  for (int k = 0; k < layout.slots; ++k) {
    const PenRecord pen = DecodePenRecord(pens.data() + k * kPenRecordSize);
    file.DeviceLabels[k] = pen.DeviceLabel;
    file.ParameterNames[k] = pen.ParameterName;
    file.Tags[k] = pen.Tag;
    file.Units[k] = pen.Unit;
    record.Tag[k] = pen.Tag;
    record.Unit[k] = pen.Unit;
    record.Decimals[k] = pen.Decimals;
    record.InputType[k] = pen.InputType;
    record.LowerLimit[k] = pen.LowerLimit;
    record.UpperLimit[k] = pen.UpperLimit;
    record.Multiplier[k] = pen.Multiplier;
    result.used[k] = pen.Used == 1;
    if (result.used[k]) usedSlots[usedCount++] = k;
    record.FilePens.Used[k] = pen.Used;
    record.FilePens.TypeTexts[k] = pen.TypeText;
    record.FilePens.DeviceLabels[k] = pen.DeviceLabel;
    record.FilePens.ParameterNames[k] = pen.ParameterName;
  }

  const uint64_t start = std::min<uint64_t>(length, layout.headerSize + pens.size());
  // No sample is kept from a hole on: the first record that begins in a hole that holds a header block
  // and a time stamp has the time stamp zero, which ends the record.
  const uint64_t zeros = std::max(start, bytes.KnownZerosFrom(start, layout.blockSize + 8));
  const uint64_t capacity =
      zeros < length ? (zeros - start) / layout.sampleSize + 1 : (length - start) / layout.sampleSize;
  if (capacity > UINT32_MAX) return Reject(record, invalidMessage);
  std::array<uint32_t, kDeviceChannels> counts{};
  for (int u = 0; u < usedCount; ++u) counts[usedSlots[u]] = static_cast<uint32_t>(capacity);
  AllocateSampleArrays(record, counts, layout.alarms);  // std::bad_alloc when they cannot fit
  if (usedCount == 0) return result;  // nothing to keep: the samples need not be walked

  // Per used slot: where its value sits in a sample, and what divides it.
  struct SlotPlan {
    size_t valueOffset;
    double divisor;
    float* values;
    float* alarms;
    double* times;
  };
  std::vector<SlotPlan> plan;
  for (int u = 0; u < usedCount; ++u) {
    const int k = usedSlots[u];
    plan.push_back({8 + 4 * static_cast<size_t>(k), std::pow(10.0, record.Decimals[k]), record.Values[k].data(),
                    layout.alarms ? record.Alarms[k].data() : nullptr, record.Times[k].data()});
  }

  // The file is read in chunks, for a file of several chunks a few ahead on helper threads. This
  // thread works out each sample's time in file order (embedded headers, year corrections and damage
  // are decided here); the values of a chunk's samples go into their own range of the arrays, for a
  // long file on a helper thread while the next chunk is looked at. A chunk holds the file from its
  // start to kChunk past it and one header block and one sample more, so that every sample or block
  // that starts in its kChunk bytes lies whole in it.
  constexpr size_t kChunk = 2 << 20;
  constexpr size_t kChunksAhead = 2, kChunksInFlight = 3;
  struct Chunk {
    uint64_t begin = 0;
    std::vector<uint8_t> bytes;
    size_t got = 0;
    bool read = false;
    std::vector<uint32_t> offsets;  // where each sample kept from it begins in `bytes`
    std::vector<double> times;      // its corrected time
    uint32_t first = 0;             // the array index of its first sample
  };
  auto decode = [&plan](std::unique_ptr<Chunk> chunk) {
    const size_t n = chunk->offsets.size();
    for (const SlotPlan& slot : plan) {
      float* values = slot.values + chunk->first;
      for (size_t j = 0; j < n; ++j) {
        const int16_t raw = GetI16(chunk->bytes.data() + chunk->offsets[j] + slot.valueOffset);
        values[j] = raw == kNoValueRaw ? kNoValue : static_cast<float>(raw / slot.divisor);
      }
      if (slot.alarms) {
        float* alarms = slot.alarms + chunk->first;
        for (size_t j = 0; j < n; ++j) alarms[j] = GetI16(chunk->bytes.data() + chunk->offsets[j] + slot.valueOffset + 2);
      }
      if (n > 0) std::memcpy(slot.times + chunk->first, chunk->times.data(), n * sizeof(double));
    }
    return chunk;
  };
  auto fill = [&bytes, length](std::unique_ptr<Chunk> chunk) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk->bytes.size(), length - chunk->begin));
    chunk->read = bytes.ReadAt(chunk->begin, chunk->bytes.data(), want, &chunk->got);
    return chunk;
  };
  // A short file is read and decoded on this thread alone (a deferred task runs when it is waited for).
  const auto how = length - start > kChunk ? std::launch::async : std::launch::deferred;
  std::deque<std::future<std::unique_ptr<Chunk>>> reads, decodes;
  std::vector<std::unique_ptr<Chunk>> spare;
  uint64_t nextRead = start;
  auto readAhead = [&] {
    while (reads.size() < kChunksAhead && nextRead < length) {
      if (decodes.size() >= kChunksInFlight) {
        spare.push_back(decodes.front().get());
        decodes.pop_front();
      }
      std::unique_ptr<Chunk> chunk;
      if (spare.empty()) {
        chunk = std::make_unique<Chunk>();
        chunk->bytes.resize(std::min<uint64_t>(kChunk + layout.blockSize + layout.sampleSize, length - start));
        chunk->offsets.reserve(kChunk / layout.sampleSize + 1);
        chunk->times.reserve(chunk->offsets.capacity());
      } else {
        chunk = std::move(spare.back());
        spare.pop_back();
        chunk->offsets.clear();
        chunk->times.clear();
      }
      chunk->begin = nextRead;
      nextRead += kChunk;
      reads.push_back(std::async(how, fill, std::move(chunk)));
    }
  };

  std::unique_ptr<Chunk> chunk;
  uint64_t pos = start;
  uint32_t kept = 0;
  double previous = 0;
  while (length - pos >= layout.sampleSize) {
    if (!chunk || pos >= chunk->begin + kChunk) {
      if (chunk) decodes.push_back(std::async(how, decode, std::move(chunk)));
      readAhead();
      if (reads.empty()) break;
      chunk = reads.front().get();
      reads.pop_front();
      readAhead();
      if (!chunk->read) break;  // a read error: the samples before it are kept
      chunk->first = kept;
    }
    const size_t at = static_cast<size_t>(pos - chunk->begin);
    if (at + layout.sampleSize > chunk->got) break;  // file shrank
    const uint8_t* sample = chunk->bytes.data() + at;
    double t = GetF64(sample);
    if (t == 0) {
      result.outcome = HistoryReadResult::kDamaged;
      result.damagedSample = kept;
      result.damagedOffset = pos;
      result.message = ZeroTimeMessage(kept, pos);
      break;
    }
    // An embedded header block: its first bytes are no date, or the version text of a second recording.
    if (!IsCalendarTime(t) || (layout.alarms && std::memcmp(sample, kVersionMark.data(), kVersionMark.size()) == 0)) {
      pos += layout.blockSize;  // no sample
      if (pos > length) break;
      continue;
    }
    if (kept >= 1 && t < previous) {
      const std::optional<double> corrected = CorrectYear(t, previous);
      if (!corrected) {
        result.outcome = HistoryReadResult::kDamaged;
        result.damagedSample = kept;
        result.damagedOffset = pos;
        result.message = DamageMessage(kept, pos, t, previous);
        break;
      }
      t = *corrected;
    }
    if (kept >= capacity) break;  // the file changed under the reader: what fits is kept
    chunk->offsets.push_back(static_cast<uint32_t>(at));
    chunk->times.push_back(t);
    previous = t;
    ++kept;
    pos += layout.sampleSize;
  }
  if (chunk) decodes.push_back(std::async(how, decode, std::move(chunk)));
  for (auto& pending : decodes) pending.get();
  // Chunks read ahead of a stop are not used; a helper still reading one is waited for as it goes.

  for (int u = 0; u < usedCount; ++u) {
    const int k = usedSlots[u];
    record.SampleCount[k] = kept;
    // Storage beyond the samples kept (embedded headers, damage) is given back.
    if (kept < capacity) {
      record.Values[k].resize(kept);
      record.Values[k].shrink_to_fit();
      record.Times[k].resize(kept);
      record.Times[k].shrink_to_fit();
      if (layout.alarms) {
        record.Alarms[k].resize(kept);
        record.Alarms[k].shrink_to_fit();
      }
    }
  }
  if (usedCount > 0 && kept > 0) {
    record.FirstTime = record.Times[usedSlots[0]][0];
    record.LastTime = record.Times[usedSlots[0]][kept - 1];
  }
  return result;
}

template <typename FileObject>
HistoryReadResult ReadHistoryFromFile(const Layout& layout, const std::string& invalidMessage, FileObject& file,
                                      Device& record) {
  InputFileFailure failure;
  const int fd = OpenInputFile(file.FileName, &failure);
  if (fd < 0) {
    // The reason on a line of its own: a missing file, or one that is no regular file, is told apart
    // from a damaged one.
    return Reject(record, invalidMessage + "\n" + failure.Reason());
  }
  const InputHistoryBytes bytes(fd);
  HistoryReadResult result;
  try {
    result = ReadHistory(layout, invalidMessage, bytes, file, record);
  } catch (const std::bad_alloc&) {
    AllocateStorage(record, {});
    result = Reject(record, "Memória insuficiente para ler o arquivo \"" + file.FileName + "\".");
  }
  return result;
}

}  // namespace

bool MemoryHistoryBytes::ReadAt(uint64_t offset, uint8_t* out, size_t n, size_t* got) const {
  if (offset >= bytes_.size()) {
    *got = 0;
    return true;
  }
  *got = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
  std::memcpy(out, bytes_.data() + offset, *got);
  return true;
}

bool IsCalendarTime(double t) {
  if (!std::isfinite(t)) return false;
  const double days = std::trunc(t);
  return days >= static_cast<double>(INT32_MIN) && days <= static_cast<double>(INT32_MAX);
}

std::optional<double> CorrectYear(double t, double p) {
  const DateTimeFields tf = DecodeDateTime(t);
  const DateTimeFields pf = DecodeDateTime(p);
  if (tf.year >= pf.year) return t;
  const bool nextYear = (tf.month == pf.month && tf.day < pf.day) || tf.month < pf.month;
  DateTimeFields mended = tf;
  mended.year = nextYear ? pf.year + 1 : pf.year;
  mended.millisecond = 0;
  // The date must have a four-digit year, as its text form "dd/mm/yyyy" does.
  if (tf.year < 1 || mended.year < 1 || mended.year > 9999) return std::nullopt;
  return EncodeDateTime(mended);
}

HistoryReadResult ReadCurrentHistory(const HistoryBytes& bytes, HistoryFile& file, Device& record) {
  return ReadHistory(kCurrentLayout, HistoryText(kHistInvalidFormat), bytes, file, record);
}

HistoryReadResult ReadCurrentHistory(HistoryFile& file, Device& record) {
  return ReadHistoryFromFile(kCurrentLayout, HistoryText(kHistInvalidFormat), file, record);
}

HistoryReadResult ReadLegacyHistory(const HistoryBytes& bytes, LegacyHistoryFile& file, Device& record) {
  return ReadHistory(kLegacyLayout, kLegacyInvalidFormat, bytes, file, record);
}

HistoryReadResult ReadLegacyHistory(LegacyHistoryFile& file, Device& record) {
  return ReadHistoryFromFile(kLegacyLayout, kLegacyInvalidFormat, file, record);
}

bool IsLegacyHistory(std::span<const uint8_t> firstBytes) {
  return firstBytes.size() < kVersionMark.size() ||
         std::memcmp(firstBytes.data(), kVersionMark.data(), kVersionMark.size()) != 0;
}

bool IsLegacyHistoryFile(const std::string& fileName) {
  HistoryStream stream;
  if (!stream.Open(fileName, kOpenRead, nullptr)) return true;
  uint8_t first[kCurrentHeaderSize];
  const int64_t got = stream.ReadAt(0, first, sizeof first);
  if (got < 0) return true;
  return IsLegacyHistory(std::span<const uint8_t>(first, static_cast<size_t>(got)));
}

std::unique_ptr<Device> ReadHistoryFile(const std::string& fileName, HistoryKind kind, HistoryReadResult* result) {
  auto record = std::make_unique<Device>();
  HistoryReadResult outcome;
  if (kind == HistoryKind::Current) {
    HistoryFileSource source;
    source.FileName = fileName;
    auto file = HistoryFile::Create(source, kOpenRead, nullptr, nullptr);
    outcome = ReadCurrentHistory(*file, *record);
  } else {
    LegacyHistoryFileSource source;
    source.FileName = fileName;
    auto file = LegacyHistoryFile::Create(source, kOpenRead, nullptr);
    outcome = ReadLegacyHistory(*file, *record);
  }
  if (result) *result = std::move(outcome);
  return record;
}

}  // namespace ostrevia
