// Our master against an independent Modbus RTU slave (libmodbus) on a pseudo-terminal.
#include <fcntl.h>
#include <modbus.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia {
namespace {

// Given to both sides, the slave's context and the requests of Run: libmodbus does not answer an
// RTU request for another address.
constexpr int kSlaveAddress = 17;

// A libmodbus slave serving the master side of a pseudo-terminal until destroyed.
class LibmodbusSlave {
 public:
  LibmodbusSlave() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Leaves slavePath_ empty, which SetUp asserts on; no thread has started, so Stop has nothing
    // to join.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slavePath_ = ::ptsname(master_);
    // Keeps the slave side open for the object's whole life: on Linux, reading the master side
    // fails with EIO while nobody holds the other end.
    keeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(keeper_, &t);
    // Without raw mode the terminal would echo bytes, translate line ends and act on control
    // characters, all of which occur in binary frames.
    cfmakeraw(&t);
    ::tcsetattr(keeper_, TCSANOW, &t);
    ctx_ = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);  // the device is the descriptor set below
    modbus_set_socket(ctx_, master_);
    modbus_set_slave(ctx_, kSlaveAddress);
    // 20000 microseconds: Serve gets back to stop_ about every 20 ms on a quiet line.
    modbus_set_indication_timeout(ctx_, 0, 20000);
    // 64 coils and 256 holding registers, no inputs of either sort. Register i holds 1000 + i, so
    // a read from a wrong start shows in its values.
    map_ = modbus_mapping_new(64, 0, 256, 0);
    for (int i = 0; i < 256; ++i) map_->tab_registers[i] = static_cast<uint16_t>(1000 + i);
    // Started last, as Serve uses ctx_ and map_ without a lock.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LibmodbusSlave() {
    // The thread has to be gone before what it uses is freed.
    Stop();
    modbus_mapping_free(map_);
    modbus_free(ctx_);  // does not close the descriptor: it was never connected
    ::close(keeper_);
    ::close(master_);
  }
  // May be called more than once: a test stops the slave to look at its map, and the destructor
  // calls this again.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::string& Path() const { return slavePath_; }
  modbus_mapping_t* Map() { return map_; }

 private:
  void Serve() {
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
      const int length = modbus_receive(ctx_, query);
      if (length > 0) {
        modbus_reply(ctx_, query, length, map_);
      } else if (length < 0 && errno != ETIMEDOUT) {
        // A time-out has already waited; any other error may return at once, and the pause keeps
        // the loop from spinning on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }

  int master_ = -1, keeper_ = -1;
  std::string slavePath_;
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class AgainstLibmodbus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(slave_.Path().empty());
    link_.line.Timeout = 40;
    // The baud field has 16 bits: 115200 - 65536 = 49664.
    ASSERT_TRUE(link_.OpenDriverPath(slave_.Path(), 49664)) << link_.OpenError();
  }
  int16_t Run(uint16_t function, uint32_t start, uint32_t count, uint16_t value, TransactionKind kind) {
    CMDPAR p;
    p.Address = kSlaveAddress;
    p.Function = function;
    p.Start = start;
    p.Count = count;
    p.Value = value;
    // Room for exactly the words asked for; the writes pass a count of 0 and get none.
    words_.assign(count, 0);
    p.Dest = words_.data();
    return RunTransaction(link_, p, kind, *frame_);
  }

  // Declared before link_, so it is destroyed after it and the link closes while the terminal
  // still exists.
  LibmodbusSlave slave_;
  SerialLink link_;
  std::unique_ptr<FrameBuffer> frame_ = std::make_unique<FrameBuffer>();
  std::vector<uint16_t> words_;
};

TEST_F(AgainstLibmodbus, ReadsHoldingRegisters) {
  ASSERT_EQ(Run(3, 10, 3, 0, TransactionKind::Read), 0);
  EXPECT_EQ(words_, (std::vector<uint16_t>{1010, 1011, 1012}));
  // 125 registers is the most one Modbus read may ask for; the last holds 1000 + 124.
  ASSERT_EQ(Run(3, 0, 125, 0, TransactionKind::Read), 0);
  EXPECT_EQ(words_.front(), 1000);
  EXPECT_EQ(words_.back(), 1124);
}

TEST_F(AgainstLibmodbus, WritesARegisterAndReadsItBack) {
  ASSERT_EQ(Run(6, 153, 0, 15, TransactionKind::Write), 0);
  ASSERT_EQ(Run(3, 153, 1, 0, TransactionKind::Read), 0);
  EXPECT_EQ(words_, (std::vector<uint16_t>{15}));
}

TEST_F(AgainstLibmodbus, WritesCoils) {
  EXPECT_EQ(Run(5, 19, 0, 0xFF00, TransactionKind::Write), 0);
  EXPECT_EQ(Run(5, 20, 0, 0x0000, TransactionKind::Write), 0);
  EXPECT_EQ(Run(5, 21, 0, 0xFF00, TransactionKind::Read), 0);  // the read entry takes 5 as well
  // Joins the serving thread, so the map can be read without a lock.
  slave_.Stop();
  EXPECT_EQ(slave_.Map()->tab_bits[19], 1);
  EXPECT_EQ(slave_.Map()->tab_bits[20], 0);
  EXPECT_EQ(slave_.Map()->tab_bits[21], 1);
}

TEST_F(AgainstLibmodbus, ARefusedRequestEndsWithItsException) {
  // Registers beyond the slave's map: its standard 5-byte exception reply is a refusal, not silence.
  EXPECT_EQ(Run(3, 250, 20, 0, TransactionKind::Read), 5);
  // Registers 250 to 269 run past the map's last, 255. The status says only that the request was
  // refused; the exception code, here 2 for an illegal address, is kept in the frame buffer.
  EXPECT_EQ(frame_->exception, 2);
  // The link is in order afterwards.
  EXPECT_EQ(Run(3, 0, 1, 0, TransactionKind::Read), 0);
}

}  // namespace
}  // namespace ostrevia
