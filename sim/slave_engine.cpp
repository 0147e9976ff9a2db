#include "slave_engine.h"

#include <algorithm>

#include "link/crc16.h"
#include "logger_device.h"
#include "request_assembler.h"

namespace ostrevia::sim {
namespace {

constexpr uint16_t kMaxReadRegisters = 125;

uint16_t Be16(std::span<const uint8_t> f, size_t at) { return static_cast<uint16_t>(f[at] << 8 | f[at + 1]); }
uint32_t Be32(std::span<const uint8_t> f, size_t at) {
  return static_cast<uint32_t>(f[at]) << 24 | static_cast<uint32_t>(f[at + 1]) << 16 | static_cast<uint32_t>(f[at + 2]) << 8 |
         f[at + 3];
}
void PutBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

void AppendCrc(std::vector<uint8_t>& frame) {
  const uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool CrcMatches(std::span<const uint8_t> frame) {
  if (frame.size() < 3) return false;
  const uint16_t crc = Crc16(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

std::string_view FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNoReply: return "no reply";
    case FaultKind::kBadCrc: return "bad CRC";
    case FaultKind::kCutShort: return "cut short";
    case FaultKind::kOtherAddress: return "other address";
    case FaultKind::kExceptionReply: return "exception reply";
    case FaultKind::kTrailingGarbage: return "trailing garbage";
    case FaultKind::kLateReply: return "late reply";
  }
  return "?";
}

SlaveEngine::SlaveEngine(const SimOptions& options) : options_(options), rng_(options.seed) {}

void SlaveEngine::SetOptions(const SimOptions& options) {
  if (options.seed != options_.seed) rng_.seed(options.seed);
  options_ = options;
  for (auto& [address, device] : devices_) device->SetSteady(options_.steady);
}

bool SlaveEngine::AddDevice(uint8_t address, std::string_view type, std::string* error) {
  const DeviceModel* model = FindDeviceModel(type);
  if (!model) {
    if (error) *error = "unknown device type \"" + std::string(type) + "\"";
    return false;
  }
  if (address < 1 || address > 247) {
    if (error) *error = "a device address is 1..247";
    return false;
  }
  return AddDevice(model->create(address), error);
}

bool SlaveEngine::AddDevice(std::unique_ptr<SimDevice> device, std::string* error) {
  const uint8_t address = device->Address();
  if (address < 1 || address > 247) {
    if (error) *error = "a device address is 1..247";
    return false;
  }
  if (devices_.count(address)) {
    if (error) *error = "address " + std::to_string(address) + " is taken twice";
    return false;
  }
  device->SetSteady(options_.steady);
  devices_[address] = std::move(device);
  return true;
}

SimDevice* SlaveEngine::Device(uint8_t address) {
  auto it = devices_.find(address);
  return it == devices_.end() ? nullptr : it->second.get();
}

std::vector<uint8_t> SlaveEngine::Addresses() const {
  std::vector<uint8_t> out;
  for (const auto& [address, device] : devices_) out.push_back(address);
  return out;
}

uint64_t SlaveEngine::RequestCount(uint8_t address) const {
  auto it = request_counts_.find(address);
  return it == request_counts_.end() ? 0 : it->second;
}

size_t SlaveEngine::ExpectedReplyLength(std::span<const uint8_t> request) {
  if (request.size() < 2) return 5;
  const size_t length = RequestLength(request[1]);
  if (length == 0 || request.size() < length) return 5;
  switch (request[1]) {
    case 3: return 2 * static_cast<size_t>(Be16(request, 4)) + 5;
    case 112: return 6;
    case 114: return static_cast<size_t>(std::min<uint64_t>(2ULL * Be32(request, 6) + 8, 65535));
    default: return 8;
  }
}

std::chrono::milliseconds SlaveEngine::DefaultLateDelay(uint32_t baud, size_t request_bytes, size_t reply_bytes) {
  // The master's read budget: 50 ms pause + bytes x per-byte + constant part + the default 150 ms setting.
  int per_byte = 2, constant = 2;
  if (baud <= 1200) per_byte = 32, constant = 48;
  else if (baud <= 2400) per_byte = 16, constant = 24;
  else if (baud <= 4800) per_byte = 8, constant = 12;
  else if (baud <= 9600) per_byte = 4, constant = 6;
  else if (baud <= 19200) per_byte = 3, constant = 3;
  const auto budget = 50 + static_cast<int64_t>(request_bytes + reply_bytes) * per_byte + constant + 150;
  return std::chrono::milliseconds{budget + 250};
}

std::optional<SlaveReply> SlaveEngine::Handle(std::span<const uint8_t> frame, double seconds) {
  ++stats_.frames;
  if (frame.size() < 4 || !CrcMatches(frame)) {
    ++stats_.bad_crc;
    return std::nullopt;
  }
  const uint8_t address = frame[0], function = frame[1];
  const size_t length = RequestLength(function);
  if (length != 0 && frame.size() != length) {
    ++stats_.malformed;
    return std::nullopt;
  }
  if (address == 0) {
    ++stats_.broadcasts;
    if (function == 5 || function == 6 || function == 113) {
      for (auto& [a, device] : devices_) Answer(*device, frame, seconds);
    }
    return std::nullopt;
  }
  SimDevice* device = Device(address);
  if (!device) {
    ++stats_.not_ours;
    return std::nullopt;
  }
  ++stats_.requests;
  ++request_counts_[address];
  if (served_.size() >= kServedRequestLog) served_.erase(served_.begin(), served_.begin() + kServedRequestLog / 2);
  ServedRequest served{address, function, 0, 0};
  if (function == 114) {
    served.start = Be32(frame, 2);
    served.count = Be32(frame, 6);
  } else if (frame.size() >= 6) {
    served.start = Be16(frame, 2);
    served.count = Be16(frame, 4);
  }
  served_.push_back(served);
  SlaveReply reply;
  reply.address = address;
  reply.bytes = Answer(*device, frame, seconds);
  reply.delay = options_.reply_delay;
  ApplyFault(reply, frame);
  return reply;
}

std::vector<uint8_t> SlaveEngine::Answer(SimDevice& device, std::span<const uint8_t> f, double seconds) {
  const uint8_t address = f[0], function = f[1];
  std::vector<uint8_t> out{address, function};
  auto exception = [&](uint8_t code) {
    ++stats_.exceptions;
    std::vector<uint8_t> e{address, static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(e);
    return e;
  };
  auto echo = [&] {
    std::vector<uint8_t> e(f.begin(), f.begin() + 6);
    AppendCrc(e);
    return e;
  };
  uint8_t code = kNoException;
  switch (function) {
    case 3: {
      const uint16_t start = Be16(f, 2), count = Be16(f, 4);
      if (count == 0 || count > kMaxReadRegisters) return exception(kIllegalDataValue);
      std::vector<uint16_t> words(count);
      if ((code = device.ReadHolding(start, count, seconds, words.data()))) return exception(code);
      out.push_back(static_cast<uint8_t>(2 * count));
      for (uint16_t w : words) PutBe16(out, w);
      break;
    }
    case 5: {
      const uint16_t value = Be16(f, 4);
      if (value != 0xFF00 && value != 0x0000) return exception(kIllegalDataValue);
      if ((code = device.WriteCoil(Be16(f, 2), value == 0xFF00))) return exception(code);
      return echo();
    }
    case 6:
      if ((code = device.WriteRegister(Be16(f, 2), Be16(f, 4)))) return exception(code);
      return echo();
    case 112: {
      uint16_t word = 0;
      if ((code = device.ReadCalibration(Be16(f, 2), &word))) return exception(code);
      PutBe16(out, word);
      break;
    }
    case 113:
      if ((code = device.WriteCalibration(Be16(f, 2), Be16(f, 4)))) return exception(code);
      return echo();
    case 114: {
      const uint32_t start = Be32(f, 2), count = Be32(f, 6);
      // Room for at most one block; a device refuses larger counts before writing.
      std::vector<uint16_t> words(std::min<uint32_t>(count, LoggerDevice::kMaxBlockWords));
      if ((code = device.ReadMemory(start, count, words.data()))) return exception(code);
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(count >> shift));
      for (uint16_t w : words) PutBe16(out, w);
      break;
    }
    default: return exception(kIllegalFunction);
  }
  AppendCrc(out);
  return out;
}

std::vector<FaultKind> SlaveEngine::FaultChoices() const {
  if (!options_.fault_kinds.empty()) return options_.fault_kinds;
  return {kAllFaultKinds.begin(), kAllFaultKinds.end()};
}

void SlaveEngine::ApplyFault(SlaveReply& reply, std::span<const uint8_t> request) {
  if (options_.fault_rate <= 0) return;
  if (options_.fault_rate < 1 && std::uniform_real_distribution<double>(0, 1)(rng_) >= options_.fault_rate) return;
  const auto choices = FaultChoices();
  const FaultKind kind = choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(rng_)];
  auto& bytes = reply.bytes;
  auto random_byte = [&](int low, int high) {
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(low, high)(rng_));
  };
  switch (kind) {
    case FaultKind::kNoReply: bytes.clear(); break;
    case FaultKind::kBadCrc: bytes.back() ^= random_byte(1, 255); break;
    case FaultKind::kCutShort:
      bytes.resize(std::uniform_int_distribution<size_t>(1, bytes.size() - 1)(rng_));
      break;
    case FaultKind::kOtherAddress: {
      uint8_t other = random_byte(1, 246);
      if (other >= reply.address) ++other;
      bytes[0] = other;
      bytes.resize(bytes.size() - 2);
      AppendCrc(bytes);
      break;
    }
    case FaultKind::kExceptionReply: {
      const size_t length = std::max<size_t>(ExpectedReplyLength(request), 5);
      bytes = {reply.address, static_cast<uint8_t>(request[1] | 0x80), kDeviceFailure};
      bytes.resize(length - 2, 0);
      AppendCrc(bytes);
      break;
    }
    case FaultKind::kTrailingGarbage: {
      const int extra = std::uniform_int_distribution<int>(1, 16)(rng_);
      for (int i = 0; i < extra; ++i) bytes.push_back(random_byte(0, 255));
      break;
    }
    case FaultKind::kLateReply: {
      const auto late = options_.late_reply.count() > 0
                            ? options_.late_reply
                            : DefaultLateDelay(options_.baud, request.size(), bytes.size());
      reply.delay += std::chrono::duration_cast<std::chrono::microseconds>(late);
      reply.late = true;
      break;
    }
  }
  reply.fault = kind;
  ++stats_.faults[static_cast<size_t>(kind)];
  stats_.last_fault = kind;
}

}  // namespace ostrevia::sim
