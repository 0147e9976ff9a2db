// ostrevia-sim: a simulated device network on a pseudo-terminal, reached through a symbolic link.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logger_device.h"
#include "simulator.h"
#include "tcp_gateway.h"

namespace {

using namespace ostrevia::sim;

constexpr int kExitFailure = 1, kExitUsage = 2;

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: ostrevia-sim --link PATH | --listen URL --device ADDRESS:TYPE [--device ...] [--echo]\n"
               "                    [--baud B] [--pace] [--faults RATE] [--seed S] [--delay MS] [--late MS]\n"
               "                    [--steady] [--logger-words N] [--unplug-after S [--replug-after S]]\n"
               "  --link PATH      symbolic link to create to the simulated port (removed on exit)\n"
               "  --listen URL     serve the network on TCP as well, as a serial device server does:\n"
               "                   tcp://HOST:PORT         RTU frames unchanged both ways, the echo included\n"
               "                   modbus-tcp://HOST:PORT  Modbus TCP: the echo is taken off, a unit no device\n"
               "                                           serves gets exception 0x0B after the reply wait\n"
               "                                           (80 ms), a request of a protocol id other than 0\n"
               "                                           is dropped unanswered\n"
               "  --device A:TYPE  a device at slave address A (1..247)\n"
               "  --echo           return every request byte first, like a two-wire RS-485 adapter\n"
               "  --baud B         line speed (default 9600): frame silence, pacing, late replies\n"
               "  --pace           send each byte after its line time at the baud rate\n"
               "  --faults RATE    spoil that share (0..1) of replies, each one way picked at random\n"
               "  --seed S         seed of the fault injector (default 1)\n"
               "  --delay MS       wait before every reply\n"
               "  --late MS        how late a late reply is (default: past the master's time-out)\n"
               "  --steady         values stand still: each register r of the device at address A\n"
               "                   serves a fixed value of its own (setpoints and outputs start at it\n"
               "                   and keep what is written):\n"
               "                     generic 0..9                1000 + 10 A + r\n"
               "                     Murlentrack 0..7            100 r + A\n"
               "                     K740 1, 2, 5; K740_HUM 1..4 100 r + A\n"
               "                     K740_HUM 5, 6 (alarms)      1, 0\n"
               "                     K74x_LOP 512..517           100 (r - 511) + A\n"
               "                     Vextrano 100..107           1000 (r - 99) + A\n"
               "                     Vextrano 108, 109           0xA500 | A, 0x5A00 | A\n"
               "                     Vextrano_QC 200..203        1000 + A, -(2000 + A), 3000 + A, -(4000 + A)\n"
               "                     Vextrano_QC counter k = 1..4 (210, 212, 214, 216, high word first):\n"
               "                                                 0x3000 k + A, 0x100 k + A\n"
               "  --logger-words N every data logger with a full memory of N words (a multiple of 8,\n"
               "                   8..16777216): eight channels stored every 10 s up to now\n"
               "  --unplug-after S close the pseudo-terminal and remove the link S seconds after the\n"
               "                   start, as a pulled-out adapter (a TCP connection over it is dropped)\n"
               "  --replug-after S make a new pseudo-terminal behind the same link S seconds after the\n"
               "                   unplug (without it the port stays unplugged)\n"
               "device types:\n");
  // The type names come from the simulator's own model list. They are string views without a
  // guaranteed terminator, so each is printed with an explicit length.
  for (const auto& model : DeviceModels())
    std::fprintf(to, "  %-14.*s %.*s\n", static_cast<int>(model.type.size()), model.type.data(),
                 static_cast<int>(model.description.size()), model.description.data());
}

// Accepts text only when from_chars consumes it to the end, so "9600x", a leading space and, for
// unsigned types, a minus sign are refused. On trailing text, value has already been overwritten;
// the callers end in an error then, so the partial number is not used.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

struct Arguments {
  std::string link;
  std::vector<std::string> listen;  // gateways in front of the network
  std::vector<DeviceSpec> devices;
  SimOptions options;
  uint32_t loggerWords = 0;  // 0: each logger keeps its default memory
  std::optional<double> unplugAfter, replugAfter;  // seconds
};

