#pragma once
// The publisher's on-disk queue: every message waits here, in order, until the broker has acknowledged
// it, so that an outage of the broker, or a kill of the program, loses nothing already handed over.
//
// Files in the queue's folder: "publish.queue" (a header naming the file's generation, then the
// records, appended), "publish.head" (the generation and where the first record not yet acknowledged
// starts, with a check sum) and "publish.seq" (the last seq of every topic, so that the counters go on
// across restarts). Every record carries a mark and a check sum: a record cut short by a kill is cut
// off when the queue is opened again, and one that cannot be read back (a damaged disk, a hole) is
// skipped and counted, never handed out. A head that does not belong to the file (left by a kill
// while the file was emptied or rewritten) or that cannot be read sends the file's records from its
// start: an acknowledgement lost that way only sends a message twice (QoS 1 allows duplicates).
//
// A write that fails (a full disk) leaves the files as they were; the messages then wait in memory,
// Problem() says why, and every later Append() or Commit() tries again. Only messages on disk are
// handed out (Waiting()), so that no seq goes out before its counter is stored.
//
// The queue is bounded: when an append would take the messages waiting (on disk and in memory) beyond
// the size set, the oldest go first, and Dropped() counts them. Used by one thread (the publisher's),
// and by one program at a time: "publish.lock" is held while the queue is open.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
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
  // Why the messages of the last append could not be stored yet; empty once they are.
  const std::string& Problem() const { return problem_; }
  // Records found damaged at the opening and skipped.
  uint64_t Skipped() const { return skipped_; }

  // The next seq of a topic (1 for a topic never seen), counted as taken.
  uint64_t NextSeq(const std::string& topic);
  // Stores the seq counters, then appends the messages in order (one write): a kill in between leaves a
  // gap in a seq, never the same seq on two readings. When either write fails the messages wait in
  // memory (Problem()) and are written by a later call.
  void Append(const std::vector<std::pair<std::string, std::string>>& messages);

  // The messages stored and waiting, oldest first.
  const std::deque<QueuedMessage>& Waiting() const { return waiting_; }
  bool Empty() const { return waiting_.empty(); }
  // Messages that could not be written yet.
  size_t Unwritten() const { return unwritten_.size(); }
  uint64_t FrontId() const { return waiting_.empty() ? nextId_ : waiting_.front().Id; }
  uint64_t NextId() const { return nextId_; }
  // Marks a message acknowledged; the front moves over every acknowledged message. A message dropped
  // while it was in flight and acknowledged after all was delivered: it is no longer counted as dropped.
  // Other ids of messages no longer waiting are ignored. Commit() stores where the front is, and writes
  // what waits in memory.
  void Acknowledge(uint64_t id);
  void Commit();

  // The bytes of the records waiting, on disk and in memory.
  uint64_t WaitingBytes() const { return end_ - head_ + unwrittenBytes_; }
  uint64_t Dropped() const { return dropped_; }

  // The size of a message's record.
  static uint64_t RecordBytes(const std::string& topic, const std::string& payload);

  // For tests: called before every change of the queue's files with what it is about to do, so that a
  // test can end the process there as a kill would.
  static void (*StepHook)(const char* step);

 private:
  struct Entry {
    uint64_t Size = 0;
    bool Acked = false;
  };
  void Load();
  bool ReadHead(uint64_t generation, uint64_t size, uint64_t& head);
  bool SaveSeq();
  bool WriteHead();
  bool StartFile();
  bool Rewrite(const std::vector<std::pair<std::string, std::string>>& records);
  bool Reopen();
  void Flush();
  void Bound();
  void Compact();
  std::string folder_, error_, problem_;
  uint64_t maxBytes_;
  int fd_ = -1, headFd_ = -1, lockFd_ = -1;
  uint64_t generation_ = 0;
  uint64_t head_ = 0, end_ = 0;  // file offsets of the first waiting record and of the end
  uint64_t committedHead_ = ~0ull;
  uint64_t nextId_ = 1;
  uint64_t dropped_ = 0, skipped_ = 0;
  // The ids of the latest messages dropped from the front, as runs [first, last]: an acknowledgement
  // that comes for one of them after the drop takes it off the count.
  std::deque<std::pair<uint64_t, uint64_t>> droppedIds_;
  bool seqDirty_ = false;
  std::deque<QueuedMessage> waiting_;
  std::deque<Entry> entries_;
  std::deque<std::pair<std::string, std::string>> unwritten_;
  uint64_t unwrittenBytes_ = 0;
  std::map<std::string, uint64_t> seq_;
};

}  // namespace ostrevia
