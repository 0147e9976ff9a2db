// The rules that decide whether the bytes after a request are the device's answer to it, played as
// timelines on a clock the test owns: a request goes out, bytes arrive at given milliseconds, and the
// reader says which frame it took, if any.
#include "link/reply_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/crc_frame.h"

namespace ostrevia {
namespace {

using test::Bytes;
using test::WithCrc;
using std::chrono::milliseconds;

constexpr LineTime T0 = LineTime(std::chrono::hours(1));  // when the request has gone out

LineTime At(int ms) { return T0 + milliseconds(ms); }

// 115200 baud with the default Timeout: settle 150 + 20 ms, gap 20 ms.
LineTiming Timing() {
  LineTiming t;
  t.settle = milliseconds(170);
  t.gap = milliseconds(20);
  t.pause = milliseconds(50);
  t.silence = std::chrono::microseconds(1750);
  return t;
}

const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x01});   // one register: a 7-byte reply
const Bytes kReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
const Bytes kWrite = WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x0F});  // its reply is itself
const Bytes kException = WithCrc({0x01, 0x83, 0x02});
constexpr milliseconds kBudget{232};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Arrival {
  int ms;
  Bytes bytes;
};

struct Played {
  ExchangeVerdict verdict;
  size_t offset, length;
  uint8_t exception;
  bool echoSeen, noEchoSeen;
};

// Feeds the arrivals to a reader as the link would: it reads at most what the reader wants, waits until
// the reader's time, and drains what comes during the quiet check.
Played Play(const Bytes& request, size_t replyLength, AdapterEcho echo, milliseconds quietCheck,
            std::vector<Arrival> arrivals) {
  std::vector<uint8_t> buffer(512);
  ExchangeReader reader(request.data(), request.size(), replyLength, echo, Timing(), T0, kBudget, quietCheck,
                        buffer.data(), buffer.size());
  size_t next = 0;
  for (int guard = 0; !reader.Done() && guard < 1000; ++guard) {
    while (next < arrivals.size() && arrivals[next].bytes.empty()) ++next;
    const LineTime until = reader.WaitUntil();
    if (next < arrivals.size() && At(arrivals[next].ms) <= until) {
      Arrival& a = arrivals[next];
      const LineTime at = std::max(At(a.ms), T0);
      if (const size_t want = reader.Want(); want > 0) {
        const size_t n = std::min(want, a.bytes.size());
        std::copy(a.bytes.begin(), a.bytes.begin() + static_cast<long>(n), buffer.begin() + static_cast<long>(reader.Got()));
        a.bytes.erase(a.bytes.begin(), a.bytes.begin() + static_cast<long>(n));
        reader.Received(n, at);
      } else {
        reader.RanOn(a.bytes.size(), at);
        a.bytes.clear();
      }
    } else {
      reader.TimedOut(until);
    }
  }
  EXPECT_TRUE(reader.Done());
  return {reader.Verdict(), reader.ReplyOffset(), reader.ReplyLength(), reader.ExceptionCode(), reader.EchoSeen(),
          reader.NoEchoSeen()};
}