// Seconds written as a decimal number, 0 or more (strtod with a full-match check).
bool ParseSeconds(std::string_view text, std::optional<double>& seconds) {
  const std::string copy(text);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would spoil the
  // check.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // The negated comparison also refuses NaN, for which both tests are false. The upper limit keeps
  // the later conversion to clock ticks in range: 1e7 s is 1e16 ns, and 64 signed bits hold about
  // 9.2e18.
  if (copy.empty() || *end != '\0' || errno != 0 || !(value >= 0 && value <= 1e7)) return false;
  seconds = value;
  return true;
}

// Returns an error text, or empty when `args` is complete.
std::string Parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Takes the next argument as the flag's value and moves i past it, so the loop does not read
    // it as a flag. Whatever follows is taken: in "--link --echo" the path is "--echo".
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (flag == "--echo") {
      args.options.echo = true;
    } else if (flag == "--steady") {
      args.options.steady = true;
    } else if (flag == "--pace") {
      args.options.pace = true;
    } else if (flag == "--link") {
      // An empty path is refused because an empty link means further on that none was asked for.
      if (!value(v) || v.empty()) return "--link needs a path";
      args.link = v;
    } else if (flag == "--listen") {
      if (!value(v) || v.empty()) return "--listen needs tcp://HOST:PORT or modbus-tcp://HOST:PORT";
      args.listen.emplace_back(v);
    } else if (flag == "--device") {
      if (!value(v)) return "--device needs ADDRESS:TYPE";
      std::string error;
      auto spec = ParseDeviceSpec(v, &error);
      if (!spec) return error;
      for (const auto& d : args.devices)
        if (d.address == spec->address) return "address " + std::to_string(d.address) + " is given twice";
      args.devices.push_back(*spec);
    } else if (flag == "--baud") {
      if (!value(v) || !ParseNumber(v, args.options.baud) || args.options.baud < 50 || args.options.baud > 4'000'000)
        return "--baud needs a rate of 50..4000000";
    } else if (flag == "--faults") {
      // from_chars for double is not in every standard library yet; strtod with a full-match check.
      if (!value(v)) return "--faults needs a rate 0..1";
      std::string text(v);
      char* end = nullptr;
      errno = 0;
      const double rate = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || errno != 0 || !(rate >= 0 && rate <= 1)) return "--faults needs a rate 0..1";
      args.options.fault_rate = rate;
    } else if (flag == "--seed") {
      if (!value(v) || !ParseNumber(v, args.options.seed)) return "--seed needs a whole number";
    } else if (flag == "--delay") {
      unsigned ms = 0;
      if (!value(v) || !ParseNumber(v, ms)) return "--delay needs milliseconds";
      args.options.reply_delay = std::chrono::milliseconds(ms);
    } else if (flag == "--late") {
      unsigned ms = 0;
      if (!value(v) || !ParseNumber(v, ms)) return "--late needs milliseconds";
      args.options.late_reply = std::chrono::milliseconds(ms);
    } else if (flag == "--logger-words") {
      // FullSetup writes eight words at each interval, so a multiple of 8 is needed to fill the
      // memory. 0 is refused because loggerWords uses it for the default memory.
      if (!value(v) || !ParseNumber(v, args.loggerWords) || args.loggerWords < 8 || args.loggerWords % 8 != 0 ||
          args.loggerWords > LoggerDevice::kMaxFullWords)
        return "--logger-words needs a multiple of 8 from 8 to " + std::to_string(LoggerDevice::kMaxFullWords);
    } else if (flag == "--unplug-after") {
      if (!value(v) || !ParseSeconds(v, args.unplugAfter)) return "--unplug-after needs seconds (0 or more)";
    } else if (flag == "--replug-after") {
      if (!value(v) || !ParseSeconds(v, args.replugAfter)) return "--replug-after needs seconds (0 or more)";
    } else {
      return "unknown argument \"" + std::string(flag) + "\"";
    }
  }
  // Rules that join several flags wait until the loop is done, so the flags may come in any order.
  if (args.replugAfter && !args.unplugAfter) return "--replug-after needs --unplug-after";
  if (args.link.empty() && args.listen.empty()) return "--link PATH or --listen URL is required";
  if (args.devices.empty()) return "at least one --device is required";
  return {};
}

