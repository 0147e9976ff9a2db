#pragma once
// The save writer: a history record written in the legacy format (16 slots, no alarm states).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/device.h"
#include "history/history_format.h"

namespace ostrevia {

class FileReplacement;
class HistoryStream;
class LegacyHistoryFile;

// Writes header, 16 pen records and the samples to out, the pens' texts taken from the file object;
// false with a message when the file cannot be written. Values whose counts the file cannot hold are
// written as no value; `overflows`, when given, gets each slot that had one, with its first time.
bool WriteLegacyHistory(const LegacyHistoryFile& file, const Device& record, HistoryStream& out, std::string* error,
                        std::vector<history::CountOverflow>* overflows = nullptr);
// The save command's file object for the record: the tags and units of the slots that have samples.
std::unique_ptr<LegacyHistoryFile> LegacySaveFile(const std::string& fileName, const Device& record);
// Writes the record as the save command does into a begun replacement of fileName (not committed).
bool WriteLegacyHistory(FileReplacement& replacement, const std::string& fileName, const Device& record,
                        std::string* error, std::vector<history::CountOverflow>* overflows = nullptr);

// Writes the record to fileName in the legacy format, replacing any file of that name. The old file
// is replaced only by a complete new one: when writing fails it stays as it was.
bool WriteLegacyHistoryFile(const std::string& fileName, const Device& record, std::string* error = nullptr,
                            std::vector<history::CountOverflow>* overflows = nullptr);

// The raw count a value is stored as: -9999 for the no-value marker; the count c when the value is
// exactly what c reads back as (c / 10^decimals as a 32-bit float); otherwise value x 10^decimals
// rounded to a 32-bit float and truncated toward zero. A count outside -32768..32767, or no number
// at all, is stored as -9999, and `outOfRange` (when given) is set for it.
int16_t LegacyRawValue(float value, uint8_t decimals, bool* outOfRange = nullptr);

// What both save writers share. The device type text a saved file carries: the collected type's
// name, else (a record read from a file) the text the file held, so that saving a file again keeps it.
const std::string& SavedTypeText(const Device& record);
// The header of a saved file: that type text, the title, firmware, serial number and interval.
history::HeaderFields SavedHeader(const Device& record);
// The slot whose times stamp the saved samples (the one of the most samples among the first
// `slots`) and how many samples are saved.
struct SavedSamples {
  int drivingSlot = 0;
  size_t count = 0;
};
SavedSamples SavedSampleCount(const Device& record, int slots);

}  // namespace ostrevia
