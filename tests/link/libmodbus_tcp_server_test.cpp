// Our master over modbus-tcp:// against an independent Modbus TCP server (libmodbus) on loopback.
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "support/loopback.h"

namespace ostrevia {
namespace {

using test::FreeLoopbackPort;

// The server is never told this number: libmodbus does not filter TCP requests by unit.
constexpr uint8_t kUnit = 17;


// A libmodbus Modbus TCP server, one connection at a time, until destroyed.
class LibmodbusTcpServer {
 public:
  LibmodbusTcpServer() : port_(FreeLoopbackPort()) {
    ctx_ = modbus_new_tcp("127.0.0.1", port_);
    // Listens before the thread starts, so a client may connect at once and wait in the queue
    // until Serve accepts it. A failure leaves listener_ negative, which Listening reports.
    listener_ = modbus_tcp_listen(ctx_, 1);
    modbus_set_indication_timeout(ctx_, 0, 20000);
    map_ = modbus_mapping_new(64, 0, 512, 0);
    for (int i = 0; i < 512; ++i) map_->tab_registers[i] = static_cast<uint16_t>(1000 + i);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LibmodbusTcpServer() {
    stop_ = true;
    // The join comes first because Serve uses the context, the listener and the map. modbus_close
    // ends only the accepted connection, so the listener is closed separately.
    if (thread_.joinable()) thread_.join();
    modbus_close(ctx_);
    if (listener_ >= 0) ::close(listener_);
    modbus_mapping_free(map_);
    modbus_free(ctx_);
  }
  bool Listening() const { return listener_ >= 0; }
  std::string Url() const { return "modbus-tcp://127.0.0.1:" + std::to_string(port_); }
  // Not locked. A test may look once its write has been answered, since libmodbus changes the map
  // before it sends the reply.
  modbus_mapping_t* Map() { return map_; }

 private:
  void Serve() {
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // Accepting would block with no client there; polling for 10 ms at a time lets the loop
      // notice stop_.
      if (::poll(&p, 1, 10) <= 0) continue;
      // A copy, as modbus_tcp_accept takes a pointer to the descriptor; listener_ stays as it is
      // for the next round and for the destructor.
      int listener = listener_;
      if (modbus_tcp_accept(ctx_, &listener) < 0) continue;
      while (!stop_) {
        const int length = modbus_receive(ctx_, query);
        if (length > 0) {
          modbus_reply(ctx_, query, length, map_);
        } else if (length < 0 && errno != ETIMEDOUT) {
          // A time-out only means that the client is quiet, and the connection is kept. Any other
          // error ends it, and the outer loop waits for the next client.
          break;  // the client went away
        }
      }
      modbus_close(ctx_);
    }
  }

  int port_;
  modbus_t* ctx_ = nullptr;
  int listener_ = -1;
  modbus_mapping_t* map_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class AgainstLibmodbusTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Listening());
    link_.line.Timeout = 40;
    ASSERT_TRUE(link_.OpenDriverPath(server_.Url(), 49664)) << link_.OpenError();
  }
  // Takes the block by value, so the unit is filled in on a copy and callers leave Address alone.
  int16_t Run(CMDPAR params, TransactionKind kind = TransactionKind::Read) {
    params.Address = kUnit;
    return RunTransaction(link_, params, kind, *frame_);
  }
  // Declared before link_, so the link closes its connection before the server goes.
  LibmodbusTcpServer server_;
  SerialLink link_;
  std::unique_ptr<FrameBuffer> frame_ = std::make_unique<FrameBuffer>();
};

TEST_F(AgainstLibmodbusTcp, ReadsBlocksOfRegisters) {
  for (const uint32_t count : {1u, 10u, 125u}) {
    SCOPED_TRACE(count);
    std::vector<uint16_t> words(count);
    CMDPAR p;
    p.Function = 3;
    p.Start = 7;
    p.Count = count;
    p.Dest = words.data();
    ASSERT_EQ(Run(p), 0);
    EXPECT_EQ(words.front(), 1007);
    // From register 7, a read of 125 ends at register 131, which holds 1131.
    EXPECT_EQ(words.back(), 1007 + count - 1);
  }
}

TEST_F(AgainstLibmodbusTcp, WritesAndGivesTheStatusesOfItsReplies) {
  CMDPAR write;
  write.Function = 6;
  write.Start = 20;
  write.Value = 4321;
  EXPECT_EQ(Run(write, TransactionKind::Write), 0);
  EXPECT_EQ(server_.Map()->tab_registers[20], 4321);
  CMDPAR coil;
  coil.Function = 5;
  coil.Start = 3;
  coil.Value = 0xFF00;
  EXPECT_EQ(Run(coil, TransactionKind::Write), 0);
  EXPECT_EQ(server_.Map()->tab_bits[3], 1);

  uint16_t word = 0;
  const struct {
    const char* name;
    uint16_t function;
    uint32_t start, count;
    uint16_t value;
    TransactionKind kind;
    // The first two are refused by the server, whose map ends at register 511: 510 + 5 passes it,
    // and so does 600. Register 300 is inside the map, so the 3 comes from the master's own limit
    // of 255 for code 6.
    int16_t status;
  } cases[] = {
      {"a read past the map: exception", 3, 510, 5, 0, TransactionKind::Read, 5},
      {"a write past the map: exception", 6, 600, 0, 1, TransactionKind::Write, 5},
      {"a code-6 register above 255", 6, 300, 0, 9, TransactionKind::Write, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At least one word, so that Dest points at real storage for the writes too, whose count is 0.
    std::vector<uint16_t> words(std::max<uint32_t>(c.count, 1));
    CMDPAR p;
    p.Function = c.function;
    p.Start = c.start;
    p.Count = c.count;
    p.Value = c.value;
    p.Dest = words.data();
    EXPECT_EQ(Run(p, c.kind), c.status);
  }
  CMDPAR read;
  read.Function = 3;
  read.Start = 20;
  read.Count = 1;
  read.Dest = &word;
  // Uses the same connection after the refusals: it still works, and register 20 still holds what
  // was written first.
  ASSERT_EQ(Run(read), 0);
  EXPECT_EQ(word, 4321);
}

}  // namespace
}  // namespace ostrevia
