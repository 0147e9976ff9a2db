// The live read and the logger's information reads against a scripted device on a pseudo-terminal:
// a register map that answers code-3 reads, and registers that stay silent, so every request the
// reads make can be checked.
#include "devices/device_reads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "base/network_lock.h"
#include "devices/device_list.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "support/pty_peer.h"

namespace ostrevia {
namespace {

using test::Answer;
using test::Bytes;
using test::PtyPeer;
using test::WithCrc;

struct Request {
  uint16_t start, count;
  friend bool operator==(const Request&, const Request&) = default;
};

class LiveRead : public ::testing::Test {
 protected:
  static constexpr uint8_t kAddress = 7;

  void SetUp() override {
    UseDefaultDriverFolders();
    peer_.SetResponder([this](const Bytes& request) { return Respond(request); });
    Link().line.Timeout = 10;  // a silent register costs little
    ASSERT_TRUE(Link().OpenDriverPath(peer_.SlavePath(), 57600)) << Link().OpenError();
  }
  void TearDown() override { DDM_CloseDriver(); }

  Answer Respond(const Bytes& request) {
    std::lock_guard lock(mutex_);
    if (request[0] != kAddress || request[1] != 3) return {};
    const uint16_t start = static_cast<uint16_t>(request[2] << 8 | request[3]);
    const uint16_t count = static_cast<uint16_t>(request[4] << 8 | request[5]);
    Bytes reply{kAddress, 3, static_cast<uint8_t>(2 * count)};
    for (uint32_t r = start; r < uint32_t{start} + count; ++r) {
      if (silent_.contains(static_cast<uint16_t>(r))) return {};
      const auto word = registers_.find(static_cast<uint16_t>(r));
      if (word == registers_.end()) return {{WithCrc({kAddress, 0x83, 2})}};  // illegal address
      reply.push_back(static_cast<uint8_t>(word->second >> 8));
      reply.push_back(static_cast<uint8_t>(word->second & 0xFF));
    }
    return {{WithCrc(reply)}};
  }

  void Set(uint16_t reg, uint16_t value) {
    std::lock_guard lock(mutex_);
    registers_[reg] = value;
  }
  void SetRange(uint16_t first, std::initializer_list<uint16_t> values) {
    for (uint16_t value : values) Set(first++, value);
  }
  void Silence(uint16_t reg) {
    std::lock_guard lock(mutex_);
    silent_.insert(reg);
  }
  void Unsilence() {
    std::lock_guard lock(mutex_);
    silent_.clear();
  }
  // The code-3 requests received since the last call.
  std::vector<Request> TakeRequests() {
    std::vector<Request> out;
    const auto all = peer_.Requests();
    for (size_t i = seen_; i < all.size(); ++i) {
      const Bytes& f = all[i];
      EXPECT_EQ(f[0], kAddress);
      EXPECT_EQ(f[1], 3);
      out.push_back({static_cast<uint16_t>(f[2] << 8 | f[3]), static_cast<uint16_t>(f[4] << 8 | f[5])});
    }
    seen_ = all.size();
    return out;
  }

  Device& Make(const std::string& type) { return devices_.CreateFromEntry({type, type, type, kAddress, 1, 57600}); }
  int Read(Device& device) {
    std::lock_guard lock(NetworkLock());
    return ReadDeviceValues(device);
  }
  static float Value(const Device& device, int k) { return device.Values[k][0]; }
  static double Time(const Device& device, int k) { return device.Times[k][0]; }

  std::mutex mutex_;
  std::map<uint16_t, uint16_t> registers_;
  std::set<uint16_t> silent_;
  PtyPeer peer_;  // last: its thread reads the fields above until it is destroyed
  size_t seen_ = 0;
  DeviceList devices_;
};

TEST_F(LiveRead, VextranoQcMixesSigned16BitWordsAndUnsigned32BitCounters) {
  for (uint16_t r = 200; r < 218; ++r) Set(r, 0);
  Set(200, 1234);
  Set(202, 0xFFFE);                  // Entrada Analógica 3: -2
  SetRange(210, {0x0001, 0x86A0});   // Contador 1: 100000
  SetRange(212, {0x0000, 0xFFFE});   // Contador 2: 65534, not -2
  SetRange(216, {0x8000, 0x0000});   // Contador 4: 2^31, no sign

  Device& qc = Make("Vextrano_QC");
  ASSERT_EQ(Read(qc), 0);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{200, 18}}));  // the block reaches the counters
  EXPECT_EQ(Value(qc, 0), 1234);
  EXPECT_EQ(Value(qc, 2), -2);
  EXPECT_EQ(Value(qc, 4), 100000);
  EXPECT_EQ(Value(qc, 5), 65534);
  EXPECT_EQ(Value(qc, 7), 2147483648.0f);
  EXPECT_TRUE(qc.HasData);
}

