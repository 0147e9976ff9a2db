// ostrevia-cli export: the text report of a history file, whole or of a time span.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ole_datetime.h"
#include "cli/command.h"
#include "cli/options.h"
#include "history/history_reader.h"
#include "history/history_report.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "export FILE OUT [--from \"dd/mm/yyyy hh:nn:ss\" --to \"dd/mm/yyyy hh:nn:ss\"]";

int Usage(const std::string& problem) { return UsageError("export", kUsage, problem); }

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"from", "to"}, .positionals = 2}, problem)) return Usage(problem);
  if (given.Positionals().size() != 2) return Usage("FILE and OUT are required");
  const std::vector<std::string>& names = given.Positionals();
  const std::string from = given.Value("from"), to = given.Value("to");
  if (from.empty() != to.empty()) return Usage("--from and --to go together");
  ReportOptions options;
  if (!from.empty()) {
    options.spanStart = TextToDateTime(from);
    options.spanEnd = TextToDateTime(to);
    if (!options.spanStart || !options.spanEnd) {
      std::fprintf(stderr, "ostrevia-cli export: \"%s\" is no date and time \"dd/mm/yyyy hh:nn:ss\"\n",
                   (!options.spanStart ? from : to).c_str());
      return 2;
    }
  }

  HistoryReadResult result;
  const auto kind = IsLegacyHistoryFile(names[0]) ? HistoryKind::Legacy : HistoryKind::Current;
  const auto record = ReadHistoryFile(names[0], kind, &result);
  if (result.outcome == HistoryReadResult::kRejected) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  if (result.outcome == HistoryReadResult::kDamaged) std::fprintf(stderr, "%s\n", result.message.c_str());

  // The comma rule follows the decimal separator of the user's environment.
  std::setlocale(LC_NUMERIC, "");
  options.decimalComma = LocaleDecimalComma();
  options.sixteenPens = SixteenPanels(*record);
  std::string error;
  if (!ExportHistoryReport(*record, names[1], options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

const CliCommand kExport{"export",
                         "export FILE OUT [--from \"dd/mm/yyyy hh:nn:ss\" --to \"dd/mm/yyyy hh:nn:ss\"]   "
                         "write a history file's text report (whole, or of a time span)",
                         Run};
const RegisterCommand kRegisterExport(kExport);

}  // namespace
}  // namespace ostrevia::cli
