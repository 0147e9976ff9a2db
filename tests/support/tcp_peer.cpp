/*
 * Plays a Modbus gateway on a loopback socket. A thread in Serve accepts one connection at a time,
 * has ReadFrame cut requests from the stream, records them and sends the responder's chunks.
 * Responder and records are shared with the test's thread under mutex_, while stop_, drop_ and the
 * connection count are atomics. The two free functions convert between the framings, so a
 * responder can work on RTU frames in either mode.
 */
#include "support/tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace ostrevia::test {

namespace {

void SendAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the test process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the link under test is gone
    }
  }
}

}  // namespace

TcpPeer::TcpPeer(Framing framing) : framing_(framing) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("cannot create a socket");
  int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port stays 0, which lets the kernel pick a free one; getsockname below tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TcpPeer::~TcpPeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string TcpPeer::Url() const {
  return std::string(framing_ == Framing::Rtu ? "tcp" : "modbus-tcp") + "://127.0.0.1:" + std::to_string(port_);
}

void TcpPeer::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

// Only sets a flag: the serving thread owns the socket and closes it when it next checks, within
// about 10 ms while it waits for a request.
void TcpPeer::DropConnection() { drop_ = true; }

std::vector<Bytes> TcpPeer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Bytes TcpPeer::ReadFrame(int fd, bool* closed) {
  Bytes frame;
  // In MBAP mode 7 is only a start; the real length is known after six bytes.
  size_t length = framing_ == Framing::Rtu ? 8 : 7;
  while (!stop_ && !drop_ && frame.size() < length) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    uint8_t byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    // Zero means the far end closed, a negative value an error; both end this connection.
    if (n <= 0) {
      *closed = true;
      return {};
    }
    frame.push_back(byte);
    if (framing_ == Framing::Rtu && frame.size() == 2 && byte == 0x72) length = 12;
    // Bytes 4 and 5 hold, high byte first, how many bytes follow them: 00 06 makes the frame 6 + 6
    // = 12 bytes long.
    if (framing_ == Framing::Mbap && frame.size() == 6) length = 6 + (frame[4] << 8 | frame[5]);
  }
  return frame.size() == length ? frame : Bytes{};
}

void TcpPeer::Serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int on = 1;  // every chunk goes out when the responder says, as on a line
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ++connections_;
    // A drop asked for during the last connection must not end this one.
    drop_ = false;
    bool closed = false;
    while (!stop_ && !drop_ && !closed) {
      const Bytes request = ReadFrame(fd, &closed);
      if (request.empty()) continue;
      Responder responder;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // Copied under the lock and called outside it, so the responder may use this object's own
        // methods.
        responder = responder_;
      }
      if (!responder) continue;
      for (const Chunk& chunk : responder(request)) {
        if (chunk.pause.count() > 0) std::this_thread::sleep_for(chunk.pause);
        SendAll(fd, chunk.bytes);
      }
    }
    ::close(fd);
  }
}

Bytes RtuFromMbap(const Bytes& mbap) {
  // Skips the six bytes before the unit address, so the request must have at least that many.
  Bytes rtu(mbap.begin() + 6, mbap.end());
  return WithCrc(rtu);
}

Bytes MbapFromRtu(const Bytes& rtu, uint16_t transaction) {
  // Takes off the address and the two CRC bytes, so `rtu` needs at least 3 bytes. A 7-byte reply
  // has a PDU of 4, giving an 11-byte result with 5 in its length field.
  const size_t pdu = rtu.size() - 3;
  // Starts all zero; bytes 2 and 3, the protocol identifier, stay so.
  Bytes mbap(6 + pdu + 1);
  mbap[0] = static_cast<uint8_t>(transaction >> 8);
  mbap[1] = static_cast<uint8_t>(transaction);
  mbap[4] = static_cast<uint8_t>((pdu + 1) >> 8);
  mbap[5] = static_cast<uint8_t>(pdu + 1);
  std::copy(rtu.begin(), rtu.end() - 2, mbap.begin() + 6);
  return mbap;
}

}  // namespace ostrevia::test
