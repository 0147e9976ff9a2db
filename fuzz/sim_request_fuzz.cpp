// Random bytes on the line into the simulator's frame cutting and slave engine. The input is a series of
// chunks: a pause (in tenths of a millisecond) then up to 64 bytes; the first byte picks the fault rate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "logger_device.h"
#include "request_assembler.h"
#include "slave_engine.h"

using namespace ostrevia::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  SimOptions options;
  options.fault_rate = (data[0] & 3) / 3.0;
  options.seed = data[0];
  SlaveEngine engine(options);
  engine.AddDevice(1, "generic", nullptr);
  LoggerSetup setup;
  setup.memory_words = 3000;
  setup.mode = 1 + (data[0] >> 7);
  setup.channels[0].enabled = setup.channels[3].enabled = true;
  setup.channels[3].multiplier = 3;
  setup.runs = {{{2020, 6, 1}, 1000}};
  engine.AddDevice(std::make_unique<LoggerDevice>(5, setup), nullptr);

  RequestAssembler assembler(FrameSilence(9600));
  SimClock::time_point now{};
  std::vector<Frame> frames;
  size_t at = 1;
  while (at < size) {
    now += std::chrono::microseconds(100) * data[at++];
    const size_t n = std::min<size_t>(size - at, 1 + (at < size ? data[at] % 64 : 0));
    assembler.Feed({data + at, n}, now, frames);
    at += n;
    if (assembler.Pending() && now >= assembler.SilenceDeadline()) assembler.Silence(frames);
  }
  assembler.Silence(frames);
  for (const Frame& frame : frames) {
    if (frame.size() > RequestAssembler::kMaxFrame) std::abort();
    auto reply = engine.Handle(frame, 1.5);
    if (!reply) continue;
    if (reply->bytes.size() > 65535 + 16) std::abort();
    // A reply nobody spoilt is a whole frame from the addressed device.
    if (!reply->fault && (!CrcMatches(reply->bytes) || reply->bytes[0] != frame[0])) std::abort();
  }
  return 0;
}