TEST_F(LiveRead, VextranoQcKeepsEachCountExactBesideItsFloat) {
  for (uint16_t r = 200; r < 218; ++r) Set(r, 0);
  Set(200, 0x7FFF);
  SetRange(210, {0x0283, 0x0286});  // Contador 1: 42140294, which a float holds as 42140296
  SetRange(214, {0xFFFF, 0xFFFF});  // Contador 3: 2^32 - 1
  Device& qc = Make("Vextrano_QC");
  ASSERT_EQ(Read(qc), 0);
  EXPECT_EQ(Value(qc, 4), 42140296.0f);
  EXPECT_EQ(qc.ExactReading[4], 42140294);
  EXPECT_EQ(qc.ExactReading[5], 0);
  EXPECT_EQ(qc.ExactReading[6], 4294967295);
  EXPECT_FALSE(qc.ExactReading[0].has_value());  // a word the float holds as it is

  // A failed read leaves no count behind: the no-value marker alone.
  Silence(205);
  EXPECT_EQ(Read(qc), 1);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Value(qc, k), kNoValue) << k;
    EXPECT_FALSE(qc.ExactReading[k].has_value()) << k;
  }
}

TEST_F(LiveRead, K740HumReadsTwoBlocksAndTakesTheFirstTwoWordsOfEach) {
  SetRange(1, {253, 655, 250, 600, 0, 0});
  Device& hum = Make("K740_HUM");
  ASSERT_EQ(Read(hum), 0);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{1, 2}, {3, 4}}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Value(hum, k), (std::array<float, 4>{253, 655, 250, 600}[k])) << k;

  // When block B fails, block A's values are not kept either.
  Silence(5);
  EXPECT_EQ(Read(hum), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Value(hum, k), kNoValue) << k;
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{1, 2}, {3, 4}, {3, 4}, {3, 4}}));
  EXPECT_EQ(CommStatus, 8);
}

TEST_F(LiveRead, K740WithAFailingSecondChannelKeepsTheFirstAndMarksTheRest) {
  SetRange(1, {215, 300});
  Set(5, 480);
  Device& k740 = Make("K740");
  ASSERT_EQ(Read(k740), 0);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{1, 1}, {2, 1}, {5, 1}}));
  // Each channel keeps its own time: under a slow build the three reads may straddle a second.
  const double before = Time(k740, 1);
  const double beforeThird = Time(k740, 2);
  ASSERT_GT(before, 0);

  Set(1, 216);
  Silence(2);
  EXPECT_EQ(Read(k740), 1);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{1, 1}, {2, 1}, {2, 1}, {2, 1}}));  // channel 3 not asked
  EXPECT_EQ(Value(k740, 0), 216);
  EXPECT_EQ(Value(k740, 1), kNoValue);
  EXPECT_EQ(Value(k740, 2), kNoValue);
  EXPECT_EQ(Time(k740, 1), before);
  EXPECT_EQ(Time(k740, 2), beforeThird);
  EXPECT_GE(Time(k740, 0), before);
}

TEST_F(LiveRead, OtherTypesReadOneBlockAndPlaceEachChannelByItsOffset) {
  SetRange(512, {101, 102, 201, 202, 301, 302});
  Device& lop = Make("K74x_LOP");
  ASSERT_EQ(Read(lop), 0);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{512, 6}}));
  // Laço 1: temperature, setpoint, output; then Laço 2.
  const float expected[] = {101, 201, 301, 102, 202, 302};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Value(lop, k), expected[k]) << lop.ChannelNames[k];
}

TEST_F(LiveRead, AFailedBlockMarksEveryChannelAndKeepsTheirTimes) {
  for (uint16_t r = 100; r < 110; ++r) Set(r, static_cast<uint16_t>(r * 3));
  Set(108, 0x8001);  // digital image with the top bit set reads as a signed word
  Device& io = Make("Vextrano");
  ASSERT_EQ(Read(io), 0);
  EXPECT_EQ(Value(io, 8), -32767);
  std::vector<double> times;
  for (int k = 0; k < 10; ++k) times.push_back(Time(io, k));

  Silence(104);
  EXPECT_EQ(Read(io), 1);
  EXPECT_EQ(CommStatus, 8);
  EXPECT_EQ(TakeRequests().size(), 1u + 3u);  // the good pass, then three attempts
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(Value(io, k), kNoValue);
    EXPECT_EQ(Time(io, k), times[k]);
  }
  Unsilence();
  EXPECT_EQ(Read(io), 0);
  EXPECT_EQ(Value(io, 0), 300);
}

TEST_F(LiveRead, TimesOfReadingCarryTheirMilliseconds) {
  for (uint16_t r = 0; r < 8; ++r) Set(r, r);
  Device& logger = Make("Murlentrack");
  ASSERT_EQ(Read(logger), 0);
  const double first = Time(logger, 0);
  EXPECT_NEAR(first, TimeOfReading(), 2.0 / 86400);
  // Two reads within one second are two readings: their times differ.
  ASSERT_EQ(Read(logger), 0);
  EXPECT_GT(Time(logger, 0), first);
}

