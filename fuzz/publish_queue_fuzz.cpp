// Bytes as the publishing queue's files left behind by a kill or a damaged disk (publish.seq,
// publish.head, publish.queue): the queue opens over them without throwing, hands out only records
// that were written whole (nothing made up: a payload of the fuzzed file is one a record carried, with
// its check sum), never grows the file, and what it keeps, acknowledges and appends reads back the same
// when it is opened again. Layout: a byte of options, the sizes of the seq and head texts, the two texts,
// then the queue file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "publish/publish_queue.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    // In memory where there is a tmpfs: the target writes three files a run.
    std::string name = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    name += "/ostrevia-queue-fuzz-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    return name;
  }();
  static const bool removed = std::atexit([] { std::filesystem::remove_all(Folder()); }) == 0;
  (void)removed;
  return folder;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
  ::close(fd);
}

struct Kept {
  std::string topic, payload;
  bool operator==(const Kept&) const = default;
};

std::vector<Kept> Contents(const ostrevia::PublishQueue& queue) {
  std::vector<Kept> out;
  uint64_t bytes = 0, id = queue.FrontId();
  for (const auto& m : queue.Waiting()) {
    if (m.Id != id++) std::abort();  // ids count on without a gap
    out.push_back({m.Topic, m.Payload});
    bytes += ostrevia::PublishQueue::RecordBytes(m.Topic, m.Payload);
    if (m.Topic.empty()) std::abort();  // no record has an empty topic
  }
  if (bytes != queue.WaitingBytes() || id != queue.NextId()) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1 << 16) return 0;
  const uint8_t options = data[0];
  const size_t seqSize = data[1], headSize = data[2] % 24;
  data += 3;
  size -= 3;
  if (seqSize + headSize > size) return 0;
  const std::string& folder = Folder();
  Put(folder + "/publish.seq", data, seqSize);
  Put(folder + "/publish.head", data + seqSize, headSize);
  Put(folder + "/publish.queue", data + seqSize + headSize, size - seqSize - headSize);
  // Small bounds make appends drop the oldest, and acknowledgements compact the file.
  const uint64_t maxBytes = options & 0x80 ? 16 + (options & 0x3F) * 8 : 0;

  const uint64_t before = size - seqSize - headSize;
  std::vector<Kept> kept;
  try {
    ostrevia::PublishQueue queue(folder, maxBytes);
    // Opening says only why parts were skipped.
    if (!queue.Error().empty() && queue.Skipped() == 0) std::abort();
    kept = Contents(queue);
    // A record handed out was written whole: its bytes stand in the fuzzed file.
    const std::string file(reinterpret_cast<const char*>(data + seqSize + headSize), size - seqSize - headSize);
    for (const Kept& k : kept)
      if (file.find(k.topic + k.payload) == std::string::npos) std::abort();
    // Cut to its whole records: never longer than it was, never shorter than what waits. A file of
    // the layout before record marks is rewritten in the new one, whose file header and record
    // headers take at most 16 bytes and twice the old ones.
    const uint64_t after = std::filesystem::file_size(folder + "/publish.queue");
    const bool newLayout = file.rfind("OSTRQUE2", 0) == 0;
    const uint64_t most = newLayout ? before : 16 + 2 * before;
    if (after > most || after < queue.WaitingBytes()) std::abort();
  } catch (...) {
    std::abort();
  }
  {
    ostrevia::PublishQueue queue(folder, maxBytes);
    if (Contents(queue) != kept) std::abort();
    if (options & 1) {
      queue.Acknowledge(queue.FrontId());
      queue.Commit();
    }
    if (options & 2) queue.Acknowledge(queue.NextId() - 1);
    if (options & 4) {
      const std::string topic = kept.empty() ? "station/a" : kept.back().topic;
      // A damaged seq file may hold the largest counter, which wraps: no seq is checked here.
      const uint64_t seq = queue.NextSeq(topic);
      queue.Append({{topic, std::to_string(seq)}, {"station/status", std::string(options & 0x38, 'x')}});
    }
    if (options & 0x40) queue.Commit();
    if (!queue.Problem().empty()) std::abort();
    kept = Contents(queue);
  }
  ostrevia::PublishQueue queue(folder, maxBytes);
  if ((!queue.Error().empty() && queue.Skipped() == 0) || Contents(queue) != kept) std::abort();
  return 0;
}
