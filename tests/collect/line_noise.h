#pragma once
// Bytes nobody asked for on the logger's line, as another master or a babbling adapter puts them there:
// a second opening of the simulator's terminal sends a read of its own, and the logger's echo and reply
// come back to whoever reads the line next (the link under test: this opening never reads).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "support/crc_frame.h"

namespace ostrevia::test {

class LineNoise {
 public:
  // Open it before the link opens the terminal, which then keeps everybody else out.
  explicit LineNoise(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~LineNoise() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineNoise(const LineNoise&) = delete;
  LineNoise& operator=(const LineNoise&) = delete;
  bool Ok() const { return fd_ >= 0; }

  // Sends a code-3 read of `count` registers from `start` to `address`. With `waitFor`, returns once that
  // many bytes wait on the line unread (its echo and reply), false when they do not come within seconds.
  bool Read(uint8_t address, uint16_t start, uint16_t count, size_t waitFor = 0) {
    const Bytes frame = WithCrc({address, 3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                                 static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
    if (::write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      int pending = 0;
      if (::ioctl(fd_, FIONREAD, &pending) != 0) return false;
      if (static_cast<size_t>(pending) >= waitFor) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace ostrevia::test
