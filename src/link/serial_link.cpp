/*
 * Runs one communication line, a serial terminal or a TCP connection, from opening to closing, and
 * carries request and reply frames over it. The openings meet in Opened, which stores the handle
 * and starts the bookkeeping in guard_ of strays, echo and owed replies. A transaction asks Ready,
 * clears the line with Purge, sends with SendFrame, reads with ReceiveExchange and reports to
 * ExchangeEnded; the later steps rely on the requestEnd_ and lastBudget_ left by the earlier ones.
 * An fd_ of -1 means no handle. Failed reads and writes go to PortFailed, after which Ready tries
 * to reopen an open link.
 */
#include "link/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "link/crc16.h"
#include "link/fd_wait.h"
#include "link/line_record.h"
#include "link/port_map.h"

namespace ostrevia {

namespace {

using Clock = std::chrono::steady_clock;

// termios takes its speeds as B constants, not as plain numbers. For a rate outside the table
// *speed stays unset, so the caller must test the result first.
bool SpeedFor(uint32_t baud, speed_t* speed) {
  switch (baud) {
    case 1200: *speed = B1200; return true;
    case 2400: *speed = B2400; return true;
    case 4800: *speed = B4800; return true;
    case 9600: *speed = B9600; return true;
    case 19200: *speed = B19200; return true;
    case 38400: *speed = B38400; return true;
    case 57600: *speed = B57600; return true;
    case 115200: *speed = B115200; return true;
    default: return false;
  }
}

}  // namespace

int32_t StopBitsForParity(int32_t parity) { return parity == 0 ? 2 : 1; }

uint32_t EffectiveBaud(uint16_t baud) {
  switch (baud) {
    case 1200: case 2400: case 4800: case 9600: case 19200: case 38400: case 57600: return baud;
    default: return 115200;
  }
}

// Rates from 38400 up share the default row. At 9600 with a setting of 150 the result is a gap of
// 80 ms, 4 ms per byte, a constant of 6 + 150 = 156 ms and a guard of 1 ms.
ReadTimeouts TimeoutsFor(uint32_t effectiveBaud, int32_t timeoutSetting) {
  ReadTimeouts t;
  int32_t base = 0;
  switch (effectiveBaud) {
    case 1200: t = {640, 32, 0, 8}; base = 48; break;
    case 2400: t = {320, 16, 0, 3}; base = 24; break;
    case 4800: t = {160, 8, 0, 2}; base = 12; break;
    case 9600: t = {80, 4, 0, 1}; base = 6; break;
    case 19200: t = {40, 3, 0, 1}; base = 3; break;
    default: t = {20, 2, 0, 1}; base = 2; break;
  }
  // The setting is clamped before the addition, so the sum cannot pass 32767. At 9600 a setting of
  // 40000 is cut to 32761 and gives 32767, and a negative one counts as 0 and gives 6.
  t.constantMs = base + std::clamp<int32_t>(timeoutSetting, 0, 32767 - base);
  return t;
}

// Eight expected bytes at 9600 with a setting of 150 give 50 + 8 * 4 + 156 = 238 ms.
int64_t ReadBudgetMs(const ReadTimeouts& timeouts, size_t expected) {
  return kReplyPauseMs + static_cast<int64_t>(expected) * timeouts.perByteMs + timeouts.constantMs;
}

std::chrono::microseconds InterFrameSilence(uint32_t effectiveBaud) {
  // The test for 0 also keeps the division below from dividing by zero. At 9600 that division
  // gives 4010.4, rounded up to 4011 microseconds.
  if (effectiveBaud > 19200 || effectiveBaud == 0) return std::chrono::microseconds(1750);
  // 3.5 characters of 11 bits, rounded up to the next microsecond.
  return std::chrono::microseconds((38'500'000 + effectiveBaud - 1) / effectiveBaud);
}

// Works on a copy of the present configuration, so fields not named here keep their values. *out
// is written only at the end: after a false return it is unchanged.
bool BuildLineTermios(const termios& current, uint32_t effectiveBaud, const LineSettings& line, termios* out) {
  speed_t speed;
  if (!SpeedFor(effectiveBaud, &speed)) return false;
  if (line.Parity < 0 || line.Parity > 2 || (line.StopBits != 1 && line.StopBits != 2)) return false;
  termios t = current;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY | IGNPAR | PARMRK | ISTRIP);
  // Without IGNBRK a break on the line would be read as a zero byte and mix with the data.
  t.c_iflag |= IGNBRK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  // The frame bits are cleared before the wanted ones are set, because the port may still carry
  // another program's choice: a PARODD left over would turn even parity into odd. Clearing HUPCL
  // keeps the last close from dropping the modem lines.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  if (line.Parity == 1) t.c_cflag |= PARENB | PARODD;
  if (line.Parity == 2) t.c_cflag |= PARENB;
  if (line.StopBits == 2) t.c_cflag |= CSTOPB;
  // With VMIN at 0 a read of an empty queue could return 0, which the read loops here take for the
  // end of the port. With 1, the non-blocking read reports EAGAIN instead.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
  *out = t;
  return true;
}

