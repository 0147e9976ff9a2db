// ostrevia-cli save: a history file read as the program opens it and saved in the legacy format.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "history/history_reader.h"
#include "history/legacy_writer.h"

namespace ostrevia::cli {
namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || args[1].empty() || args[1][0] == '-') {
    std::fputs("usage: ostrevia-cli save FILE OUT\n", stderr);
    return 2;
  }
  HistoryReadResult result;
  const auto kind = IsLegacyHistoryFile(args[0]) ? HistoryKind::Legacy : HistoryKind::Current;
  const auto record = ReadHistoryFile(args[0], kind, &result);
  if (result.outcome == HistoryReadResult::kRejected) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  if (result.outcome == HistoryReadResult::kDamaged) std::fprintf(stderr, "%s\n", result.message.c_str());
  std::string error;
  if (!WriteLegacyHistoryFile(args[1], *record, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

const CliCommand kSave{"save", "save FILE OUT   write a history file in the legacy format, as the save command does",
                       Run};
const RegisterCommand kRegisterSave(kSave);

}  // namespace
}  // namespace ostrevia::cli
