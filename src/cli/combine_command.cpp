// ostrevia-cli combine: the overlay or the join of two history files, saved in the legacy format.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "cli/command.h"
#include "cli/options.h"
#include "history/history_reader.h"
#include "history/legacy_writer.h"
#include "viewing/combine.h"

namespace ostrevia::cli {
namespace {

// Merges two history files into one record and saves it in the legacy format. Run reads both files
// through Read, which also reports the kind of chart each belongs to, and turns them into sources
// with all their pens shown. CheckCombine decides whether the pair can be combined before
// BuildCombinedRecord makes the new record, and the writer is called last. A refusal at any
// earlier step therefore leaves OUT as it was.
constexpr const char* kUsage = "combine overlay|join FIRST SECOND OUT [--title TITLE]";
constexpr const char* kPurpose = "overlay or join two history files into a sixteen-pen one, as the program's windows do";
constexpr const char* kHelp =
    R"HELP(Reads FIRST and SECOND (.hst history files, current or legacy format) as the program opens
them and combines them as its "Sobrepor Gráficos" and "Juntar Gráficos" commands do, FIRST
being the active chart and every pen of both files shown:
  overlay   both files' pens over FIRST's time base, from FIRST's first acquisition on, as many
            samples as the longer file; the shorter file's pens hold no value past their end
  join      SECOND's acquisitions after FIRST's (in front of them when SECOND was recorded
            before); each pen holds no value over the other file's period
The pens of slots 1 to 16 that hold samples (of a current-format file whose chart shows sixteen
panels, those of the slots the panels show: 1 to 8 and 11 to 18) go densely into slots 1 to 16
of the new record, FIRST's first, each keeping its tag, unit, input type and decimals. The
record is written to OUT in the legacy history format, as the save command writes it; OUT is
replaced only once it is whole. The program's messages tell why two files cannot be
combined: together more than 16 pens, an overlay of different base intervals, a join of
periods that cross.

Options:
  --title TITLE     the new record's title, at most 16 characters (default: none)
  -h, --help        show this help and exit

Exit status:
  0   OUT was written (a damaged file included: its message goes to standard error)
  1   a file is refused, the two cannot be combined, or OUT cannot be written
  2   the command line is wrong

Examples:
  ostrevia-cli combine join segunda.hst terca.hst semana.hst --title "Forno 3"
)HELP";

constexpr size_t kTitleCharacters = 16;

int Usage(const std::string& problem) { return UsageError("combine", kUsage, problem); }

// Counts the bytes that do not continue a character, that is, those not of the form 10xxxxxx.
// "Gráficos" has 9 bytes but counts 8, because the second byte of "á" is skipped. The text is not
// checked for being valid UTF-8.
size_t Utf8Characters(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The file's record and the kind of chart window that shows it.
std::unique_ptr<Device> Read(const std::string& name, HistoryChartKind& shownIn) {
  HistoryReadResult result;
  // The file itself decides its kind, not its name's extension alone being .hst; the same answer
  // selects both the reader and the chart kind handed back.
  const auto kind = IsLegacyHistoryFile(name) ? HistoryKind::Legacy : HistoryKind::Current;
  shownIn = kind == HistoryKind::Legacy ? HistoryChartKind::Legacy : HistoryChartKind::Current;
  auto record = ReadHistoryFile(name, kind, &result);
  // Printed for whatever outcome carries a message. A damaged file thus gets its warning and still
  // yields a record, while only a rejected one gives null.
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  if (result.outcome == HistoryReadResult::kRejected) return nullptr;
  return record;
}

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"title"}, .positionals = 4}, problem)) return Usage(problem);
  const std::vector<std::string>& words = given.Positionals();
  // Everything below indexes words 0 to 3 without further checks and relies on this test.
  if (words.size() != 4) return Usage("overlay or join, FIRST, SECOND and OUT are required");
  // Left unset here because each path that goes on assigns it; any other word returns with a usage
  // error.
  CombineKind kind;
  if (words[0] == "overlay") kind = CombineKind::Overlay;
  else if (words[0] == "join") kind = CombineKind::Join;
  else return Usage("\"" + words[0] + "\" is neither overlay nor join");
  const std::string title = given.Value("title");
  // The limit is in characters, not bytes: sixteen accented letters take 32 bytes in UTF-8 and
  // still pass.
  if (Utf8Characters(title) > kTitleCharacters)
    return Usage("the title \"" + title + "\" is longer than " + std::to_string(kTitleCharacters) + " characters");

  HistoryChartKind firstKind, secondKind;
  const std::unique_ptr<Device> first = Read(words[1], firstKind);
  if (!first) return 1;
  // SECOND is read only once FIRST has been accepted, so two bad files are reported one run at a
  // time.
  const std::unique_ptr<Device> second = Read(words[2], secondKind);
  if (!second) return 1;
  // Both sources are made from the records owned by first and second, which stay alive until Run
  // returns and so through the check and the build.
  const CombineSource one = AllPensShown(*first, firstKind), other = AllPensShown(*second, secondKind);
  // Two chart windows, the first of them active.
  if (const std::optional<CombineRefusal> refusal = CheckCombine(kind, 2, true, &one, &other)) {
    std::fprintf(stderr, "%s\n", CombineMessage(MessageTable(MainBuiltInTexts()), kind, *refusal).c_str());
    return 1;
  }
  std::unique_ptr<Device> combined;
  try {
    // The build needs room for a further record while both sources are still held. Running out of
    // memory becomes a message and status 1 instead of ending the program with an uncaught
    // exception.
    combined = BuildCombinedRecord(kind, one, other, title);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ostrevia-cli combine: not enough memory for the combined record\n");
    return 1;
  }
  std::string error;
  std::vector<history::CountOverflow> overflows;
  if (!WriteLegacyHistoryFile(words[3], *combined, &error, &overflows)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Reached only after a successful write, so these notices leave the exit status at 0.
  for (const history::CountOverflow& o : overflows)
    std::fprintf(stderr, "%s\n", CountOverflowMessage(words[3], o).c_str());
  return 0;
}

const CliCommand kCombine{"combine", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegisterCombine(kCombine);

}  // namespace
}  // namespace ostrevia::cli
