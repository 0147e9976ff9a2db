/*
 * Turns successive figures of the publisher into lines worth saying, by comparing each with what
 * was said last. Check() gathers new drops in burst_ until a line says them, and Finish() says
 * what is still left there at the end. Both let TakeBackDelivered() lower the remembered count
 * first, so that the drops added afterwards are the true difference.
 */
#include "publish/publish_report.h"

#include <algorithm>

namespace ostrevia {

PublishReport::PublishReport(Clock::duration quiet, Clock::duration every) : quiet_(quiet), every_(every) {}

void PublishReport::TakeBackDelivered(const PublishStats& stats) {
  // Messages dropped while in flight that the broker acknowledged after all were delivered: the count
  // goes down, and what is not said yet says only what never came.
  if (stats.Dropped >= dropped_) return;
  // burst_ may hold less than what is taken back, as part of it may have been said already. With 5
  // unsaid and the count going from 20 to 12, burst_ ends at 0 instead of wrapping around.
  burst_ -= std::min(burst_, dropped_ - stats.Dropped);
  dropped_ = stats.Dropped;
}

std::string PublishReport::EndBurst() {
  std::string line = "the publishing queue was full: " + std::to_string(burst_) + " oldest messages dropped" +
                     (burstSaidOnce_ ? " since the last report" : "");
  burst_ = 0;
  burstSaidOnce_ = false;
  ++dropLines_;
  return line;
}

std::vector<std::string> PublishReport::Check(const PublishStats& stats, Clock::time_point now) {
  std::vector<std::string> lines;
  if (!stats.LastError.empty() && stats.LastError != errorSaid_) {
    lines.push_back("publishing: " + stats.LastError);
    errorSaid_ = stats.LastError;
  } else if (stats.Connected && !errorSaid_.empty()) {
    lines.push_back("publishing: the broker is reached again");
    errorSaid_.clear();
  }

  if (stats.QueueProblem != queueSaid_) {
    lines.push_back(stats.QueueProblem.empty() ? "publishing: the queue stores messages again"
                                               : "publishing: " + stats.QueueProblem);
    queueSaid_ = stats.QueueProblem;
  }

  TakeBackDelivered(stats);
  if (stats.Dropped > dropped_) {
    // The wait of every_ runs from the first drop of a burst, so with the default of 60 s a short
    // burst gets just the line at its end.
    if (burst_ == 0 && !burstSaidOnce_) burstSaidAt_ = now;
    burst_ += stats.Dropped - dropped_;
    dropped_ = stats.Dropped;
    lastDrop_ = now;
    if (now - burstSaidAt_ >= every_) {
      lines.push_back("the publishing queue is full: " + std::to_string(burst_) +
                      " oldest messages dropped, and more as long as it stays full");
      burst_ = 0;
      burstSaidOnce_ = true;
      burstSaidAt_ = now;
      ++dropLines_;
    }
  } else if ((burst_ > 0 || burstSaidOnce_) && now - lastDrop_ >= quiet_) {
    // When the last line covered every drop so far, the burst ends without another one; clearing
    // the flag lets the next drop start a new burst.
    if (burst_ > 0)
      lines.push_back(EndBurst());
    else
      burstSaidOnce_ = false;
  }
  return lines;
}

std::vector<std::string> PublishReport::Finish(const PublishStats& stats) {
  std::vector<std::string> lines;
  TakeBackDelivered(stats);
  if (stats.Dropped > dropped_) {
    burst_ += stats.Dropped - dropped_;
    dropped_ = stats.Dropped;
  }
  if (burst_ > 0) lines.push_back(EndBurst());
  if (dropLines_ > 1)
    lines.push_back("the publishing queue dropped " + std::to_string(stats.Dropped) + " messages in all");
  return lines;
}

}  // namespace ostrevia