SerialLink::SerialLink() : resolver_(DefaultPortResolver) {}

SerialLink::~SerialLink() { ClosePort(); }

void SerialLink::SetPortResolver(PortResolver resolver) { resolver_ = std::move(resolver); }

// An error of 0 means that no system error belongs to the message, and the text in brackets is
// left out.
void SerialLink::Fail(const std::string& path, const char* what, int error) {
  openError_ = path + ": " + what;
  if (error != 0) openError_ += std::string(" (") + std::strerror(error) + ")";
}

int SerialLink::OpenPort(const DRVPAR& params) {
  ClosePort();
  params_ = params;
  std::optional<std::string> path;
  // An empty resolver is treated like a number that is not mapped. The port has already been
  // closed by then, so this failure leaves nothing open either.
  if (resolver_) path = resolver_(params.port);
  if (!path || path->empty()) {
    openError_ = "COM" + std::to_string(params.port) + " is not tied to a device (see ostrevia-cli ports)";
    return 1;
  }
  openedByPort_ = true;
  return OpenDevice(*path, EffectiveBaud(params.baud), line);
}

int SerialLink::OpenPath(const std::string& path, uint16_t baud) {
  ClosePort();
  params_ = DRVPAR{0, baud};
  openedByPort_ = false;
  return OpenDevice(path, EffectiveBaud(baud), line);
}

// Waits for the connection, unlike Reopen, which spreads the waiting over several transactions.
// Parity and stop bits are not checked here, since no terminal is configured; the settings count
// for their Timeout.
int SerialLink::OpenEndpoint(const std::string& text, uint32_t baud, const LineSettings& settings) {
  std::string error;
  const std::optional<NetEndpoint> endpoint = ParseEndpoint(text, &error);
  if (!endpoint) {
    openError_ = error;
    return 1;
  }
  const int fd = ConnectTcp(*endpoint, kConnectTimeout, &error);
  if (fd < 0) {
    openError_ = error;
    return 1;
  }
  Opened(fd, text, baud, settings, endpoint->protocol);
  return 0;
}

