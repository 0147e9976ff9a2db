#pragma once
// The desktop program's one publisher, fed by every monitoring window. Restart() hands it new settings:
// the running publisher says "offline" and ends, and the next one starts, on a helper thread of the
// service, so that neither the swap nor a slow broker holds up the user interface. Readings published
// during a swap wait in memory and go to the next publisher once it runs (after the last one ended:
// two publishers never share a queue folder).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "publish/mqtt_publisher.h"
#include "publish/publish_update.h"

namespace ostrevia {

class PublishService {
 public:
  PublishService();
  ~PublishService();  // Stop()
  PublishService(const PublishService&) = delete;
  PublishService& operator=(const PublishService&) = delete;

  // Publishing with these options from now on; nullopt: publishing off. Never waits.
  void Restart(std::optional<PublishOptions> options);
  // One update's readings; dropped while publishing is off. Never waits for the network.
  void Publish(std::vector<PublishReading> readings);
  // A monitoring window's update: the readings new since the last update of any window.
  void PublishUpdate(const MonitorWindow& window, const WindowUpdate& update);

  // Whether publishing is on (settled or on its way).
  bool Enabled() const;
  // The running publisher's figures; while a swap is under way, empty but Dropped, which counts what
  // the service itself dropped (updates beyond kPendingUpdates waiting for a swap).
  PublishStats Stats() const;
  // Waits until the last Restart() took effect (tests, and the end of the program).
  void Settle();
  // Ends the publisher (it says "offline" and keeps what it could not send) and the helper thread.
  void Stop();

  static constexpr size_t kPendingUpdates = 10000;

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool quit_ = false;
  uint64_t wanted_ = 0, done_ = 0;          // Restart() calls asked and taken into effect
  std::optional<PublishOptions> options_;   // of the last Restart()
  std::shared_ptr<MqttPublisher> current_;  // running; none while off or swapping
  std::deque<std::vector<PublishReading>> pending_;
  uint64_t droppedHere_ = 0;
  FreshReadings fresh_;  // the callers' thread's (the user interface's)
};

}  // namespace ostrevia
