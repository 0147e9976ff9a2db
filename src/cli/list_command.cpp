// ostrevia-cli list: the readings list of history files, as the list window fills its sheets.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "cli/command.h"
#include "cli/options.h"
#include "history/history_reader.h"
#include "viewing/readings_list.h"
#include "viewing/xls_writer.h"

namespace ostrevia::cli {
namespace {

// Turns history files into sheets of readings and prints them as tab-separated text or saves them
// as one workbook. Run reads the files in order, and the first readable one fixes the format that
// the others must share. Each accepted file becomes a chart, optionally narrowed to the requested
// span, and AddChartSheets then fills the workbook from all charts together. Both outputs are
// taken from that workbook. Messages go to standard error, which keeps standard output for the
// sheets.
constexpr const char* kUsage =
    "list FILE.hst [FILE.hst ...] [--from \"dd/mm/yyyy hh:nn:ss\" --to \"dd/mm/yyyy hh:nn:ss\"] [--xls OUT.xls] "
    "[--info]";
constexpr const char* kPurpose = "print the readings list of history files, one sheet per file";
constexpr const char* kHelp =
    R"HELP(Reads each FILE (a .hst history file) and prints the readings list the program shows for
those files opened as charts: one sheet per file, in the order given. Each sheet is a line
"# NAME" (the file name without its folders) followed by its rows, the headings' row first,
the cells separated by tabs (UTF-8); the hidden key column of the list is left out. A row
holds the date, the time to the tenth of a second, each pen's value with its decimals
("????" for no value) and, for current-format files, the alarm state of each slot (-1 low,
0 none, 1 high). Without --from and --to each chart is seen whole; with them the span is the
chart's view, and the list holds what the window would list for it: the rows from the first
acquisition at or after the start to the first at or after the end, told on standard error.
A sheet holds at most 16384 rows; more are cut with a warning on standard error. A span
without acquisitions gives its file no sheet. The list is of the first file's kind (current
or legacy format); files of the other kind are left out and told once.

Options:
  --from "dd/mm/yyyy hh:nn:ss"   the start of the view
  --to "dd/mm/yyyy hh:nn:ss"     the end of the view (the two go together)
  --xls OUT.xls     write the sheets as an XLS workbook instead of printing them
  --info            print each sheet's information text (the chart's description) before its rows
  -h, --help        show this help and exit

Exit status:
  0   every file gave its sheet
  1   a file was refused by the reader, or its view holds no acquisitions
  2   the command line is wrong, or a time is not a date and time

Examples:
  ostrevia-cli list forno.hst caldeira.hst --from "05/03/2024 08:00:00" --to "05/03/2024 12:00:00"
)HELP";

int Usage(const std::string& problem) { return UsageError("list", kUsage, problem); }

// Handed to AddChartSheets as its message callback.
void PrintMessage(const ListMessage& message) { std::fprintf(stderr, "%s\n", message.Text.c_str()); }