// The common last step of every successful opening. It runs after OpenDevice has chosen
// direction_, and guard_ is started last because Timing() reads protocol_, baud_, openedLine_ and
// timeouts_ set above.
void SerialLink::Opened(int fd, const std::string& path, uint32_t baud, const LineSettings& settings,
                        LinkProtocol protocol) {
  fd_ = fd;
  path_ = path;
  baud_ = baud;
  protocol_ = protocol;
  if (protocol != LinkProtocol::SerialRtu) {
    direction_ = DirectionControl::None;  // the gateway drives its own line
    restoreRs485_ = false;
  }
  openedLine_ = settings;
  timeouts_ = TimeoutsFor(baud, settings.Timeout);
  struct stat st {};
  // A failed fstat stores 0, which switches off the check in Ready for this opening instead of
  // reporting a port as vanished.
  linksAtOpen_ = ::fstat(fd, &st) == 0 ? st.st_nlink : 0;
  // Times from an earlier opening must not count for this line. The zero time point also tells
  // WaitSilence that nothing has been received yet.
  lastReceived_ = requestEnd_ = {};
  // What the last closing of this line left owed is owed still; without its word the line is settled
  // before the first request, so that a reply another process gave up on is not taken for one of ours.
  lineIdentity_ = LineIdentity(fd, path, protocol != LinkProtocol::SerialRtu);
  const std::optional<LineRecord> record = TakeLineRecord(lineIdentity_);
  guard_.Opened(Timing(), Clock::now(), record && record->clean, record ? record->owedUntil : Clock::time_point{});
}

// Tries a path first as an endpoint and then as a terminal. From the successful open on, each
// refusal goes through give_up, which closes the descriptor and with it releases the lock.
int SerialLink::OpenDevice(const std::string& path, uint32_t baud, const LineSettings& settings) {
  openError_.clear();
  if (IsEndpointText(path)) return OpenEndpoint(path, baud, settings);
  // O_NONBLOCK keeps the open from waiting for a carrier and makes empty reads return EAGAIN, on
  // which the read loops depend. O_NOCTTY keeps the port from becoming the controlling terminal,
  // and O_CLOEXEC keeps a program started later from inheriting the handle and holding the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved before the message is built, as the string work may change it. EBUSY is what
    // open reports for a terminal another program has taken with TIOCEXCL.
    const int error = errno;
    Fail(path, error == EBUSY ? "the port is in use by another program" : "cannot open the port", error);
    return 1;
  }
  // Callers pass errno as an argument, so its value is taken before Fail and close can overwrite
  // it.
  auto give_up = [&](const char* what, int error) {
    Fail(path, what, error);
    ::close(fd);
    return 1;
  };
  // Two programs of ours exclude each other by the lock; TIOCEXCL keeps out everybody else.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return give_up("the port is in use by another program", 0);
  if (!::isatty(fd)) return give_up("not a serial port", 0);
  if (::ioctl(fd, TIOCEXCL) != 0) return give_up("cannot take the port for exclusive use", errno);
  termios current{}, wanted{}, applied{};
  if (::tcgetattr(fd, &current) != 0) return give_up("cannot read the port's configuration", errno);
  if (!BuildLineTermios(current, baud, settings, &wanted)) return give_up("unsupported line settings", 0);
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) return give_up("the port refuses the line settings", errno);
  // tcsetattr succeeds when any part of the request was taken: check that all of it was.
  constexpr tcflag_t kFrameBits = CSIZE | PARENB | PARODD | CSTOPB;
  // Only the frame bits and the two speeds are compared; a difference in other flags does not
  // refuse the port. No system call sets an error for a mismatch, hence the fixed EINVAL.
  if (::tcgetattr(fd, &applied) != 0 || (applied.c_cflag & kFrameBits) != (wanted.c_cflag & kFrameBits) ||
      cfgetispeed(&applied) != cfgetispeed(&wanted) || cfgetospeed(&applied) != cfgetospeed(&wanted)) {
    return give_up("the port does not take the line settings (parity, stop bits or baud)", EINVAL);
  }

  int dtr = TIOCM_DTR;
  (void)::ioctl(fd, TIOCMBIS, &dtr);  // a device without modem lines has no DTR to raise

  // Direction control is chosen by trial: the driver's RS-485 mode if it can be switched on, else
  // RTS by hand if the modem line can be set, else none. The fields are reset first because an
  // earlier opening may have left another choice.
  direction_ = DirectionControl::None;
  restoreRs485_ = false;
  serial_rs485 rs485{};
  if (::ioctl(fd, TIOCGRS485, &savedRs485_) == 0) {
    rs485 = savedRs485_;
    rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    // RTS has to fall after the frame, or the transmitter would keep holding the line while the
    // device replies.
    rs485.flags &= ~static_cast<uint32_t>(SER_RS485_RTS_AFTER_SEND);
    // The configuration is read back because a driver may accept the call and still leave the mode
    // off. Only a confirmed flag selects KernelRs485; otherwise the saved configuration is put
    // back.
    if (::ioctl(fd, TIOCSRS485, &rs485) == 0 && ::ioctl(fd, TIOCGRS485, &rs485) == 0 &&
        (rs485.flags & SER_RS485_ENABLED) != 0) {
      direction_ = DirectionControl::KernelRs485;
      restoreRs485_ = true;
    } else {
      (void)::ioctl(fd, TIOCSRS485, &savedRs485_);
    }
  }
  if (direction_ == DirectionControl::None) {
    int rts = TIOCM_RTS;
    // This call both tests for an RTS line and puts it in its resting state, dropped, so that the
    // line listens until SendFrame raises it.
    if (::ioctl(fd, TIOCMBIC, &rts) == 0) direction_ = DirectionControl::ManualRts;
  }
  (void)::tcflush(fd, TCIOFLUSH);
  Opened(fd, path, baud, settings);
  return 0;
}

