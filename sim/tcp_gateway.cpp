#include "tcp_gateway.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "simulator.h"
#include "slave_engine.h"

namespace ostrevia::sim {

namespace {

using Clock = std::chrono::steady_clock;
// Modbus exception 0x0B: gateway target device failed to respond.
constexpr uint8_t kTargetFailedToRespond = 0x0B;

bool SendAll(int fd, const uint8_t* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::send(fd, data + done, length - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else {
      return false;
    }
  }
  return true;
}

// Reads exactly `length` bytes unless the stop flag, the connection's end or `deadline` comes first.
bool ReadExactly(int fd, uint8_t* dest, size_t length, const std::atomic<bool>& stop,
                 Clock::time_point deadline = Clock::time_point::max()) {
  size_t got = 0;
  while (got < length && !stop && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    const ssize_t n = ::read(fd, dest + got, length - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return got == length;
}

}  // namespace

GatewayLine LineOf(const Simulator& network) {
  GatewayLine line;
  line.echoes = [&network] { return network.Options().echo; };
  const std::vector<uint8_t> addresses = network.Addresses();
  line.serves = [addresses](uint8_t unit) {
    return std::find(addresses.begin(), addresses.end(), unit) != addresses.end();
  };
  return line;
}

std::unique_ptr<TcpGateway> TcpGateway::Start(const std::string& url, const std::string& terminalPath,
                                              std::string* error) {
  return Start(url, terminalPath, GatewayLine{}, error);
}

std::unique_ptr<TcpGateway> TcpGateway::Start(const std::string& url, const std::string& terminalPath,
                                              GatewayLine line, std::string* error) {
  struct Where {
    bool mbap;
    std::string host;
    unsigned port;
  };
  const auto parse = [&]() -> std::optional<Where> {
    Where w{};
    std::string rest;
    if (url.rfind("tcp://", 0) == 0) {
      w.mbap = false;
      rest = url.substr(6);
    } else if (url.rfind("modbus-tcp://", 0) == 0) {
      w.mbap = true;
      rest = url.substr(13);
    } else {
      return std::nullopt;
    }
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    w.host = rest.substr(0, colon);
    if (w.host.size() > 2 && w.host.front() == '[' && w.host.back() == ']') w.host = w.host.substr(1, w.host.size() - 2);
    const std::string digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    w.port = static_cast<unsigned>(std::stoul(digits));
    if (w.port > 65535) return std::nullopt;
    return w;
  };
  const std::optional<Where> where = parse();
  if (!where) {
    if (error) *error = "\"" + url + "\" is not tcp://HOST:PORT or modbus-tcp://HOST:PORT";
    return nullptr;
  }
  std::unique_ptr<TcpGateway> gateway(new TcpGateway());
  gateway->line_ = std::move(line);
  gateway->mbap_ = where->mbap;
  gateway->scheme_ = gateway->mbap_ ? "modbus-tcp" : "tcp";
  gateway->host_ = where->host;
  gateway->terminal_ = terminalPath;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (::getaddrinfo(where->host.c_str(), std::to_string(where->port).c_str(), &hints, &found) != 0 || !found) {
    if (error) *error = "cannot find the address " + where->host;
    return nullptr;
  }
  const int s = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  if (s >= 0) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  const bool ok = s >= 0 && ::bind(s, found->ai_addr, found->ai_addrlen) == 0 && ::listen(s, 4) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
  const int bindError = errno;
  ::freeaddrinfo(found);
  if (!ok) {
    if (s >= 0) ::close(s);
    if (error) *error = "cannot listen on " + url + " (" + std::strerror(bindError) + ")";
    return nullptr;
  }
  gateway->listener_ = s;
  gateway->port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  gateway->thread_ = std::thread([g = gateway.get()] { g->Serve(); });
  return gateway;
}

TcpGateway::~TcpGateway() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void TcpGateway::SetTerminal(const std::string& path) {
  std::lock_guard lock(mutex_);
  terminal_ = path;
}

std::string TcpGateway::Terminal() const {
  std::lock_guard lock(mutex_);
  return terminal_;
}

std::string TcpGateway::Url() const {
  const bool v6 = host_.find(':') != std::string::npos;
  return scheme_ + "://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void TcpGateway::Serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const int terminal = ::open(Terminal().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal >= 0) {
      termios t{};
      if (::tcgetattr(terminal, &t) == 0) {
        cfmakeraw(&t);
        ::tcsetattr(terminal, TCSANOW, &t);
      }
      ::tcflush(terminal, TCIOFLUSH);
      if (mbap_) {
        Translate(client, terminal);
      } else {
        Relay(client, terminal);
      }
      ::close(terminal);
    }
    ::close(client);
  }
}

void TcpGateway::Relay(int client, int terminal) {
  uint8_t buffer[4096];
  while (!stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {terminal, POLLIN, 0}};
    if (::poll(p, 2, 10) <= 0) continue;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) return;  // the master went away
      if (n > 0 && !WriteAll(terminal, buffer, static_cast<size_t>(n))) return;
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n > 0 && !SendAll(client, buffer, static_cast<size_t>(n))) return;
      // The terminal hung up (the simulated adapter was pulled out): the connection goes with it.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

