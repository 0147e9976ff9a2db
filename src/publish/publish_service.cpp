/*
 * Keeps at most one publisher running and swaps it on a helper thread. Restart() only stores the
 * options and raises wanted_; Run() ends the old publisher, starts the next and sets done_ to the
 * request it took, so done_ == wanted_ means settled. Publish() hands readings on directly when
 * settled and otherwise parks them in pending_, which Run() empties in order. mutex_ guards this
 * state but is let go while a publisher starts or stops.
 */
#include "publish/publish_service.h"

#include <utility>

namespace ostrevia {

// Started in the body, not in the initializer list: thread_ is declared before members that Run()
// uses, and these must exist first.
PublishService::PublishService() { thread_ = std::thread([this] { Run(); }); }

PublishService::~PublishService() { Stop(); }

void PublishService::Restart(std::optional<PublishOptions> options) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    options_ = std::move(options);
    ++wanted_;
  }
  changed_.notify_all();
}

void PublishService::Publish(std::vector<PublishReading> readings) {
  if (readings.empty()) return;
  std::lock_guard lock(mutex_);
  if (!options_) return;
  if (current_ && done_ == wanted_) {
    current_->Publish(std::move(readings));
    return;
  }
  if (pending_.size() >= kPendingUpdates) {
    // pending_ is bounded in updates, but the loss is counted in readings.
    droppedHere_ += pending_.front().size();
    pending_.pop_front();
  }
  pending_.push_back(std::move(readings));
}

void PublishService::PublishUpdate(const MonitorWindow& window, const WindowUpdate& update) {
  Publish(fresh_.Of(window, update));
}

bool PublishService::Enabled() const {
  std::lock_guard lock(mutex_);
  return options_.has_value();
}

PublishStats PublishService::Stats() const {
  std::shared_ptr<MqttPublisher> publisher;
  uint64_t dropped;
  {
    std::lock_guard lock(mutex_);
    // The copied pointer keeps the publisher alive while its Stats() runs outside the lock, even
    // if Run() lets go of it meanwhile.
    publisher = current_;
    dropped = droppedHere_;
  }
  PublishStats stats = publisher ? publisher->Stats() : PublishStats{};
  stats.Dropped += dropped;
  return stats;
}

void PublishService::Settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_ == wanted_ || quit_; });
}

void PublishService::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (quit_ && !thread_.joinable()) return;
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PublishService::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || done_ != wanted_; });
    // The running publisher ends first, outside the lock: its goodbye may wait for the broker.
    std::shared_ptr<MqttPublisher> old = std::move(current_);
    current_.reset();
    if (old) {
      lock.unlock();
      old->Stop();
      old.reset();
      lock.lock();
    }
    if (quit_) break;
    // Remembered before the lock is let go, so that a Restart() during the start shows as a
    // difference. If request 2 is starting and 3 arrives, done_ stays at 1, the wait above passes
    // at once and publisher 2 is ended; pending_ is left for publisher 3.
    const uint64_t taking = wanted_;
    std::optional<PublishOptions> options = options_;
    std::shared_ptr<MqttPublisher> next;
    if (options) {
      lock.unlock();
      next = std::make_shared<MqttPublisher>(std::move(*options));
      next->Start();
      lock.lock();
    }
    if (quit_ || taking != wanted_) {
      // Asked again meanwhile: this one ends too, and the loop takes the newer settings.
      current_ = std::move(next);
      if (quit_) {
        old = std::move(current_);
        lock.unlock();
        if (old) old->Stop();
        lock.lock();
        break;
      }
      continue;
    }
    current_ = std::move(next);
    if (current_) {
      while (!pending_.empty()) {
        current_->Publish(std::move(pending_.front()));
        pending_.pop_front();
      }
    } else {
      // Publishing was turned off: the parked readings have nowhere to go and are not counted as
      // dropped.
      pending_.clear();
    }
    done_ = taking;
    changed_.notify_all();
  }
  done_ = wanted_;
  changed_.notify_all();
}

}  // namespace ostrevia