// Also drops a reconnection under way. The link-open flag is left alone; OpenDriver,
// OpenDriverPath and CloseDriver set it.
void SerialLink::ClosePort() {
  CloseHandle();
  connector_.reset();
  lost_.store(false, std::memory_order_release);
  lostPort_ = 0;
}

// path_, params_, baud_ and openedLine_ keep their values, because Reopen needs them after a loss.
// Calling it with no handle does nothing.
void SerialLink::CloseHandle() {
  if (fd_ < 0) return;
  if (protocol_ != LinkProtocol::ModbusTcp) {
    // Bytes still waiting were not asked for: the line is not left clean.
    int pending = 0;
    if (::ioctl(fd_, FIONREAD, &pending) == 0 && pending > 0) guard_.Stray(Clock::now(), static_cast<size_t>(pending));
    // The record is left before the flush and the close: the flush would throw away the pending
    // bytes just counted, and the close releases the lock, after which another program may open
    // the line and look for the record.
    LeaveLineRecord(lineIdentity_, LineRecord{guard_.Clean(Clock::now()), guard_.OwedUntil()});
  }
  if (protocol_ != LinkProtocol::SerialRtu) {
    ::close(fd_);
    fd_ = -1;
    // With the protocol reset here, Reopen cannot take it from protocol_ and carries its own in
    // reconnectProtocol_.
    protocol_ = LinkProtocol::SerialRtu;
    return;
  }
  if (direction_ == DirectionControl::ManualRts) SetRts(false);
  (void)::tcflush(fd_, TCIOFLUSH);
  // Puts the driver's RS-485 configuration back as it was before the opening, while the handle is
  // still valid.
  if (restoreRs485_) (void)::ioctl(fd_, TIOCSRS485, &savedRs485_);
  (void)::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // releases the lock too
  fd_ = -1;
  restoreRs485_ = false;
  direction_ = DirectionControl::None;
}

bool SerialLink::OpenDriver(uint8_t port, uint16_t baud) {
  open_ = OpenPort(DRVPAR{port, baud}) == 0;
  return open_;
}

bool SerialLink::OpenDriverPath(const std::string& path, uint16_t baud) {
  open_ = OpenPath(path, baud) == 0;
  return open_;
}

// open_ stays true while the link is lost, so this also ends the retries of a link that has no
// handle at the moment.
void SerialLink::CloseDriver() {
  if (open_) ClosePort();
  open_ = false;
}

std::optional<unsigned> SerialLink::LostPort() const {
  if (!Lost()) return std::nullopt;
  return lostPort_.load();
}

