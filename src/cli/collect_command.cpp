// ostrevia-cli collect: a data logger's memory downloaded into a history file, as the collect command
// shows it and the save command stores it.
#include <cstdio>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "cli/command.h"
#include "cli/device_cli.h"
#include "collect/collect_session.h"
#include "collect/collect_texts.h"
#include "devices/driver_interface.h"
#include "history/history_file.h"
#include "history/legacy_writer.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

// Downloads a data logger's acquisition memory into a Device record and stores it as a legacy
// history file, optionally clearing the logger afterwards. Run checks the command line and the
// driver, then hands CollectLogger a callback that opens the port and, with --erase, two hooks
// that create and commit the output file around the erase. Without --erase the file is written
// after the download returns. The outcome is then judged in a fixed order: link, download result,
// saved file, erase report. Results go to standard output, reasons to standard error, and each
// ending has its exit status from 0 to 3.
constexpr const char* kLoggerType = "Murlentrack";
constexpr const char* kUsage = "collect --port PORT --baud B --address A [--erase] OUT.hst";
constexpr const char* kPurpose = "download a data logger's acquisition memory into a history file";
constexpr const char* kHelp =
    R"HELP(Reads the logger's configuration and its acquisition memory as the program's collect
command does, and writes them to OUT.hst in the legacy history format, replacing the file in
one step. Prints "result N", the download's result code:
  0   done                                 4   the logger holds no acquisitions
  1   first configuration part not read    5   the word count or the memory pointers not read
  2   second configuration part or the     7   logger state 2 (register 9)
      memory header not read               8   logger state 1
  3   a memory block not read              9   logger state 3
then, for a failure, the program's message; for a success, a summary of the file (channels,
points, first and last time). The line runs with no parity, two stop bits and a read
time-out of 150 ms.

Options:
  --port PORT       a device path (/dev/ttyUSB0) or a port number COM1 .. COM255 of the
                    port map (see ostrevia-cli ports)
  --baud B          1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
  --address A       the logger's address, 1 to 247
  --erase           clear the logger's memory once the file is written; the logger keeps
                    everything when the file cannot be written, when the download fails,
                    or when bytes nobody asked for came on the line during it. When the
                    logger does not acknowledge an erase write, its count of words written
                    (registers 182/195) is read to tell whether the memory was erased
  -h, --help        show this help and exit

A download that fails writes no file (an existing OUT.hst stays as it was) and says why on
standard error. With --erase, standard error tells why the memory was not erased, or:
  "it is unknown whether the logger's memory was erased": the logger acknowledged no erase
  write and its count of words written could not be read either; collect again to see
  what it still holds.

Exit status:
  0   the file was written (and with --erase, the memory erased)
  1   the download failed, or the file could not be written; nothing was written, and with
      --erase the logger keeps its memory
  2   the command line is wrong, the logger's driver is missing, or the port cannot be opened
  3   the file was written but the logger's memory was not erased, or it is unknown whether
      it was

Examples:
  ostrevia-cli collect --port COM3 --baud 115200 --address 1 --erase camara.hst
)HELP";

// The returned value is the exit status, so Run can report a bad command line and leave in one
// statement.
int Usage(const std::string& problem) { return UsageError("collect", kUsage, problem); }

// Why a download ended without a record, for standard error.
std::string FailureReason(int result) {
  // Gives the reason in English for standard error, while the program's own message for the same
  // code goes to standard output. A code without a case still shows its number through the default
  // branch, so a new result code is never silent.
  switch (result) {
    case kCollectConfigPart1Failed: return "the first configuration part could not be read";
    case kCollectConfigPart2Failed: return "the second configuration part could not be read";
    case kCollectBlockFailed: return "a memory block could not be read";
    case kCollectNoAcquisitions: return "the logger holds no acquisitions";
    case kCollectPointersFailed: return "the memory pointers could not be read";
    case kCollectClockMissing: return "the logger reports no clock";
    case kCollectMemoryMissing: return "the logger reports no memory";
    case kCollectClockAndMemoryMissing: return "the logger reports neither clock nor memory";
    default: return "the download failed (result " + std::to_string(result) + ")";
  }
}

