#include "link/net_endpoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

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
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string host, port;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      SetError(error, "\"" + text + "\" needs [ADDRESS]:PORT");
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const size_t colon = rest.rfind(':');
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
  const auto deadline = Clock::now() + timeout;
  const std::string where = endpoint.host + ":" + std::to_string(endpoint.port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found);
  if (lookup != 0) {
    SetError(error, where + ": cannot find the host (" + ::gai_strerror(lookup) + ")");
    return -1;
  }
  int lastError = ETIMEDOUT;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      lastError = errno;
      continue;
    }
    int result = ::connect(s, a->ai_addr, a->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
          errno = ETIMEDOUT;
          break;
        }
        pollfd p{s, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
          errno = ready == 0 ? ETIMEDOUT : errno;
          break;
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) soError = errno;
        if (soError == 0) result = 0;
        errno = soError;
        break;
      }
    }
    if (result == 0) {
      fd = s;
    } else {
      lastError = errno;
      ::close(s);
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    SetError(error, where + ": cannot connect (" + std::strerror(lastError) + ")");
    return -1;
  }
  int on = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  (void)::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  return fd;
}

}  // namespace ostrevia
