#pragma once
// A scripted gateway on a loopback TCP port. The link under test connects to Url(); a thread accepts one
// connection at a time, cuts each request from the stream (an RTU frame, or an MBAP frame in Modbus TCP
// mode) and writes whatever the responder returns for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_peer.h"

namespace ostrevia::test {

class TcpPeer {
 public:
  enum class Framing { Rtu, Mbap };
  using Responder = PtyPeer::Responder;

  explicit TcpPeer(Framing framing);
  ~TcpPeer();
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  uint16_t Port() const { return port_; }
  // tcp://127.0.0.1:PORT or modbus-tcp://127.0.0.1:PORT, as the framing goes.
  std::string Url() const;

  void SetResponder(Responder responder);
  // Closes the connection in hand; the next one is accepted as usual.
  void DropConnection();
  std::vector<Bytes> Requests() const;
  int Connections() const { return connections_; }

 private:
  void Serve();
  Bytes ReadFrame(int fd, bool* closed);

  Framing framing_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<Bytes> requests_;
  std::thread thread_;
};

// Modbus TCP helpers for responders: the RTU frame (with CRC) for an MBAP request, and the MBAP reply
// for an RTU reply frame (its CRC dropped) under the request's transaction id.
Bytes RtuFromMbap(const Bytes& mbap);
Bytes MbapFromRtu(const Bytes& rtu, uint16_t transaction);

}  // namespace ostrevia::test
