#pragma once
// A serial-to-Ethernet gateway in front of a simulated network: listens on a loopback (or any) TCP
// address and serves one connection at a time over its own opening of the simulator's terminal, so that
// the devices, faults, echo and pacing are those of the serial line.
//   tcp://HOST:PORT         the bytes pass unchanged both ways (RTU over TCP)
//   modbus-tcp://HOST:PORT  each MBAP request goes out as an RTU frame; the RTU reply that comes back
//                           within the reply time goes back under the request's transaction id
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ostrevia::sim {

class TcpGateway {
 public:
  // nullptr (and why) for a URL that is not tcp:// or modbus-tcp://, or an address that cannot be bound.
  // PORT 0 takes a free port (see Port()).
  static std::unique_ptr<TcpGateway> Start(const std::string& url, const std::string& terminalPath,
                                           std::string* error = nullptr);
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
  std::string Terminal() const;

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
