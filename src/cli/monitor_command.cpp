// ostrevia-cli monitor: headless monitoring of a .mon set-up. The file is loaded as the program loads
// it (every "Graph N" section a monitor, an existing history file continued), the poll and the
// recorder run on their threads, and every chart update prints one line: the time, the monitor, then
// each pen's tag and value ("????" for an invalid reading) with its alarm mark. After --seconds or on
// SIGINT/SIGTERM the poll stops, the record under way is finished and the command exits 0.
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ole_datetime.h"
#include "cli/command.h"
#include "cli/options.h"
#include "monitor/monitoring_session.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "monitor FILE.mon [--seconds N] [--period MS]";

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string UpdateLine(const MonitorWindow& w, const WindowUpdate& u) {
  std::string line = DateTimeToText(u.Time) + "\t" + w.Caption;
  for (const MonitorPen& pen : w.Pens) {
    if (!pen.SeriesVisible) continue;
    line += "\t" + pen.TagLabel + "=" + pen.ValueText;
    if (pen.Mark.Visible) line += " " + Trimmed(pen.Mark.Text);
  }
  return line;
}

int Usage(const std::string& problem) { return UsageError("monitor", kUsage, problem); }

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"seconds", "period"}, .positionals = 1}, problem)) return Usage(problem);
  uint64_t seconds = 0, period = 1000;
  if (!given.Number("seconds", 0, 100ull * 365 * 86400, seconds, problem, "seconds") ||
      !given.Number("period", 1, 3600000, period, problem, "milliseconds"))
    return Usage(problem);
  if (given.Positionals().empty()) return Usage("no monitoring file given");
  const std::string file = given.Positionals()[0];

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  MonitoringSession session([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  session.SetPollPeriod(static_cast<int32_t>(period));
  const auto loaded = session.Load(file);
  if (loaded.file.outcome == MonitoringLoadResult::kNotOpened) {
    std::fprintf(stderr, "ostrevia-cli monitor: %s\n%s\n",
                 loaded.file.message.empty() ? "" : loaded.file.message.c_str(), "Arquivo não existe!");
    return 1;
  }
  const bool stopped = loaded.file.outcome == MonitoringLoadResult::kStopped;
  if (loaded.windows == 0) {
    if (!stopped)
      std::fprintf(stderr, "ostrevia-cli monitor: \"%s\" has no monitoring section (Graph 1 .. Graph 8)\n",
                   file.c_str());
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto deadline =
      given.Has("seconds") ? std::optional(start + std::chrono::seconds(seconds)) : std::nullopt;
  Clock::time_point next = start + std::chrono::milliseconds(session.PollPeriod());
  while (!stopRequested) {
    const Clock::time_point now = Clock::now();
    if (deadline && now >= *deadline) break;
    if (now < next) {
      auto wait = std::min<Clock::duration>(next - now, std::chrono::milliseconds(50));
      if (deadline) wait = std::min<Clock::duration>(wait, *deadline - now);
      std::this_thread::sleep_for(wait);
      continue;
    }
    // The chart timers fire once per poll period.
    next += std::chrono::milliseconds(session.PollPeriod());
    if (next < now) next = now + std::chrono::milliseconds(session.PollPeriod());
    const std::vector<WindowUpdate> updates = session.UpdateWindows(Now());
    for (size_t i = 0; i < updates.size(); ++i) {
      if (!updates[i].HadData) continue;
      std::printf("%s\n", UpdateLine(*session.Windows()[i], updates[i]).c_str());
    }
    std::fflush(stdout);
  }
  session.Stop();
  // The reasons were said as the set-up was loaded; the end names what of it was not done.
  if (stopped)
    std::fprintf(stderr, "ostrevia-cli monitor: \"%s\" was read only up to the number that is not one\n",
                 file.c_str());
  for (const std::string& history : loaded.notRecording)
    std::fprintf(stderr, "ostrevia-cli monitor: nothing was recorded to \"%s\"\n", history.c_str());
  if (stopped || !loaded.notRecording.empty()) return 1;
  return 0;
}

const CliCommand kMonitor{"monitor", kUsage, Run};
const RegisterCommand kRegister(kMonitor);

}  // namespace
}  // namespace ostrevia::cli
