#pragma once
// Whether the bytes that come after a request are the device's answer to that request. A Modbus RTU
// reply carries nothing that names the request it answers: the reply to a one-register read of
// register 5 looks like the reply for register 6, a block of memory like any other block of that size,
// and a write's reply is byte for byte its request, as is the echo an RS-485 adapter returns. So the
// link keeps to rules of time, and where it cannot be sure the exchange fails; a wrong value is never
// the fallback:
//
//  - A reply that did not come whole is owed: the device may still send it. No request goes to that
//    address (a retry of the same request neither: the late reply could pass for its own) until the
//    budget in which the device could have started it, that budget again and the settle time have
//    passed, or until every sending owed has come back as a whole valid frame of its shape. Owed
//    replies are counted per sending; bytes that are not such a frame clear nothing.
//  - After an exchange that did not end cleanly, or bytes that nobody asked for, the next request waits
//    until the line has been quiet for the settle time (Timeout + the byte gap).
//  - A new opening waits for that quiet as well, and for what the last closing of the same line left
//    owed, unless that closing left the line clean.
//  - The exchange is doubtful, and fails, when bytes were waiting before the request was written, when
//    the first bytes are neither the request's echo nor a reply behind an adapter known to echo or not,
//    when more bytes follow the reply at once (the frame runs on), or, while the line had a failure in
//    the last few seconds, when anything comes during a quiet check of the byte gap after the reply.
//  - A valid exception frame (the address, the code | 0x80, the exception, its CRC) ends the read.
//  - Whether the adapter echoes is learnt from each opening's exchanges. Before a write while that is
//    not known, a probe that nobody answers (a broadcast read) shows it.
//
// Nothing here does I/O or reads a clock: the link feeds bytes and times in, and waits where it is told.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrevia {

using LineClock = std::chrono::steady_clock;
using LineTime = LineClock::time_point;
using std::chrono::milliseconds;

struct LineTiming {
  milliseconds settle{230};  // the line's Timeout setting + the byte gap of the baud
  milliseconds gap{80};      // longest silence between two bytes of one frame
  milliseconds pause{50};    // the reply gathers in this pause; no gap ends a read before it ends
  std::chrono::microseconds silence{1750};  // 3.5 characters: the silence that ends a frame
};

// How long after a failure or stray bytes taken replies get a quiet check.
inline constexpr milliseconds kDisturbedSpan{3000};

enum class AdapterEcho { Unknown, Echoes, Silent };

// What the bytes of one exchange were.
enum class ExchangeVerdict {
  Reply,      // a frame in the place of the reply: the caller validates it
  Exception,  // a valid exception frame
  Nothing,    // no reply: nothing, or the request's echo alone
  Short,      // fewer bytes than a reply: the caller's validation gives 8 or 7
  Doubtful,   // bytes came that cannot be told apart from another request's reply: a failure
};

class LineGuard {
 public:
  // A new opening. `clean` says the last closing of this line left nothing owed and the line quiet;
  // `owedUntil` is when what it left owed runs out (a time point of the past when nothing).
  void Opened(const LineTiming& timing, LineTime now, bool clean, LineTime owedUntil);

  // The earliest time `next` may be sent when nothing more comes on the line.
  LineTime ClearAt(const uint8_t* next, size_t length) const;
  // Bytes came that no exchange asked for. With the bytes themselves, a whole frame among them that is
  // the reply to an owed sending pays that sending off.
  void Stray(LineTime at, size_t count);
  void Stray(LineTime at, const uint8_t* bytes, size_t count);
  // The line stayed quiet up to `now`, which is at or past ClearAt: what has run out is forgotten.
  void Cleared(LineTime now);

  // How long a reply taken at `now` must be followed by quiet before it counts: the byte gap while the
  // line was disturbed in the last kDisturbedSpan, else nothing (a frame that runs on still fails).
  milliseconds QuietCheck(LineTime now) const;

  AdapterEcho Echo() const { return echo_; }
  void LearnEcho(bool echoes) { echo_ = echoes ? AdapterEcho::Echoes : AdapterEcho::Silent; }
  // True when the reply to `request` could not be told from its echo while the adapter is not known.
  bool NeedsEchoProbe(const uint8_t* request, size_t length) const;

  // An exchange ended with a whole reply or exception at `end`.
  void Answered(LineTime end);
  // The exchange of `request`, sent at `sentEnd` with a read budget of `budget`, ended otherwise at
  // `end`; `owes` when its reply may still come (nothing, another address's frame, a doubtful frame).
  void Failed(const uint8_t* request, size_t length, LineTime sentEnd, milliseconds budget, LineTime end, bool owes);

