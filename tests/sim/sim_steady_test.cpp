// SimOptions::steady (ostrevia-sim --steady): every register that moves stands still at a value of its
// own, from its register and the device's address, inside what the register may hold; writes go on working.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "logger_device.h"
#include "sim_test_port.h"
#include "slave_engine.h"

namespace ostrevia::sim {
namespace {

using namespace simtest;

// The registers a live read of each type decodes (drivers/README.md), and which of them are plain numbers
// (the others are flags or bit images, which need not differ from device to device).
struct TypeMap {
  const char* type;
  std::vector<uint16_t> registers;
  std::set<uint16_t> not_numbers;
};

const std::vector<TypeMap>& Types() {
  static const std::vector<TypeMap> types = {
      {"generic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {"Murlentrack", {0, 1, 2, 3, 4, 5, 6, 7}, {}},
      {"Vextrano", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, {108, 109}},
      {"Vextrano_QC", {200, 201, 202, 203, 210, 211, 212, 213, 214, 215, 216, 217}, {}},
      {"K740", {1, 2, 5}, {}},
      {"K740_HUM", {1, 2, 3, 4, 5, 6}, {5, 6}},
      {"K74x_LOP", {512, 513, 514, 515, 516, 517}, {}},
  };
  return types;
}

class Steady : public ::testing::Test {
 protected:
  static SimOptions SteadyOptions(bool steady = true) {
    SimOptions options;
    options.steady = steady;
    return options;
  }

  // One register read with code 3 (one at a time, as the K740 needs); nullopt for an exception or no reply.
  static std::optional<uint16_t> Read(SlaveEngine& engine, uint8_t address, uint16_t reg, double seconds) {
    const auto reply = engine.Handle(ReadRequest(address, reg, 1), seconds);
    if (!reply || reply->bytes.size() != 7 || reply->bytes[1] != 3) return std::nullopt;
    return static_cast<uint16_t>(reply->bytes[3] << 8 | reply->bytes[4]);
  }
  static std::vector<uint16_t> ReadAll(SlaveEngine& engine, uint8_t address, const TypeMap& map, double seconds) {
    std::vector<uint16_t> words;
    for (uint16_t reg : map.registers) {
      const auto word = Read(engine, address, reg, seconds);
      EXPECT_TRUE(word) << map.type << " at " << int{address} << ", register " << reg;
      words.push_back(word.value_or(0));
    }
    return words;
  }
  static bool Write(SlaveEngine& engine, uint8_t address, uint16_t reg, uint16_t value) {
    const Bytes request = WriteRequest(address, reg, value);
    const auto reply = engine.Handle(request, 1);
    return reply && reply->bytes == request;
  }
};

constexpr double kTimes[] = {0, 0.6, 3.7, 9.99, 61.2, 1234.5, 3 * 86400.0 + 17};

// Every address of every type: the values stand still, the registers of a device all differ, and a
// register differs from one address to another across all types (where it is a plain number).
TEST_F(Steady, ValuesStandStillAndDifferByRegisterAndByAddress) {
  // register -> value -> the addresses serving it there
  std::map<uint16_t, std::map<uint16_t, std::set<int>>> seen;
  for (const TypeMap& map : Types()) {
    SCOPED_TRACE(map.type);
    SlaveEngine engine(SteadyOptions());
    std::vector<uint8_t> addresses;
    if (std::string(map.type) == "Murlentrack") {
      addresses = {1, 2, 99, 100, 101, 200, 246, 247};  // each logger holds a memory: a few addresses only
    } else {
      for (int a = 1; a <= 247; ++a) addresses.push_back(static_cast<uint8_t>(a));
    }
    for (uint8_t a : addresses) {
      std::string error;
      ASSERT_TRUE(engine.AddDevice(a, map.type, &error)) << error;
    }
    for (uint8_t a : addresses) {
      SCOPED_TRACE("address " + std::to_string(a));
      const std::vector<uint16_t> first = ReadAll(engine, a, map, kTimes[0]);
      for (double t : kTimes) EXPECT_EQ(ReadAll(engine, a, map, t), first) << "at " << t << " s";
      EXPECT_EQ(std::set<uint16_t>(first.begin(), first.end()).size(), first.size()) << "two registers alike";
      for (size_t i = 0; i < first.size(); ++i) {
        if (!map.not_numbers.contains(map.registers[i])) seen[map.registers[i]][first[i]].insert(a);
      }
    }
  }
  for (const auto& [reg, values] : seen) {
    for (const auto& [value, where] : values) {
      EXPECT_EQ(where.size(), 1u) << "register " << reg << " holds " << value << " at " << where.size() << " addresses";
    }
  }
}

// The rule of each type (sim/README.md, "Steady values"), and what the register may hold.
TEST_F(Steady, EachRegisterHoldsItsRuleWithinItsRange) {
  SlaveEngine engine(SteadyOptions());
  const uint8_t a = 37;
  const std::vector<std::pair<uint8_t, const char*>> devices = {{1, "generic"},  {2, "Murlentrack"}, {a, "Vextrano"},
                                                                {4, "Vextrano_QC"}, {5, "K740"},      {6, "K740_HUM"},
                                                                {7, "K74x_LOP"}};
  for (const auto& [address, type] : devices) {
    std::string error;
    ASSERT_TRUE(engine.AddDevice(address, type, &error)) << error;
  }
  const auto read = [&](uint8_t address, uint16_t reg) { return Read(engine, address, reg, 42.5).value_or(0xDEAD); };
  const auto word = [](int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); };

  for (uint16_t r = 0; r < 10; ++r) EXPECT_EQ(read(1, r), 1010 + r);
  EXPECT_EQ(read(1, 10), 10);  // the memory part is untouched

  auto* logger = dynamic_cast<LoggerDevice*>(engine.Device(2));
  ASSERT_TRUE(logger);
  for (uint16_t r = 0; r < 8; ++r) {
    const auto value = static_cast<int16_t>(read(2, r));
    EXPECT_EQ(value, 100 * r + 2);
    const auto& channel = logger->Setup().channels[r];
    EXPECT_GE(value, channel.lower_limit) << "channel " << r + 1;
    EXPECT_LE(value, channel.upper_limit) << "channel " << r + 1;
  }

  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(read(a, 100 + i), 1000 * (i + 1) + a);
    EXPECT_LE(read(a, 100 + i), 10000);  // counts over the input's range
  }
  EXPECT_EQ(read(a, 108), 0xA500 | a);
  EXPECT_EQ(read(a, 109), 0x5A00 | a);

