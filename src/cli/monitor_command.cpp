// ostrevia-cli monitor: headless monitoring of a .mon set-up. The file is loaded as the program loads
// it (every "Graph N" section a monitor, an existing history file continued), the poll and the
// recorder run on their threads, and every chart update prints one line: the time, the monitor, then
// each pen's tag and value ("????" for an invalid reading) with its alarm mark. After --seconds or on
// SIGINT/SIGTERM the poll stops, the record under way is finished and the command exits 0.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/comm_status.h"
#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "cli/command.h"
#include "cli/options.h"
#include "link/port_map.h"
#include "base/settings_store.h"
#include "monitor/monitoring_session.h"
#include "publish/mqtt_publisher.h"
#include "publish/publish_report.h"
#include "publish/publish_settings.h"
#include "publish/publish_update.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "monitor FILE.mon [--seconds N] [--period MS] [--publish URL [PUBLISHING OPTIONS]]";
constexpr const char* kPurpose = "monitor and record the devices of a .mon set-up without windows";
constexpr const char* kHelp =
    R"HELP(Loads FILE.mon as the program opens a monitoring file: the port, baud rate, time-out and
network of its [Comm Config] section, and one monitoring window per [Graph N] section with
its pens, constant lines and history file (an existing history file is continued). The
devices the pens use are polled and the history files recorded on the program's own
threads. At every chart update (once per poll period) each window prints one line:
  dd/mm/yyyy hh:nn:ss <TAB> CAPTION <TAB> TAG=VALUE [Lo|Hi] <TAB> ...
dated when its values were read (the newest of them), with "????" for a reading that is
not valid and the alarm mark of a pen in alarm. Messages
of the loading (a pen whose device is not found, a number that is not one) and of the
recording go to standard error, and so does a lost link: "Conexão perdida na porta COMn.
Tentando reconectar..." once when the port fails (an adapter pulled out, a gateway gone),
and a line when it is back; meanwhile the readings are no value, the history files go on
being written on time and the port is opened again by itself. After --seconds, or on
SIGINT or SIGTERM, the poll stops, the record under way is finished and the command ends.
The .mon format is described in docs/formats.md.

