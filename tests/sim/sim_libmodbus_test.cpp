// An independent master (libmodbus) reads and writes the simulator: the frames it builds and checks are
// not ours, so a fault in our framing or CRC shows here.
#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>

#include "generic_device.h"
#include "simulator.h"

namespace ostrevia::sim {
namespace {

// Lets libmodbus act as the master on the simulator's pseudo-terminal, so requests are built and
// replies checked by code independent of the simulator. SetUp starts the simulator before
// connecting, because the terminal's path comes from it. The tests then compare what libmodbus
// reports with the device state read directly through sim_.
class LibmodbusPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = Simulator::Start({{17, "generic"}, {5, "Murlentrack"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    ctx_ = modbus_new_rtu(sim_->SlavePath().c_str(), 9600, 'N', 8, 1);
    ASSERT_TRUE(ctx_);
    modbus_set_response_timeout(ctx_, 2, 0);
    ASSERT_EQ(modbus_connect(ctx_), 0) << modbus_strerror(errno);
    modbus_set_slave(ctx_, 17);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the context may still be null.
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
  }
  std::unique_ptr<Simulator> sim_;
  modbus_t* ctx_ = nullptr;
};

TEST_F(LibmodbusPeer, ReadsHoldingRegisters) {
  uint16_t words[125] = {};
  ASSERT_EQ(modbus_read_registers(ctx_, 50, 125, words), 125) << modbus_strerror(errno);
  for (int i = 0; i < 125; ++i) EXPECT_EQ(words[i], 50 + i);
  // These values change with time, so the test checks just the number of words read.
  ASSERT_EQ(modbus_read_registers(ctx_, 0, 10, words), 10) << "the moving registers";

  modbus_set_slave(ctx_, 5);
  ASSERT_EQ(modbus_read_registers(ctx_, 125, 76, words), 76) << modbus_strerror(errno);
  // The read covers registers 125 to 200, which puts register 199 at index 74.
  EXPECT_EQ(words[199 - 125], sim_->Register(5, 199));
}

TEST_F(LibmodbusPeer, WritesRegisterAndCoil) {
  ASSERT_EQ(modbus_write_register(ctx_, 60, 0xA5A5), 1) << modbus_strerror(errno);
  EXPECT_EQ(sim_->Register(17, 60), 0xA5A5);
  uint16_t word = 0;
  ASSERT_EQ(modbus_read_registers(ctx_, 60, 1, &word), 1);
  EXPECT_EQ(word, 0xA5A5);

  ASSERT_EQ(modbus_write_bit(ctx_, 3, 1), 1) << modbus_strerror(errno);
  bool coil = false;
  sim_->With<GenericDevice>(17, [&](GenericDevice& d) { coil = d.Coil(3); });
  EXPECT_TRUE(coil);
}

TEST_F(LibmodbusPeer, SeesTheStandardExceptions) {
  uint16_t words[2];
  EXPECT_EQ(modbus_read_registers(ctx_, 999, 2, words), -1);
  // libmodbus returns -1 for an exception reply and puts its code in errno: code 2 becomes
  // EMBXILADD, code 1 EMBXILFUN.
  EXPECT_EQ(errno, EMBXILADD);
  EXPECT_EQ(modbus_write_register(ctx_, 3, 1), -1);  // a moving register
  EXPECT_EQ(errno, EMBXILADD);
  uint8_t bits[1];
  EXPECT_EQ(modbus_read_bits(ctx_, 0, 1, bits), -1);  // code 1 is not served
  EXPECT_EQ(errno, EMBXILFUN);
}

}  // namespace
}  // namespace ostrevia::sim
