// ostrevia-cli export: the text report of a history file, whole or of a time span, or its CSV.
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "cli/command.h"
#include "cli/options.h"
#include "history/csv_export.h"
#include "history/history_reader.h"
#include "history/history_report.h"

namespace ostrevia::cli {
namespace {

// Writes a history file out as a text report or as CSV, for the whole record or a span of time.
// Run settles all options, including the two times, before it opens the file, so a wrong command
// line costs no reading. The record then takes one of two separate paths: CSV with the pens in use
// and a chosen dialect, or the report with its pen count and the locale's decimal sign. The span
// is shared by both.
constexpr const char* kUsage =
    "export FILE OUT [--csv [--csv-dialect en-US|pt-BR]] [--from \"dd/mm/yyyy hh:nn:ss\" --to \"dd/mm/yyyy hh:nn:ss\"]";
constexpr const char* kPurpose = "write a history file's text report or CSV, whole or of a time span";
constexpr const char* kHelp =
    R"HELP(Reads FILE (a .hst history file, current or legacy format) and writes to OUT the text report
the program's export commands write: a description block, two column-header lines and one line
per sample, Windows-1252 text with CR LF line ends. Without --from and --to it is the whole
record's report with the chart's 8 or 16 pens, whose decimal separator follows LC_NUMERIC
(a comma where the locale writes one); with them, the report of the samples of that span.
With --csv, OUT is the CSV of every pen in use instead: UTF-8, "," between fields, LF line
ends, a header row "time,<tag> (<unit>),...", then one row per sample time with the local
time as "yyyy-mm-ddThh:mm:ss.zzz" and each value with its pen's decimals and a point (an
empty field where a pen has no value); a span keeps the samples whose whole second lies in it.
--csv-dialect pt-BR writes it as a spreadsheet set to Portuguese (Brazil) reads it: UTF-8 with
a byte-order mark, ";" between fields, a decimal comma and CR LF line ends (the times the same).
OUT is replaced only once the report is complete.

Options:
  --csv                          write the CSV instead of the text report
  --csv-dialect NAME             the CSV's dialect: en-US (the default) or pt-BR
  --from "dd/mm/yyyy hh:nn:ss"   the first time of the span
  --to "dd/mm/yyyy hh:nn:ss"     the last time of the span (the two go together)
  -h, --help        show this help and exit

Exit status:
  0   the report was written (a damaged file included: its message goes to standard error)
  1   FILE is refused, or OUT cannot be written
  2   the command line is wrong, or a time is not a date and time

Examples:
  ostrevia-cli export linha1.hst linha1.txt --from "05/03/2024 08:00:00" --to "05/03/2024 12:00:00"
  ostrevia-cli export linha1.hst linha1.csv --csv
  ostrevia-cli export linha1.hst linha1.csv --csv --csv-dialect pt-BR
)HELP";

int Usage(const std::string& problem) { return UsageError("export", kUsage, problem); }

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"from", "to", "csv-dialect"}, .flags = {"csv"}, .positionals = 2}, problem)) return Usage(problem);
  if (given.Positionals().size() != 2) return Usage("FILE and OUT are required");
  const std::vector<std::string>& names = given.Positionals();
  const std::string from = given.Value("from"), to = given.Value("to");
  // True when exactly one of the two is empty. An option given with an empty value counts as not
  // given.
  if (from.empty() != to.empty()) return Usage("--from and --to go together");
  // Optional because a name may match no dialect. It starts with the standard one and an unknown
  // name returns below, so it holds a value wherever it is dereferenced later.
  std::optional<CsvDialect> dialect = CsvDialect::kStandard;
  if (given.Has("csv-dialect")) {
    if (!given.Has("csv")) return Usage("--csv-dialect goes with --csv");
    dialect = CsvDialectNamed(given.Value("csv-dialect"));
    if (!dialect) return Usage("unknown CSV dialect \"" + given.Value("csv-dialect") + "\" (en-US or pt-BR)");
  }
  ReportOptions options;
  if (!from.empty()) {
    options.spanStart = TextToDateTime(from);
    options.spanEnd = TextToDateTime(to);
    // Both texts are converted before the test, and when both are wrong the message quotes the
    // --from text. Status 2 marks this as a command-line error rather than a refused file.
    if (!options.spanStart || !options.spanEnd) {
      std::fprintf(stderr, "ostrevia-cli export: \"%s\" is no date and time \"dd/mm/yyyy hh:nn:ss\"\n",
                   (!options.spanStart ? from : to).c_str());
      return 2;
    }
  }

  HistoryReadResult result;
  // Kept for later as well: the report needs the kind to decide between 8 and 16 pens.
  const auto kind = IsLegacyHistoryFile(names[0]) ? HistoryKind::Legacy : HistoryKind::Current;
  const auto record = ReadHistoryFile(names[0], kind, &result);
  // Must come before the record is used, since a rejected file ends the command here. A damaged
  // one goes on with a message and can still end with status 0.
  if (result.outcome == HistoryReadResult::kRejected) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  if (result.outcome == HistoryReadResult::kDamaged) std::fprintf(stderr, "%s\n", result.message.c_str());

  std::string error;
  if (given.Has("csv")) {
    CsvOptions csv;
    // Collects the zero-based numbers of the pens in use, in ascending order: with used set at 0
    // and 3, the list is 0, 3.
    for (int k = 0; k < static_cast<int>(result.used.size()); ++k)
      if (result.used[k]) csv.pens.push_back(k);
    // Without --from and --to both ends stay unset, which selects the whole record.
    csv.spanStart = options.spanStart;
    csv.spanEnd = options.spanEnd;
    csv.dialect = *dialect;
    if (!ExportHistoryCsv(*record, names[1], csv, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Returns before the locale is touched, because the CSV takes its decimal sign from the
    // dialect and must not vary with the user's environment.
    return 0;
  }

  // The comma rule follows the decimal separator of the user's environment.
  std::setlocale(LC_NUMERIC, "");
  // Depends on the setlocale call just above. A program starts in the "C" locale, whose decimal
  // sign is a point, so asking earlier would miss a user's comma.
  options.decimalComma = LocaleDecimalComma();
  options.sixteenPens = SixteenPanels(*record, kind);
  // The options now hold the span, if one was given, together with the decimal sign and pen count.
  // A failure leaves its reason in error and gives status 1.
  if (!ExportHistoryReport(*record, names[1], options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

const CliCommand kExport{"export", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegisterExport(kExport);

}  // namespace
}  // namespace ostrevia::cli