// Each early return happens before the next resource is touched: options first, then the driver,
// then the port, then the file. Keep that order, since the exit statuses promise what was and was
// not done.
int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args,
                   {.valued = {"port", "baud", "address"},
                    .flags = {"erase"},
                    .required = {"port", "baud", "address"},
                    .positionals = 1},
                   problem))
    return Usage(problem);
  // Makes the index 0 used for the output name below valid.
  if (given.Positionals().empty()) return Usage("the output file is required");
  uint16_t baudField = 0;
  uint8_t address = 0;
  // The || stops at the first option that fails, so problem describes that one. The range 1 to 247
  // also guarantees that the address fits its 8 bits.
  if (!BaudOption(given, baudField, problem) || !given.Number("address", 1, 247, address, problem))
    return Usage(problem);
  const std::string port = given.Value("port");
  const std::string out = given.Positionals()[0];
  const bool erase = given.Has("erase");
  // Tested before the link is opened, so a missing driver ends with status 2 without the port
  // being touched.
  if (!DriverAvailable(kLoggerType)) {
    std::fprintf(stderr, "ostrevia-cli collect: the %s driver is not installed\n", kLoggerType);
    return 2;
  }

  // This device says whom to ask: the type and the address come from the command line, not from a
  // stored configuration. The downloaded data arrives in the separate record declared further
  // down.
  Device logger;
  logger.Name = kLoggerType;
  logger.TypeName = kLoggerType;
  logger.SlaveAddress = address;
  SerialLink& link = Link();
  // Derived from the parity the link holds, and set before CollectLogger calls openLink, so that
  // the port is opened with the right framing.
  link.line.StopBits = StopBitsForParity(link.line.Parity);
  // Opening is left to CollectLogger, which reports it back in outcome.linkOpen. The lambda
  // captures by reference, so port and baudField must outlive that call.
  auto openLink = [&] { return OpenPort(port, baudField); };

  // With --erase the output's temporary file is created before the logger is told to start erasing,
  // and the file is in place (renamed, folder flushed) before it is told to end: the logger forgets
  // nothing the file lacks, and an output that cannot be created leaves the logger untouched.
  FileReplacement output;
  // Set by the beforeEraseEnd hook with --erase and by the plain write further down without it. It
  // stays false when the hook is not reached or its write fails, so one test after the download
  // covers both ways.
  bool saved = false;
  std::string saveError;
  std::vector<history::CountOverflow> overflows;
  DownloadOptions options;
  options.erase = erase;
  if (erase) {
    // The hooks capture output, saved, saveError and overflows by reference, which is why these
    // are declared before CollectLogger runs. Returning false reports that the file could not be
    // started, with the reason left in saveError.
    options.beforeEraseStart = [&] { return output.Begin(out, &saveError); };
    options.beforeEraseEnd = [&](const Device& record) {
      // Commit runs only when the whole record was written, because && stops at a failed write.
      // Swapping the two would put an incomplete file in place of an existing one.
      saved = WriteLegacyHistory(output, out, record, &saveError, &overflows) && output.Commit(&saveError);
      return saved;
    };
  }
  Device record;
  // The outcome holds three separate answers: whether the link opened, how the download ended, and
  // what became of the erase. They are examined in that order, as a later one means nothing when
  // an earlier one failed.
  const CollectOutcome outcome = CollectLogger(logger, record, nullptr, openLink, options);
  // A port that cannot be opened counts as a set-up error (status 2), so no "result N" line is
  // printed for it.
  if (!outcome.linkOpen) {
    std::fprintf(stderr, "ostrevia-cli collect: cannot open %s: %s\n", port.c_str(), outcome.linkError.c_str());
    return 2;
  }
  if (outcome.result != kCollectDone) {
    output.Abandon();  // the temporary file of --erase goes before anything is said
    std::printf("result %d\n", outcome.result);
    // A failure without a link status (no acquisitions, a logger state) is its text alone.
    const CollectTexts& texts = DefaultCollectTexts();
    const std::string message = record.LastError == 0 ? CollectResultText(texts, outcome.result)
                                                      : CollectFailureMessage(texts, outcome.result, record.LastError);
    std::printf("%s\n", message.c_str());
    // Standard output may be buffered while standard error is not. Without the flush, the reason
    // below could appear ahead of the result when both go to the same place.
    std::fflush(stdout);
    std::string why = FailureReason(outcome.result);
    // For example, a failed memory block with LastError 8 reads "a memory block could not be read
    // (status 8)". With LastError 0 there is no status to tell and the reason stands alone.
    if (record.LastError != 0) why += " (status " + std::to_string(record.LastError) + ")";
    std::fprintf(stderr, "ostrevia-cli collect: %s; %s was not written\n", why.c_str(), out.c_str());
    if (erase) std::fprintf(stderr, "ostrevia-cli collect: the logger was not erased; its memory is intact\n");
    return 1;
  }
  // With --erase the hook has already written and committed the file during the download, so only
  // the plain download writes here.
  if (!erase) saved = WriteLegacyHistoryFile(out, record, &saveError, &overflows);
  // Tested before the success lines are printed, so "result 0" with a summary never appears for a
  // file that is not in place.
  if (!saved) {
    std::fprintf(stderr, "ostrevia-cli collect: %s\n", saveError.c_str());
    if (erase) std::fprintf(stderr, "ostrevia-cli collect: the logger was not erased; its memory is intact\n");
    return 1;
  }
  // These are notices about a file that was written; they do not change the exit status.
  for (const history::CountOverflow& o : overflows) std::fprintf(stderr, "%s\n", CountOverflowMessage(out, o).c_str());
  // The file is written: now the result, and the span from the first to the last sample.
  int driving = 0;
  // Finds the channel with the most samples, whose count and times stand for the whole record. The
  // strict comparison keeps the lowest channel on a tie: counts 10, 40, 40 choose channel 1.
  for (int k = 1; k < kDeviceChannels; ++k) {
    if (record.SampleCount[k] > record.SampleCount[driving]) driving = k;
  }
  const uint32_t points = record.SampleCount[driving];
  // Guards the lookup of the last time. With no samples, points - 1 would wrap round to
  // 4294967295, and the time list may be missing or shorter than the count. In those cases the
  // summary shows FirstTime at both ends.
  const bool timed = points > 0 && static_cast<size_t>(driving) < record.Times.size() &&
                     record.Times[driving].size() >= points;
  const double last = timed ? record.Times[driving][points - 1] : record.FirstTime;
  std::printf("result %d\n", outcome.result);
  std::printf("%s: %u channels, %u points each, %s to %s\n", out.c_str(), record.ChannelCount, points,
              DateTimeToText(record.FirstTime).c_str(), DateTimeToText(last).c_str());
  if (!erase) return 0;
  const EraseReport& e = outcome.erase;
  // A done erase gives status 0 even when an acknowledgement was lost; the checked flag then only
  // adds the explanation on standard error.
  if (e.done) {
    std::printf("memory erased\n");
    std::fflush(stdout);
    // The acknowledgement was lost, but the logger shows its memory gone.
    if (e.checked)
      std::fprintf(stderr,
                   "ostrevia-cli collect: the logger did not acknowledge an erase write (status %d), but its count of "
                   "words written now reads %u: its memory is erased\n",
                   e.status, e.wordsLeft);
    return 0;
  }
  std::fflush(stdout);  // the summary first, then why the logger keeps its memory
  // The order of the branches matters. A disturbed line explains the refusal by itself, and
  // unknown comes before checked because wordsLeft may be quoted only when the count was read.
  if (e.lineDisturbed) {
    std::fprintf(stderr,
                 "ostrevia-cli collect: the logger's memory was not erased: bytes nobody asked for came on the line "
                 "during the download (a late reply or noise); the logger keeps its memory\n");
  } else if (e.unknown) {
    std::fprintf(stderr,
                 "ostrevia-cli collect: it is unknown whether the logger's memory was erased: the logger did not "
                 "acknowledge the erase (status %d) and its count of words written could not be read (status %d); "
                 "collect again to see what it still holds\n",
                 e.status, e.checkStatus);
  } else if (e.checked) {
    std::fprintf(stderr,
                 "ostrevia-cli collect: the logger's memory was not erased (status %d): it still holds %u words\n",
                 e.status, e.wordsLeft);
  } else {
    // Neither flag is set here, so there is no word count to quote and the status is all that can
    // be told.
    std::fprintf(stderr, "ostrevia-cli collect: the logger's memory was not erased (status %d)\n", e.status);
  }
  // Shared by the four branches above. The file is already in place in each of them, since an
  // unsaved one returned 1 earlier.
  return 3;
}

const CliCommand kCollect{"collect", kUsage, kPurpose, kHelp, Run};
// Its constructor puts the address of kCollect into the command list before main runs. The list
// keeps the pointer, so kCollect must keep static storage.
const RegisterCommand kRegister(kCollect);

}  // namespace
}  // namespace ostrevia::cli
