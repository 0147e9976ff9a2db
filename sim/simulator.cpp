/*
 * Runs simulated slaves behind a pseudo-terminal. One thread reads request bytes from the master
 * side, cuts them into frames with RequestAssembler, lets the engine answer and writes echo and
 * replies back as each byte falls due. Start adds the devices before the terminal opens, and the
 * thread starts last; Stop joins it before the descriptors close. Once it runs, the engine is
 * shared with callers and is reached under mutex_, whereas the output queue, assembler and line
 * timing are local to Run.
 */
#include "simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "request_assembler.h"

namespace ostrevia::sim {
namespace {

// Bytes waiting to go out, kept in order of the time each is due.
struct Outgoing {
  SimClock::time_point due;
  uint8_t byte;
};
// A client that writes requests but never reads would let replies pile up; beyond this they are dropped.
constexpr size_t kMaxPendingBytes = 1 << 20;

void Schedule(std::deque<Outgoing>& out, SimClock::time_point due, uint8_t byte) {
  if (out.size() >= kMaxPendingBytes) return;
  if (out.empty() || out.back().due <= due) {
    out.push_back({due, byte});
  } else {
    // A late reply can be due after bytes that are scheduled later, hence the sorted insert.
    // upper_bound goes behind equal times, so a reply's bytes keep their order even when pacing is
    // off and they share one due time.
    auto at = std::upper_bound(out.begin(), out.end(), due, [](auto t, const Outgoing& o) { return t < o.due; });
    out.insert(at, {due, byte});
  }
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// Splits at the first colon, so "17:K740" gives address 17 and type K740. On failure the reason
// goes to error, which may be null; on success error is left alone.
std::optional<DeviceSpec> ParseDeviceSpec(std::string_view text, std::string* error) {
  const auto colon = text.find(':');
  auto fail = [&](const std::string& why) -> std::optional<DeviceSpec> {
    if (error) *error = "bad device \"" + std::string(text) + "\": " + why;
    return std::nullopt;
  };
  if (colon == std::string_view::npos) return fail("expected ADDRESS:TYPE");
  unsigned address = 0;
  const auto digits = text.substr(0, colon);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), address);
  // from_chars stops at the first non-digit, so the end check is what rejects "17x"; the range
  // check keeps the later cast to uint8_t lossless.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || address < 1 || address > 247)
    return fail("the address is a number 1..247");
  const auto type = text.substr(colon + 1);
  if (!FindDeviceModel(type)) {
    std::string known;
    for (const auto& model : DeviceModels()) known += (known.empty() ? "" : ", ") + std::string(model.type);
    return fail("unknown type; known types: " + known);
  }
  return DeviceSpec{static_cast<uint8_t>(address), std::string(type)};
}

Simulator::Simulator(const SimOptions& options) : engine_(options), started_(SimClock::now()) {}

std::unique_ptr<Simulator> Simulator::Start(const std::vector<DeviceSpec>& devices, const SimOptions& options,
                                            std::string* error) {
  std::string why;
  std::unique_ptr<Simulator> sim(new Simulator(options));
  for (const auto& spec : devices) {
    if (!sim->engine_.AddDevice(spec.address, spec.type, &why)) {
      if (error) *error = why;
      return nullptr;
    }
  }
  if (std::string why = sim->OpenTerminal(); !why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  return sim;
}

// Returns an empty string on success, else the reason, with the descriptors closed and back at -1
// so that a later attempt starts afresh.
std::string Simulator::OpenTerminal() {
  auto fail = [&](const char* what) {
    // Taken before the descriptors are closed, since close may change errno.
    const std::string why = Errno(what);
    for (int* fd : {&master_fd_, &slave_fd_, &wake_fd_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return why;
  };
  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) return fail("posix_openpt");
  if (grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0) return fail("unlockpt");
  char name[128];
  if (ptsname_r(master_fd_, name, sizeof name) != 0) return fail("ptsname_r");
  slave_path_ = name;
  // Holding the slave side open keeps the terminal (and its settings) alive between clients.
  slave_fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_fd_ < 0) return fail("open slave");
  termios tio{};
  if (tcgetattr(slave_fd_, &tio) != 0) return fail("tcgetattr");
  // Raw mode passes frames through as plain bytes; otherwise the terminal could echo them,
  // translate carriage returns and hold input until a line ends.
  cfmakeraw(&tio);
  if (tcsetattr(slave_fd_, TCSANOW, &tio) != 0) return fail("tcsetattr");
  const int flags = fcntl(master_fd_, F_GETFL);
  // Run reads and writes on one thread, so a full terminal must give EAGAIN instead of stalling
  // it.
  if (flags < 0 || fcntl(master_fd_, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) return fail("eventfd");
  thread_ = std::thread([this] { Run(); });
  return {};
}

void Simulator::Unplug() { Stop(); }

// The engine and started_ are left alone, so devices keep their registers and their clock runs on;
// slave_path_ is set anew and may differ.
bool Simulator::Replug(std::string* error) {
  if (Plugged()) return true;
  const std::string why = OpenTerminal();
  if (!why.empty() && error) *error = why;
  return why.empty();
}

Simulator::~Simulator() { Stop(); }

// The eventfd write wakes ppoll even when it has no timeout, and the join comes before the closes
// because Run still uses the descriptors. A second call finds nothing to do.
void Simulator::Stop() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  for (int* fd : {&master_fd_, &slave_fd_, &wake_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void Simulator::SetOptions(const SimOptions& options) {
  std::lock_guard lock(mutex_);
  engine_.SetOptions(options);
}

SimOptions Simulator::Options() const {
  std::lock_guard lock(mutex_);
  return engine_.Options();
}

SimStats Simulator::Stats() const {
  std::lock_guard lock(mutex_);
  return engine_.Stats();
}

uint64_t Simulator::RequestCount(uint8_t address) const {
  std::lock_guard lock(mutex_);
  return engine_.RequestCount(address);
}

std::vector<uint8_t> Simulator::Addresses() const {
  std::lock_guard lock(mutex_);
  return engine_.Addresses();
}

std::vector<ServedRequest> Simulator::ServedRequests() const {
  std::lock_guard lock(mutex_);
  return engine_.ServedRequests();
}

void Simulator::ClearServedRequests() {
  std::lock_guard lock(mutex_);
  engine_.ClearServedRequests();
}

// fn runs with mutex_ held, so no request is handled halfway through it, and a slow fn delays
// replies.
void Simulator::WithDevice(uint8_t address, const std::function<void(SimDevice&)>& fn) {
  std::lock_guard lock(mutex_);
  if (SimDevice* device = engine_.Device(address)) fn(*device);
}

// Gaps below the highest register count as present: a K740 has 1, 2 and 5, so 3 reads 0 while 6
// gives nullopt.
std::optional<uint16_t> Simulator::Register(uint8_t address, uint16_t reg) {
  std::optional<uint16_t> value;
  WithDevice(address, [&](SimDevice& d) {
    if (reg < d.RegisterCount()) value = d.Register(reg);
  });
  return value;
}

bool Simulator::SetRegister(uint8_t address, uint16_t reg, uint16_t value) {
  bool done = false;
  WithDevice(address, [&](SimDevice& d) {
    if (reg < d.RegisterCount()) d.SetRegister(reg, value), done = true;
  });
  return done;
}

// The serving loop. Line time is modelled with `line_free`, the moment the simulated line is next idle:
// with pacing every byte, received or sent, occupies it for one character (11 bits at the baud rate).
// A request written to the terminal at once thus still "arrives" over its own line time; the adapter's
// echo of each byte goes out as that byte ends, and the reply starts when the request has ended.
void Simulator::Run() {
  RequestAssembler assembler(FrameSilence(Options().baud));
  std::deque<Outgoing> out;
  SimClock::time_point line_free{};
  std::vector<uint8_t> input(4096), chunk;
  std::vector<Frame> frames;
  bool blocked = false;  // the terminal's input queue is full; wait until the client reads

  for (;;) {
    auto now = SimClock::now();
    if (!blocked && !out.empty() && out.front().due <= now) {
      chunk.clear();
      for (auto it = out.begin(); it != out.end() && it->due <= now && chunk.size() < 4096; ++it) chunk.push_back(it->byte);
      const ssize_t n = write(master_fd_, chunk.data(), chunk.size());
      if (n > 0) out.erase(out.begin(), out.begin() + n);
      if (n < 0 && errno != EINTR) blocked = true;  // EAGAIN (or the client is gone): wait for room
      if (n >= 0 && static_cast<size_t>(n) < chunk.size()) blocked = true;
    }

    std::optional<SimClock::time_point> deadline;
    if (!blocked && !out.empty()) deadline = out.front().due;
    // The wait ends at the next due byte or the end of the silence, whichever is earlier. While
    // blocked, due bytes are left out, as they would make the wait zero and the loop spin.
    if (assembler.Pending()) deadline = deadline ? std::min(*deadline, assembler.SilenceDeadline()) : assembler.SilenceDeadline();
    timespec ts{};
    timespec* timeout = nullptr;
    if (deadline) {
      // Clamped because ppoll rejects a negative timeout when the deadline has already passed.
      const auto wait = std::max<SimClock::duration>(*deadline - SimClock::now(), SimClock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
      ts.tv_sec = ns / 1'000'000'000;
      ts.tv_nsec = ns % 1'000'000'000;
      timeout = &ts;
    }
    // POLLOUT is asked for only while blocked; a writable terminal would otherwise end every wait
    // at once.
    pollfd fds[2] = {{master_fd_, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0}, {wake_fd_, POLLIN, 0}};
    if (ppoll(fds, 2, timeout, nullptr) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (fds[0].revents & POLLOUT) blocked = false;
    if (blocked && (fds[0].revents & (POLLERR | POLLHUP))) {
      // The output cannot drain; retry now and then rather than spin.
      timespec pause{0, 5'000'000};
      nanosleep(&pause, nullptr);
      blocked = false;
    }

    now = SimClock::now();
    frames.clear();
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master_fd_, input.data(), input.size());
      if (n > 0) {
        bool echo, pace;
        uint32_t baud;
        {
          std::lock_guard lock(mutex_);
          echo = engine_.Options().echo;
          pace = engine_.Options().pace;
          baud = engine_.Options().baud;
        }
        assembler.SetSilence(FrameSilence(baud));
        // At 9600 baud a character takes 1145833 ns, so an 8-byte request read in one go on an
        // idle line keeps it busy for about 9.17 ms. Without pacing the time is zero.
        const auto char_time = std::chrono::nanoseconds(pace && baud ? 11'000'000'000LL / baud : 0);
        for (ssize_t i = 0; i < n; ++i) {
          line_free = std::max(now, line_free) + char_time;
          if (echo) Schedule(out, line_free, input[static_cast<size_t>(i)]);
        }
        assembler.Feed({input.data(), static_cast<size_t>(n)}, now, frames);
      }
    } else if (assembler.Pending() && now >= assembler.SilenceDeadline()) {
      // Reached only when no input is waiting; if bytes are there too, Feed measures the gap and
      // ends the old frame first.
      assembler.Silence(frames);
    }

    for (const Frame& frame : frames) {
      std::optional<SlaveReply> reply;
      std::chrono::nanoseconds char_time{0};
      {
        std::lock_guard lock(mutex_);
        reply = engine_.Handle(frame, std::chrono::duration<double>(now - started_).count());
        const auto& options = engine_.Options();
        if (options.pace && options.baud) char_time = std::chrono::nanoseconds(11'000'000'000LL / options.baud);
      }
      if (!reply || reply->bytes.empty()) continue;
      // A normal reply waits for the line to be idle, then for its delay, and pushes line_free on
      // so that later traffic follows it. A late one counts from now and leaves line_free alone,
      // so it can mix with other traffic.
      auto t = (reply->late ? now : std::max(now, line_free)) + reply->delay;
      for (uint8_t byte : reply->bytes) {
        t += char_time;
        Schedule(out, t, byte);
      }
      if (!reply->late) line_free = std::max(line_free, t);
    }
  }
}

}  // namespace ostrevia::sim
