// The simulator over its pseudo-terminal with "generic" devices: the standard codes, exceptions, frames
// that must go unanswered, frame cutting, and the adapter echo.
#include <gtest/gtest.h>

#include <thread>

#include "generic_device.h"
#include "sim_test_port.h"
#include "simulator.h"

namespace ostrevia::sim {
namespace {

using namespace simtest;

class GenericLine : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    SimOptions options;
    options.echo = GetParam();
    std::string error;
    sim_ = Simulator::Start({{1, "generic"}, {2, "generic"}}, options, &error);
    ASSERT_TRUE(sim_) << error;
    port_ = std::make_unique<TestPort>(sim_->SlavePath());
    ASSERT_TRUE(port_->IsOpen());
  }

  // Sends `request` and returns the reply of `reply_length` bytes, having checked the echo before it.
  Bytes Exchange(const Bytes& request, size_t reply_length) {
    const size_t echo = GetParam() ? request.size() : 0;
    Bytes got = port_->Transact(request, echo + reply_length);
    EXPECT_EQ(got.size(), echo + reply_length);
    if (got.size() < echo) return {};
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(echo)), Bytes(request.begin(), request.begin() + static_cast<long>(echo)));
    Bytes reply(got.begin() + static_cast<long>(echo), got.end());
    EXPECT_TRUE(CrcOk(reply));
    return reply;
  }

  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<TestPort> port_;
};

TEST_P(GenericLine, ReadsHoldingRegisters) {
  sim_->SetRegister(1, 100, 0x1234);
  sim_->SetRegister(1, 101, 0xFFFE);
  sim_->SetRegister(1, 102, 7);
  Bytes reply = Exchange(ReadRequest(1, 100, 3), 11);
  ASSERT_EQ(reply.size(), 11u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{1, 3, 6}));
  EXPECT_EQ(WordsOf(reply, 3, 3), (std::vector<uint16_t>{0x1234, 0xFFFE, 7}));

  // The largest read a request may ask for.
  reply = Exchange(ReadRequest(2, 10, 125), 255);
  ASSERT_EQ(reply.size(), 255u);
  EXPECT_EQ(reply[2], 250);
  EXPECT_EQ(WordsOf(reply, 3, 125).back(), 134);  // register r of the memory part starts out holding r
}

TEST_P(GenericLine, WritesRegisterAndCoils) {
  Bytes request = WriteRequest(1, 200, 0xBEEF);
  Bytes reply = Exchange(request, 8);
  EXPECT_EQ(reply, request);
  EXPECT_EQ(sim_->Register(1, 200), 0xBEEF);
  EXPECT_EQ(WordsOf(Exchange(ReadRequest(1, 200, 1), 7), 3, 1), (std::vector<uint16_t>{0xBEEF}));

  struct Case {
    uint16_t value;
    bool on;
  };
  for (Case c : {Case{0xFF00, true}, Case{0x0000, false}}) {
    request = CoilRequest(1, 17, c.value);
    EXPECT_EQ(Exchange(request, 8), request);
    bool coil = !c.on;
    sim_->With<GenericDevice>(1, [&](GenericDevice& d) { coil = d.Coil(17); });
    EXPECT_EQ(coil, c.on) << c.value;
  }
  EXPECT_EQ(sim_->RequestCount(1), 4u);
  EXPECT_EQ(sim_->RequestCount(2), 0u);
}

TEST_P(GenericLine, RefusesWithStandardExceptions) {
  struct Case {
    const char* what;
    Bytes request;
    uint8_t function, code;
  };
  const Case cases[] = {
      {"unknown function, ended by silence", WithCrc({1, 0x11}), 0x91, 1},
      {"read past the last register", ReadRequest(1, 999, 2), 0x83, 2},
      {"read of no register", ReadRequest(1, 0, 0), 0x83, 3},
      {"read of more than 125", ReadRequest(1, 0, 126), 0x83, 3},
      {"write of a moving register", WriteRequest(1, 5, 1), 0x86, 2},
      {"coil value neither on nor off", CoilRequest(1, 0, 0x1234), 0x85, 3},
      {"calibration read on a device without one", CalibrationRequest(1, 0), 0xF0, 1},
      {"memory read on a device without memory", MemoryRequest(1, 0, 16), 0xF2, 1},
  };
  for (const auto& c : cases) {
    Bytes reply = Exchange(c.request, 5);
    EXPECT_EQ(reply, WithCrc({1, c.function, c.code})) << c.what;
  }
}

