#pragma once
// History file readers: the current format (20 slots, alarm states) and the legacy one (16 slots),
// the test that tells them apart, and ReadHistoryFile, through which chart windows read both.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "devices/device.h"

namespace ostrevia {

class HistoryFile;
class LegacyHistoryFile;

enum class HistoryKind { Current, Legacy };

struct HistoryReadResult {
  enum Outcome {
    kRead,      // the whole file was read
    kRejected,  // not a history file (or it cannot be opened): LastError 1, no samples
    kDamaged,   // read up to a sample whose time stamp cannot be mended; the samples before it are kept
  };
  Outcome outcome = kRead;
  std::string message;               // what to tell the user; empty when read whole
  std::array<bool, 20> used{};       // slots whose used byte is exactly 1
  uint32_t damagedSample = 0;        // kDamaged: the sample's number (the count of samples kept)
  uint64_t damagedOffset = 0;        // kDamaged: its byte offset in the file
};

// Random access to the bytes of a history, from a file or from memory.
class HistoryBytes {
 public:
  virtual ~HistoryBytes() = default;
  virtual uint64_t Length() const = 0;
  // Reads up to n bytes at offset; fewer only at the end. False on a read error.
  virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t n, size_t* got) const = 0;
  // Where, from `from` on, the first stretch of zeros of at least `atLeast` bytes begins that is known
  // without reading it (a hole of a sparse file); Length() when none is known.
  virtual uint64_t KnownZerosFrom(uint64_t from, uint64_t atLeast) const {
    (void)from, (void)atLeast;
    return Length();
  }
};

class MemoryHistoryBytes : public HistoryBytes {
 public:
  explicit MemoryHistoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Length() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n, size_t* got) const override;

 private:
  std::span<const uint8_t> bytes_;
};

// Fill a fresh record from a current-format file; the file object (mode 0) takes the pens' device
// labels, parameter names, tags and units. The record's LastError is 1 when the file was rejected.
HistoryReadResult ReadCurrentHistory(HistoryFile& file, Device& record);
HistoryReadResult ReadCurrentHistory(const HistoryBytes& bytes, HistoryFile& file, Device& record);
// The same for the legacy format; the record gets no alarm arrays.
HistoryReadResult ReadLegacyHistory(LegacyHistoryFile& file, Device& record);
HistoryReadResult ReadLegacyHistory(const HistoryBytes& bytes, LegacyHistoryFile& file, Device& record);

// True (legacy) unless the file's first 9 bytes are the start of the current version text; a file
// that cannot be read counts as legacy, whose reader then rejects it.
bool IsLegacyHistoryFile(const std::string& fileName);
bool IsLegacyHistory(std::span<const uint8_t> firstBytes);

// A new record read from the file in the given format; the caller checks its LastError. The result,
// when given, says how the reading went (the message to show, damage).
std::unique_ptr<Device> ReadHistoryFile(const std::string& fileName, HistoryKind kind,
                                        HistoryReadResult* result = nullptr);

// The year correction of a time stamp t that follows the already corrected p: when t's year is lower
// than p's, t moves to p's year (or the next one when its month and day come before p's) and loses
// its milliseconds. nullopt when that date does not exist (29 February of a common year).
std::optional<double> CorrectYear(double t, double p);

// Whether a time stamp can be turned into a calendar date; one that cannot starts an embedded header.
bool IsCalendarTime(double t);

}  // namespace ostrevia
