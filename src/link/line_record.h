#pragma once
// What one opening of a line tells the next, across processes: a script that runs one command per
// transaction opens the port anew each time, and a reply that the last process gave up on may still be
// on its way. At closing the link leaves a small record (when what it leaves owed runs out, and whether
// it left the line clean) in the user's runtime folder; the next opening of the same line takes it.
// Without a record (the first opening, a killed process, another program) the opening is blind and
// waits for the line to settle before its first request.
//
// Records live in $XDG_RUNTIME_DIR/ostrevia, else /tmp/ostrevia-UID, a folder only its owner may use;
// a folder that is not (another owner, open to others, a symbolic link) is not used, nor a record that
// is damaged, of another line, or written more than kRecordLife ago.
#include <chrono>
#include <optional>
#include <string>

namespace ostrevia {

struct LineRecord {
  bool clean = false;  // nothing was owed and the line had settled
  std::chrono::steady_clock::time_point owedUntil{};
};

inline constexpr std::chrono::seconds kRecordLife{60};

// Names the line behind an open descriptor: its device number and the time its node was made (a new
// pseudo-terminal of the same number is another line), or the endpoint a connection goes to.
std::string LineIdentity(int fd, const std::string& path, bool connection);

// The record of that line, removed as it is read; nullopt when there is none to trust.
std::optional<LineRecord> TakeLineRecord(const std::string& identity);
// Leaves the record for the next opening (replacing the file atomically); nothing when the folder cannot
// be used.
void LeaveLineRecord(const std::string& identity, const LineRecord& record);

}  // namespace ostrevia