// A second call for the same failure finds fd_ at -1 and returns. When the link-open flag is not
// set the handle is closed without entering the lost state, so nothing is retried.
void SerialLink::PortFailed() {
  if (fd_ < 0) return;
  CloseHandle();
  if (!open_) return;
  nextAttempt_ = Clock::now() + kReconnectPeriod;
  lostPort_ = openedByPort_ ? params_.port : 0;
  // Stored after lostPort_ and with release order, so that a thread whose Lost() returns true also
  // sees the port number written before it.
  lost_.store(true, std::memory_order_release);
}

bool SerialLink::Ready() {
  if (fd_ >= 0 && protocol_ == LinkProtocol::SerialRtu && linksAtOpen_ > 0) {
    struct stat st {};
    // An open handle keeps working on a removed node, but its link count falls to 0. PortFailed
    // moves the next try 250 ms ahead, so a loss of an open link found here makes this same call
    // return false.
    if (::fstat(fd_, &st) == 0 && st.st_nlink == 0) PortFailed();  // the adapter's node is gone
  }
  if (!lost_.load(std::memory_order_relaxed)) return true;
  if (!Reopen()) return false;
  ++reconnections_;
  lost_.store(false, std::memory_order_release);
  lostPort_ = 0;
  return true;
}

// A serial port is reopened within one call. A network endpoint may need several: connector_ holds
// the attempt between them, and fresh tells the call that starts it from those that only look at
// its progress.
bool SerialLink::Reopen() {
  const auto now = Clock::now();
  const bool fresh = !connector_;
  if (fresh) {
    if (now < nextAttempt_) return false;
    // Set before the try, so that a try that fails also counts for the waiting period.
    nextAttempt_ = now + kReconnectPeriod;
    std::string target = path_;
    if (openedByPort_) {
      std::optional<std::string> resolved;
      if (resolver_) resolved = resolver_(params_.port);
      if (!resolved || resolved->empty()) return false;  // untied meanwhile: tried again later
      target = *resolved;
    }
    if (!IsEndpointText(target)) return OpenDevice(target, baud_, openedLine_) == 0;
    const std::optional<NetEndpoint> endpoint = ParseEndpoint(target, &openError_);
    if (!endpoint) return false;
    path_ = target;
    reconnectProtocol_ = endpoint->protocol;
    connector_ = std::make_unique<TcpConnector>(*endpoint, kConnectTimeout);
  }
  // Only the call that starts the connection waits, up to 20 ms; later ones just look, so that
  // transactions on a lost link fail quickly.
  const auto state = connector_->Step(fresh ? kReconnectWait : std::chrono::milliseconds(0));
  if (state == TcpConnector::State::Pending) return false;
  if (state == TcpConnector::State::Failed) {
    openError_ = connector_->Error();
    // Dropping the connector makes the next try a fresh one, which asks the resolver again for a
    // link opened by port number.
    connector_.reset();
    return false;
  }
  const int fd = connector_->Take();
  connector_.reset();
  openError_.clear();
  Opened(fd, path_, baud_, openedLine_, reconnectProtocol_);
  return true;
}

// The clock is checked before the poll; otherwise a line that never falls quiet would always be
// readable and the caller's deadline would not hold.
int SerialLink::WaitReadable(Clock::time_point deadline) {
  if (Clock::now() >= deadline) return 0;  // a wait whose time is up reads nothing more
  const int events = PollUntil(fd_, POLLIN, deadline);
  if (events <= 0) return events;
  // A hung-up terminal or a closed connection also reads as readable: the read then finds the end.
  return (events & POLLIN) != 0 ? 1 : -1;
}

void SerialLink::SetRts(bool on) {
  int rts = TIOCM_RTS;
  (void)::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &rts);
}

// A negative Timeout counts as 0. With 150 at 9600 baud the settle time is 150 + 80 = 230 ms.
std::chrono::milliseconds SerialLink::SettleTime() const {
  return std::chrono::milliseconds(std::max(openedLine_.Timeout, 0) + timeouts_.gapMs);
}