TEST(ExchangeReader, TakesOnlyAFrameThatCanBeTheAnswer) {
  const milliseconds calm{0}, disturbed{20};
  const struct {
    const char* name;
    Bytes request;
    size_t replyLength;
    AdapterEcho echo;
    milliseconds quiet;
    std::vector<Arrival> arrivals;
    ExchangeVerdict verdict;
    size_t offset;
  } cases[] = {
      {"a reply without echo", kRead, 7, AdapterEcho::Unknown, calm, {{2, kReply}}, ExchangeVerdict::Reply, 0},
      {"the echo, then the reply", kRead, 7, AdapterEcho::Unknown, calm, {{0, kRead}, {3, kReply}}, ExchangeVerdict::Reply, 8},
      {"echo and reply at once", kRead, 7, AdapterEcho::Echoes, calm, {{0, Join({kRead, kReply})}}, ExchangeVerdict::Reply, 8},
      {"nothing", kRead, 7, AdapterEcho::Unknown, calm, {}, ExchangeVerdict::Nothing, 0},
      {"the echo alone", kRead, 7, AdapterEcho::Unknown, calm, {{0, kRead}}, ExchangeVerdict::Nothing, 0},
      {"a standard exception", kRead, 7, AdapterEcho::Unknown, calm, {{2, kException}}, ExchangeVerdict::Exception, 0},
      {"the echo, then a standard exception", kRead, 7, AdapterEcho::Unknown, calm, {{0, kRead}, {2, kException}},
       ExchangeVerdict::Exception, 8},
      {"an echo spoilt by one byte, then the reply", kRead, 7, AdapterEcho::Unknown, calm,
       {{0, Join({WithCrc({0x01, 0x13, 0x00, 0x05, 0x00, 0x01}), kReply})}}, ExchangeVerdict::Reply, 8},
      // RTU frames end with a silence: a byte right behind the reply makes a longer frame.
      {"a reply that runs on", kRead, 7, AdapterEcho::Unknown, calm, {{2, Join({kReply, Bytes{0x00}})}},
       ExchangeVerdict::Doubtful, 0},
      {"a second frame 30 ms behind the reply, on a calm line", kRead, 7, AdapterEcho::Unknown, calm,
       {{2, kReply}, {32, kReply}}, ExchangeVerdict::Reply, 0},
      // On a line that failed moments ago the first frame may be a late reply, and the device's own the second.
      {"a second frame 10 ms behind the reply, on a disturbed line", kRead, 7, AdapterEcho::Unknown, disturbed,
       {{2, kReply}, {12, kReply}}, ExchangeVerdict::Doubtful, 0},
      {"a second frame after the quiet check", kRead, 7, AdapterEcho::Unknown, disturbed, {{2, kReply}, {40, kReply}},
       ExchangeVerdict::Reply, 0},
      // The byte gap counts from the end of the 50 ms pause, not before it.
      {"a reply with a 40 ms pause inside the first 50", kRead, 7, AdapterEcho::Unknown, calm,
       {{1, Bytes(kReply.begin(), kReply.begin() + 3)}, {41, Bytes(kReply.begin() + 3, kReply.end())}},
       ExchangeVerdict::Reply, 0},
      {"a reply stalling past the gap", kRead, 7, AdapterEcho::Unknown, calm,
       {{60, Bytes(kReply.begin(), kReply.begin() + 3)}, {100, Bytes(kReply.begin() + 3, kReply.end())}},
       ExchangeVerdict::Short, 0},
      // A write's reply is its request: behind an adapter that echoes, the echo alone is no answer.
      {"a write's echo alone, adapter echoes", kWrite, 8, AdapterEcho::Echoes, calm, {{0, kWrite}}, ExchangeVerdict::Nothing, 0},
      {"a write's echo and reply", kWrite, 8, AdapterEcho::Echoes, calm, {{0, kWrite}, {3, kWrite}}, ExchangeVerdict::Reply, 8},
      {"a write's reply, adapter silent", kWrite, 8, AdapterEcho::Silent, calm, {{3, kWrite}}, ExchangeVerdict::Reply, 0},
      {"a write's eight bytes, adapter not known", kWrite, 8, AdapterEcho::Unknown, calm, {{0, kWrite}},
       ExchangeVerdict::Nothing, 0},
      {"a write refused after its echo", kWrite, 8, AdapterEcho::Echoes, calm,
       {{0, kWrite}, {2, WithCrc({0x01, 0x86, 0x02})}}, ExchangeVerdict::Exception, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Played p = Play(c.request, c.replyLength, c.echo, c.quiet, c.arrivals);
    EXPECT_EQ(p.verdict, c.verdict);
    if (p.verdict == ExchangeVerdict::Reply || p.verdict == ExchangeVerdict::Exception) {
      EXPECT_EQ(p.offset, c.offset);
    }
  }
}

TEST(ExchangeReader, SaysWhatItSawOfTheAdapter) {
  const Played echoed = Play(kRead, 7, AdapterEcho::Unknown, milliseconds(0), {{0, kRead}});
  EXPECT_TRUE(echoed.echoSeen);
  EXPECT_FALSE(echoed.noEchoSeen);
  const Played plain = Play(kRead, 7, AdapterEcho::Unknown, milliseconds(0), {{2, kReply}});
  EXPECT_TRUE(plain.noEchoSeen);
  EXPECT_FALSE(plain.echoSeen);
  // Eight bytes equal to a write are its echo or its reply: they show nothing.
  const Played write = Play(kWrite, 8, AdapterEcho::Unknown, milliseconds(0), {{0, kWrite}});
  EXPECT_FALSE(write.echoSeen || write.noEchoSeen);
  const Played refused = Play(kRead, 7, AdapterEcho::Unknown, milliseconds(0), {{0, kRead}, {1, kException}});
  EXPECT_EQ(refused.exception, 2);
}

// Requests one after another: when each may go out, as the owed replies and the settling say.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override { guard_.Opened(Timing(), At(-1000), /*clean=*/true, LineTime{}); }
  int ClearAtMs(const Bytes& next) const {
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(guard_.ClearAt(next.data(), next.size()) - T0).count());
  }
  void NoReply(const Bytes& request, int sentMs) {
    guard_.Failed(request.data(), request.size(), At(sentMs), kBudget, At(sentMs) + kBudget, /*owes=*/true);
  }
  LineGuard guard_;
};

