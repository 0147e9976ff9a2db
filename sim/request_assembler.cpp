/*
 * Frames end in one of two ways: at a known length as the last byte arrives, or when the line
 * falls silent. Feed handles both, calling Silence itself when new bytes follow a long enough gap.
 */
#include "request_assembler.h"

#include <algorithm>

namespace ostrevia::sim {

size_t RequestLength(uint8_t function) {
  switch (function) {
    case 3: case 5: case 6: case 112: case 113: return 8;
    case 114: return 12;
    default: return 0;
  }
}

std::chrono::nanoseconds FrameSilence(uint32_t baud) {
  const std::chrono::nanoseconds floor{1'750'000};
  if (baud == 0) return floor;
  // 35 is 3.5 characters in tenths, so 9600 baud gives 4010416 ns, while 38400 gives 1002604 and
  // is raised to the floor.
  return std::max(floor, std::chrono::nanoseconds{35LL * 11 * 100'000'000 / baud});
}

void RequestAssembler::Feed(std::span<const uint8_t> bytes, SimClock::time_point now, std::vector<Frame>& frames) {
  if (bytes.empty()) return;
  if (Pending() && now - last_byte_ >= silence_) Silence(frames);
  last_byte_ = now;
  for (uint8_t byte : bytes) {
    buffer_.push_back(byte);
    if (buffer_.size() < 2) continue;
    const size_t length = RequestLength(buffer_[1]);
    if (length != 0 && buffer_.size() == length) {
      frames.push_back(std::move(buffer_));
      // A moved-from vector has no specified content, so it is emptied before the next frame.
      buffer_.clear();
    } else if (buffer_.size() >= kMaxFrame) {
      dropped_ += buffer_.size();
      buffer_.clear();
    }
  }
}

void RequestAssembler::Silence(std::vector<Frame>& frames) {
  if (buffer_.empty()) return;
  // A known function with a fixed length would have completed already: what is left is a fragment.
  if (buffer_.size() >= 2 && RequestLength(buffer_[1]) == 0) {
    frames.push_back(std::move(buffer_));
  } else {
    dropped_ += buffer_.size();
  }
  buffer_.clear();
}

}  // namespace ostrevia::sim
