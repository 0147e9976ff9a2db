#pragma once
// Cuts the bytes arriving on the line into request frames, the way a slave does: a frame is complete
// when it reaches the length its function code implies, and a silence of 3.5 characters ends whatever
// was pending (a frame of a function whose length is not known, or a fragment, which is dropped).
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrevia::sim {

using SimClock = std::chrono::steady_clock;
using Frame = std::vector<uint8_t>;

// Request length of a function code, CRC included; 0 when the code's requests have no fixed length.
size_t RequestLength(uint8_t function);

// The inter-frame silence at `baud`: 3.5 characters of 11 bits, at least 1.75 ms (the fixed value of
// the faster rates).
std::chrono::nanoseconds FrameSilence(uint32_t baud);

class RequestAssembler {
 public:
  // No frame is longer than a Modbus serial frame; longer runs of bytes are noise.
  static constexpr size_t kMaxFrame = 256;

  explicit RequestAssembler(std::chrono::nanoseconds silence) : silence_(silence) {}
  void SetSilence(std::chrono::nanoseconds silence) { silence_ = silence; }

  // Bytes received at `now`. A pause of the silence time since the previous byte first ends what was
  // pending. Complete frames are appended to `frames`.
  void Feed(std::span<const uint8_t> bytes, SimClock::time_point now, std::vector<Frame>& frames);
  // The line has been quiet for the silence time.
  void Silence(std::vector<Frame>& frames);

  bool Pending() const { return !buffer_.empty(); }
  // When Silence() is due (meaningful while Pending()).
  SimClock::time_point SilenceDeadline() const { return last_byte_ + silence_; }
  uint64_t DroppedBytes() const { return dropped_; }

 private:
  std::chrono::nanoseconds silence_;
  Frame buffer_;
  SimClock::time_point last_byte_{};
  uint64_t dropped_ = 0;
};

}  // namespace ostrevia::sim
