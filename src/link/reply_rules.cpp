#include "link/reply_rules.h"

#include <algorithm>
#include <cstring>

#include "link/crc16.h"

namespace ostrevia {

namespace {

// The codes whose reply is byte for byte the request: a write answered only by an echo would pass.
bool ReplyMirrorsRequest(const uint8_t* request, size_t length) {
  return length >= 2 && (request[1] == 5 || request[1] == 6 || request[1] == 0x71);
}

LineTime Later(LineTime a, LineTime b) { return a < b ? b : a; }

// The length of the reply a request asks for; 0 when not known.
size_t ReplyLengthOf(const uint8_t* request, size_t length) {
  if (length < 8) return 0;
  switch (request[1]) {
    case 3: return 2 * static_cast<size_t>(request[4] << 8 | request[5]) + 5;
    case 5: case 6: case 0x71: return 8;
    case 0x70: return 6;
    case 0x72:
      if (length < 12) return 0;
      return 2 * (static_cast<size_t>(request[6]) << 24 | static_cast<size_t>(request[7]) << 16 |
                  static_cast<size_t>(request[8]) << 8 | request[9]) + 8;
    default: return 0;
  }
}

}  // namespace

bool LineGuard::Owed::Is(const uint8_t* other, size_t otherLength) const {
  return length != 0 && otherLength == length && std::memcmp(request, other, length) == 0;
}

bool LineGuard::Owed::Blocks(const uint8_t* next, size_t nextLength) const {
  if (length == 0 || next == nullptr || nextLength == 0) return true;  // owed to anybody, or asked for all
  return next[0] == request[0];
}

void LineGuard::Opened(const LineTiming& timing, LineTime now, bool clean, LineTime owedUntil) {
  *this = LineGuard{};
  timing_ = timing;
  if (!clean) {
    unsettled_ = true;
    lastActivity_ = now;
  }
  if (owedUntil > now) {
    Owed o;
    o.sendings = 1;
    o.until = owedUntil;
    owed_.push_back(o);
  }
}

LineTime LineGuard::ClearAt(const uint8_t* next, size_t length) const {
  LineTime at{};
  if (unsettled_) at = lastActivity_ + timing_.settle;
  for (const Owed& o : owed_) {
    if (o.Blocks(next, length)) at = Later(at, o.until);
  }
  return at;
}

void LineGuard::Stray(LineTime at, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  std::vector<uint8_t> frame;
  // Bytes after a silence begin a new frame; a frame longer than any reply is none.
  if (at - strayAt_ <= timing_.silence && strayFrame_.size() + count <= 4200) frame.swap(strayFrame_);
  Stray(at, count);
  frame.insert(frame.end(), bytes, bytes + count);
  strayFrame_.swap(frame);
  strayAt_ = at;
  PayOff();
}

void LineGuard::PayOff() {
  const std::vector<uint8_t>& f = strayFrame_;
  if (f.size() < 5 || Crc16(f.data(), f.size()) != 0) return;
  for (auto o = owed_.begin(); o != owed_.end(); ++o) {
    if (o->length == 0 || f[0] != o->request[0]) continue;
    const bool reply = f[1] == o->request[1] && f.size() == o->replyLength;
    const bool refusal = f[1] == (o->request[1] | 0x80) && f.size() == 5;
    if (!reply && !refusal) continue;
    strayFrame_.clear();
    if (--o->sendings == 0) owed_.erase(o);
    return;
  }
}

void LineGuard::Stray(LineTime at, size_t count) {
  if (count == 0) return;
  strayFrame_.clear();  // bytes not seen: no frame can be told from them
  strayBytes_ += count;
  unsettled_ = true;
  lastActivity_ = Later(lastActivity_, at);
  disturbed_ = true;
  disturbedAt_ = Later(disturbedAt_, at);
}

void LineGuard::Cleared(LineTime now) {
  if (!unsettled_ || now >= lastActivity_ + timing_.settle) unsettled_ = false;
  std::erase_if(owed_, [&](const Owed& o) { return o.until <= now; });
}

milliseconds LineGuard::QuietCheck(LineTime now) const {
  if (disturbed_ && now < disturbedAt_ + kDisturbedSpan) return timing_.gap;
  return milliseconds(0);
}

bool LineGuard::NeedsEchoProbe(const uint8_t* request, size_t length) const {
  return echo_ == AdapterEcho::Unknown && ReplyMirrorsRequest(request, length);
}

void LineGuard::Owe(const uint8_t* request, size_t length, LineTime until) {
  if (length == 0 || length > sizeof(Owed::request)) {
    // A request this guard cannot keep: owed to anybody.
    length = 0;
  }
  for (Owed& o : owed_) {
    if ((length == 0 && o.length == 0) || o.Is(request, length)) {
      ++o.sendings;
      o.until = Later(o.until, until);
      return;
    }
  }
  if (owed_.size() == kMostOwed) {
    // Full: the one running out first goes, and its time is kept by the one owed to anybody.
    auto first = std::min_element(owed_.begin(), owed_.end(), [](const Owed& x, const Owed& y) { return x.until < y.until; });
    const LineTime kept = first->until;
    owed_.erase(first);
    Owe(nullptr, 0, kept);
  }
  Owed o;
  if (length > 0) std::memcpy(o.request, request, length);
  o.length = length;
  o.replyLength = length > 0 ? ReplyLengthOf(request, length) : 0;
  o.sendings = 1;
  o.until = until;
  owed_.push_back(o);
}

void LineGuard::Answered(LineTime end) {
  // Nothing owed could pass for this reply: the request waited for whatever its address owed.
  lastActivity_ = Later(lastActivity_, end);
}

void LineGuard::Failed(const uint8_t* request, size_t length, LineTime sentEnd, milliseconds budget, LineTime end,
                       bool owes) {
  unsettled_ = true;
  lastActivity_ = Later(lastActivity_, end);
  disturbed_ = true;
  disturbedAt_ = Later(disturbedAt_, end);
  // The device may have begun its reply as late as the end of the read budget, and may take that long
  // again to send it.
  if (owes) Owe(request, length, sentEnd + 2 * budget + timing_.settle);
}

LineTime LineGuard::OwedUntil() const {
  LineTime until{};
  for (const Owed& o : owed_) until = Later(until, o.until);
  if (unsettled_) until = Later(until, lastActivity_ + timing_.settle);
  return until;
}

unsigned LineGuard::OwedSendings() const {
  unsigned n = 0;
  for (const Owed& o : owed_) n += o.sendings;
  return n;
}

bool LineGuard::Clean(LineTime now) const { return OwedUntil() <= now; }

ExchangeReader::ExchangeReader(const uint8_t* request, size_t requestLength, size_t replyLength, AdapterEcho echo,
                               const LineTiming& timing, LineTime sentEnd, milliseconds budget,
                               milliseconds quietCheck, const uint8_t* buffer, size_t capacity)
    : request_(request),
      requestLength_(requestLength),
      replyLength_(replyLength),
      // A read's echo differs from its reply, so its bytes tell whether the adapter echoes; only a write
      // needs to know.
      echo_(ReplyMirrorsRequest(request, requestLength) ? echo : AdapterEcho::Unknown),
      timing_(timing),
      pauseEnd_(sentEnd + timing.pause),
      deadline_(sentEnd + budget),
      quietCheck_(quietCheck),
      buffer_(buffer),
      capacity_(capacity) {
  if (replyLength_ == 0 || replyLength_ > capacity_) phase_ = Phase::Done;
}

size_t ExchangeReader::Want() const {
  if (phase_ != Phase::Reading) return 0;
  const size_t e = requestLength_, r = replyLength_;
  // The counts at which something can be decided, so that nothing past a frame is read before then:
  // an exception or a reply without echo at the start, the echo, an exception or the reply after it.
  size_t points[5];
  size_t n = 0;
  if (echo_ != AdapterEcho::Echoes) points[n++] = 5, points[n++] = r;
  if (echo_ != AdapterEcho::Silent) points[n++] = e, points[n++] = e + 5, points[n++] = e + r;
  if (echoBroken_ && echo_ == AdapterEcho::Unknown && got_ >= r) n = 0, points[n++] = e + r;  // a spoilt echo
  size_t next = 0;
  for (size_t i = 0; i < n; ++i) {
    if (points[i] > got_ && (next == 0 || points[i] < next)) next = points[i];
  }
  if (next == 0) return 0;
  return std::min(next, capacity_) - got_;
}

LineTime ExchangeReader::WaitUntil() const {
  if (phase_ == Phase::Quiet) return quietUntil_;
  if (got_ == 0) return deadline_;
  return std::min(deadline_, Later(lastByte_, pauseEnd_) + timing_.gap);
}

bool ExchangeReader::IsException(size_t at) const {
  if (got_ < at + 5) return false;
  const uint8_t* f = buffer_ + at;
  return f[0] == request_[0] && f[1] == (request_[1] | 0x80) && Crc16(f, 5) == 0;
}

void ExchangeReader::StartQuiet(LineTime at) {
  phase_ = Phase::Quiet;
  // At least the silence that ends a frame: a byte before it makes the frame longer than the reply.
  quietUntil_ = at + std::max<LineClock::duration>(quietCheck_, timing_.silence);
}

void ExchangeReader::Finish(ExchangeVerdict verdict, size_t offset, size_t length) {
  verdict_ = verdict;
  offset_ = offset;
  length_ = length;
  phase_ = Phase::Done;
}

void ExchangeReader::Received(size_t count, LineTime at) {
  if (phase_ != Phase::Reading || count == 0) return;
  got_ += count;
  lastByte_ = at;
  Decide();
  if (phase_ == Phase::Quiet) StartQuiet(at);
}

// Looks at what has come so far: a frame taken goes to the quiet check.
void ExchangeReader::Decide() {
  const size_t e = requestLength_, r = replyLength_;
  const size_t compared = std::min(got_, e);
  if (!echoBroken_ && std::memcmp(buffer_, request_, compared) != 0) echoBroken_ = true;
  auto take = [&](ExchangeVerdict verdict, size_t offset, size_t length) {
    pending_ = verdict;
    offset_ = offset;
    length_ = length;
    if (verdict == ExchangeVerdict::Exception) exception_ = buffer_[offset + 2];
    phase_ = Phase::Quiet;
  };
  // Behind an adapter not known to echo, the first bytes may be the reply itself.
  if (echo_ != AdapterEcho::Echoes && (echoBroken_ || echo_ == AdapterEcho::Silent)) {
    if (IsException(0)) {
      noEchoSeen_ = true;
      return take(ExchangeVerdict::Exception, 0, 5);
    }
    if (got_ >= r && (echo_ == AdapterEcho::Silent || Crc16(buffer_, r) == 0)) {
      if (echo_ == AdapterEcho::Unknown) noEchoSeen_ = true;
      return take(ExchangeVerdict::Reply, 0, r);
    }
    if (echo_ == AdapterEcho::Silent) return;
  }
  if (got_ < e) return;
  // A write's echo looks like its reply: only the reply behind it shows the echo.
  const bool mirror = ReplyMirrorsRequest(request_, e);
  if (!echoBroken_ && !mirror) echoSeen_ = true;
  if (IsException(e)) return take(ExchangeVerdict::Exception, e, 5);
  if (got_ >= e + r) {
    if (!echoBroken_) echoSeen_ = true;
    take(ExchangeVerdict::Reply, e, r);
  }
}

void ExchangeReader::RanOn(size_t count, LineTime at) {
  if (phase_ != Phase::Quiet || count == 0) return;
  lastByte_ = at;
  // A frame longer than the reply, or a second frame behind it: which of them answers is not known.
  Finish(ExchangeVerdict::Doubtful, offset_, length_);
}

void ExchangeReader::TimedOut(LineTime at) {
  (void)at;
  if (phase_ == Phase::Quiet) return Finish(pending_, offset_, length_);
  if (phase_ != Phase::Reading) return;
  if (got_ == 0) return Finish(ExchangeVerdict::Nothing, 0, 0);
  const size_t e = requestLength_;
  // The request's echo alone: no answer. A write behind an adapter known not to echo took these bytes
  // as its reply already; while that is not known they are no answer either.
  if (!echoBroken_ && got_ == e) return Finish(ExchangeVerdict::Nothing, 0, 0);
  Finish(ExchangeVerdict::Short, 0, got_);
}

}  // namespace ostrevia