void TcpGateway::Translate(int client, int terminal) {
  std::vector<uint8_t> request, reply;
  while (!stop_) {
    uint8_t header[7];
    if (!ReadExactly(client, header, sizeof header, stop_)) return;
    const size_t length = static_cast<size_t>(header[4] << 8 | header[5]);
    if (length < 2 || length > 254) return;  // out of step: a real gateway drops the connection too
    const uint8_t unit = header[6];
    request.assign(1, unit);
    request.resize(length);
    if (!ReadExactly(client, request.data() + 1, length - 1, stop_)) return;
    // Not Modbus: the request is dropped unanswered, and the next one is read as usual.
    if (header[2] != 0 || header[3] != 0) continue;
    AppendCrc(request);
    const bool echo = line_.echoes && line_.echoes();
    ::tcflush(terminal, TCIFLUSH);
    if (!WriteAll(terminal, request.data(), request.size())) return;
    const auto deadline = Clock::now() + line_.reply_time;
    std::vector<uint8_t> pdu;  // the unit id and the PDU of the answer
    if (AwaitReply(terminal, request, echo, deadline, reply)) {
      pdu.assign(reply.begin(), reply.end() - 2);
    } else if (unit != 0 && line_.serves && !line_.serves(unit)) {
      // No device to answer: after the whole reply time, as a real gateway gives up on its target.
      while (!stop_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pdu = {unit, static_cast<uint8_t>(request[1] | 0x80), kTargetFailedToRespond};
    } else {
      continue;  // no answer, or a spoilt one: the master times out
    }
    std::vector<uint8_t> out(6 + pdu.size());
    out[0] = header[0];
    out[1] = header[1];
    out[4] = static_cast<uint8_t>(pdu.size() >> 8);
    out[5] = static_cast<uint8_t>(pdu.size());
    std::copy(pdu.begin(), pdu.end(), out.begin() + 6);
    if (!SendAll(client, out.data(), out.size())) return;
  }
}

bool TcpGateway::AwaitReply(int terminal, const std::vector<uint8_t>& request, bool echo, Clock::time_point deadline,
                            std::vector<uint8_t>& reply) {
  // A write's reply is the very image of its request, so the echo is told from it only by the line's
  // set-up: on an echoing line the first request.size() bytes are the echo, whatever follows them.
  const size_t expected = SlaveEngine::ExpectedReplyLength(request);
  size_t echoed = 0;           // bytes of the echo taken off so far
  bool garbled = false;        // the echo came back differing from the request: nothing to trust
  reply.clear();
  uint8_t byte;
  while (!stop_ && Clock::now() < deadline) {
    if (!ReadExactly(terminal, &byte, 1, stop_, deadline)) break;
    if (garbled) continue;  // waits out the reply time
    if (echo && echoed < request.size()) {
      if (byte != request[echoed++]) garbled = true;
      continue;
    }
    reply.push_back(byte);
    const bool exception = reply.size() == 5 && (reply[1] & 0x80) != 0 && CrcMatches(reply);
    if (exception || (expected > 0 && reply.size() == expected)) return CrcMatches(reply);
  }
  return false;
}

}  // namespace ostrevia::sim