  EXPECT_EQ(read(4, 200), 1004);
  EXPECT_EQ(read(4, 201), word(-2004));
  EXPECT_EQ(read(4, 202), 3004);
  EXPECT_EQ(read(4, 203), word(-4004));
  EXPECT_EQ(read(4, 204), 1);  // status: running
  for (uint32_t k = 1; k <= 4; ++k) {
    const uint16_t high = read(4, static_cast<uint16_t>(208 + 2 * k));
    const uint16_t low = read(4, static_cast<uint16_t>(209 + 2 * k));
    EXPECT_EQ(high, 0x3000 * k + 4) << "counter " << k;
    EXPECT_EQ(low, 0x100 * k + 4) << "counter " << k;
    const uint32_t value = uint32_t{high} << 16 | low;
    EXPECT_EQ(value >= 0x80000000u, k >= 3) << "counter " << k;  // two of them read as unsigned only
  }

  EXPECT_EQ(read(5, 1), 105);
  EXPECT_EQ(read(5, 2), 205);
  EXPECT_EQ(read(5, 5), 505);  // tenths of a percent

  for (uint16_t r = 1; r <= 4; ++r) EXPECT_EQ(read(6, r), 100 * r + 6);
  EXPECT_EQ(read(6, 5), 1);  // alarm states: 0 or 1
  EXPECT_EQ(read(6, 6), 0);

