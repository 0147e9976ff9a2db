// ostrevia-cli monitor: headless monitoring of a .mon set-up. The file is loaded as the program loads
// it (every "Graph N" section a monitor, an existing history file continued), the poll and the
// recorder run on their threads, and every chart update prints one line: the time, the monitor, then
// each pen's tag and value ("????" for an invalid reading) with its alarm mark. After --seconds or on
// SIGINT/SIGTERM the poll stops, the record under way is finished and the command exits 0.
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/network_lock.h"
#include "app/ole_datetime.h"
#include "cli/command.h"
#include "cli/options.h"
#include "link/port_map.h"
#include "monitor/monitoring_session.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "monitor FILE.mon [--seconds N] [--period MS]";
constexpr const char* kPurpose = "monitor and record the devices of a .mon set-up without windows";
constexpr const char* kHelp =
    R"HELP(Loads FILE.mon as the program opens a monitoring file: the port, baud rate, time-out and
network of its [Comm Config] section, and one monitoring window per [Graph N] section with
its pens, constant lines and history file (an existing history file is continued). The
devices the pens use are polled and the history files recorded on the program's own
threads. At every chart update (once per poll period) each window prints one line:
  dd/mm/yyyy hh:nn:ss <TAB> CAPTION <TAB> TAG=VALUE [Lo|Hi] <TAB> ...
with "????" for a reading that is not valid and the alarm mark of a pen in alarm. Messages
of the loading (a pen whose device is not found, a number that is not one) and of the
recording go to standard error. After --seconds, or on SIGINT or SIGTERM, the poll stops,
the record under way is finished and the command ends. The .mon format is described in
docs/formats.md.

Options:
  --seconds N       end after N seconds (default: run until a signal ends it)
  --period MS       the poll period in milliseconds, 1 to 3600000 (default 1000); the
                    file's ReadTime is not used, as in the program
  -h, --help        show this help and exit

Exit status:
  0   ended by --seconds or a signal, everything as the file asks
  1   the file cannot be opened, has no [Graph N] section, or gives nothing to poll (no pen
      uses a configured device, or its Port is a number tied to no device); or, at the end,
      the file was read only in part or a history file could not be recorded
  2   the command line is wrong

Examples:
  ostrevia-cli monitor linha1.mon --seconds 3600 --period 500 > linha1.log
)HELP";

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

// Why the loaded set-up polls nothing (its port reaches no device, or no pen uses a device of its
// network); empty when something can be polled.
std::string NothingToPoll(MonitoringSession& session, const std::string& file) {
  const int32_t port = session.Settings().PortNumber;
  if (port < 1 || port > static_cast<int32_t>(kMaxPortNumber))
    return "the port number " + std::to_string(port) + " of \"" + file + "\" is not one of COM1 .. COM255";
  if (!DefaultPortResolver(static_cast<unsigned>(port)))
    return "COM" + std::to_string(port) + " of \"" + file + "\" is not tied to a device (see ostrevia-cli ports)";
  std::lock_guard lock(NetworkLock());
  DeviceList& devices = session.Devices();
  if (devices.Count() == 0) return "\"" + file + "\" configures no device (Dev_1 .. Dev_64 of [Comm Config])";
  for (size_t i = 0; i < devices.Count(); ++i)
    if (devices.At(i).UseCount > 0) return {};
  return "no pen of \"" + file + "\" uses a device of its network";
}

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

  if (const std::string nothing = NothingToPoll(session, file); !nothing.empty()) {
    std::fprintf(stderr, "ostrevia-cli monitor: nothing to poll: %s\n", nothing.c_str());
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

const CliCommand kMonitor{"monitor", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kMonitor);

}  // namespace
}  // namespace ostrevia::cli
