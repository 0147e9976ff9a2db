#include "publish/publish_queue.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "support/files.h"

namespace ostrevia {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> Payloads(const PublishQueue& q) {
  std::vector<std::string> out;
  for (const auto& m : q.Waiting()) out.push_back(m.Payload);
  return out;
}

TEST(PublishQueue, WaitingMessagesSurviveAReopenAndAcknowledgedOnesDoNot) {
  fixture::ScratchFolder folder;
  {
    PublishQueue q(folder.Path());
    ASSERT_EQ(q.Error(), "");
    q.Append({{"a/t", "1"}, {"a/u", "2"}});
    q.Append({{"a/t", "3"}});
    ASSERT_EQ(Payloads(q), (std::vector<std::string>{"1", "2", "3"}));
    // Out of order: the front moves only over the contiguous acknowledged ones.
    q.Acknowledge(q.FrontId() + 1);
    EXPECT_EQ(Payloads(q).size(), 3u);
    q.Acknowledge(q.FrontId());
    EXPECT_EQ(Payloads(q), (std::vector<std::string>{"3"}));
    q.Commit();
  }
  {
    PublishQueue q(folder.Path());
    ASSERT_EQ(Payloads(q), (std::vector<std::string>{"3"}));
    EXPECT_EQ(q.Waiting().front().Topic, "a/t");
    q.Acknowledge(q.FrontId());
    EXPECT_TRUE(q.Empty());
    // Never committed by hand: the destructor stores the head.
  }
  PublishQueue q(folder.Path());
  EXPECT_TRUE(q.Empty());
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("publish.queue").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);  // an empty queue gives its file back
}

TEST(PublishQueue, SeqCountsPerTopicAcrossRestarts) {
  fixture::ScratchFolder folder;
  {
    PublishQueue q(folder.Path());
    EXPECT_EQ(q.NextSeq("a/t"), 1u);
    EXPECT_EQ(q.NextSeq("a/t"), 2u);
    EXPECT_EQ(q.NextSeq("a/u"), 1u);
    q.Append({{"a/t", "x"}});  // the counters are stored with the messages
  }
  PublishQueue q(folder.Path());
  EXPECT_EQ(q.NextSeq("a/t"), 3u);
  EXPECT_EQ(q.NextSeq("a/u"), 2u);
  EXPECT_EQ(q.NextSeq("a/v"), 1u);
}

TEST(PublishQueue, ARecordCutShortByAKillIsDroppedAndTheRestKept) {
  fixture::ScratchFolder folder;
  {
    PublishQueue q(folder.Path());
    q.Append({{"t", "first"}, {"t", "second"}});
  }
  const std::string path = folder.File("publish.queue");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_EQ(::truncate(path.c_str(), st.st_size - 3), 0);
  {
    PublishQueue q(folder.Path());
    EXPECT_EQ(Payloads(q), (std::vector<std::string>{"first"}));
    q.Append({{"t", "third"}});
  }
  PublishQueue q(folder.Path());
  EXPECT_EQ(Payloads(q), (std::vector<std::string>{"first", "third"}));
}

TEST(PublishQueue, WhenFullTheOldestGoAndAreCounted) {
  fixture::ScratchFolder folder;
  const std::string payload(10, 'p');
  const uint64_t record = PublishQueue::RecordBytes("t", payload);
  PublishQueue q(folder.Path(), record * 5);
  for (int i = 0; i < 8; ++i) q.Append({{"t", payload.substr(0, 9) + std::to_string(i)}});
  ASSERT_EQ(q.Waiting().size(), 5u);
  EXPECT_EQ(q.Dropped(), 3u);
  EXPECT_EQ(q.Waiting().front().Payload, "ppppppppp3");
  EXPECT_EQ(q.Waiting().back().Payload, "ppppppppp7");
  EXPECT_LE(q.WaitingBytes(), record * 5);
  // A message dropped while in flight and acknowledged after all was delivered: the count says only
  // what never came, each message once. What waits is not changed by it.
  ASSERT_EQ(q.FrontId(), 4u);  // 1 to 3 were dropped
  q.Acknowledge(2);
  EXPECT_EQ(q.Waiting().size(), 5u);
  EXPECT_EQ(q.Dropped(), 2u);
  q.Acknowledge(2);
  EXPECT_EQ(q.Dropped(), 2u);
  // A message acknowledged while it waited is no dropped one when its id comes again.
  q.Acknowledge(4);
  ASSERT_EQ(q.FrontId(), 5u);
  q.Acknowledge(4);
  EXPECT_EQ(q.Dropped(), 2u);
  for (uint64_t id : {1u, 3u, 1u}) q.Acknowledge(id);
  EXPECT_EQ(q.Dropped(), 0u);
}