// Points `link` at `target`. An existing symbolic link (left by an earlier run) is replaced in one step;
// anything else at that path is left alone.
std::string MakeLink(const std::string& link, const std::string& target) {
  // lstat looks at the path itself; stat would follow a link and judge the terminal behind it. A
  // path that does not exist passes, as there is nothing to protect.
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
    return link + " exists and is not a symbolic link; not replacing it";
  // The temporary name lies in the same directory, since rename cannot cross file systems, and
  // carries the process id so that two runs do not collide.
  const std::string temporary = link + ".tmp-" + std::to_string(getpid());
  // symlink fails on an existing name, so a leftover under the same process id goes first.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) return "cannot create " + temporary + ": " + std::strerror(errno);
  // rename swaps the name in one step, so a program opening the link finds either the old target
  // or the new one, with no gap between.
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return "cannot create " + link + ": " + why;
  }
  return {};
}

// Removes the link only while it still points at our terminal (another run may have taken the path over).
void RemoveLink(const std::string& link, const std::string& target) {
  char buffer[4096];
  // readlink adds no terminator; the length is n. A negative n can mean that the path is gone or
  // is not a link, and then there is nothing to remove.
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return;
  if (std::string_view(buffer, static_cast<size_t>(n)) == target) unlink(link.c_str());
}

}  // namespace

