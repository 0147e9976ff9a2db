#include "publish/publish_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // A record is 8 bytes of lengths + topic + payload: 8 + 1 + 10 = 19 bytes here.
  const std::string payload(10, 'p');
  PublishQueue q(folder.Path(), 19 * 5);
  for (int i = 0; i < 8; ++i) q.Append({{"t", payload.substr(0, 9) + std::to_string(i)}});
  ASSERT_EQ(q.Waiting().size(), 5u);
  EXPECT_EQ(q.Dropped(), 3u);
  EXPECT_EQ(q.Waiting().front().Payload, "ppppppppp3");
  EXPECT_EQ(q.Waiting().back().Payload, "ppppppppp7");
  EXPECT_LE(q.WaitingBytes(), 19u * 5);
  // An acknowledgement of a dropped message changes nothing.
  q.Acknowledge(1);
  EXPECT_EQ(q.Waiting().size(), 5u);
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
        appended += 8 + 1 + batch.back().second.size();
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

}  // namespace
}  // namespace ostrevia