TEST(PublishQueue, DrainingALongQueueCompactsItsFileAndKeepsTheOrder) {
  fixture::ScratchFolder folder;
  const uint64_t limit = 3000;
  {
    PublishQueue q(folder.Path(), limit);
    int next = 0, expected = 0;
    uint64_t appended = 0;
    // Keep ~100 messages waiting while acknowledging the front: the head passes half the limit, and
    // the file is rewritten with only what waits.
    for (int round = 0; round < 50; ++round) {
      Messages batch;
      for (int i = 0; i < 5; ++i) {
        batch.push_back({"t", std::to_string(next++)});
        appended += PublishQueue::RecordBytes("t", batch.back().second);
      }
      q.Append(batch);
      while (q.Waiting().size() > 100) {
        ASSERT_EQ(q.Waiting().front().Payload, std::to_string(expected++));
        q.Acknowledge(q.FrontId());
      }
      q.Commit();
    }
    EXPECT_EQ(q.Dropped(), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(folder.File("publish.queue").c_str(), &st), 0);
    EXPECT_LT(static_cast<uint64_t>(st.st_size), appended);
  }
  PublishQueue q(folder.Path(), limit);
  ASSERT_EQ(q.Waiting().size(), 100u);
  EXPECT_EQ(q.Waiting().front().Payload, "150");
  EXPECT_EQ(q.Waiting().back().Payload, "249");
}

