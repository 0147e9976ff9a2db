// ostrevia-cli save: a history file read as the program opens it and saved in its own format or the
// one asked for.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "history/current_writer.h"
#include "history/history_reader.h"
#include "history/legacy_writer.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "save FILE OUT [--format current|legacy]";
constexpr const char* kPurpose = "write a history file's record again, as the program's save commands do";
constexpr const char* kHelp =
    R"HELP(Reads FILE (a .hst history file, current or legacy format) as the program opens it and
writes its record to OUT, in FILE's own format unless --format says otherwise, as the
program's "Salvar" does: a current-format file keeps its 20 pens, their alarm states and
device labels. The legacy format (16 pens, no alarm states, no device labels) is for the
users of older versions. OUT is replaced only once it is whole.

Options:
  --format current|legacy   the format of OUT (default: FILE's format)
  -h, --help        show this help and exit

Exit status:
  0   OUT was written (a damaged FILE included: its message goes to standard error)
  1   FILE is refused, or OUT cannot be written
  2   the command line is wrong

Examples:
  ostrevia-cli save linha1.hst linha1-copia.hst
  ostrevia-cli save linha1.hst linha1-legacy.hst --format legacy
)HELP";

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"format"}, .positionals = 2}, problem)) return UsageError("save", kUsage, problem);
  // The grammar already refuses a third name; this refuses none or one.
  if (given.Positionals().size() != 2) return UsageError("save", kUsage, "FILE and OUT are required");
  const std::string format = given.Value("format");
  // Asks whether the option was given, not whether its text is empty, so "--format=" is an error
  // and does not fall back to FILE's format.
  if (given.Has("format") && format != "current" && format != "legacy")
    return UsageError("save", kUsage, "--format is current or legacy, not \"" + format + "\"");
  // References into the list held by given, so they stay valid only while given is neither parsed
  // again nor destroyed.
  const std::string& in = given.Positionals()[0];
  const std::string& out = given.Positionals()[1];
  HistoryReadResult result;
  const auto kind = IsLegacyHistoryFile(in) ? HistoryKind::Legacy : HistoryKind::Current;
  // A legacy FILE without --format gives false and is written as legacy; the same file with
  // "--format current" gives true and is converted.
  const bool writeCurrent = format.empty() ? kind == HistoryKind::Current : format == "current";
  const auto record = ReadHistoryFile(in, kind, &result);
  // A refused file has to return here, because the record is dereferenced below without another
  // test.
  if (result.outcome == HistoryReadResult::kRejected) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  // A damaged file is reported, but what could be read of it is still written and the status can
  // be 0.
  if (result.outcome == HistoryReadResult::kDamaged) std::fprintf(stderr, "%s\n", result.message.c_str());
  std::string error;
  std::vector<history::CountOverflow> overflows;
  // Only the legacy writer is handed the overflow list, so after a current-format save the loop
  // below has nothing to print.
  if (!(writeCurrent ? WriteCurrentHistoryFile(out, *record, &error)
                     : WriteLegacyHistoryFile(out, *record, &error, &overflows))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // OUT has been written by now, so these messages do not change the exit status.
  for (const history::CountOverflow& o : overflows) std::fprintf(stderr, "%s\n", CountOverflowMessage(out, o).c_str());
  return 0;
}

// Has to be defined before kRegisterSave, which is constructed from it.
const CliCommand kSave{"save", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegisterSave(kSave);

}  // namespace
}  // namespace ostrevia::cli