// A null info leaves the information text out; an empty one would still add a blank line.
void AppendSheet(std::string& out, const WorkbookSheet& sheet, const std::string* info) {
  out += "# " + sheet.Name + "\n";
  if (info) out += *info + "\n";
  for (int r = 0; r < sheet.RowCount; ++r) {
    // Starts at 1 because column 0 is the hidden key column. With a ColumnCount of 4, cells 1 to 3
    // are written with two tabs between them.
    for (int c = 1; c < sheet.ColumnCount; ++c) {
      if (c > 1) out += '\t';
      out += sheet.Cell(r, c);
    }
    out += '\n';
  }
}

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"from", "to", "xls"}, .flags = {"info"}, .positionals = SIZE_MAX}, problem))
    return Usage(problem);
  const std::vector<std::string>& files = given.Positionals();
  if (files.empty()) return Usage("at least one FILE is required");
  const std::string from = given.Value("from"), to = given.Value("to");
  // True when exactly one of the two is empty. When both are empty, viewStart stays unset and each
  // chart keeps the view it was opened with.
  if (from.empty() != to.empty()) return Usage("--from and --to go together");
  std::optional<double> viewStart, viewEnd;
  if (!from.empty()) {
    viewStart = TextToDateTime(from);
    viewEnd = TextToDateTime(to);
    // Checked before any file is read. When both texts are bad, the message quotes the start.
    if (!viewStart || !viewEnd) {
      std::fprintf(stderr, "ostrevia-cli list: \"%s\" is no date and time \"dd/mm/yyyy hh:nn:ss\"\n",
                   (!viewStart ? from : to).c_str());
      return 2;
    }
    // Equal times pass; only a reversed span is refused.
    if (*viewEnd < *viewStart) return Usage("--to comes before --from");
  }

  const MessageTable texts(ReadingsListBuiltInTexts());
  bool refused = false, otherKindTold = false;
  // Stays unset until a file has been read successfully, so a refused first file leaves the choice
  // to the next one.
  std::optional<HistoryKind> listKind;
  std::vector<std::unique_ptr<Device>> records;
  std::vector<ListedChart> charts;
  for (const std::string& name : files) {
    const HistoryKind kind = IsLegacyHistoryFile(name) ? HistoryKind::Legacy : HistoryKind::Current;
    HistoryReadResult result;
    // Reading can succeed and still leave a message, as for a damaged file; such a file goes on to
    // be listed.
    std::unique_ptr<Device> record = ReadHistoryFile(name, kind, &result);
    // Several files: the reader's message names its file.
    if (!result.message.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), result.message.c_str());
    // The remaining files are still processed; the refusal shows only in the exit status.
    if (result.outcome == HistoryReadResult::kRejected || !record) {
      refused = true;  // a file that cannot be read decides no kind
      continue;
    }
    if (!listKind) listKind = kind;
    // With files of kinds current, legacy, current, the first and third are listed and the second
    // is skipped. The flag keeps a long run of such files from repeating the message.
    if (kind != *listKind) {
      if (!otherKindTold) std::fprintf(stderr, "%s\n", texts[kListOtherKind].c_str());
      otherKindTold = true;
      continue;
    }
    ListedChart chart =
        OpenedChart(*record, kind == HistoryKind::Current ? HistoryChartKind::Current : HistoryChartKind::Legacy, name);
    // Replaces the view set by OpenedChart, so this must come after it and before the sheets are
    // filled.
    if (viewStart) chart.View = {*viewStart, *viewEnd};
    charts.push_back(std::move(chart));
    // Keeps each Device alive until the sheets and information texts are made. Moving the owning
    // pointer does not move the Device, so its address holds when the vector grows.
    records.push_back(std::move(record));
  }

  // An unset listKind compares unequal to Legacy and so gives Current; that happens only when no
  // file was accepted and charts is empty.
  const ReadingsListKind kind = listKind == HistoryKind::Legacy ? ReadingsListKind::Legacy : ReadingsListKind::Current;
  Workbook book;
  std::vector<bool> filled;
  // Sets one flag per chart in filled, which the printing loop below needs to match charts with
  // sheets.
  AddChartSheets(book, charts, kind, texts, PrintMessage, &filled);
  if (given.Has("xls")) {
    // The workbook the program's "Exportar para XLS" writes: every filled sheet, as the list shows it.
    if (book.Sheets.empty() || IsEmptyListWorkbook(book)) {
      // Returns before the writer is called, so no workbook is written when there is nothing to
      // put in it.
      std::fprintf(stderr, "ostrevia-cli list: no sheet was filled; %s not written\n", given.Value("xls").c_str());
      return 1;
    }
    std::string error;
    if (!WriteXlsWorkbook(given.Value("xls"), book, &error)) {
      std::fprintf(stderr, "ostrevia-cli list: %s\n", error.c_str());
      return 1;
    }
    return refused ? 1 : 0;
  }
  std::string out;
  // Counts filled sheets, not charts, since a chart without acquisitions adds none to the book.
  // With filled as true, false, true, charts 0 and 2 take sheets 0 and 1.
  size_t sheet = 0;
  for (size_t i = 0; i < charts.size(); ++i) {
    if (!filled[i]) {
      // A view without acquisitions gives exit status 1, though the other sheets are still
      // printed.
      refused = true;
      continue;
    }
    std::string info;
    // Built only on request, from the chart rather than the sheet.
    if (given.Has("info")) info = InformationText(charts[i], kind, texts, DriverInputTypeNamer());
    AppendSheet(out, book.Sheets[sheet++], given.Has("info") ? &info : nullptr);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return refused ? 1 : 0;
}

const CliCommand kList{"list", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegisterList(kList);

}  // namespace
}  // namespace ostrevia::cli
