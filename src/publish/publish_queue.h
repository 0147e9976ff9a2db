#pragma once
// The publisher's on-disk queue: every message waits here, in order, until the broker has acknowledged
// it, so that an outage of the broker, or a kill of the program, loses nothing already handed over.
//
// Files in the queue's folder: "publish.queue" (the records, appended), "publish.head" (where the first
// record not yet acknowledged starts) and "publish.seq" (the last seq of every topic, so that the
// counters go on across restarts). A record cut short by a kill is dropped when the queue is opened
// again; an acknowledgement lost that way only sends a message twice (QoS 1 allows duplicates).
//
// The queue is bounded: when an append would take the messages waiting beyond the size set, the oldest
// go first, and Dropped() counts them. Used by one thread (the publisher's), and by one program at a
// time: "publish.lock" is held while the queue is open.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace ostrevia {

inline constexpr uint64_t kDefaultPublishQueueBytes = 256ull * 1024 * 1024;

struct QueuedMessage {
  uint64_t Id = 0;  // counts every message the queue ever held, from 1 at the queue's opening
  std::string Topic, Payload;
};

class PublishQueue {
 public:
  // Opens (or creates) the queue in folder; Error() says why it could not (the queue then holds the
  // messages in memory only).
  PublishQueue(std::string folder, uint64_t maxBytes = kDefaultPublishQueueBytes);
  ~PublishQueue();
  PublishQueue(const PublishQueue&) = delete;
  PublishQueue& operator=(const PublishQueue&) = delete;

  const std::string& Error() const { return error_; }

  // The next seq of a topic (1 for a topic never seen), counted as taken.
  uint64_t NextSeq(const std::string& topic);
  // Stores the seq counters, then appends the messages in order (one write): a kill in between leaves a
  // gap in a seq, never the same seq on two readings.
  void Append(const std::vector<std::pair<std::string, std::string>>& messages);

  // The messages waiting, oldest first.
  const std::deque<QueuedMessage>& Waiting() const { return waiting_; }
  bool Empty() const { return waiting_.empty(); }
  uint64_t FrontId() const { return waiting_.empty() ? nextId_ : waiting_.front().Id; }
  uint64_t NextId() const { return nextId_; }
  // Marks a message acknowledged; the front moves over every acknowledged message (ids of messages
  // no longer waiting are ignored). Commit() stores where the front is.
  void Acknowledge(uint64_t id);
  void Commit();

  uint64_t WaitingBytes() const { return end_ - head_; }
  uint64_t Dropped() const { return dropped_; }

 private:
  struct Entry {
    uint64_t Size = 0;
    bool Acked = false;
  };
  void Load();
  void SaveSeq();
  void WriteHead();
  void Compact();
  std::string folder_, error_;
  uint64_t maxBytes_;
  int fd_ = -1, headFd_ = -1, lockFd_ = -1;
  uint64_t head_ = 0, end_ = 0;  // file offsets of the first waiting record and of the end
  uint64_t committedHead_ = ~0ull;
  uint64_t nextId_ = 1;
  uint64_t dropped_ = 0;
  std::deque<QueuedMessage> waiting_;
  std::deque<Entry> entries_;
  std::map<std::string, uint64_t> seq_;
};

}  // namespace ostrevia
