/*
 * Plays a serial device on the master side of a pseudo-terminal. The constructor opens both ends,
 * sets raw mode and starts a thread in Serve, which takes frames from ReadFrame, records them,
 * echoes them if asked and writes the responder's chunks. The test's thread shares the responder
 * and the records with it under mutex_. The destructor sets stop_ and joins the thread before it
 * closes the descriptors.
 */
#include "support/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>


namespace ostrevia::test {

namespace {

void WriteAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The master does not block, so a full buffer shows as EAGAIN; wait up to 10 ms for room and
      // try again.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else {
      return;  // the far end is gone
    }
  }
}

}  // namespace

PtyPeer::PtyPeer() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("cannot create a pseudo-terminal");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
  slavePath_ = name;
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (slaveKeeper_ >= 0 && ::tcgetattr(slaveKeeper_, &t) == 0) {
    // Without raw mode the terminal would echo input and translate bytes such as carriage returns,
    // spoiling binary frames.
    cfmakeraw(&t);
    ::tcsetattr(slaveKeeper_, TCSANOW, &t);
  }
  // Started last, since the thread uses master_ at once.
  thread_ = std::thread([this] { Serve(); });
}

PtyPeer::~PtyPeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  if (master_ >= 0) ::close(master_);
}

void PtyPeer::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void PtyPeer::AnswerAlways(Bytes reply) {
  SetResponder([reply](const Bytes&) { return Answer{{reply}}; });
}

std::vector<Bytes> PtyPeer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// A request is 8 bytes, 12 for the memory read (function 0x72).
Bytes PtyPeer::ReadFrame() {
  Bytes frame;
  size_t length = 8;
  while (!stop_ && frame.size() < length) {
    // The short limit lets the loop notice stop_ soon on a silent line.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    uint8_t byte;
    if (::read(master_, &byte, 1) != 1) continue;
    frame.push_back(byte);
    if (frame.size() == 2 && byte == 0x72) length = 12;
  }
  // A frame cut short by stop_ comes back empty, which Serve skips.
  return frame.size() == length ? frame : Bytes{};
}

void PtyPeer::Serve() {
  while (!stop_) {
    const Bytes request = ReadFrame();
    if (request.empty()) continue;
    // No device answers a broadcast; the master sends one to learn whether the adapter echoes.
    const bool broadcast = request[0] == 0;
    Responder responder;
    {
      std::lock_guard lock(mutex_);
      if (broadcast) {
        ++broadcasts_;
      } else {
        requests_.push_back(request);
        // Copied here and called after the lock is released, so a responder may itself call
        // Requests or SetResponder, and its pauses hold nobody up. For a broadcast the copy stays
        // empty and no answer follows.
        responder = responder_;
      }
    }
    if (echo_) WriteAll(master_, request);
    if (!responder) continue;
    for (const Chunk& chunk : responder(request)) {
      if (chunk.pause.count() > 0) std::this_thread::sleep_for(chunk.pause);
      WriteAll(master_, chunk.bytes);
    }
  }
}

}  // namespace ostrevia::test
