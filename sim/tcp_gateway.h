#pragma once
// A serial-to-Ethernet gateway in front of a simulated network: listens on a loopback (or any) TCP
// address and serves one connection at a time over its own opening of the simulator's terminal, so that
// the devices, faults, echo and pacing are those of the serial line.
//   tcp://HOST:PORT         the bytes pass unchanged both ways (RTU over TCP), the line's echo included:
//                           the master sees what it would see on the serial port
//   modbus-tcp://HOST:PORT  each MBAP request (protocol id 0) goes out as an RTU frame; on an echoing
//                           line the request's own bytes are taken off what comes back, and only the RTU
//                           reply that follows within the reply time goes back, under the request's
//                           transaction id. A request for a unit no device serves (GatewayLine::serves)
//                           is answered with exception 0x0B (gateway target device failed to respond)
//                           once the reply time has passed; one with another protocol id is dropped
//                           unanswered and the connection goes on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrevia::sim {

class Simulator;

// What a gateway's serial port is set up for, as a real gateway is configured for its line.
struct GatewayLine {
  // Whether the line returns every request byte before the reply (a two-wire RS-485 line; the
  // simulator's echo), asked at each request. Empty: the line does not echo.
  std::function<bool()> echoes;
  // Whether a device of the network answers to a unit, asked when a request got no reply: for a unit
  // that none serves (and not the broadcast 0) the gateway answers exception 0x0B. Empty: every unit may
  // be served, and a request without a reply stays unanswered.
  std::function<bool(uint8_t unit)> serves;
  // How long a reply is waited for on the line: below the read time-out of a master at any rate.
  std::chrono::milliseconds reply_time{80};
};

// The line of a simulated network: its echo option as it is at each request, and its devices. The
// network must outlive the gateways that use it.
GatewayLine LineOf(const Simulator& network);

class TcpGateway {
 public:
  // nullptr (and why) for a URL that is not tcp:// or modbus-tcp://, or an address that cannot be bound.
  // PORT 0 takes a free port (see Port()). Without a GatewayLine: a line without echo on which every unit
  // may be served.
  static std::unique_ptr<TcpGateway> Start(const std::string& url, const std::string& terminalPath,
                                           std::string* error = nullptr);
  static std::unique_ptr<TcpGateway> Start(const std::string& url, const std::string& terminalPath,
                                           GatewayLine line, std::string* error = nullptr);
  ~TcpGateway();
  TcpGateway(const TcpGateway&) = delete;
  TcpGateway& operator=(const TcpGateway&) = delete;

  uint16_t Port() const { return port_; }
  // The URL with the port bound.
  std::string Url() const;
  // The terminal the next connection is served over (a replugged simulator has a new one); a
  // connection in hand ends when its terminal hangs up.
  void SetTerminal(const std::string& path);

 private:
  TcpGateway() = default;
  void Serve();
  void Relay(int client, int terminal);
  void Translate(int client, int terminal);
  // Collects the reply to the RTU request just written as a master on the line would: the request's
  // echo first when the line has one (taken off), then the request's expected reply length or a valid
  // exception frame, before `deadline`. False when no such reply came with a valid CRC.
  bool AwaitReply(int terminal, const std::vector<uint8_t>& request, bool echo,
                  std::chrono::steady_clock::time_point deadline, std::vector<uint8_t>& reply);
  std::string Terminal() const;

  GatewayLine line_;
  bool mbap_ = false;
  std::string scheme_, host_;
  mutable std::mutex mutex_;  // guards terminal_
  std::string terminal_;
  uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ostrevia::sim
