#pragma once
// The memory dump of a data logger (TfrmDump, "Debug Form - Dump Memory") without its window: the 76
// words of the calibration area read one by one with code 112 (addresses 0 to 75), then the first
// words of the acquisition memory in blocks of at most 2048 with code 114, with the poll paused and the
// link opened on demand as the collection does; the words as the dialog's table shows them and the
// text file "Salvar" writes. Each transaction holds NetworkLock() while it fills CMDPAR, runs and reads
// CommStatus; the caller must not hold it.
//
// Translation: the dialog is a debugging aid and reads no translation line; its texts are these.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrevia {

inline constexpr uint16_t kDumpCalibrationWords = 76;  // addresses 0..75
inline constexpr uint32_t kDumpBlockWords = 2048;
inline constexpr uint32_t kDumpDefaultMemoryWords = 2048;
inline constexpr uint32_t kDumpMaxMemoryWords = 16u << 20;  // the largest memory a logger addresses here
inline constexpr int kDumpReadAttempts = 3;

// One code-114 read: its first word and its word count.
struct DumpBlock {
  uint32_t start = 0;
  uint32_t count = 0;
  friend bool operator==(const DumpBlock&, const DumpBlock&) = default;
};
// `words` words from word 0 in blocks of 2048, the last one holding the rest; none for 0.
std::vector<DumpBlock> PlanDumpBlocks(uint32_t words);

struct DumpRequest {
  uint8_t Address = 0;
  std::string Name;  // the logger's label, for the file's header
  uint32_t MemoryWords = kDumpDefaultMemoryWords;
};

// What the user-interface thread and the reading share while it runs.
struct DumpControl {
  std::atomic<bool> cancel{false};  // set to stop before the next read
  std::atomic<int> percent{0};      // 0..100 over all reads
};

enum class DumpStage { Link, Calibration, Memory, Done };

struct DumpResult {
  std::vector<uint16_t> Calibration;  // the words read, addresses from 0
  std::vector<uint16_t> Memory;       // the words read, from word 0
  DumpStage Stage = DumpStage::Link;  // where it stopped: Done when everything asked for was read
  int16_t Status = 0;                 // CommStatus of the failed read (all attempts), 0 when none failed
  bool Cancelled = false;
  std::string LinkError;              // Stage Link: why the link could not be opened
};

// Reads the dump of the logger at `request.Address`. `pollEnabled` is the poll thread's flag (none when
// no poll runs), cleared for the reading and restored; `openLink` opens the link when it is closed and
// says whether it did; a link opened here is closed again at the end. A failed read (after three
// attempts) or a cancel ends the reading with what was read so far.
DumpResult ReadLoggerDump(const DumpRequest& request, DumpControl& control, std::atomic<bool>* pollEnabled,
                          const std::function<bool()>& openLink);

// The one-line outcome for the dialog's status line: the counts read, a failure with its status, a cancel.
std::string DumpOutcomeText(const DumpResult& result, const DumpRequest& request);

// One word as the table and the file show it: the area, the address, hex and unsigned decimal.
enum class DumpArea { Calibration, Memory };
std::string DumpAreaName(DumpArea area);
std::string HexWord(uint16_t word);  // "0x1A2B"

// The text file: a header (logger, address, date), then one line per word "area<TAB>address<TAB>hex<TAB>
// decimal", the calibration area first. `when` is the time of the reading as text.
std::string DumpFileText(const DumpRequest& request, const DumpResult& result, const std::string& when);

}  // namespace ostrevia