TEST(PublishQueue, ASecondOpeningOfTheSameFolderKeepsItsMessagesInMemoryAndLeavesTheFilesAlone) {
  fixture::ScratchFolder folder;
  {
    PublishQueue first(folder.Path());
    ASSERT_EQ(first.Error(), "");
    first.NextSeq("a/t");
    first.Append({{"a/t", "1"}});
    PublishQueue second(folder.Path());
    EXPECT_NE(second.Error().find("in use by another program"), std::string::npos) << second.Error();
    EXPECT_EQ(second.NextSeq("a/t"), 1u);  // its own counters: the files' are not read
    second.Append({{"a/t", "other"}});
    EXPECT_EQ(Payloads(second), (std::vector<std::string>{"other"}));
    first.Append({{"a/t", "2"}});
  }
  // Once both are gone the files hold the first one's messages and counters only.
  PublishQueue again(folder.Path());
  EXPECT_EQ(again.Error(), "");
  EXPECT_EQ(Payloads(again), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(again.NextSeq("a/t"), 2u);
}

TEST(PublishQueue, AFolderThatCannotBeMadeIsReported) {
  PublishQueue q("/proc/no-such-place/queue");
  EXPECT_NE(q.Error(), "");
  q.Append({{"t", "kept in memory"}});
  EXPECT_EQ(q.Waiting().size(), 1u);
}

// The files of a queue folder, as bytes, to put back before every case.
struct Snapshot {
  std::vector<uint8_t> Queue, Head, Seq;
  static Snapshot Of(const fixture::ScratchFolder& f) {
    return {fixture::ReadBytes(f.File("publish.queue")), fixture::ReadBytes(f.File("publish.head")),
            fixture::ReadBytes(f.File("publish.seq"))};
  }
  void Put(const fixture::ScratchFolder& f) const {
    fixture::WriteBytes(f.File("publish.queue"), Queue);
    fixture::WriteBytes(f.File("publish.head"), Head);
    fixture::WriteBytes(f.File("publish.seq"), Seq);
  }
};

std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

TEST(PublishQueue, OpensOverEveryCutOfItsLastRecordAndOfItsHeadAndLosesNothingBeforeThem) {
  fixture::ScratchFolder folder;
  uint64_t beforeLast = 0;
  std::vector<uint8_t> oldHead;
  {
    PublishQueue q(folder.Path());
    q.Append({{"t", "1"}, {"t", "2"}});
    q.Append({{"t", "3"}});
    q.Acknowledge(q.FrontId());
    q.Commit();
    oldHead = fixture::ReadBytes(folder.File("publish.head"));
    q.Append({{"t", "4"}});
    beforeLast = fixture::ReadBytes(folder.File("publish.queue")).size();
    q.Append({{"t", "{\"value\":5}"}});
  }
  const Snapshot whole = Snapshot::Of(folder);
  ASSERT_GT(whole.Queue.size(), beforeLast);
  for (uint64_t cut = beforeLast; cut < whole.Queue.size(); ++cut) {
    SCOPED_TRACE("queue cut at " + std::to_string(cut));
    Snapshot s = whole;
    s.Queue.resize(cut);
    s.Put(folder);
    {
      PublishQueue q(folder.Path());
      EXPECT_EQ(q.Error(), "");
      EXPECT_EQ(Payloads(q), Numbers(2, 4));
      q.Append({{"t", "6"}});
    }
    PublishQueue q(folder.Path());
    EXPECT_EQ(Payloads(q), (std::vector<std::string>{"2", "3", "4", "6"}));
  }
  // A head written over an older one and cut at any byte: what waits is kept, what was acknowledged
  // may come again, nothing else.
  for (size_t cut = 0; cut <= whole.Head.size(); ++cut) {
    SCOPED_TRACE("head cut at " + std::to_string(cut));
    Snapshot s = whole;
    std::vector<uint8_t> head = oldHead;
    head.resize(std::max(head.size(), whole.Head.size()), ' ');
    std::copy(whole.Head.begin(), whole.Head.begin() + static_cast<std::ptrdiff_t>(cut), head.begin());
    s.Head = head;
    s.Put(folder);
    PublishQueue q(folder.Path());
    const auto kept = Payloads(q);
    ASSERT_GE(kept.size(), 4u);
    const std::vector<std::string> tail(kept.end() - 4, kept.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"2", "3", "4", "{\"value\":5}"}));
    EXPECT_LE(kept.size(), 5u);
  }
}

TEST(PublishQueue, DamagedRecordsAreSkippedCountedAndNeverHandedOut) {
  fixture::ScratchFolder folder;
  {
    PublishQueue q(folder.Path());
    for (int i = 1; i <= 5; ++i) q.Append({{"t", std::to_string(i * 11111)}});
  }
  const Snapshot whole = Snapshot::Of(folder);
  const uint64_t record = PublishQueue::RecordBytes("t", "11111");
  const uint64_t third = whole.Queue.size() - 3 * record;
  struct Case {
    const char* name;
    uint64_t at, size;
    uint8_t byte;
  } cases[] = {
      {"a hole of zeros", third, record, 0},
      {"a byte of the payload", third + record - 1, 1, 'x'},
      {"a byte of a length", third + 5, 1, 0x7f},
      {"garbage over two records", third, 2 * record - 3, 0xa5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Snapshot s = whole;
    std::fill_n(s.Queue.begin() + static_cast<std::ptrdiff_t>(c.at), c.size, c.byte);
    s.Put(folder);
    PublishQueue q(folder.Path());
    EXPECT_GE(q.Skipped(), 1u);
    EXPECT_NE(q.Error().find("skipped"), std::string::npos) << q.Error();
    const auto kept = Payloads(q);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), "11111");
    EXPECT_EQ(kept.back(), "55555");
    for (const auto& m : q.Waiting()) {
      EXPECT_EQ(m.Topic, "t");
      EXPECT_TRUE(m.Payload.size() == 5 && m.Payload.find_first_not_of(m.Payload[0]) == std::string::npos) << m.Payload;
    }
  }
}