// Frames a slave must not answer, each followed by a good request: exactly the good request's reply
// (and the echo of both when the adapter echoes) comes back.
TEST_P(GenericLine, LeavesFramesNotForItUnanswered) {
  Bytes bad_crc = ReadRequest(1, 10, 1);
  bad_crc.back() ^= 0x40;
  struct Case {
    const char* what;
    Bytes request;
  };
  const Case cases[] = {
      {"another address", ReadRequest(9, 10, 1)},
      {"bad CRC", bad_crc},
      {"broadcast write", WriteRequest(0, 300, 4242)},
  };
  for (const auto& c : cases) {
    Bytes good = ReadRequest(1, 10, 1);
    port_->Write(c.request);
    port_->Write(good);
    Bytes expected;
    if (GetParam()) {
      expected = c.request;
      expected.insert(expected.end(), good.begin(), good.end());
    }
    for (uint8_t b : WithCrc({1, 3, 2, 0, 10})) expected.push_back(b);
    EXPECT_EQ(port_->ReadUntilQuiet(), expected) << c.what;
  }
  // The broadcast was carried out by every device.
  EXPECT_EQ(sim_->Register(1, 300), 4242);
  EXPECT_EQ(sim_->Register(2, 300), 4242);
  EXPECT_EQ(sim_->Stats().broadcasts, 1u);
}

INSTANTIATE_TEST_SUITE_P(EchoOffAndOn, GenericLine, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Echo" : "NoEcho"; });

TEST(SimFrames, CutsRequestsByLengthAndSilence) {
  SimOptions options;
  options.baud = 600;  // a silence of 64 ms, well apart from the pauses below
  auto sim = Simulator::Start({{1, "generic"}}, options);
  ASSERT_TRUE(sim);
  TestPort port(sim->SlavePath());

  // A request that trickles in, in pieces shorter apart than the silence, is one frame.
  Bytes request = ReadRequest(1, 20, 2);
  port.Write(Bytes(request.begin(), request.begin() + 3));
  std::this_thread::sleep_for(2ms);
  port.Write(Bytes(request.begin() + 3, request.end()));
  EXPECT_EQ(port.Read(9), WithCrc({1, 3, 4, 0, 20, 0, 21}));

  // A fragment, then silence: the fragment is dropped and the next request still served.
  port.Write(Bytes(request.begin(), request.begin() + 5));
  std::this_thread::sleep_for(300ms);
  port.Write(request);
  EXPECT_EQ(port.ReadUntilQuiet(), WithCrc({1, 3, 4, 0, 20, 0, 21}));

  // Two requests back to back in one write are two frames.
  Bytes two = ReadRequest(1, 30, 1);
  Bytes second = WriteRequest(1, 31, 9);
  two.insert(two.end(), second.begin(), second.end());
  port.Write(two);
  Bytes expected = WithCrc({1, 3, 2, 0, 30});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(port.Read(expected.size()), expected);
}

TEST(SimGenericDevice, MovingRegistersMoveAndTheRestHold) {
  GenericDevice device(1);
  uint16_t before[GenericDevice::kRegisters], after[GenericDevice::kRegisters];
  ASSERT_EQ(device.ReadHolding(0, 20, 3.0, before), kNoException);
  ASSERT_EQ(device.ReadHolding(0, 20, 17.3, after), kNoException);
  for (int r = 0; r < GenericDevice::kMovingRegisters; ++r) EXPECT_NE(before[r], after[r]) << "register " << r;
  for (int r = GenericDevice::kMovingRegisters; r < 20; ++r) EXPECT_EQ(before[r], after[r]) << "register " << r;
}

}  // namespace
}  // namespace ostrevia::sim
