// Writing the readings list's largest workbook as XLS: 20 sheets of 16384 rows x 16 pens (the hidden
// key, date, time, 16 values and 16 alarms: 35 columns, 11.5 million cells), side by side with
// LibreOffice headless converting the same cells from CSV (one file per sheet, all in one run of the
// program, as the sheets are in one workbook) to XLS. LibreOffice's time for a one-cell file is shown
// too: what it spends starting up. The ratio of the medians is printed at the end.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "viewing/xls_writer.h"

namespace {

using namespace ostrevia;
namespace fs = std::filesystem;

constexpr int kSheets = 20;
constexpr int kRows = 16384;
constexpr int kPens = 16;

const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string f = std::string(tmp ? tmp : "/tmp") + "/ostrevia-xls-bench-" + std::to_string(::getpid());
    fs::create_directories(f);
    std::atexit([] { fs::remove_all(Folder()); });
    return f;
  }();
  return folder;
}

// The cells the list fills for a chart of 16 pens sampled every 5 s.
const Workbook& LargestWorkbook() {
  static const Workbook book = [] {
    Workbook b;
    for (int s = 0; s < kSheets; ++s) {
      WorkbookSheet sheet;
      sheet.Name = "Forno " + std::to_string(s + 1) + ".hst";
      sheet.Resize(kRows, 3 + 2 * kPens);
      sheet.ColumnWidths[0] = 0;
      sheet.Cell(0, 1) = "Data";
      sheet.Cell(0, 2) = "Hora";
      for (int p = 0; p < kPens; ++p) {
        sheet.Cell(0, 3 + p) = "Temperatura " + std::to_string(p + 1) + " (°C)";
        sheet.Cell(0, 3 + kPens + p) = "Alm. " + std::to_string(p + 1);
      }
      uint32_t noise = 12345u + static_cast<uint32_t>(s);
      for (int r = 1; r < kRows; ++r) {
        const int t = r * 5;
        char date[16], time[16];
        std::snprintf(date, sizeof date, "%02d/01/2024", 1 + t / 86400);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", (t / 3600) % 24, (t / 60) % 60, t % 60);
        sheet.Cell(r, 0) = std::to_string(r);
        sheet.Cell(r, 1) = date;
        sheet.Cell(r, 2) = time;
        for (int p = 0; p < kPens; ++p) {
          noise = noise * 1103515245u + 12345u;
          const int raw = static_cast<int>((noise >> 8) % 20000) - 10000;
          sheet.Cell(r, 3 + p) = noise % 97 == 0 ? "????" : std::to_string(raw / 10) + "," + std::to_string(std::abs(raw % 10));
          sheet.Cell(r, 3 + kPens + p) = noise % 11 == 0 ? "Alto" : noise % 13 == 0 ? "Baixo" : "";
        }
      }
      b.Sheets.push_back(std::move(sheet));
    }
    return b;
  }();
  return book;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The same cells as CSV, one file per sheet, written once.
const std::vector<std::string>& CsvFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> names;
    const Workbook& book = LargestWorkbook();
    fs::create_directories(Folder() + "/csv");
    for (size_t s = 0; s < book.Sheets.size(); ++s) {
      const WorkbookSheet& sheet = book.Sheets[s];
      names.push_back(Folder() + "/csv/forno" + std::to_string(s + 1) + ".csv");
      std::ofstream out(names.back(), std::ios::binary);
      std::string line;
      for (int r = 0; r < sheet.RowCount; ++r) {
        line.clear();
        for (int c = 0; c < sheet.ColumnCount; ++c) {
          if (c) line += ',';
          line += CsvField(sheet.Cell(r, c));
        }
        line += '\n';
        out << line;
      }
    }
    return names;
  }();
  return files;
}

bool LibreOfficePresent() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// soffice converting files to XLS into out; its seconds from start to exit, or a negative on failure.
double RunLibreOffice(const std::vector<std::string>& files, const std::string& out) {
  std::vector<std::string> args = {"soffice", "-env:UserInstallation=file://" + Folder() + "/profile", "--headless",
                                   "--infilter=CSV:44,34,76,1", "--convert-to", "xls", "--outdir", out};
  args.insert(args.end(), files.begin(), files.end());
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_WriteXlsWorkbook(benchmark::State& state) {
  const Workbook& book = LargestWorkbook();
  const std::string path = Folder() + "/ours.xls";
  for (auto _ : state) {
    std::string error;
    if (!WriteXlsWorkbook(path, book, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK(BM_WriteXlsWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

void BM_LibreOfficeCsvToXls(benchmark::State& state) {
  if (!LibreOfficePresent()) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  const std::vector<std::string>& files = CsvFiles();
  for (auto _ : state) {
    const std::string out = Folder() + "/lo";
    fs::remove_all(out);
    const double seconds = RunLibreOffice(files, out);
    if (seconds < 0 || !fs::exists(out + "/forno20.xls")) state.SkipWithError("soffice failed");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_LibreOfficeCsvToXls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// LibreOffice's start-up and shut-down: one file of one cell.
void BM_LibreOfficeStartUp(benchmark::State& state) {
  if (!LibreOfficePresent()) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  const std::string tiny = Folder() + "/tiny.csv";
  std::ofstream(tiny) << "1\n";
  for (auto _ : state) {
    const double seconds = RunLibreOffice({tiny}, Folder() + "/lo-tiny");
    if (seconds < 0) state.SkipWithError("soffice failed");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_LibreOfficeStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// Keeps each benchmark's median to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median" && !run.error_occurred) medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // LibreOffice's first run in a new profile sets the profile up; that is not part of any conversion.
  if (LibreOfficePresent()) {
    std::ofstream(Folder() + "/warm.csv") << "1\n";
    RunLibreOffice({Folder() + "/warm.csv"}, Folder() + "/lo-warm");
  }
  LargestWorkbook();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.medians.find("BM_WriteXlsWorkbook");
  const auto peer = reporter.medians.find("BM_LibreOfficeCsvToXls");
  const auto startUp = reporter.medians.find("BM_LibreOfficeStartUp");
  if (ours != reporter.medians.end() && peer != reporter.medians.end()) {
    std::printf("XLS workbook of %d sheets x %d rows x %d pens: ours %.0f ms, LibreOffice CSV to XLS %.0f ms: %.1f x faster",
                kSheets, kRows, kPens, ours->second, peer->second, peer->second / ours->second);
    if (startUp != reporter.medians.end())
      std::printf(" (%.1f x without LibreOffice's %.0f ms start-up)", (peer->second - startUp->second) / ours->second,
                  startUp->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