const Bytes kOtherRegister = WithCrc({0x01, 0x03, 0x00, 0x06, 0x00, 0x01});
Bytes ReplyOfTest(uint8_t address, uint16_t value) { return WithCrc({address, 0x03, 0x02, 0x00, static_cast<uint8_t>(value)}); }
const Bytes kOtherDevice = WithCrc({0x02, 0x03, 0x00, 0x05, 0x00, 0x01});

TEST_F(Guard, AnOwedReplyHoldsBackEveryOtherRequestToItsAddress) {
  NoReply(kRead, 0);
  // Two budgets and the settle time from the request: the device may start as late as one budget, and
  // take as long again.
  EXPECT_EQ(ClearAtMs(kOtherRegister), 2 * 232 + 170);
  // A retry of the same request too: the late reply could pass for its own. Other devices wait only for
  // the line to settle.
  EXPECT_EQ(ClearAtMs(kRead), 2 * 232 + 170);
  EXPECT_EQ(ClearAtMs(kOtherDevice), 232 + 170);
}

TEST_F(Guard, AnOwedReplyThatComesWholeIsPaidOff) {
  NoReply(kRead, 0);
  NoReply(kRead, 634);  // its retry failed too: two sendings owed
  const struct {
    const char* name;
    Bytes bytes;
    unsigned owedAfter;
  } frames[] = {
      {"noise", Bytes{0x55, 0xAA, 0x01}, 2},
      {"another device's reply", ReplyOfTest(2, 5), 2},
      {"a reply of another length", WithCrc({0x01, 0x03, 0x04, 0, 1, 0, 2}), 2},
      {"a reply with a spoilt CRC", Bytes{0x01, 0x03, 0x02, 0x00, 0x2A, 0x00, 0x00}, 2},
      {"the late reply", kReply, 1},
      {"the second late reply, as a refusal", kException, 0},
  };
  int at = 700;
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    at += 50;  // a silence before each
    guard_.Stray(At(at), f.bytes.data(), f.bytes.size());
    EXPECT_EQ(guard_.OwedSendings(), f.owedAfter);
  }
  // Both sendings came back: only the settle time after the last byte holds the next request.
  EXPECT_EQ(ClearAtMs(kOtherRegister), at + 170);
}

TEST_F(Guard, AReplyInPiecesIsGatheredButNotAcrossASilence) {
  NoReply(kRead, 0);
  guard_.Stray(At(300), kReply.data(), 3);
  guard_.Stray(At(300) + std::chrono::microseconds(500), kReply.data() + 3, kReply.size() - 3);
  EXPECT_EQ(guard_.OwedReplies(), 0u);
  NoReply(kRead, 1000);
  guard_.Stray(At(1300), kReply.data(), 3);
  guard_.Stray(At(1310), kReply.data() + 3, kReply.size() - 3);  // 10 ms later: not one frame
  EXPECT_EQ(guard_.OwedReplies(), 1u);
}