  for (uint16_t r = 512; r <= 517; ++r) EXPECT_EQ(read(7, r), 100 * (r - 511) + 7);
  EXPECT_LE(read(7, 517), 1000);
}

// At the last address the plain numbers still fit their registers.
TEST_F(Steady, TheHighestAddressStaysInRange) {
  SlaveEngine engine(SteadyOptions());
  std::string error;
  ASSERT_TRUE(engine.AddDevice(247, "K740_HUM", &error)) << error;
  EXPECT_EQ(Read(engine, 247, 2, 0), 447);  // humidity, tenths of a percent
  EXPECT_EQ(Read(engine, 247, 4, 0), 647);
  SlaveEngine lop(SteadyOptions());
  ASSERT_TRUE(lop.AddDevice(247, "K74x_LOP", &error)) << error;
  EXPECT_EQ(Read(lop, 247, 517, 0), 847);  // output, tenths of a percent
  SlaveEngine io(SteadyOptions());
  ASSERT_TRUE(io.AddDevice(247, "Vextrano", &error)) << error;
  EXPECT_EQ(Read(io, 247, 107, 0), 8247);
  SlaveEngine logger(SteadyOptions());
  ASSERT_TRUE(logger.AddDevice(247, "Murlentrack", &error)) << error;
  EXPECT_EQ(Read(logger, 247, 7, 0), 947);  // inside channel 8's limits (0..1000)
}

// A written setpoint or output keeps its written value, steady or not and through switching; registers
// that refuse writes still refuse them.
TEST_F(Steady, WritesKeepTheirValues) {
  SlaveEngine engine(SteadyOptions());
  std::string error;
  for (const auto& [address, type] : std::vector<std::pair<uint8_t, const char*>>{
           {1, "generic"}, {2, "Murlentrack"}, {3, "Vextrano"}, {5, "K740"}, {6, "K740_HUM"}, {7, "K74x_LOP"}}) {
    ASSERT_TRUE(engine.AddDevice(address, type, &error)) << error;
  }
  const std::vector<std::tuple<uint8_t, uint16_t, uint16_t>> writes = {
      {1, 20, 0x1234}, {2, 153, 0},   {3, 109, 0x00F0}, {5, 2, 777},
      {6, 3, 301},     {6, 4, 555},   {7, 514, 1499},   {7, 515, 0}};
  EXPECT_EQ(Read(engine, 5, 2, 0), 205);  // the setpoint's steady value until written
  for (const auto& [address, reg, value] : writes) {
    EXPECT_TRUE(Write(engine, address, reg, value)) << int{address} << ":" << reg;
  }
  for (const bool steady : {true, false, true}) {
    SCOPED_TRACE(steady ? "steady" : "moving");
    engine.SetOptions(SteadyOptions(steady));
    for (const auto& [address, reg, value] : writes) {
      EXPECT_EQ(Read(engine, address, reg, 5.5), value) << int{address} << ":" << reg;
      EXPECT_EQ(engine.Device(address)->Register(reg), value) << int{address} << ":" << reg;
    }
  }
  // Moving registers refuse writes as before (exception 2).
  for (const auto& [address, reg] : std::vector<std::pair<uint8_t, uint16_t>>{{1, 3}, {2, 0}, {5, 1}, {7, 516}}) {
    const auto reply = engine.Handle(WriteRequest(address, reg, 9), 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes, WithCrc({address, 0x86, 2})) << int{address} << ":" << reg;
  }
}

// Without the option the same registers move, and switching it off lets them move again.
TEST_F(Steady, WithoutItTheValuesMove) {
  for (const bool switched : {false, true}) {
    SCOPED_TRACE(switched ? "switched off" : "never on");
    SlaveEngine engine(SteadyOptions(switched));
    if (switched) engine.SetOptions(SteadyOptions(false));
    for (const TypeMap& map : Types()) {
      SCOPED_TRACE(map.type);
      const uint8_t address = static_cast<uint8_t>(10 + (&map - Types().data()));
      std::string error;
      ASSERT_TRUE(engine.AddDevice(address, map.type, &error)) << error;
      std::set<std::vector<uint16_t>> distinct;
      for (double t : kTimes) distinct.insert(ReadAll(engine, address, map, t));
      EXPECT_GT(distinct.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace ostrevia::sim