TEST_F(LiveRead, ATypeWithoutDriverIsNotReadAtAll) {
  Device& ghost = Make("Fantasma");
  EXPECT_EQ(ghost.ChannelCount, 0);
  EXPECT_EQ(Read(ghost), 1);
  EXPECT_EQ(CommStatus, kStatusNoDriver);
  EXPECT_FALSE(ghost.HasData);
  EXPECT_TRUE(TakeRequests().empty());

  // A device whose driver went away after it was created is not read either.
  Device& gone = Make("K740");
  gone.TypeName = "Fantasma";
  EXPECT_EQ(Read(gone), 1);
  EXPECT_TRUE(TakeRequests().empty());
}

// The logger's registers as the information reads see them.
class LoggerInfo : public LiveRead {
 protected:
  void SetUp() override {
    LiveRead::SetUp();
    for (uint16_t r = 0; r < 200; ++r) Set(r, 0);
    Set(199, 57);
    // Channels 1, 2 and 4 enabled; channel 2 in Fahrenheit; input types 8, 0, 18, 19.
    SetRange(17, {0x80 | 8, 0x80 | 0x20 | 0, 18, 0x80 | 19, 0, 0, 0, 0x1F});
    SetRange(76, {'A' << 8 | 'B', 'C' << 8 | 0, 'X' << 8 | 'Y'});
    SetRange(84 + 4 * 3, {'N' << 8 | 'i', 'v' << 8 | 'e', 'l' << 8 | ' ', '1' << 8 | '2'});  // full 8 characters
    SetRange(116 + 4 * 3, {'m' << 8 | 0xB3, 0, 0, 0});                                    // "m³" in Windows-1252
    Set(152, 2 << 6 | 1 << 4);  // channel 3: 1 decimal; channel 4: 2
  }
  Device logger_ = [] {
    Device device;
    device.TypeName = "Murlentrack";
    device.SlaveAddress = kAddress;
    return device;
  }();
};

TEST_F(LoggerInfo, ReadsFirmwareEnablesInputTypesTagsUnitsAndDecimals) {
  std::lock_guard lock(NetworkLock());
  std::string text;
  EXPECT_EQ(ReadFirmwareVersion(logger_, text), 0);
  EXPECT_EQ(text, "057");
  EXPECT_EQ(ReadDeviceTag(logger_, text), 0);
  EXPECT_EQ(text, "ABC");

  std::array<bool, 8> enabled{};
  EXPECT_EQ(ReadChannelEnables(logger_, enabled), 1);
  EXPECT_EQ(enabled, (std::array<bool, 8>{true, true, false, true, false, false, false, false}));

  int code = -1;
  const int codes[] = {8, 0, 18, 19, 0, 0, 0, 31};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ReadChannelInputType(logger_, i, code), 0);
    EXPECT_EQ(code, codes[i]) << i;
  }

  std::string tag, unit;
  int decimals = -1;
  EXPECT_EQ(ReadChannelTagUnit(logger_, 3, tag, unit, decimals), 0);
  EXPECT_EQ(tag, "Nivel 12");
  EXPECT_EQ(unit, "m\u00B3");
  EXPECT_EQ(decimals, 2);
  EXPECT_EQ(ReadChannelTagUnit(logger_, 2, tag, unit, decimals), 0);
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(tag, "");

  TakeRequests();
  EXPECT_EQ(ReadChannelTagUnit(logger_, 0, tag, unit, decimals), 0);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{17, 8}, {84, 70}}));
  EXPECT_EQ(ReadDeviceTag(logger_, text), 0);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{76, 16}}));
}

TEST_F(LoggerInfo, ASilentLoggerGivesTheFailureResults) {
  Silence(17);
  Silence(76);
  Silence(199);
  std::lock_guard lock(NetworkLock());
  std::string text = "x";
  EXPECT_EQ(ReadFirmwareVersion(logger_, text), 1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadDeviceTag(logger_, text), 1);
  EXPECT_EQ(text, "");
  std::array<bool, 8> enabled;
  enabled.fill(true);
  EXPECT_EQ(ReadChannelEnables(logger_, enabled), 0);  // this one reports success as 1
  EXPECT_EQ(enabled, (std::array<bool, 8>{}));
  int code = 5;
  EXPECT_EQ(ReadChannelInputType(logger_, 1, code), 1);
  EXPECT_EQ(code, 0);

  // The tag and unit registers are asked only after the channel registers answered.
  TakeRequests();
  std::string tag = "t", unit = "u";
  int decimals = 3;
  EXPECT_EQ(ReadChannelTagUnit(logger_, 0, tag, unit, decimals), 1);
  EXPECT_EQ(TakeRequests(), (std::vector<Request>{{17, 8}, {17, 8}, {17, 8}}));
  EXPECT_EQ(tag, "");
  EXPECT_EQ(unit, "");
  EXPECT_EQ(decimals, 0);
}

TEST(StatusLine, CommunicationErrorText) {
  EXPECT_EQ(CommErrorText(8), "Erro de comunicação Código 8");
  SetCommStatusText(CommErrorText(7));
  EXPECT_EQ(CommStatusText(), "Erro de comunicação Código 7");
  SetCommStatusText("");
  EXPECT_EQ(CommStatusText(), "");
}

}  // namespace
}  // namespace ostrevia