TEST(PublishQueue, AppendingLargeBatchesKeepsWhatWaitsWithinTheBound) {
  fixture::ScratchFolder folder;
  const uint64_t record = PublishQueue::RecordBytes("t", "000");
  PublishQueue q(folder.Path(), record * 10);
  q.Append({{"t", "000"}, {"t", "001"}});
  std::vector<std::pair<std::string, std::string>> batch;
  for (int i = 100; i < 125; ++i) batch.push_back({"t", std::to_string(i)});
  q.Append(batch);
  EXPECT_LE(q.WaitingBytes(), record * 10);
  EXPECT_EQ(Payloads(q), Numbers(115, 124));
  EXPECT_EQ(q.Dropped(), 17u);
  // One message larger than the whole bound cannot wait: it is dropped, not kept beyond it.
  q.Append({{"t", std::string(record * 11, 'x')}});
  EXPECT_LE(q.WaitingBytes(), record * 10);
}

// A temporary file planted as a link into another file: the queue never writes through it.
TEST(PublishQueue, LinksPlantedForItsFilesAreNotFollowed) {
  fixture::ScratchFolder folder;
  const std::string victim = folder.File("victim");
  fixture::WriteText(victim, "precious");
  const std::string queue = folder.File("q");
  ::mkdir(queue.c_str(), 0700);
  for (const char* name : {"publish.seq.tmp", "publish.queue.tmp", "publish.head.tmp"})
    ASSERT_EQ(::symlink(victim.c_str(), (queue + "/" + name).c_str()), 0);
  {
    PublishQueue q(queue, 200);
    for (int i = 0; i < 20; ++i) {
      q.NextSeq("t");
      q.Append({{"t", std::to_string(i)}});
      q.Acknowledge(q.FrontId());
      q.Commit();
    }
  }
  EXPECT_EQ(fixture::ReadText(victim), "precious");
}

// A kill of the process at every step of the queue's file changes: the child replays the same
// operations and ends at step `stopAt` as a kill -9 would (no destructor, no flush of anything).
struct Progress {
  int appended = 0;  // every message up to this one had been appended
  int acked = 0;     // every message up to this one had been acknowledged
};
int g_stopAt = 0, g_steps = 0;
void StopAtStep(const char*) {
  if (++g_steps == g_stopAt) ::_exit(0);
}

// Appends 1..60 in batches of 3, acknowledging with a lag so that the file is compacted, emptied and
// started again; progress goes to fd as it is reached.
void RunQueue(const std::string& folder, int fd) {
  PublishQueue q(folder, 400);
  auto say = [&](const Progress& p) { [[maybe_unused]] auto n = ::write(fd, &p, sizeof p); };
  Progress p;
  int next = 1;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<std::string, std::string>> batch;
    for (int i = 0; i < 3; ++i, ++next) {
      const std::string topic = next % 2 ? "a" : "b";
      batch.push_back({topic, std::to_string(q.NextSeq(topic)) + ":" + std::to_string(next)});
    }
    q.Append(batch);
    p.appended = next - 1;
    say(p);
    // Everything acknowledged every fifth round (the file empties), else all but the last six.
    const size_t keep = round % 5 == 4 ? 0 : 6;
    while (q.Waiting().size() > keep) {
      const std::string& payload = q.Waiting().front().Payload;
      p.acked = std::stoi(payload.substr(payload.find(':') + 1));
      q.Acknowledge(q.FrontId());
    }
    q.Commit();
    say(p);
  }
}