Options:
  --seconds N       end after N seconds (default: run until a signal ends it)
  --period MS       the poll period in milliseconds, 1 to 3600000 (default 1000); the
                    file's ReadTime is not used, as in the program
  --publish URL     also publish every charted pen's reading to an MQTT broker, URL being
                    mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX (TLS, the broker
                    checked against the system's certificates or --ca-file and its host name);
                    topic PREFIX/STATION/DEVICE/PARAMETER, a JSON payload, QoS 1, and a
                    retained PREFIX/STATION/status "online"/"offline". While the broker is away
                    the messages wait in a queue in the settings folder and are sent, in order,
                    when it is back; why it cannot be reached is said on standard error, once
                    per reason
  --station NAME    the station in the topics (default: this computer's host name)
  --user U          the user name at the broker; its password is the first line of
  --password-file F a file only its owner may read (refused otherwise)
  --ca-file F       the certificate authority that signed the broker's certificate
  --queue-mb N      the most the queue keeps, in whole megabytes (default 256); when full
                    the oldest messages go, said on standard error as they go (one line per
                    burst with their number, and every minute while it stays full)
  -h, --help        show this help and exit

Exit status:
  0   ended by --seconds or a signal, everything as the file asks
  1   the file cannot be opened, has no [Graph N] section, or gives nothing to poll (no pen
      uses a configured device, or its Port is a number tied to no device); or, at the end,
      the file was read only in part or a history file could not be recorded (one that
      is not a regular file or a new name in a writable folder, such as /dev/null, or
      that another window of the file records, is refused), or records of a history
      file could not be written (their number is said); or the password file may be
      read by others than its owner
  2   the command line is wrong

Examples:
  ostrevia-cli monitor linha1.mon --seconds 3600 --period 500 > linha1.log
  ostrevia-cli monitor linha1.mon --publish mqtt://central:1883/fabrica --station linha1
)HELP";

// Written by the handler and read by the loop in Run. A volatile sig_atomic_t is a type that a
// signal handler may store to, and setting a flag is all the handler does, since printing or
// stopping threads there would not be signal-safe. It is not set back to 0, so a signal that comes
// while the file is loading still ends the loop before its first update.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

// Cuts blanks only, not tabs or line ends. "  Hi " has its first other character at 2 and its last
// at 3, so 3 - 2 + 1 = 2 characters are kept. A text of blanks alone returns early, because its
// first position would be npos.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Builds the tab-separated line of one window from texts the pens already hold, so no value is
// formatted here. A pen whose series is hidden is left out whole, without an empty field, so the
// number of fields on a line follows the visible pens.
std::string UpdateLine(const MonitorWindow& w, const WindowUpdate& u) {
  // Dated by its values: a poll step that waits out a silent device holds the update back for seconds.
  std::string line = DateTimeToText(u.ValuesTime) + "\t" + w.Caption;
  for (const MonitorPen& pen : w.Pens) {
    if (!pen.SeriesVisible) continue;
    line += "\t" + pen.TagLabel + "=" + pen.ValueText;
    if (pen.Mark.Visible) line += " " + Trimmed(pen.Mark.Text);
  }
  return line;
}

// One queue per broker, station and monitoring file, in the settings folder: two monitors on one
// computer never share one.
std::string QueueFolderOf(const std::string& url, const std::string& station, const std::string& file) {
  // With a null buffer realpath allocates the result, which is why it is freed here. Relative
  // names and symbolic links to one file resolve to the same path and so to the same queue. When
  // the path cannot be resolved the result is null: the name is then used as typed, and free does
  // nothing.
  char* real = ::realpath(file.c_str(), nullptr);
  const std::string absolute = real ? real : file;
  std::free(real);
  return PublishQueueFolder(url, station, absolute);
}

// Hands back the exit status of UsageError, so that Run can report a problem and leave in one
// return statement.
int Usage(const std::string& problem) { return UsageError("monitor", kUsage, problem); }

// Why the loaded set-up polls nothing (its port reaches no device, or no pen uses a device of its
// network); empty when something can be polled.
std::string NothingToPoll(MonitoringSession& session, const std::string& file) {
  // The checks go from the port to the devices and the first reason found is returned, so each one
  // may rely on those before it.
  const int32_t port = session.Settings().PortNumber;
  // Zero and negative numbers must be refused before the next check casts the port to unsigned,
  // where -1 would turn into a huge number.
  if (port < 1 || port > static_cast<int32_t>(kMaxPortNumber))
    return "the port number " + std::to_string(port) + " of \"" + file + "\" is not one of COM1 .. COM255";
  if (!DefaultPortResolver(static_cast<unsigned>(port)))
    return "COM" + std::to_string(port) + " of \"" + file + "\" is not tied to a device (see ostrevia-cli ports)";
  // The devices are shared with the session's own threads, so the list is counted and walked under
  // the network lock. The guard holds it until the function returns.
  std::lock_guard lock(NetworkLock());
  DeviceList& devices = session.Devices();
  if (devices.Count() == 0) return "\"" + file + "\" configures no device (Dev_1 .. Dev_64 of [Comm Config])";
  // One device in use is enough to go on; the last message is reached only when no device has a
  // positive use count.
  for (size_t i = 0; i < devices.Count(); ++i)
    if (devices.At(i).UseCount > 0) return {};
  return "no pen of \"" + file + "\" uses a device of its network";
}

// Checks the whole command line before it touches the monitoring file, then loads the set-up,
// makes sure that something can be polled, starts the publisher if asked, and runs the update loop
// until the deadline or a signal. Problems of the command line return 2; those of the password
// file or the set-up return 1.
int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args,
                   {.valued = {"seconds", "period", "publish", "station", "user", "password-file", "ca-file",
                               "queue-mb"},
                    .positionals = 1},
                   problem))
    return Usage(problem);
  // Number leaves its output alone when the option is absent, so these initial values are the
  // defaults.
  uint64_t seconds = 0, period = 1000, queueMb = 256;
  // The limit of 100 years is 3,153,600,000 seconds. The ull suffix is needed because that product
  // overflows a 32-bit int, and the limit keeps the deadline within a 64-bit count of nanoseconds,
  // about 3.2e18 of 9.2e18.
  if (!given.Number("seconds", 0, 100ull * 365 * 86400, seconds, problem, "seconds") ||
      !given.Number("period", 1, 3600000, period, problem, "milliseconds") ||
      !given.Number("queue-mb", 1, 1024 * 1024, queueMb, problem, "megabytes"))
    return Usage(problem);
  // The grammar sets only the most positional arguments allowed, so a missing file name has to be
  // caught here.
  if (given.Positionals().empty()) return Usage("no monitoring file given");
  const std::string file = given.Positionals()[0];

  // Stays empty without --publish, and that alone decides later whether a publisher is made.
  std::optional<PublishOptions> publish;
  if (given.Has("publish")) {
    std::string error;
    const auto target = ParsePublishUrl(given.Value("publish"), error);
    if (!target) return Usage(error);
    publish.emplace();
    publish->Target = *target;
    publish->Station = given.Value("station", PublishHostName());
    // The host name stands in only when --station is absent. An empty --station, or a host name
    // that comes back empty, ends here.
    if (publish->Station.empty()) return Usage("the station name is empty");
    // Comparing the two answers with != is true when exactly one of the options was given.
    if (given.Has("user") != given.Has("password-file"))
      return Usage("--user and --password-file go together");
    if (given.Has("user")) {
      const auto password = ReadPasswordFile(given.Value("password-file"), error);
      if (!password) {
        std::fprintf(stderr, "ostrevia-cli monitor: %s\n", error.c_str());
        return 1;
      }
      publish->User = given.Value("user");
      publish->Password = *password;
    }
    publish->CaFile = given.Value("ca-file");
    // Whole megabytes to bytes: the default 256 gives 268,435,456. The upper limit of 1,048,576
    // megabytes gives 2^40 bytes, far from overflowing 64 bits.
    publish->QueueBytes = queueMb * 1024 * 1024;
    publish->QueueFolder = QueueFolderOf(given.Value("publish"), publish->Station, file);
  } else {
    // An option that would have no effect is refused rather than ignored; the first one found in
    // this order is named.
    for (const char* option : {"station", "user", "password-file", "ca-file", "queue-mb"})
      if (given.Has(option)) return Usage(std::string("--") + option + " needs --publish");
  }

  // Zeroed, so no flags are set. From here on SIGINT and SIGTERM no longer end the process by
  // themselves: the flag is looked at only in the loop, so a signal during the load waits until
  // the load is over.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  // Session messages go to standard error, so that standard output carries nothing but update
  // lines and can be redirected to a log.
  MonitoringSession session([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  // A pulled adapter or a dropped gateway does not end the run: the readings of the gap are no value.
  session.SetLinkChange([](bool lost, unsigned port) {
    if (lost) {
      std::fprintf(stderr, "%s\n", LinkLostText(port).c_str());
    } else {
      std::fprintf(stderr, "ostrevia-cli monitor: COM%u is back; the poll goes on\n", port);
    }
  });
  // The range check above ends at 3600000, so the cast to int32_t cannot change the value.
  session.SetPollPeriod(static_cast<int32_t>(period));
  const auto loaded = session.Load(file);
  if (loaded.file.outcome == MonitoringLoadResult::kNotOpened) {
    std::fprintf(stderr, "ostrevia-cli monitor: %s\n%s\n",
                 loaded.file.message.empty() ? "" : loaded.file.message.c_str(), "Arquivo não existe!");
    return 1;
  }
  // A file read only in part is still monitored if it gave at least one window. The fact is kept
  // for the end, where it makes the exit status 1.
  const bool stopped = loaded.file.outcome == MonitoringLoadResult::kStopped;
  if (loaded.windows == 0) {
    // After a read that stopped early, a missing section proves nothing about the rest of the
    // file, so this message is left out.
    if (!stopped)
      std::fprintf(stderr, "ostrevia-cli monitor: \"%s\" has no monitoring section (Graph 1 .. Graph 8)\n",
                   file.c_str());
    return 1;
  }

  if (const std::string nothing = NothingToPoll(session, file); !nothing.empty()) {
    std::fprintf(stderr, "ostrevia-cli monitor: nothing to poll: %s\n", nothing.c_str());
    return 1;
  }

  // Null without --publish, so each use below tests it first.
  std::unique_ptr<MqttPublisher> publisher;
  FreshReadings fresh;
  // Drops of a few updates running one after another are one burst.
  PublishReport report(std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(2),
                                                                     std::chrono::milliseconds(2 * period)));
  // An empty list prints nothing, which lets the loop pass on the result of every check without
  // testing it.
  auto say = [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::fprintf(stderr, "ostrevia-cli monitor: %s\n", line.c_str());
  };
  if (publish) {
    publisher = std::make_unique<MqttPublisher>(*publish);
    publisher->Start();
  }

  using Clock = std::chrono::steady_clock;
  // A steady clock, so setting the computer's time neither ends the run early nor stalls it. The
  // start is taken after the load, so --seconds does not count the loading time.
  const Clock::time_point start = Clock::now();
  // An optional keeps "--seconds 0" apart from no option: with 0 the deadline is the start itself,
  // and the loop ends on its first pass without an update.
  const auto deadline =
      given.Has("seconds") ? std::optional(start + std::chrono::seconds(seconds)) : std::nullopt;
  Clock::time_point next = start + std::chrono::milliseconds(session.PollPeriod());
  while (!stopRequested) {
    const Clock::time_point now = Clock::now();
    // Checked on each pass, not only at updates, so with a poll period of an hour dropped messages
    // are still reported soon after they go.
    if (publisher) say(report.Check(publisher->Stats(), now));
    // Tested before the update, so an update due at the deadline itself is not made: with
    // --seconds 3 and a period of 1000 the lines come at 1 s and 2 s.
    if (deadline && now >= *deadline) break;
    if (now < next) {
      // Sleeps of at most 50 ms bound how long a signal waits to be noticed. The wait is also cut
      // to the deadline, so that a long period does not carry the run past it.
      auto wait = std::min<Clock::duration>(next - now, std::chrono::milliseconds(50));
      if (deadline) wait = std::min<Clock::duration>(wait, *deadline - now);
      std::this_thread::sleep_for(wait);
      continue;
    }
    // The chart timers fire once per poll period.
    next += std::chrono::milliseconds(session.PollPeriod());
    // After a long hold-up the updates missed are dropped instead of made in a burst. With a
    // period of 1000, an update due at 5000 but reached at 7300 moves next to 6000, which is
    // already past, so it becomes 8300.
    if (next < now) next = now + std::chrono::milliseconds(session.PollPeriod());
    // The updates are matched to the session's windows by index, so both lists must keep the same
    // order.
    const std::vector<WindowUpdate> updates = session.UpdateWindows();
    for (size_t i = 0; i < updates.size(); ++i) {
      // A window without data in this round is neither printed nor published.
      if (!updates[i].HadData) continue;
      std::printf("%s\n", UpdateLine(*session.Windows()[i], updates[i]).c_str());
      if (publisher) publisher->Publish(fresh.Of(*session.Windows()[i], updates[i]));
    }
    // Standard output is fully buffered when it goes to a file or a pipe; without the flush a
    // reader would see the lines late and in blocks.
    std::fflush(stdout);
  }
  // The session stops first, and LostRecords is asked only after it, so that the record finished
  // here is behind the counts reported below.
  session.Stop();
  if (publisher) {
    // Publish is called only from the loop above, so nothing is queued after this. The figures are
    // taken once the publisher has stopped, and the report and the line about waiting messages use
    // the same ones.
    publisher->Stop();
    const PublishStats stats = publisher->Stats();
    say(report.Finish(stats));
    if (stats.Waiting > 0)
      std::fprintf(stderr, "ostrevia-cli monitor: %llu messages wait in the publishing queue for the broker%s%s\n",
                   static_cast<unsigned long long>(stats.Waiting), stats.LastError.empty() ? "" : ": ",
                   stats.LastError.c_str());
  }
  // The reasons were said as the set-up was loaded; the end names what of it was not done.
  if (stopped)
    std::fprintf(stderr, "ostrevia-cli monitor: \"%s\" was read only up to the number that is not one\n",
                 file.c_str());
  for (const std::string& history : loaded.notRecording)
    std::fprintf(stderr, "ostrevia-cli monitor: nothing was recorded to \"%s\"\n", history.c_str());
  // A recording that lost records (a full disk, a file in use) did not do what the file asks.
  for (const auto& [history, lost] : session.LostRecords())
    std::fprintf(stderr, "ostrevia-cli monitor: %llu record%s of \"%s\" could not be written\n",
                 static_cast<unsigned long long>(lost), lost == 1 ? "" : "s", history.c_str());
  // Messages still waiting in the publishing queue do not count here: they are reported, but the
  // status stays 0.
  if (stopped || !loaded.notRecording.empty() || !session.LostRecords().empty()) return 1;
  return 0;
}

// Objects of one source file are initialised in the order they are defined, so this must stay
// above kRegister, which is built from it.
const CliCommand kMonitor{"monitor", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kMonitor);

}  // namespace
}  // namespace ostrevia::cli