TEST_F(Guard, StrayBytesDoNotClearWhatIsOwed) {
  NoReply(kRead, 0);
  NoReply(kRead, 402);  // its retry failed too: two replies of it are owed
  // Bytes come: nobody knows what they were, so the wait keeps its end.
  guard_.Stray(At(500), 7);
  guard_.Cleared(At(500));
  EXPECT_EQ(ClearAtMs(kOtherRegister), 402 + 2 * 232 + 170);
  // Bytes near that end push it on: the line must have been quiet for the settle time.
  guard_.Stray(At(1000), 3);
  EXPECT_EQ(ClearAtMs(kOtherRegister), 1000 + 170);
  guard_.Cleared(At(1170));
  EXPECT_EQ(guard_.OwedReplies(), 0u);
  EXPECT_LE(ClearAtMs(kOtherRegister), 1170);
  EXPECT_EQ(guard_.StrayBytes(), 10u);
}

TEST_F(Guard, AnOpeningWaitsForWhatTheLastClosingLeft) {
  const struct {
    const char* name;
    bool clean;
    int owedUntilMs;
    int clearAtMs;
  } cases[] = {
      {"a blind opening settles first", false, -1, 170},
      {"a clean closing before", true, -1, 0},
      {"a closing that left a reply owed", true, 900, 900},
      {"a closing that left a reply owed and the line unsettled", false, 100, 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineGuard guard;
    guard.Opened(Timing(), T0, c.clean, c.owedUntilMs < 0 ? LineTime{} : At(c.owedUntilMs));
    const LineTime at = guard.ClearAt(kOtherDevice.data(), kOtherDevice.size());
    EXPECT_EQ(std::max(at, T0) - T0, milliseconds(c.clearAtMs));
  }
}

TEST_F(Guard, ALineThatFailedGetsQuietChecksForAFewSeconds) {
  EXPECT_EQ(guard_.QuietCheck(At(0)), milliseconds(0));
  guard_.Failed(kRead.data(), kRead.size(), At(0), kBudget, At(232), /*owes=*/false);
  EXPECT_EQ(guard_.QuietCheck(At(500)), milliseconds(20));
  EXPECT_EQ(guard_.QuietCheck(At(232) + kDisturbedSpan), milliseconds(0));
  guard_.Stray(At(5000), 1);
  EXPECT_EQ(guard_.QuietCheck(At(5001)), milliseconds(20));
}

TEST_F(Guard, OnlyAWriteWhoseAdapterIsNotKnownIsProbed) {
  EXPECT_TRUE(guard_.NeedsEchoProbe(kWrite.data(), kWrite.size()));
  EXPECT_FALSE(guard_.NeedsEchoProbe(kRead.data(), kRead.size()));
  guard_.LearnEcho(false);
  EXPECT_FALSE(guard_.NeedsEchoProbe(kWrite.data(), kWrite.size()));
}


// Whole conversations on a virtual line: requests go out one after another as the guard allows, each
// device reply arrives when the script says (counted from its own request), and every reply the
// master takes must be the reply to the request it was taken for.
struct Scripted {
  Bytes request;
  Bytes reply;      // what the device sends for it
  int latencyMs;    // when, after the request; < 0: never
};

struct Taken {
  ExchangeVerdict verdict;
  int answered;     // which request's reply was taken: its index, -1 none
  int sentMs;
};

std::vector<Taken> Converse(const std::vector<Scripted>& script) {
  LineGuard guard;
  guard.Opened(Timing(), T0, /*clean=*/true, LineTime{});
  struct Pending {
    LineTime at;
    Bytes bytes;
    int from;
  };
  std::vector<Pending> line;  // replies on their way, the earliest first
  LineTime now = T0;
  std::vector<Taken> out;
  auto arrive = [&](LineTime until) {  // what comes before `until` while nobody reads: stray
    while (!line.empty() && line.front().at <= until) {
      guard.Stray(line.front().at, line.front().bytes.data(), line.front().bytes.size());
      line.erase(line.begin());
    }
  };
  for (size_t i = 0; i < script.size(); ++i) {
    const Scripted& s = script[i];
    // Wait, discarding what comes, until the guard lets the request go.
    for (;;) {
      const LineTime clear = std::max(now, guard.ClearAt(s.request.data(), s.request.size()));
      if (!line.empty() && line.front().at <= clear) {
        now = line.front().at;
        arrive(now);
        continue;
      }
      now = clear;
      guard.Cleared(now);
      break;
    }
    const LineTime sent = now;
    if (s.latencyMs >= 0) {
      line.push_back({sent + milliseconds(s.latencyMs), s.reply, static_cast<int>(i)});
      std::sort(line.begin(), line.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    }
    std::vector<uint8_t> buffer(512);
    ExchangeReader reader(s.request.data(), s.request.size(), s.reply.size(), AdapterEcho::Silent, Timing(), sent,
                          kBudget, guard.QuietCheck(sent), buffer.data(), buffer.size());
    int firstFrom = -1;
    while (!reader.Done()) {
      const LineTime until = reader.WaitUntil();
      if (!line.empty() && line.front().at <= until) {
        Pending p = line.front();
        line.erase(line.begin());
        if (const size_t want = reader.Want(); want > 0) {
          if (reader.Got() == 0) firstFrom = p.from;
          const size_t n = std::min(want, p.bytes.size());
          std::copy(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n), buffer.begin() + static_cast<long>(reader.Got()));
          reader.Received(n, p.at);
          if (n < p.bytes.size()) line.insert(line.begin(), {p.at, Bytes(p.bytes.begin() + static_cast<long>(n), p.bytes.end()), p.from});
        } else {
          guard.Stray(p.at, p.bytes.data(), p.bytes.size());
          reader.RanOn(p.bytes.size(), p.at);
        }
        now = p.at;
      } else {
        now = until;
        reader.TimedOut(until);
      }
    }
    const bool answered = reader.Verdict() == ExchangeVerdict::Reply;
    if (answered) {
      guard.Answered(now);
    } else {
      guard.Failed(s.request.data(), s.request.size(), sent, kBudget, now, /*owes=*/true);
    }
    out.push_back({reader.Verdict(), answered ? firstFrom : -1,
                   static_cast<int>(std::chrono::duration_cast<milliseconds>(sent - T0).count())});
  }
  return out;
}

Bytes ReadOf(uint8_t address, uint16_t reg) { return WithCrc({address, 0x03, 0x00, static_cast<uint8_t>(reg), 0x00, 0x01}); }
Bytes ReplyOf(uint8_t address, uint16_t value) { return WithCrc({address, 0x03, 0x02, 0x00, static_cast<uint8_t>(value)}); }

TEST(Conversation, EveryReplyTakenAnswersItsOwnRequest) {
  const Bytes a = ReadOf(1, 5), b = ReadOf(1, 6), c = ReadOf(2, 5);
  const Bytes ra = ReplyOf(1, 5), rb = ReplyOf(1, 6), rc = ReplyOf(2, 5);
  const struct {
    const char* name;
    std::vector<Scripted> script;
  } cases[] = {
      {"a reply 300 ms late, then another register", {{a, ra, 300}, {b, rb, 5}}},
      {"a reply 400 ms late, then another register", {{a, ra, 400}, {b, rb, 5}}},
      {"late, its retry late too, then another register", {{a, ra, 300}, {a, ra, 300}, {b, rb, 5}}},
      {"late, its retry on time, then another register", {{a, ra, 300}, {a, ra, 5}, {b, rb, 5}}},
      {"late, a retry slower than the late reply, then another register", {{a, ra, 260}, {a, ra, 120}, {b, rb, 5}}},
      {"no reply ever, then another register", {{a, ra, -1}, {b, rb, 5}}},
      {"late, then another device, then another register", {{a, ra, 300}, {c, rc, 5}, {b, rb, 5}}},
      {"late, then another register of a slow device", {{a, ra, 300}, {b, rb, 150}}},
      // Later than the settle time after the time-out: only what is owed holds the next request back.
      {"a reply 450 ms late, then another register of a slow device", {{a, ra, 450}, {b, rb, 100}}},
      {"a reply 600 ms late, then another register of a slow device", {{a, ra, 600}, {b, rb, 200}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Taken> taken = Converse(c.script);
    bool lastAnswered = false;
    for (size_t i = 0; i < taken.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i) + " sent at " + std::to_string(taken[i].sentMs) + " ms");
      if (taken[i].verdict != ExchangeVerdict::Reply) continue;
      // A reply of an earlier sending of the same request answers the same question.
      const bool same = c.script[static_cast<size_t>(taken[i].answered)].request == c.script[i].request;
      EXPECT_TRUE(same) << "took the reply to request " << taken[i].answered;
      lastAnswered = i + 1 == taken.size();
    }
    // The last request, to a device that answers, is never failed for nothing.
    EXPECT_TRUE(lastAnswered);
  }
}

}  // namespace
}  // namespace ostrevia
