#pragma once
// The save writer of the current format: a history record written as the recorder lays out its files
// (20 slots with their alarm states), so that a record read from such a file is saved with every
// field it was read with.
#include <string>

#include "devices/device.h"

namespace ostrevia {

class HistoryStream;

// Header, 20 pen records and the samples of the record to out; false with a message when the file
// cannot be written. The pen records take what the record's file held (FilePens) where it was read
// from one; the samples take each slot's values as counts and its alarm states (-9999, unknown, for a
// record that has none). Slots beyond 20 are not written.
bool WriteCurrentHistory(const Device& record, HistoryStream& out, std::string* error);

// Writes the record to fileName in the current format, replacing any file of that name only with a
// complete new one: when writing fails the old file stays as it was.
bool WriteCurrentHistoryFile(const std::string& fileName, const Device& record, std::string* error = nullptr);

}  // namespace ostrevia
