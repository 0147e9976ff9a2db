/*
 * Builds Modbus RTU requests with their CRC and exchanges raw bytes with a device path, so a test
 * sees exactly what came back. The request builders return complete frames that go to
 * TestPort::Write or Transact. TestPort owns one non-blocking descriptor, and its waiting is done
 * in poll, which is how the time limits are kept. A time-out shows as a short or empty result
 * rather than an error, so callers compare the bytes or their number.
 */
#pragma once
// The test side of a simulated line: a raw client of the simulator's pseudo-terminal and hand-built
// request frames.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/crc_frame.h"

namespace ostrevia::simtest {

using test::Bytes;
using namespace std::chrono_literals;

using test::CrcOk;
using test::WithCrc;

// The cast drops everything above bit 15, so 32-bit values work too: Hi(0x00012345) is 0x23.
inline uint8_t Hi(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
inline uint8_t Lo(uint32_t v) { return static_cast<uint8_t>(v); }

inline Bytes ReadRequest(uint8_t address, uint16_t start, uint16_t count) {
  return WithCrc({address, 3, Hi(start), Lo(start), Hi(count), Lo(count)});
}
inline Bytes CoilRequest(uint8_t address, uint16_t coil, uint16_t value) {
  return WithCrc({address, 5, Hi(coil), Lo(coil), Hi(value), Lo(value)});
}
inline Bytes WriteRequest(uint8_t address, uint16_t reg, uint16_t value) {
  return WithCrc({address, 6, Hi(reg), Lo(reg), Hi(value), Lo(value)});
}
inline Bytes CalibrationRequest(uint8_t address, uint16_t reg) {
  return WithCrc({address, 0x70, Hi(reg), Lo(reg), 0, 0});
}
// Both numbers go out as four bytes, high byte first: start 0x00012345 becomes 00 01 23 45.
inline Bytes MemoryRequest(uint8_t address, uint32_t start, uint32_t count) {
  return WithCrc({address, 0x72, Lo(start >> 24), Lo(start >> 16), Hi(start), Lo(start), Lo(count >> 24),
                  Lo(count >> 16), Hi(count), Lo(count)});
}

// The big-endian words of a reply, `count` of them from byte `at`.
inline std::vector<uint16_t> WordsOf(const Bytes& reply, size_t at, size_t count) {
  std::vector<uint16_t> words;
  // Stops at the last whole word: a 6-byte reply with `at` 3 and `count` 2 gives one word.
  for (size_t i = 0; i < count && at + 2 * i + 1 < reply.size(); ++i)
    words.push_back(static_cast<uint16_t>(reply[at + 2 * i] << 8 | reply[at + 2 * i + 1]));
  return words;
}

class TestPort {
 public:
  explicit TestPort(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    // Raw mode keeps the terminal layer from echoing or translating binary bytes such as 0x0D.
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
    tcflush(fd_, TCIOFLUSH);
  }
  ~TestPort() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice.
  TestPort(const TestPort&) = delete;
  TestPort& operator=(const TestPort&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  void Write(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      // A partial write resumes at `done`; a full buffer waits for room, while other errors
      // abandon the rest silently.
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      else WaitFor(POLLOUT, 10ms);
    }
  }

  // Reads until `count` bytes have come or `limit` has passed.
  Bytes Read(size_t count, std::chrono::milliseconds limit = 5s) {
    Bytes out;
    // Fixed once, so bytes trickling in do not extend the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !WaitFor(POLLIN, left)) break;
      ReadSome(out, count - out.size());
    }
    return out;
  }

  // Reads whatever comes until the line has been quiet for `quiet`.
  Bytes ReadUntilQuiet(std::chrono::milliseconds quiet = 150ms, std::chrono::milliseconds limit = 5s) {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && WaitFor(POLLIN, quiet)) ReadSome(out, 65536);
    return out;
  }

  // Input is not flushed first: leftovers of an earlier reply would be returned ahead of this one.
  Bytes Transact(const Bytes& request, size_t expected) {
    Write(request);
    return Read(expected);
  }

 private:
  bool WaitFor(short events, std::chrono::milliseconds limit) {
    pollfd p{fd_, events, 0};
    // A hang-up or error without the wanted event counts as not ready.
    return poll(&p, 1, static_cast<int>(limit.count())) > 0 && (p.revents & events);
  }
  void ReadSome(Bytes& out, size_t most) {
    uint8_t buffer[8192];
    // Bytes beyond `most` stay queued for the next read.
    const ssize_t n = read(fd_, buffer, std::min(most, sizeof buffer));
    if (n > 0) out.insert(out.end(), buffer, buffer + n);
  }

  int fd_ = -1;
};

}  // namespace ostrevia::simtest
