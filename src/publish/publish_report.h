#pragma once
// What a headless monitor says about its publishing while it runs, from the publisher's Stats() taken
// now and then: why the broker cannot be reached (once per reason, and once when it is reached again),
// why the queue file cannot take messages (once per reason, and once when it can again), and the
// messages a full queue drops, once per burst with their number. A burst is the drops that
// follow one another with less than `quiet` between them; it is said when it ends, and a burst that goes
// on (the broker away for long with the queue full) is said every `every` with the number so far.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "publish/mqtt_publisher.h"

namespace ostrevia {

class PublishReport {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PublishReport(Clock::duration quiet = std::chrono::seconds(2),
                         Clock::duration every = std::chrono::seconds(60));

  // The lines to say now (often none).
  std::vector<std::string> Check(const PublishStats& stats, Clock::time_point now);
  // At the end, after the publisher stopped: the burst under way, and the drops in all when more than
  // one line said some.
  std::vector<std::string> Finish(const PublishStats& stats);

 private:
  std::string EndBurst();
  void TakeBackDelivered(const PublishStats& stats);
  Clock::duration quiet_, every_;
  std::string errorSaid_;
  std::string queueSaid_;  // the queue's problem said last
  uint64_t dropped_ = 0;      // the publisher's count at the last check
  uint64_t burst_ = 0;        // drops of the burst under way, not yet said
  bool burstSaidOnce_ = false;  // part of the burst under way was said already
  int dropLines_ = 0;         // lines said of drops
  Clock::time_point lastDrop_{}, burstSaidAt_{};
};

}  // namespace ostrevia