LineTiming SerialLink::Timing() const {
  LineTiming timing;
  timing.settle = SettleTime();
  timing.gap = std::chrono::milliseconds(timeouts_.gapMs);
  timing.pause = std::chrono::milliseconds(kReplyPauseMs);
  // Over a connection the gateway keeps the silence of its own line.
  timing.silence = protocol_ == LinkProtocol::SerialRtu ? InterFrameSilence(baud_) : std::chrono::microseconds(0);
  return timing;
}

std::chrono::milliseconds SerialLink::Budget(size_t expected) const {
  return std::chrono::milliseconds(ReadBudgetMs(timeouts_, expected));
}

// Passes no request and owes as false: the line has to settle, but no particular reply is awaited.
void SerialLink::MarkUnsettled() {
  const auto now = Clock::now();
  guard_.Failed(nullptr, 0, now, std::chrono::milliseconds(0), now, /*owes=*/false);
}

// Reads until EAGAIN, which is the only way to true. A result of 0 is the end of the line and
// falls through to PortFailed without looking at errno, which a read of 0 does not set.
bool SerialLink::DrainStray() {
  uint8_t sink[512];
  const bool socket = protocol_ != LinkProtocol::SerialRtu;
  for (;;) {
    const ssize_t n = socket ? ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) : ::read(fd_, sink, sizeof sink);
    if (n > 0) {
      lastReceived_ = Clock::now();
      guard_.Stray(lastReceived_, sink, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    PortFailed();  // the end of a hung-up terminal or a closed connection, or EIO and the like
    return false;
  }
}

void SerialLink::SettleLine(const uint8_t* next, size_t nextLength) {
  if (fd_ < 0) return;
  for (;;) {
    if (!DrainStray()) return;
    // The deadline is asked for anew on each pass, because the stray bytes just counted may have
    // changed it. Cleared is reached only after a wait in which nothing came; a failure returns
    // without it.
    const int ready = WaitReadable(guard_.ClearAt(next, nextLength));
    if (ready == 0) break;
    if (ready < 0) {
      PortFailed();
      return;
    }
  }
  guard_.Cleared(Clock::now());
}

void SerialLink::Purge(const uint8_t* next, size_t nextLength) {
  if (fd_ < 0) return;
  if (protocol_ == LinkProtocol::ModbusTcp) {
    // Late replies are told apart by their transaction id; only a stream out of step is settled.
    if (!guard_.Clean(Clock::now())) SettleLine();
    return;
  }
  // Bytes that arrive between the settling and the flush came unasked too: the line settles again.
  for (;;) {
    SettleLine(next, nextLength);
    // SettleLine reports no result, so a port that failed inside it shows only in fd_.
    if (fd_ < 0) return;
    if (protocol_ == LinkProtocol::SerialRtu) (void)::tcflush(fd_, TCIOFLUSH);
    int pending = 0;
    if (::ioctl(fd_, FIONREAD, &pending) != 0 || pending == 0) return;
  }
}

// The outcome goes only into guard_, where ReceiveExchange picks it up through Echo(). The probe
// is a complete frame of its own, so it must go out before the line is purged for the real
// request.
void SerialLink::ProbeEchoFor(const uint8_t* request, size_t length) {
  if (fd_ < 0 || protocol_ == LinkProtocol::ModbusTcp || !guard_.NeedsEchoProbe(request, length)) return;
  // A read sent to every address: no device answers a broadcast read, and nothing is changed.
  uint8_t probe[8] = {0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0, 0};
  const uint16_t crc = Crc16(probe, 6);
  // The checksum goes out low byte first, as Modbus RTU lays it down.
  probe[6] = static_cast<uint8_t>(crc);
  probe[7] = static_cast<uint8_t>(crc >> 8);
  Purge(probe, sizeof probe);
  if (!SendFrame(probe, sizeof probe)) return;
  // The whole budget of a read: an echo that is only slow must not pass for no echo, or the echo of a
  // write nobody heard would pass for its reply.
  const auto deadline = requestEnd_ + Budget(sizeof probe);
  const auto gap = std::chrono::milliseconds(timeouts_.gapMs);
  const auto pauseEnd = requestEnd_ + std::chrono::milliseconds(kReplyPauseMs);
  uint8_t echo[sizeof probe];
  size_t got = 0;
  while (got < sizeof echo) {
    // The first byte may take the whole budget. After it the wait ends one gap after the last
    // byte, but not before the pause is over: at 9600 baud, with the last byte 10 ms after the
    // request, it ends at 50 + 80 = 130 ms.
    const int ready = WaitReadable(got == 0 ? deadline : std::min(deadline, std::max(lastReceived_, pauseEnd) + gap));
    if (ready == 0) break;
    if (ready < 0) return PortFailed();
    const ssize_t n = ::read(fd_, echo + got, sizeof echo - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return PortFailed();
    got += static_cast<size_t>(n);
    lastReceived_ = Clock::now();
  }
  // Only all eight bytes returned unchanged prove an echo, and only complete silence proves there
  // is none. A partial or different answer is counted as stray and leaves the question open for a
  // later probe.
  if (got == sizeof probe && std::memcmp(echo, probe, sizeof probe) == 0) {
    guard_.LearnEcho(true);
  } else if (got == 0) {
    guard_.LearnEcho(false);
  } else {
    guard_.Stray(lastReceived_, got);  // something else was on the line: still not known
  }
}

void SerialLink::WaitSilence() {
  // Over a connection the gateway keeps the silence of its own line.
  if (protocol_ != LinkProtocol::SerialRtu) return;
  // The zero time point means that nothing has come since the opening, so there is no silence to
  // keep.
  if (lastReceived_ == Clock::time_point{}) return;
  const auto until = lastReceived_ + InterFrameSilence(baud_);
  if (Clock::now() < until) std::this_thread::sleep_until(until);
}

// The silence is kept before RTS is raised, so the transmitter does not hold the line while
// waiting. A partial write continues from written.
bool SerialLink::SendFrame(const uint8_t* frame, size_t length) {
  if (fd_ < 0) return false;
  WaitSilence();
  if (direction_ == DirectionControl::ManualRts) SetRts(true);
  size_t written = 0;
  // Writes have no time-out of their own; a port that takes nothing for this long is gone.
  const auto giveUp = Clock::now() + std::chrono::seconds(2);
  const bool socket = protocol_ != LinkProtocol::SerialRtu;
  while (written < length) {
    // A connection the far end has closed must fail the write, not end the program by SIGPIPE.
    const ssize_t n = socket ? ::send(fd_, frame + written, length - written, MSG_NOSIGNAL)
                             : ::write(fd_, frame + written, length - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && Clock::now() < giveUp) {
      // The wait is short so that the time limit is looked at again soon. The poll result is not
      // needed, as the next write shows the port's state itself.
      pollfd p{fd_, POLLOUT, 0};
      (void)::poll(&p, 1, 10);
    } else {
      // Refused for good (EIO, ENXIO, ENODEV, a reset connection) or taking nothing for 2 s: gone.
      PortFailed();
      return false;
    }
  }
  // Waits until the bytes have left the port, not just the program: dropping RTS earlier would cut
  // off the end of the frame. The loop repeats only when a signal interrupts the wait.
  while (!socket && ::tcdrain(fd_) != 0 && errno == EINTR) {
  }
  if (direction_ == DirectionControl::ManualRts) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeouts_.guardMs));
    SetRts(false);
  }
  // Taken after the transmission is over, because the reply's pause and budget are counted from
  // here.
  requestEnd_ = Clock::now();
  return true;
}