// Parses the arguments, starts the simulator, fills the loggers, makes the link, then opens the
// gateways; from there it waits for a signal while working through the timed unplug and replug. A
// failure during the start returns directly, so once the link exists such a return has to undo it
// itself. Leaving the wait loop leads through one shared clean-up.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      PrintUsage(stdout);
      return 0;
    }
  }
  Arguments args;
  if (std::string error = Parse(argc, argv, args); !error.empty()) {
    std::fprintf(stderr, "ostrevia-sim: %s\n", error.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }

  // The signals are taken by sigwait below; blocked before the serving thread starts, so it inherits that.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  // Blocked signals stay pending until the wait below takes them, so one that arrives during the
  // start is not lost and does not kill the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string error;
  auto sim = Simulator::Start(args.devices, args.options, &error);
  if (!sim) {
    std::fprintf(stderr, "ostrevia-sim: %s\n", error.c_str());
    return kExitFailure;
  }
  if (args.loggerWords > 0) {
    // One setup serves all loggers, so their runs end at the same moment: 80000 words are 10000
    // intervals of 10 s, about 27.8 hours back from now.
    const LoggerSetup full = LoggerDevice::FullSetup(args.loggerWords, LoggerLocalNow());
    for (const auto& d : args.devices) {
      sim->With<LoggerDevice>(d.address, [&](LoggerDevice& logger) { error = logger.Load(full); });
      if (!error.empty()) {
        std::fprintf(stderr, "ostrevia-sim: the logger at address %u refused a full memory: %s\n", d.address,
                     error.c_str());
        return kExitFailure;
      }
    }
  }
  if (!args.link.empty()) {
    // The link comes after the loggers are filled, so a program that opens it finds the full
    // memory.
    if (error = MakeLink(args.link, sim->SlavePath()); !error.empty()) {
      std::fprintf(stderr, "ostrevia-sim: %s\n", error.c_str());
      return kExitFailure;
    }
  }
  std::vector<std::unique_ptr<TcpGateway>> gateways;
  for (const std::string& url : args.listen) {
    // The gateway's port is set up for the line: it knows whether the line echoes and which units answer.
    auto gateway = TcpGateway::Start(url, sim->SlavePath(), LineOf(*sim), &error);
    if (!gateway) {
      std::fprintf(stderr, "ostrevia-sim: %s\n", error.c_str());
      // This return skips the clean-up at the end of main, so the link has to go here.
      if (!args.link.empty()) RemoveLink(args.link, sim->SlavePath());
      return kExitFailure;
    }
    std::printf("ostrevia-sim: listening on %s\n", gateway->Url().c_str());
    gateways.push_back(std::move(gateway));
  }
  std::printf("ostrevia-sim: %s -> %s, %zu device(s)%s%s%s\n", args.link.empty() ? "(no link)" : args.link.c_str(),
              sim->SlavePath().c_str(), args.devices.size(), args.options.echo ? ", echo" : "",
              args.options.pace ? ", paced" : "", args.options.steady ? ", steady" : "");
  for (const auto& d : args.devices) std::printf("  address %u: %s\n", d.address, d.type.c_str());
  // stdout is block-buffered when it goes to a pipe or a file; the flush lets a waiting script see
  // these lines at once.
  std::fflush(stdout);

  // The unplug and the replug, if asked for, happen while the signals are awaited.
  using Clock = std::chrono::steady_clock;
  const auto after = [](double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  // At most one of the two is set at a time: the unplug clears its own time before it sets the
  // replug's, and the replug clears its own.
  std::optional<Clock::time_point> unplugAt, replugAt;
  if (args.unplugAfter) unplugAt = Clock::now() + after(*args.unplugAfter);
  // Stays 0 when the loop ends through a failed replug, which is how the code after the loop tells
  // that from a signal.
  int received = 0;
  int status = 0;
  for (;;) {
    const std::optional<Clock::time_point> next = unplugAt ? unplugAt : replugAt;
    if (!next) {
      sigwait(&signals, &received);
      break;
    }
    // A deadline already past becomes a wait of zero, because a negative timeout is invalid.
    const auto left = std::max(Clock::duration::zero(), *next - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // 2.5 s becomes 2 and 500000000; the nanosecond field has to stay below one second.
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // Returns the signal number, or -1 both for a time-out and for an interruption, so the clock
    // check below tells the two apart.
    const int signal = sigtimedwait(&signals, nullptr, &timeout);
    if (signal > 0) {
      received = signal;
      break;
    }
    if (Clock::now() < *next) continue;  // interrupted early
    if (unplugAt) {
      sim->Unplug();
      // RemoveLink compares the link with SlavePath(), so this has to happen before Replug, after
      // which that path may be another.
      if (!args.link.empty()) RemoveLink(args.link, sim->SlavePath());
      std::printf("ostrevia-sim: unplugged %s\n", args.link.empty() ? sim->SlavePath().c_str() : args.link.c_str());
      unplugAt.reset();
      // Measured from the moment the unplug was done, so --unplug-after 5 --replug-after 3 plugs
      // in again about 8 s after the wait began.
      if (args.replugAfter) replugAt = Clock::now() + after(*args.replugAfter);
    } else {
      // Cleared before the attempt; after a successful replug both times are empty and the loop
      // settles into sigwait.
      replugAt.reset();
      if (!sim->Replug(&error)) {
        std::fprintf(stderr, "ostrevia-sim: cannot plug the port in again: %s\n", error.c_str());
        // The break instead of a return keeps the clean-up after the loop in force, with status
        // carrying the failure.
        status = kExitFailure;
        break;
      }
      if (!args.link.empty()) {
        if (error = MakeLink(args.link, sim->SlavePath()); !error.empty()) {
          std::fprintf(stderr, "ostrevia-sim: %s\n", error.c_str());
          status = kExitFailure;
          break;
        }
      }
      for (auto& gateway : gateways) gateway->SetTerminal(sim->SlavePath());
      std::printf("ostrevia-sim: plugged in again: %s -> %s\n", args.link.empty() ? "(no link)" : args.link.c_str(),
                  sim->SlavePath().c_str());
    }
    std::fflush(stdout);
  }
  // The gateways work on the simulator's terminal, so they are closed before it stops.
  gateways.clear();
  sim->Stop();
  if (!args.link.empty()) RemoveLink(args.link, sim->SlavePath());
  const auto stats = sim->Stats();
  if (received != 0) {
    std::printf("ostrevia-sim: %s; %llu request(s) answered\n", strsignal(received),
                static_cast<unsigned long long>(stats.requests));
  }
  return status;
}
