// ostrevia-cli export: the text report of a history file, whole or of a time span.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ole_datetime.h"
#include "cli/command.h"
#include "history/history_reader.h"
#include "history/history_report.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "usage: ostrevia-cli export FILE OUT [--from \"dd/mm/yyyy hh:nn:ss\" --to \"dd/mm/yyyy hh:nn:ss\"]\n";

int Run(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  std::string from, to;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--from" || args[i] == "--to") && i + 1 < args.size()) {
      (args[i] == "--from" ? from : to) = args[i + 1];
      ++i;
    } else if (!args[i].empty() && args[i][0] != '-') {
      names.push_back(args[i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (names.size() != 2 || from.empty() != to.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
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