// ExchangeReader decides what the bytes mean and when the exchange is over; this method polls,
// reads and hands it the counts and times.
SerialLink::Exchange SerialLink::ReceiveExchange(const uint8_t* request, size_t requestLength, size_t replyLength,
                                                uint8_t* dest, size_t capacity) {
  Exchange out;
  if (fd_ < 0) return out;
  // The request's length is included because an echoing adapter returns it ahead of the reply.
  // With an 8-byte request and a 7-byte reply at 9600 baud and a setting of 150 this is 50 + 15 *
  // 4 + 156 = 266 ms.
  lastBudget_ = Budget(requestLength + replyLength);
  ExchangeReader reader(request, requestLength, replyLength, guard_.Echo(), guard_.Timing(), requestEnd_, lastBudget_,
                        guard_.QuietCheck(requestEnd_), dest, capacity);
  uint8_t sink[512];
  while (!reader.Done()) {
    const int events = PollUntil(fd_, POLLIN, reader.WaitUntil());
    if (events == 0) {
      reader.TimedOut(Clock::now());
      continue;
    }
    if (events < 0 || (events & POLLIN) == 0) {
      PortFailed();
      break;
    }
    // When the reader wants nothing more but is not done, further bytes go into sink, so that they
    // cannot run past the reply in dest. They count as stray, and RanOn tells the reader of them.
    const size_t want = reader.Want();
    uint8_t* into = want > 0 ? dest + reader.Got() : sink;
    const ssize_t n = ::read(fd_, into, want > 0 ? want : sizeof sink);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // the end of a hung-up terminal or a closed connection, or EIO and the like
      PortFailed();
      break;
    }
    lastReceived_ = Clock::now();
    if (want > 0) {
      reader.Received(static_cast<size_t>(n), lastReceived_);
    } else {
      guard_.Stray(lastReceived_, sink, static_cast<size_t>(n));
      reader.RanOn(static_cast<size_t>(n), lastReceived_);
    }
  }
  // What was learned about the echo is kept even when the exchange itself failed.
  if (reader.EchoSeen()) guard_.LearnEcho(true);
  if (reader.NoEchoSeen()) guard_.LearnEcho(false);
  out.received = reader.Got();
  if (!reader.Done()) {  // the port failed under the read
    out.verdict = out.received > 0 ? ExchangeVerdict::Short : ExchangeVerdict::Nothing;
    return out;
  }
  out.verdict = reader.Verdict();
  out.replyOffset = reader.ReplyOffset();
  out.replyLength = reader.ReplyLength();
  out.exception = reader.ExceptionCode();
  return out;
}