  // When everything owed runs out (the past when nothing is), and whether the line is clean at `now`:
  // nothing owed, settled, quiet. For the record a closing leaves.
  LineTime OwedUntil() const;
  bool Clean(LineTime now) const;
  size_t OwedReplies() const { return owed_.size(); }
  unsigned OwedSendings() const;
  uint64_t StrayBytes() const { return strayBytes_; }
  const LineTiming& Timing() const { return timing_; }

 private:
  struct Owed {
    uint8_t request[16] = {};
    size_t length = 0;    // 0: owed by an earlier opening, to any address
    size_t replyLength = 0;
    unsigned sendings = 0;  // attempts of this request whose replies are owed
    LineTime until{};
    bool Is(const uint8_t* other, size_t otherLength) const;
    bool Blocks(const uint8_t* next, size_t nextLength) const;
  };
  static constexpr size_t kMostOwed = 16;
  void Owe(const uint8_t* request, size_t length, LineTime until);
  // The frame gathered from stray bytes is whole: the owed sending it answers is paid off.
  void PayOff();

  LineTiming timing_;
  std::vector<Owed> owed_;
  bool unsettled_ = false;
  LineTime lastActivity_{};  // the last byte, or the end of an exchange that did not end cleanly
  LineTime disturbedAt_{};
  bool disturbed_ = false;
  AdapterEcho echo_ = AdapterEcho::Unknown;
  uint64_t strayBytes_ = 0;
  std::vector<uint8_t> strayFrame_;  // stray bytes since the last silence
  LineTime strayAt_{};
};

// The bytes of one exchange, as they come: where its reply is, and when reading ends. The link reads at
// most Want() bytes into the buffer given, waits for more until WaitUntil(), and says what came.
class ExchangeReader {
 public:
  // `buffer` has room for `capacity` bytes. `quietCheck` from LineGuard::QuietCheck.
  ExchangeReader(const uint8_t* request, size_t requestLength, size_t replyLength, AdapterEcho echo,
                 const LineTiming& timing, LineTime sentEnd, milliseconds budget, milliseconds quietCheck,
                 const uint8_t* buffer, size_t capacity);

  bool Done() const { return phase_ == Phase::Done; }
  // Bytes to read now into buffer + Got(); 0 during the quiet check after the reply, when anything
  // that comes is drained and reported by RanOn.
  size_t Want() const;
  LineTime WaitUntil() const;
  // `count` bytes were stored at buffer + Got() at `at`.
  void Received(size_t count, LineTime at);
  // Bytes came after the reply, during its quiet check.
  void RanOn(size_t count, LineTime at);
  // The wait until WaitUntil() ended with nothing.
  void TimedOut(LineTime at);

  size_t Got() const { return got_; }
  ExchangeVerdict Verdict() const { return verdict_; }
  // Where the reply (or exception) starts in the buffer and its length; for Short, all that came.
  size_t ReplyOffset() const { return offset_; }
  size_t ReplyLength() const { return length_; }
  uint8_t ExceptionCode() const { return exception_; }
  LineTime LastByte() const { return lastByte_; }
  // What this exchange showed of the adapter, when it showed anything.
  bool EchoSeen() const { return echoSeen_; }
  bool NoEchoSeen() const { return noEchoSeen_; }

 private:
  enum class Phase { Reading, Quiet, Done };
  void Decide();
  void Finish(ExchangeVerdict verdict, size_t offset, size_t length);
  void StartQuiet(LineTime at);
  bool IsException(size_t at) const;

  const uint8_t* request_;
  size_t requestLength_, replyLength_;
  AdapterEcho echo_;
  LineTiming timing_;
  LineTime pauseEnd_, deadline_;
  milliseconds quietCheck_;
  const uint8_t* buffer_;
  size_t capacity_;
  size_t got_ = 0;
  LineTime lastByte_{};
  LineTime quietUntil_{};
  Phase phase_ = Phase::Reading;
  // The frame taken when the quiet check ends clean.
  ExchangeVerdict pending_ = ExchangeVerdict::Nothing;
  ExchangeVerdict verdict_ = ExchangeVerdict::Nothing;
  size_t offset_ = 0, length_ = 0;
  uint8_t exception_ = 0;
  bool echoSeen_ = false, noEchoSeen_ = false;
  bool echoBroken_ = false;  // the first bytes are not the request's
};

}  // namespace ostrevia
