#pragma once
// Network endpoints a port number may stand for, as the port map and the command line write them:
//   tcp://HOST:PORT         the RTU frames unchanged over a TCP connection (a transparent gateway)
//   modbus-tcp://HOST:PORT  Modbus TCP: an MBAP header before the PDU, the unit id for the address, no CRC
// HOST is a name, an IPv4 address or an IPv6 address in brackets ([::1]).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct addrinfo;

namespace ostrevia {

enum class LinkProtocol {
  SerialRtu,   // a serial device, Modbus RTU
  RtuOverTcp,  // tcp://
  ModbusTcp,   // modbus-tcp://
};

struct NetEndpoint {
  LinkProtocol protocol = LinkProtocol::RtuOverTcp;
  std::string host;
  uint16_t port = 0;
};

// The time a connection is given to be made, apart from the reply time-outs of the line.
inline constexpr std::chrono::milliseconds kConnectTimeout{2000};

// Whether the text is written as an endpoint ("scheme://..."), well formed or not: such a text is never
// taken for a device path.
bool IsEndpointText(const std::string& text);

// The endpoint the text names; nullopt for a device path, an unknown scheme, a missing host or a port
// outside 1..65535 (then `error`, when given, says which).
std::optional<NetEndpoint> ParseEndpoint(const std::string& text, std::string* error = nullptr);

// Connects a TCP socket to the endpoint within `timeout`: the descriptor, non-blocking, close-on-exec,
// with Nagle's delay off; -1 and `error` when no address of the host accepts in time.
int ConnectTcp(const NetEndpoint& endpoint, std::chrono::milliseconds timeout, std::string* error);

// A connection made a little at a time, for a caller that must not block on it (a lost link trying its
// gateway again between transactions). The constructor looks the host up; every Step sends or watches
// the attempt on each address in turn, waiting at most `wait`, until one accepts or `timeout` has passed.
class TcpConnector {
 public:
  enum class State { Pending, Connected, Failed };
  TcpConnector(const NetEndpoint& endpoint, std::chrono::milliseconds timeout);
  ~TcpConnector();  // closes a connection nobody took
  TcpConnector(const TcpConnector&) = delete;
  TcpConnector& operator=(const TcpConnector&) = delete;

  State Step(std::chrono::milliseconds wait);
  // The connected descriptor (as ConnectTcp gives it), handed over once; -1 before it is connected.
  int Take();
  // Why it failed, once Step said so.
  const std::string& Error() const { return error_; }

 private:
  void StartNext();  // the next address, or Failed
  void Fail(int error);

  std::string where_;
  addrinfo* found_ = nullptr;
  addrinfo* next_ = nullptr;
  int fd_ = -1;
  int lastError_ = 0;
  State state_ = State::Pending;
  std::chrono::steady_clock::time_point deadline_;
  std::string error_;
};

}  // namespace ostrevia