// Must follow the exchange it reports: a failure is recorded with the requestEnd_ and lastBudget_
// of the last one, and the next frame overwrites the first of these.
void SerialLink::ExchangeEnded(const uint8_t* request, size_t length, bool answered, bool owes) {
  const auto now = Clock::now();
  if (answered) {
    guard_.Answered(now);
  } else {
    guard_.Failed(request, length, requestEnd_, lastBudget_, now, owes);
  }
}

// A result below length means the deadline passed or the port failed; bytes read before a failure
// are still counted. Nothing is reported to guard_ here, so the caller judges what came.
size_t SerialLink::ReceiveUntil(uint8_t* dest, size_t length, Clock::time_point deadline) {
  if (fd_ < 0) return 0;
  size_t got = 0;
  while (got < length) {
    const int ready = WaitReadable(deadline);
    if (ready == 0) break;
    if (ready < 0) {
      PortFailed();
      break;
    }
    const ssize_t n = ::read(fd_, dest + got, length - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      PortFailed();
      break;
    }
    got += static_cast<size_t>(n);
    lastReceived_ = Clock::now();
  }
  return got;
}

// Made at the first call and destroyed when the program exits, which closes a port still open.
SerialLink& Link() {
  static SerialLink link;
  return link;
}

// Opens without setting the link-open flag: DDM_IfDriverExist does not report such a link, and
// after a failure it is closed but not retried.
int OpenPort(const DRVPAR& params) { return Link().OpenPort(params); }
void ClosePort() { Link().ClosePort(); }
bool DDM_OpenDriver(uint8_t port, uint16_t baud) { return Link().OpenDriver(port, baud); }
void DDM_CloseDriver() { Link().CloseDriver(); }
bool DDM_IfDriverExist() { return Link().IsOpen(); }

}  // namespace ostrevia
