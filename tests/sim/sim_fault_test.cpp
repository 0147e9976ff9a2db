// The fault injector: each way of spoiling a reply as it appears on the line, the padded exception
// form, and the choices it makes for a seed.
#include <gtest/gtest.h>

#include <functional>

#include "sim_test_port.h"
#include "simulator.h"

namespace ostrevia::sim {
namespace {

using namespace simtest;

// Starts a simulator with two devices for a test, sends requests through its pseudo-terminal and
// compares the bytes that come back with the reply a healthy line would carry. Spoil swaps the
// options of the running simulator so that a single kind of fault hits each request, which makes
// the outcome predictable. The last test needs no terminal: FaultsFor asks a fresh engine directly
// which fault it chose, so hundreds of choices can be compared by seed and rate.
class FaultLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = Simulator::Start({{1, "generic"}, {5, "Murlentrack"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    port_ = std::make_unique<TestPort>(sim_->SlavePath());
  }
  // Builds a fresh option set, so settings not named here go back to their defaults. Rate 1 with
  // one kind leaves nothing to chance.
  void Spoil(FaultKind kind, std::chrono::milliseconds late = std::chrono::milliseconds{0}) {
    SimOptions options;
    options.fault_rate = 1;
    options.fault_kinds = {kind};
    options.seed = 99;
    options.late_reply = late;
    sim_->SetOptions(options);
  }
  std::unique_ptr<Simulator> sim_;
  // Declared after sim_, so it is destroyed first and the terminal is closed while the simulator
  // still exists.
  std::unique_ptr<TestPort> port_;
};

TEST_F(FaultLine, EachKindSpoilsTheReplyItsOwnWay) {
  // Registers 10 and 11 hold their own numbers; with the two CRC bytes the whole reply is 9 bytes
  // long.
  const Bytes good = WithCrc({1, 3, 4, 0, 10, 0, 11});
  const size_t r = good.size();
  // The size is tested first, so a short reply gives false instead of a read past its end.
  auto prefix = [&](const Bytes& got, size_t n) { return got.size() >= n && std::equal(good.begin(), good.begin() + static_cast<long>(n), got.begin()); };
  struct Case {
    FaultKind kind;
    std::function<void(const Bytes&)> check;
  };
  const Case cases[] = {
      {FaultKind::kNoReply, [&](const Bytes& got) { EXPECT_TRUE(got.empty()); }},
      {FaultKind::kBadCrc,
       [&](const Bytes& got) {
         EXPECT_EQ(got.size(), r);
         EXPECT_TRUE(prefix(got, r - 2));
         EXPECT_FALSE(CrcOk(got));
       }},
      {FaultKind::kCutShort,
       [&](const Bytes& got) {
         EXPECT_GE(got.size(), 1u);
         EXPECT_LT(got.size(), r);
         EXPECT_TRUE(prefix(got, got.size()));
       }},
      {FaultKind::kOtherAddress,
       [&](const Bytes& got) {
         ASSERT_EQ(got.size(), r);
         EXPECT_NE(got[0], 1);
         // Compares bytes 1 to 6, leaving out the changed address and the CRC, which has to match
         // the new address.
         EXPECT_TRUE(std::equal(good.begin() + 1, good.end() - 2, got.begin() + 1));
         EXPECT_TRUE(CrcOk(got));
       }},
      {FaultKind::kExceptionReply,
       [&](const Bytes& got) {
         ASSERT_EQ(got.size(), r);  // padded to the reply the master waits for
         EXPECT_EQ(got[0], 1);
         // Function 3 with its high bit set, 0x03 | 0x80, marks an exception.
         EXPECT_EQ(got[1], 0x83);
         EXPECT_TRUE(CrcOk(got));
       }},
      {FaultKind::kTrailingGarbage,
       [&](const Bytes& got) {
         EXPECT_GT(got.size(), r);
         EXPECT_LE(got.size(), r + 16);
         EXPECT_TRUE(prefix(got, r));
       }},
  };
  for (const auto& c : cases) {
    Spoil(c.kind);
    for (int i = 0; i < 3; ++i) {
      // The length of a spoilt reply is not known beforehand, so the reply is gathered until the
      // line falls quiet.
      port_->Write(ReadRequest(1, 10, 2));
      SCOPED_TRACE(std::string(FaultKindName(c.kind)));
      c.check(port_->ReadUntilQuiet());
    }
    const auto stats = sim_->Stats();
    // A kind stands in the table once, so its counter ends at exactly the three requests sent
    // here.
    EXPECT_EQ(stats.faults[static_cast<size_t>(c.kind)], 3u) << FaultKindName(c.kind);
    EXPECT_EQ(stats.last_fault, c.kind);
  }
  // With the injector off again, the reply is whole.
  sim_->SetOptions({});
  EXPECT_EQ(port_->Transact(ReadRequest(1, 10, 2), r), good);
}

TEST_F(FaultLine, LateReplyComesAfterTheDelay) {
  Spoil(FaultKind::kLateReply, std::chrono::milliseconds{300});
  // Taken before the request is written, so the time spent sending can only add to the 300 ms
  // lower bound.
  const auto start = std::chrono::steady_clock::now();
  const Bytes got = port_->Transact(ReadRequest(1, 10, 2), 9);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{300});
  EXPECT_EQ(got, WithCrc({1, 3, 4, 0, 10, 0, 11}));
}

TEST_F(FaultLine, ExceptionFaultIsPaddedToTheExpectedReplyLength) {
  struct Case {
    Bytes request;
    size_t length;
    uint8_t function;
  };
  // The lengths are those of the good replies: a read of 2 registers is 5 + 2 * 2 = 9 bytes, a
  // memory read of 2048 words is 8 + 2 * 2048 = 4104. The function is the request's own with 0x80
  // added, as 0x72 becomes 0xF2.
  const Case cases[] = {
      {ReadRequest(1, 10, 2), 9, 0x83},
      {CoilRequest(1, 0, 0xFF00), 8, 0x85},
      {WriteRequest(1, 10, 1), 8, 0x86},
      {CalibrationRequest(5, 0), 6, 0xF0},
      {MemoryRequest(5, 0, 2048), 4104, 0xF2},
  };
  Spoil(FaultKind::kExceptionReply);
  for (const auto& c : cases) {
    Bytes got = port_->Transact(c.request, c.length);
    ASSERT_EQ(got.size(), c.length);
    EXPECT_EQ(got[0], c.request[0]);
    EXPECT_EQ(got[1], c.function);
    EXPECT_TRUE(CrcOk(got));
    // Transact stops at the expected length, so this further read is what shows the padding does
    // not run over it.
    EXPECT_TRUE(port_->ReadUntilQuiet(std::chrono::milliseconds{50}).empty());
  }
}

// The injector's choices over many requests, through the engine alone.
std::vector<std::optional<FaultKind>> FaultsFor(double rate, uint64_t seed, int requests) {
  SimOptions options;
  options.fault_rate = rate;
  options.seed = seed;
  SlaveEngine engine(options);
  EXPECT_TRUE(engine.AddDevice(1, "generic", nullptr));
  std::vector<std::optional<FaultKind>> faults;
  const Bytes request = ReadRequest(1, 10, 2);
  // The result is dereferenced at once: Handle has to return one for this request even when the
  // chosen fault is to send no reply.
  for (int i = 0; i < requests; ++i) faults.push_back(engine.Handle(request, 0)->fault);
  return faults;
}

TEST(SimFaultChoice, SeedFixesTheSequenceAndRateTheShare) {
  EXPECT_EQ(FaultsFor(0.5, 7, 300), FaultsFor(0.5, 7, 300));
  EXPECT_NE(FaultsFor(0.5, 7, 300), FaultsFor(0.5, 8, 300));

  const auto all = FaultsFor(1, 3, 300);
  for (FaultKind kind : kAllFaultKinds)
    EXPECT_NE(std::find(all.begin(), all.end(), kind), all.end()) << FaultKindName(kind);

  for (const auto& f : FaultsFor(0, 3, 100)) EXPECT_FALSE(f);
  const auto some = FaultsFor(0.25, 11, 1000);
  const auto spoilt = std::count_if(some.begin(), some.end(), [](const auto& f) { return f.has_value(); });
  // A rate of 0.25 makes about 250 of 1000 requests spoilt; the bounds leave 100 either way. With
  // the seed fixed, the count is the same in each run.
  EXPECT_GT(spoilt, 150);
  EXPECT_LT(spoilt, 350);
}

}  // namespace
}  // namespace ostrevia::sim