TEST(PublishQueue, AKillAtAnyStepOfAnAppendOrACompactionLosesNothingAndMakesNothingUp) {
  int steps = 0;
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE("killed at step " + std::to_string(stopAt));
    fixture::ScratchFolder folder;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      g_stopAt = stopAt;
      PublishQueue::StepHook = &StopAtStep;
      RunQueue(folder.Path(), fds[1]);
      ::_exit(1);  // ran to its end: no step left to stop at
    }
    ::close(fds[1]);
    Progress p, last;
    while (::read(fds[0], &p, sizeof p) == static_cast<ssize_t>(sizeof p)) last = p;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 1) {
      steps = stopAt - 1;
      break;
    }
    // Opened again, the queue holds every message appended and not acknowledged, in order, perhaps
    // some acknowledged ones before them and the messages of the append under way, nothing else.
    PublishQueue q(folder.Path());
    EXPECT_EQ(q.Error(), "");
    std::map<std::string, uint64_t> lastSeq;
    int previous = 0;
    std::set<int> kept;
    for (const auto& m : q.Waiting()) {
      const auto colon = m.Payload.find(':');
      ASSERT_NE(colon, std::string::npos) << m.Payload;
      const int n = std::stoi(m.Payload.substr(colon + 1));
      const uint64_t seq = std::stoull(m.Payload.substr(0, colon));
      EXPECT_EQ(m.Topic, n % 2 ? "a" : "b");
      EXPECT_GT(n, previous) << "out of order";
      EXPECT_GT(seq, lastSeq[m.Topic]);
      lastSeq[m.Topic] = seq;
      EXPECT_LE(n, last.appended + 3) << "never appended";
      previous = n;
      kept.insert(n);
    }
    for (int n = last.acked + 1; n <= last.appended; ++n) EXPECT_EQ(kept.count(n), 1u) << n << " lost";
    // The counters go on past every seq the queue holds.
    for (const auto& [topic, seq] : lastSeq) EXPECT_GT(q.NextSeq(topic), seq) << topic;
    if (HasFailure()) break;
  }
  EXPECT_GT(steps, 40);  // the run went through appends, compactions and emptyings
}

// A small file system of its own that fills up: mounted when the test may (as root), skipped otherwise.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.File("small");
    ::mkdir(dir_.c_str(), 0700);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  fixture::ScratchFolder scratch_;
  std::string dir_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AFailedWriteLeavesTheQueueAsItWasSaysSoAndIsDoneLater) {
  const std::string folder = dir_ + "/queue";
  const std::string filler = dir_ + "/filler";
  std::vector<std::string> appended;
  {
    PublishQueue q(folder);
    int n = 0;
    auto append = [&] {
      ++n;
      const std::string topic = "t";
      const std::string payload = std::to_string(q.NextSeq(topic)) + ":" + std::string(900, 'v');
      appended.push_back(payload);
      q.Append({{topic, payload}});
    };
    for (int i = 0; i < 5; ++i) append();
    ASSERT_EQ(q.Problem(), "");
    // The rest of the disk taken by another file.
    {
      std::vector<uint8_t> block(1024, 'f');
      FILE* f = std::fopen(filler.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
    for (int i = 0; i < 5; ++i) append();
    EXPECT_NE(q.Problem(), "");
    EXPECT_GT(q.Unwritten(), 0u);
    // Only what is on disk is handed out.
    EXPECT_EQ(q.Waiting().size(), appended.size() - q.Unwritten());
    // Space again: the next commit writes what waited.
    ::unlink(filler.c_str());
    q.Commit();
    EXPECT_EQ(q.Problem(), "");
    EXPECT_EQ(q.Unwritten(), 0u);
    EXPECT_EQ(Payloads(q), appended);
  }
  PublishQueue q(folder);
  EXPECT_EQ(q.Error(), "");
  EXPECT_EQ(Payloads(q), appended);
}

TEST_F(FullDisk, AKillWhileTheDiskIsFullLeavesOnlySoundRecords) {
  const std::string folder = dir_ + "/queue";
  std::vector<std::string> onDisk;
  const pid_t child = ::fork();
  if (child == 0) {
    PublishQueue q(folder);
    // Fills the disk itself, and goes on appending into the full disk.
    for (int i = 1; i <= 200; ++i) {
      const std::string payload = std::to_string(q.NextSeq("t")) + ":" + std::string(700, 'v');
      q.Append({{"t", payload}});
    }
    ::_exit(q.Problem().empty() ? 2 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the disk never filled";
  PublishQueue q(folder);
  EXPECT_EQ(q.Skipped(), 0u);
  ASSERT_FALSE(q.Empty());
  uint64_t seq = 0;
  for (const auto& m : q.Waiting()) {
    EXPECT_EQ(m.Topic, "t");
    ASSERT_EQ(m.Payload.size(), m.Payload.find(':') + 701) << m.Payload.substr(0, 20);
    const uint64_t s = std::stoull(m.Payload);
    EXPECT_EQ(s, seq + 1) << "a hole or a reading made up";
    seq = s;
  }
  EXPECT_GT(q.NextSeq("t"), seq);
}

}  // namespace
}  // namespace ostrevia
