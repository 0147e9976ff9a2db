#pragma once
// A scripted device on the far end of a real pseudo-terminal. The link under test opens SlavePath(); a
// thread on the master side reads each request frame, optionally echoes it like a two-wire adapter, and
// answers with whatever the responder returns for it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/crc_frame.h"

namespace ostrevia::test {

// One piece of an answer, written after `pause`.
struct Chunk {
  Bytes bytes;
  std::chrono::milliseconds pause{0};
};
using Answer = std::vector<Chunk>;  // empty: stay silent

class PtyPeer {
 public:
  using Responder = std::function<Answer(const Bytes& request)>;

  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // Set before the exchange they apply to.
  void SetEcho(bool echo) { echo_ = echo; }
  void SetResponder(Responder responder);
  // Shorthand: answer every request with these bytes.
  void AnswerAlways(Bytes reply);

  // Every request frame received so far but broadcasts (address 0), which are echoed and never answered.
  std::vector<Bytes> Requests() const;
  size_t Broadcasts() const {
    std::lock_guard lock(mutex_);
    return broadcasts_;
  }

 private:
  void Serve();
  Bytes ReadFrame();

  int master_ = -1;
  int slaveKeeper_ = -1;  // keeps the terminal alive while the link under test closes and reopens it
  std::string slavePath_;
  std::atomic<bool> echo_{false};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<Bytes> requests_;
  size_t broadcasts_ = 0;
  std::thread thread_;
};

}  // namespace ostrevia::test
