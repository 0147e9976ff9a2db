#include "publish/publish_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ostrevia {

namespace {

constexpr uint64_t kHeaderBytes = 8;   // topic length, payload length: two little-endian uint32
constexpr uint64_t kHeadBytes = 20;    // the head file: a decimal offset, blank-padded

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool WriteAll(int fd, const char* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

PublishQueue::PublishQueue(std::string folder, uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes == 0 ? kDefaultPublishQueueBytes : maxBytes) {
  ::mkdir(folder_.c_str(), 0700);
  // One program at a time: a second one appending to the same files would garble the first one's
  // records and hand out its seqs again.
  lockFd_ = ::open((folder_ + "/publish.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = lockFd_ >= 0 && errno == EWOULDBLOCK;
    error_ = busy ? "the publishing queue in " + folder_ +
                        " is in use by another program (two stations of one name?): messages are kept in memory only"
                  : "cannot open the publishing queue in " + folder_ + ": " + std::strerror(errno);
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  fd_ = ::open((folder_ + "/publish.queue").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  headFd_ = ::open((folder_ + "/publish.head").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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

void PublishQueue::Load() {
  std::ifstream seqFile(folder_ + "/publish.seq");
  std::string line;
  while (std::getline(seqFile, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    seq_[line.substr(tab + 1)] = std::strtoull(line.substr(0, tab).c_str(), nullptr, 10);
  }

  char headText[kHeadBytes + 1] = {};
  const ssize_t got = pread(headFd_, headText, kHeadBytes, 0);
  head_ = got > 0 ? std::strtoull(headText, nullptr, 10) : 0;
  const uint64_t storedHead = head_;
  struct stat st {};
  ::fstat(fd_, &st);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (head_ > size) head_ = 0;  // the file was emptied before the head was stored

  std::string data(size - head_, '\0');
  uint64_t done = 0;
  while (done < data.size()) {
    const ssize_t n = pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(head_ + done));
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  data.resize(done);
  uint64_t at = 0;
  while (at + kHeaderBytes <= data.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    const uint64_t topicSize = GetU32(p), payloadSize = GetU32(p + 4);
    const uint64_t recordSize = kHeaderBytes + topicSize + payloadSize;
    if (at + recordSize > data.size()) break;
    QueuedMessage m;
    m.Id = nextId_++;
    m.Topic = data.substr(at + kHeaderBytes, topicSize);
    m.Payload = data.substr(at + kHeaderBytes + topicSize, payloadSize);
    waiting_.push_back(std::move(m));
    entries_.push_back({recordSize, false});
    at += recordSize;
  }
  end_ = head_ + at;
  if (end_ < size && ::ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
    error_ = std::string("cannot cut the publishing queue's last record: ") + std::strerror(errno);
  }
  committedHead_ = head_;
  // A head past the end is stored as 0 at once: left in the file, it would skip the records appended
  // from 0 on, at the next opening, once the file has grown past it.
  if (storedHead != head_) WriteHead();
}

uint64_t PublishQueue::NextSeq(const std::string& topic) { return ++seq_[topic]; }

void PublishQueue::Append(const std::vector<std::pair<std::string, std::string>>& messages) {
  std::string block;
  for (const auto& [topic, payload] : messages) {
    const uint64_t recordSize = kHeaderBytes + topic.size() + payload.size();
    // Oldest out first while the new record would not fit.
    while (!waiting_.empty() && end_ - head_ + block.size() + recordSize > maxBytes_) {
      head_ += entries_.front().Size;
      entries_.pop_front();
      waiting_.pop_front();
      ++dropped_;
    }
    PutU32(block, static_cast<uint32_t>(topic.size()));
    PutU32(block, static_cast<uint32_t>(payload.size()));
    block += topic;
    block += payload;
    waiting_.push_back({nextId_++, topic, payload});
    entries_.push_back({recordSize, false});
  }
  // The counters are kept before the messages that carry them: a kill in between can then leave a gap
  // in a topic's seq, never hand the same seq to two different readings.
  SaveSeq();
  if (fd_ >= 0 && !WriteAll(fd_, block.data(), block.size(), static_cast<off_t>(end_))) {
    error_ = std::string("cannot write the publishing queue: ") + std::strerror(errno);
  }
  end_ += block.size();
  Commit();
}

void PublishQueue::SaveSeq() {
  if (fd_ < 0) return;
  std::string text;
  for (const auto& [topic, seq] : seq_) text += std::to_string(seq) + '\t' + topic + '\n';
  const std::string path = folder_ + "/publish.seq", temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool ok = WriteAll(fd, text.data(), text.size(), 0);
  ::close(fd);
  if (ok) std::rename(temp.c_str(), path.c_str());
}

void PublishQueue::Acknowledge(uint64_t id) {
  if (waiting_.empty() || id < waiting_.front().Id) return;
  const uint64_t index = id - waiting_.front().Id;
  if (index >= entries_.size()) return;
  entries_[index].Acked = true;
  while (!entries_.empty() && entries_.front().Acked) {
    head_ += entries_.front().Size;
    entries_.pop_front();
    waiting_.pop_front();
  }
}

void PublishQueue::WriteHead() {
  char text[kHeadBytes + 1];
  std::snprintf(text, sizeof text, "%-19llu\n", static_cast<unsigned long long>(head_));
  WriteAll(headFd_, text, kHeadBytes, 0);
  committedHead_ = head_;
}

void PublishQueue::Commit() {
  if (fd_ < 0 || head_ == committedHead_) return;
  if (waiting_.empty()) {
    // Everything acknowledged: the file starts again from nothing (emptied first, then the head, so
    // that a kill in between finds a head past the end, which reads as an empty queue).
    if (::ftruncate(fd_, 0) == 0) {
      head_ = end_ = 0;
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
  // The waiting records go to a new file, which replaces the old one. The head is set to 0 before the
  // rename: a kill in between sends the acknowledged records of the old file again, losing none.
  const std::string path = folder_ + "/publish.queue", temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    WriteHead();
    return;
  }
  std::string buffer(1 << 20, '\0');
  uint64_t at = head_, out = 0;
  bool ok = true;
  while (ok && at < end_) {
    const ssize_t n = pread(fd_, buffer.data(), std::min<uint64_t>(buffer.size(), end_ - at), static_cast<off_t>(at));
    if (n <= 0) {
      ok = false;
      break;
    }
    ok = WriteAll(fd, buffer.data(), static_cast<size_t>(n), static_cast<off_t>(out));
    at += static_cast<uint64_t>(n);
    out += static_cast<uint64_t>(n);
  }
  if (!ok) {
    ::close(fd);
    ::unlink(temp.c_str());
    WriteHead();
    return;
  }
  const uint64_t oldHead = head_;
  head_ = 0;
  WriteHead();
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    ::close(fd);
    head_ = oldHead;
    WriteHead();
    return;
  }
  ::close(fd_);
  fd_ = fd;
  end_ = out;
}

}  // namespace ostrevia
