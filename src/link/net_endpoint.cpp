#include "link/net_endpoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "link/fd_wait.h"

namespace ostrevia {

namespace {

using Clock = std::chrono::steady_clock;

bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool IsEndpointText(const std::string& text) {
  const size_t at = text.find("://");
  return at != std::string::npos && at > 0 && text.find('/') == at + 1;
}

std::optional<NetEndpoint> ParseEndpoint(const std::string& text, std::string* error) {
  if (!IsEndpointText(text)) {
    SetError(error, "\"" + text + "\" is not a network endpoint");
    return std::nullopt;
  }
  const size_t at = text.find("://");
  std::string scheme = text.substr(0, at);
  // The cast matters: tolower is undefined for the negative values a plain char may hold.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  NetEndpoint endpoint;
  if (scheme == "tcp") {
    endpoint.protocol = LinkProtocol::RtuOverTcp;
  } else if (scheme == "modbus-tcp") {
    endpoint.protocol = LinkProtocol::ModbusTcp;
  } else {
    SetError(error, "\"" + text + "\": unknown scheme \"" + scheme + "\" (tcp:// or modbus-tcp://)");
    return std::nullopt;
  }
  std::string rest = text.substr(at + 3);
  // Only one closing slash is dropped; a second would stay in the port and fail the digit check.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string host, port;
  if (!rest.empty() && rest.front() == '[') {
    // Brackets let an IPv6 address keep its colons: "[::1]:502" gives host "::1" and port "502".
    const size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      SetError(error, "\"" + text + "\" needs [ADDRESS]:PORT");
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const size_t colon = rest.rfind(':');
    // A second colon is refused, since the last group of a bare IPv6 address could not be told
    // from a port.
    if (colon == std::string::npos || rest.find(':') != colon) {
      SetError(error, "\"" + text + "\" needs HOST:PORT");
      return std::nullopt;
    }
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty() || host.find('/') != std::string::npos) {
    SetError(error, "\"" + text + "\" has no host");
    return std::nullopt;
  }
  unsigned long number = 0;
  // At most five digits keeps stoul within range, so it cannot throw; 99999 gets this far and
  // fails the range check.
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) digits = digits && c >= '0' && c <= '9';
  if (digits) number = std::stoul(port);
  if (!digits || number < 1 || number > 65535) {
    SetError(error, "\"" + text + "\": the port must be a number from 1 to 65535");
    return std::nullopt;
  }
  endpoint.host = host;
  endpoint.port = static_cast<uint16_t>(number);
  return endpoint;
}

int ConnectTcp(const NetEndpoint& endpoint, std::chrono::milliseconds timeout, std::string* error) {
  TcpConnector connector(endpoint, timeout);
  TcpConnector::State state;
  while ((state = connector.Step(timeout)) == TcpConnector::State::Pending) {
  }
  if (state == TcpConnector::State::Connected) return connector.Take();
  SetError(error, connector.Error());
  return -1;
}

// The deadline is set before the lookup, so a slow lookup uses up connecting time, though
// getaddrinfo itself is not cut short by it.
TcpConnector::TcpConnector(const NetEndpoint& endpoint, std::chrono::milliseconds timeout)
    : where_(endpoint.host + ":" + std::to_string(endpoint.port)), deadline_(Clock::now() + timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  const int lookup = ::getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found_);
  if (lookup != 0) {
    found_ = nullptr;
    state_ = State::Failed;
    error_ = where_ + ": cannot find the host (" + ::gai_strerror(lookup) + ")";
    return;
  }
  next_ = found_;
  lastError_ = ETIMEDOUT;
}

TcpConnector::~TcpConnector() {
  if (fd_ >= 0) ::close(fd_);
  if (found_ != nullptr) ::freeaddrinfo(found_);
}

// The caller owns the descriptor from here on. Clearing fd_ keeps the destructor from closing it
// and makes a second call return -1.
int TcpConnector::Take() {
  if (state_ != State::Connected) return -1;
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Ends one attempt, not the whole connection: state_ stays as it is, so StartNext can go on to the
// next address. The error comes in as a value, so close cannot overwrite it.
void TcpConnector::Fail(int error) {
  lastError_ = error;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TcpConnector::StartNext() {
  // Runs until an attempt is under way (fd_ open, state still Pending), one connects at once, or
  // the addresses run out. The error reported is that of the last attempt.
  while (fd_ < 0 && state_ == State::Pending) {
    if (next_ == nullptr) {
      state_ = State::Failed;
      error_ = where_ + ": cannot connect (" + std::strerror(lastError_) + ")";
      return;
    }
    const addrinfo* a = next_;
    next_ = next_->ai_next;
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) {
      lastError_ = errno;
      continue;
    }
    if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) {
      state_ = State::Connected;
    } else if (errno != EINPROGRESS) {
      Fail(errno);
    }
  }
}

TcpConnector::State TcpConnector::Step(std::chrono::milliseconds wait) {
  const auto waitEnd = Clock::now() + wait;
  for (;;) {
    if (state_ == State::Pending && fd_ < 0) StartNext();
    if (state_ != State::Pending) break;
    const auto now = Clock::now();
    // Dropping the remaining addresses makes StartNext fail at once, with the time-out as the
    // reported error.
    if (now >= deadline_) {
      Fail(ETIMEDOUT);
      next_ = nullptr;
      StartNext();
      break;
    }
    // The wait ends at the nearer of the two limits, so a long wait cannot overrun the deadline.
    const int ready = PollUntil(fd_, POLLOUT, std::min(waitEnd, deadline_));
    if (ready < 0) {
      Fail(errno);
      continue;
    }
    if (ready == 0) {
      // Only this step's wait is over; the attempt stays open for the next call. If the deadline
      // was what passed, the next turn of the loop handles it.
      if (Clock::now() >= waitEnd) return state_;
      continue;
    }
    // A writable socket only shows that the attempt has finished; SO_ERROR tells whether it
    // succeeded.
    int soError = 0;
    socklen_t length = sizeof soError;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) soError = errno;
    if (soError == 0) {
      state_ = State::Connected;
    } else {
      Fail(soError);
    }
  }
  // After Take fd_ is -1, so a further Step leaves the handed-over socket alone. TCP_NODELAY sends
  // small requests without holding them back to be merged.
  if (state_ == State::Connected && fd_ >= 0) {
    int on = 1;
    (void)::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    (void)::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  }
  return state_;
}

}  // namespace ostrevia
