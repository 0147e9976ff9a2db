#include "publish/publish_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "history/history_file.h"

namespace ostrevia {

void (*PublishQueue::StepHook)(const char* step) = nullptr;

namespace {

// The queue file: "OSTRQUE2" and the file's generation (a random number given at every new start of
// the file), then the records. A record: its mark, the topic's and the payload's lengths, the check sum
// of both lengths, the topic and the payload (little-endian uint32 each), then the topic and the payload.
constexpr char kFileMark[8] = {'O', 'S', 'T', 'R', 'Q', 'U', 'E', '2'};
constexpr uint64_t kFileHeaderBytes = 16;
constexpr uint32_t kRecordMark = 0x7152a5e1;
constexpr uint64_t kRecordHeaderBytes = 16;
// Beyond what MQTT carries: such lengths are damage, not a message.
constexpr uint32_t kMaxTopic = 65535, kMaxPayload = 268435455;
// The head file: generation, offset and the check sum of both, blank-padded.
constexpr size_t kHeadBytes = 48;
// The layout before records had marks: two lengths, the topic, the payload; a head of digits.
constexpr uint64_t kOldHeaderBytes = 8;

void Step(const char* what) {
  if (PublishQueue::StepHook) PublishQueue::StepHook(what);
}

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}
uint32_t Crc(uint32_t crc, const void* data, size_t size) {
  const auto& t = CrcTable();
  const auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = t[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t GetU64(const unsigned char* p) { return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32); }

uint32_t RecordCrc(const unsigned char* lengths, const char* topic, size_t topicSize, const char* payload,
                   size_t payloadSize) {
  uint32_t crc = Crc(0, lengths, 8);
  crc = Crc(crc, topic, topicSize);
  return Crc(crc, payload, payloadSize);
}

void PutRecord(std::string& out, const std::string& topic, const std::string& payload) {
  std::string lengths;
  PutU32(lengths, static_cast<uint32_t>(topic.size()));
  PutU32(lengths, static_cast<uint32_t>(payload.size()));
  PutU32(out, kRecordMark);
  out += lengths;
  PutU32(out, RecordCrc(reinterpret_cast<const unsigned char*>(lengths.data()), topic.data(), topic.size(),
                        payload.data(), payload.size()));
  out += topic;
  out += payload;
}

// The record at `at` of data when it is whole and sound: its size, 0 otherwise; `cut` tells whether it
// could be one that the end of the data cut short.
uint64_t ReadRecord(const std::string& data, uint64_t at, std::string& topic, std::string& payload, bool& cut) {
  cut = false;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const uint64_t left = data.size() - at;
  if (left < 4) {
    cut = true;
    return 0;
  }
  if (GetU32(p + at) != kRecordMark) return 0;
  if (left < kRecordHeaderBytes) {
    cut = true;
    return 0;
  }
  const uint32_t topicSize = GetU32(p + at + 4), payloadSize = GetU32(p + at + 8);
  if (topicSize == 0 || topicSize > kMaxTopic || payloadSize > kMaxPayload) return 0;
  const uint64_t size = kRecordHeaderBytes + topicSize + payloadSize;
  if (size > left) {
    cut = true;
    return 0;
  }
  const char* topicAt = data.data() + at + kRecordHeaderBytes;
  if (RecordCrc(p + at + 4, topicAt, topicSize, topicAt + topicSize, payloadSize) != GetU32(p + at + 12)) return 0;
  topic.assign(topicAt, topicSize);
  payload.assign(topicAt + topicSize, payloadSize);
  return size;
}

bool WriteAll(int fd, const char* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

bool ReadAll(int fd, std::string& data, uint64_t from, uint64_t size) {
  data.assign(size, '\0');
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data.data() + done, size - done, static_cast<off_t>(from + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  data.resize(done);
  return done == size;
}

uint64_t NewGeneration() {
  std::random_device random;
  uint64_t g = 0;
  while (g == 0) g = (static_cast<uint64_t>(random()) << 32) ^ random();
  return g;
}

std::string FileHeader(uint64_t generation) {
  std::string header(kFileMark, sizeof kFileMark);
  PutU64(header, generation);
  return header;
}

// The records of the layout before marks, from head on, for as long as they look like ours.
std::vector<std::pair<std::string, std::string>> OldRecords(const std::string& data) {
  std::vector<std::pair<std::string, std::string>> records;
  uint64_t at = 0;
  while (at + kOldHeaderBytes <= data.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    const uint64_t topicSize = GetU32(p), payloadSize = GetU32(p + 4);
    if (topicSize == 0 || topicSize > kMaxTopic || at + kOldHeaderBytes + topicSize + payloadSize > data.size()) break;
    std::string topic = data.substr(at + kOldHeaderBytes, topicSize);
    std::string payload = data.substr(at + kOldHeaderBytes + topicSize, payloadSize);
    if (topic.find('\0') != std::string::npos || payload.size() < 2 || payload.front() != '{' ||
        payload.back() != '}')
      break;
    records.emplace_back(std::move(topic), std::move(payload));
    at += kOldHeaderBytes + topicSize + payloadSize;
  }
  return records;
}

}  // namespace

uint64_t PublishQueue::RecordBytes(const std::string& topic, const std::string& payload) {
  return kRecordHeaderBytes + topic.size() + payload.size();
}

PublishQueue::PublishQueue(std::string folder, uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes == 0 ? kDefaultPublishQueueBytes : maxBytes) {
  ::mkdir(folder_.c_str(), 0700);
  // One program at a time: a second one appending to the same files would garble the first one's
  // records and hand out its seqs again.
  lockFd_ = ::open((folder_ + "/publish.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = lockFd_ >= 0 && errno == EWOULDBLOCK;
    error_ = busy ? "the publishing queue in " + folder_ +
                        " is in use by another program (two stations of one name?): messages are kept in memory only"
                  : "cannot open the publishing queue in " + folder_ + ": " + std::strerror(errno);
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  // Never through a link planted in the folder.
  fd_ = ::open((folder_ + "/publish.queue").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  headFd_ = ::open((folder_ + "/publish.head").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0 || headFd_ < 0) {
    error_ = "cannot open the publishing queue in " + folder_ + ": " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    if (headFd_ >= 0) ::close(headFd_);
    fd_ = headFd_ = -1;
    return;
  }
  Load();
}

PublishQueue::~PublishQueue() {
  if (fd_ >= 0) {
    Commit();
    ::close(fd_);
    ::close(headFd_);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool PublishQueue::ReadHead(uint64_t generation, uint64_t size, uint64_t& head) {
  char text[kHeadBytes + 1] = {};
  const ssize_t got = pread(headFd_, text, kHeadBytes, 0);
  if (got <= 0) return false;
  unsigned long long g = 0, offset = 0;
  unsigned sum = 0;
  int used = 0;
  if (std::sscanf(text, "%16llx %20llu%n", &g, &offset, &used) != 2 || std::sscanf(text + used, " %8x", &sum) != 1)
    return false;
  if (Crc(0, text, static_cast<size_t>(used)) != sum || g != generation) return false;
  if (offset < kFileHeaderBytes || offset > size) return false;
  head = offset;
  return true;
}

void PublishQueue::Load() {
  std::ifstream seqFile(folder_ + "/publish.seq");
  std::string line;
  while (std::getline(seqFile, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    seq_[line.substr(tab + 1)] = std::strtoull(line.substr(0, tab).c_str(), nullptr, 10);
  }

  struct stat st {};
  ::fstat(fd_, &st);
  const uint64_t size = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
  std::string header;
  ReadAll(fd_, header, 0, std::min(size, kFileHeaderBytes));
  const auto* mark = reinterpret_cast<const unsigned char*>(header.data());
  const bool ours = header.size() == kFileHeaderBytes && std::memcmp(mark, kFileMark, sizeof kFileMark) == 0;
  if (!ours) {
    const bool startOfOurs =
        std::memcmp(mark, kFileMark, std::min<size_t>(header.size(), sizeof kFileMark)) == 0;
    std::vector<std::pair<std::string, std::string>> old;
    if (!startOfOurs) {
      // Written in the layout before marks: what can be read of it is kept, in the current layout.
      char text[kHeadBytes + 1] = {};
      uint64_t oldHead = 0;
      if (pread(headFd_, text, kHeadBytes, 0) > 0) oldHead = std::strtoull(text, nullptr, 10);
      if (oldHead > size) oldHead = 0;
      std::string data;
      ReadAll(fd_, data, oldHead, size - oldHead);
      old = OldRecords(data);
    }
    if (old.empty()) {
      // Empty, or cut before its header was whole: nothing waits. The header is written with the
      // first record.
      if (size > 0) {
        Step("empty the file");
        if (::ftruncate(fd_, 0) != 0) problem_ = std::string("cannot empty the publishing queue: ") + std::strerror(errno);
      }
      committedHead_ = 0;
    } else if (!Rewrite(old)) {
      // Kept in memory: they go out once written.
      for (auto& m : old) {
        unwrittenBytes_ += RecordBytes(m.first, m.second);
        unwritten_.push_back(std::move(m));
      }
    }
    Bound();
    return;
  }

  generation_ = GetU64(mark + sizeof kFileMark);
  uint64_t storedHead = 0;
  const bool headRead = ReadHead(generation_, size, storedHead);
  // A head of another generation, or unreadable: the file is sent from its start.
  head_ = headRead ? storedHead : kFileHeaderBytes;

  std::string data;
  ReadAll(fd_, data, head_, size - head_);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  uint64_t at = 0, keptEnd = 0;
  while (at < data.size()) {
    std::string topic, payload;
    bool cut = false;
    const uint64_t n = ReadRecord(data, at, topic, payload, cut);
    if (n > 0) {
      waiting_.push_back({nextId_++, std::move(topic), std::move(payload)});
      entries_.push_back({n, false});
      at += n;
      keptEnd = at;
      continue;
    }
    // A sound record further on means damage here, not the end a kill cut short: the damaged bytes
    // are skipped with the record before them (or with the head), and counted.
    uint64_t next = at + 1;
    bool found = false;
    for (; next + kRecordHeaderBytes <= data.size(); ++next) {
      std::string t, p;
      bool c = false;
      if (GetU32(bytes + next) == kRecordMark && ReadRecord(data, next, t, p, c) > 0) {
        found = true;
        break;
      }
    }
    if (!found) break;
    ++skipped_;
    if (entries_.empty())
      head_ += next - at;
    else
      entries_.back().Size += next - at;
    at = next;
    keptEnd = at;
  }
  end_ = (headRead ? storedHead : kFileHeaderBytes) + keptEnd;
  if (end_ < size) {
    Step("cut the last record");
    if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0)
      problem_ = std::string("cannot cut the publishing queue's last record: ") + std::strerror(errno);
  }
  committedHead_ = headRead ? storedHead : ~0ull;
  if (skipped_ > 0)
    error_ = std::to_string(skipped_) + " damaged part(s) of the publishing queue in " + folder_ +
             " could not be read and were skipped";
  Bound();
  if (head_ != committedHead_) WriteHead();
}

uint64_t PublishQueue::NextSeq(const std::string& topic) {
  seqDirty_ = true;
  return ++seq_[topic];
}

void PublishQueue::Bound() {
  // Oldest out first while what waits is beyond the bound, those on disk before those in memory.
  while (WaitingBytes() > maxBytes_ && !waiting_.empty()) {
    const uint64_t id = waiting_.front().Id;
    if (!droppedIds_.empty() && droppedIds_.back().second + 1 == id) {
      droppedIds_.back().second = id;
    } else {
      droppedIds_.emplace_back(id, id);
      // Acknowledgements come within a send window of the drop: older runs are of no more use.
      if (droppedIds_.size() > 64) droppedIds_.pop_front();
    }
    head_ += entries_.front().Size;
    entries_.pop_front();
    waiting_.pop_front();
    ++dropped_;
  }
  while (WaitingBytes() > maxBytes_ && !unwritten_.empty()) {
    unwrittenBytes_ -= RecordBytes(unwritten_.front().first, unwritten_.front().second);
    unwritten_.pop_front();
    ++dropped_;
  }
}

void PublishQueue::Append(const std::vector<std::pair<std::string, std::string>>& messages) {
  for (const auto& [topic, payload] : messages) {
    if (fd_ < 0) {
      // In memory only: no file to keep them in.
      const uint64_t size = RecordBytes(topic, payload);
      waiting_.push_back({nextId_++, topic, payload});
      entries_.push_back({size, false});
      end_ += size;
    } else {
      unwrittenBytes_ += RecordBytes(topic, payload);
      unwritten_.emplace_back(topic, payload);
    }
  }
  Bound();
  Flush();
  Commit();
}

void PublishQueue::Flush() {
  if (fd_ < 0 || unwritten_.empty()) return;
  // The counters are kept before the messages that carry them: a kill in between can then leave a gap
  // in a topic's seq, never hand the same seq to two different readings.
  if (seqDirty_ && !SaveSeq()) return;
  if (end_ == 0 && !StartFile()) return;
  std::string block;
  for (const auto& [topic, payload] : unwritten_) PutRecord(block, topic, payload);
  Step("append records");
  if (!WriteAll(fd_, block.data(), block.size(), static_cast<off_t>(end_))) {
    const int why = errno;
    // Nothing of a failed write stays: the next one starts where this one did.
    if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
    }
    problem_ = std::string("cannot write the publishing queue in ") + folder_ + ": " + std::strerror(why) +
               "; the messages wait in memory";
    return;
  }
  for (auto& [topic, payload] : unwritten_) {
    const uint64_t size = RecordBytes(topic, payload);
    waiting_.push_back({nextId_++, std::move(topic), std::move(payload)});
    entries_.push_back({size, false});
  }
  unwritten_.clear();
  unwrittenBytes_ = 0;
  end_ += block.size();
  problem_.clear();
}

bool PublishQueue::SaveSeq() {
  std::string text;
  for (const auto& [topic, seq] : seq_) text += std::to_string(seq) + '\t' + topic + '\n';
  Step("store the counters");
  std::string why;
  if (!ReplaceFile(folder_ + "/publish.seq",
                   [&](HistoryStream& out, std::string* error) { return out.Write(text.data(), text.size(), error); },
                   &why)) {
    problem_ = "cannot store the publishing counters: " + why + "; the messages wait in memory";
    return false;
  }
  seqDirty_ = false;
  return true;
}

void PublishQueue::Acknowledge(uint64_t id) {
  if (id < FrontId()) {
    for (auto run = droppedIds_.begin(); run != droppedIds_.end(); ++run) {
      if (id < run->first || id > run->second) continue;
      // Delivered after all: once only, so the id leaves its run.
      if (dropped_ > 0) --dropped_;
      if (run->first == run->second) droppedIds_.erase(run);
      else if (id == run->first) ++run->first;
      else if (id == run->second) --run->second;
      else {
        const std::pair<uint64_t, uint64_t> before{run->first, id - 1};
        run->first = id + 1;
        droppedIds_.insert(run, before);
      }
      break;
    }
    return;
  }
  if (waiting_.empty()) return;
  const uint64_t index = id - waiting_.front().Id;
  if (index >= entries_.size()) return;
  entries_[index].Acked = true;
  while (!entries_.empty() && entries_.front().Acked) {
    head_ += entries_.front().Size;
    entries_.pop_front();
    waiting_.pop_front();
  }
}

bool PublishQueue::WriteHead() {
  char text[kHeadBytes + 1];
  int used = std::snprintf(text, sizeof text, "%016llx %llu", static_cast<unsigned long long>(generation_),
                           static_cast<unsigned long long>(head_));
  std::snprintf(text + used, sizeof text - static_cast<size_t>(used), " %08x", Crc(0, text, static_cast<size_t>(used)));
  used = static_cast<int>(std::strlen(text));
  std::memset(text + used, ' ', kHeadBytes - 1 - static_cast<size_t>(used));
  text[kHeadBytes - 1] = '\n';
  Step("store the head");
  // Left as it was on failure, and tried again at the next commit: an older head only sends again.
  if (!WriteAll(headFd_, text, kHeadBytes, 0)) return false;
  committedHead_ = head_;
  return true;
}

bool PublishQueue::StartFile() {
  // A new generation: a head stored for the file's earlier contents no longer applies.
  generation_ = NewGeneration();
  const std::string header = FileHeader(generation_);
  Step("start the file");
  if (!WriteAll(fd_, header.data(), header.size(), 0)) {
    problem_ = std::string("cannot write the publishing queue in ") + folder_ + ": " + std::strerror(errno);
    return false;
  }
  head_ = end_ = kFileHeaderBytes;
  WriteHead();
  return true;
}

bool PublishQueue::Reopen() {
  const int fd = ::open((folder_ + "/publish.queue").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd_);
  fd_ = fd;
  return true;
}

bool PublishQueue::Rewrite(const std::vector<std::pair<std::string, std::string>>& records) {
  // A file of the current layout with just these records, in place of the old one at once: a kill
  // leaves either.
  const uint64_t generation = NewGeneration();
  std::string block = FileHeader(generation);
  for (const auto& [topic, payload] : records) PutRecord(block, topic, payload);
  std::string why;
  Step("rewrite the file");
  if (!ReplaceFile(folder_ + "/publish.queue",
                   [&](HistoryStream& out, std::string* error) { return out.Write(block.data(), block.size(), error); },
                   &why) ||
      !Reopen()) {
    problem_ = "cannot rewrite the publishing queue: " + why;
    return false;
  }
  generation_ = generation;
  head_ = kFileHeaderBytes;
  end_ = block.size();
  waiting_.clear();
  entries_.clear();
  for (const auto& [topic, payload] : records) {
    waiting_.push_back({nextId_++, topic, payload});
    entries_.push_back({RecordBytes(topic, payload), false});
  }
  committedHead_ = ~0ull;
  WriteHead();
  return true;
}

void PublishQueue::Commit() {
  if (fd_ < 0) return;
  Flush();
  if (head_ == committedHead_) return;
  if (waiting_.empty() && unwritten_.empty()) {
    // Everything acknowledged: the file starts again from nothing. A kill after the cut finds an empty
    // file; after the new header, a head of another generation, which reads as the file's start.
    Step("empty the file");
    if (::ftruncate(fd_, 0) == 0) {
      end_ = head_ = committedHead_ = 0;
      return;
    }
    WriteHead();
    return;
  }
  if (head_ > maxBytes_ / 2 && head_ > end_ - head_) {
    Compact();
    return;
  }
  WriteHead();
}

void PublishQueue::Compact() {
  // The waiting records go to a new file of a new generation, which replaces the old one: a kill
  // before the replacement keeps the old file and its head, one after it finds a head of another
  // generation and sends the new file from its start, which is what waits.
  std::string records;
  if (!ReadAll(fd_, records, head_, end_ - head_)) {
    WriteHead();
    return;
  }
  const uint64_t generation = NewGeneration();
  const std::string header = FileHeader(generation);
  std::string why;
  Step("compact the file");
  if (!ReplaceFile(folder_ + "/publish.queue",
                   [&](HistoryStream& out, std::string* error) {
                     return out.Write(header.data(), header.size(), error) &&
                            out.Write(records.data(), records.size(), error);
                   },
                   &why) ||
      !Reopen()) {
    WriteHead();
    return;
  }
  generation_ = generation;
  head_ = kFileHeaderBytes;
  end_ = kFileHeaderBytes + records.size();
  WriteHead();
}

}  // namespace ostrevia
