// Modbus TCP on loopback: the time of one read of 1, 10 and 125 words, our master against libmodbus's
// client, both on the same libmodbus server in the same run, in alternating rounds.
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "support/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUnit = 1;

using ostrevia::test::FreeLoopbackPort;

// A libmodbus server serving any number of clients, one thread each.
class Server {
 public:
  // The thread starts last because Accept() uses listener_ and map_ at once. Register i holds the
  // value i, so a read of n words from 0 must end with n - 1. If listening fails, listener_ stays
  // negative; poll() skips negative descriptors, so the thread just idles until destruction.
  explicit Server(int port) : port_(port) {
    listenCtx_ = modbus_new_tcp("127.0.0.1", port_);
    listener_ = modbus_tcp_listen(listenCtx_, 8);
    map_ = modbus_mapping_new(0, 0, 256, 0);
    for (int i = 0; i < 256; ++i) map_->tab_registers[i] = static_cast<uint16_t>(i);
    thread_ = std::thread([this] { Accept(); });
  }
  ~Server() {
    stop_ = true;
    // The accepting thread is joined first: after that clients_ can no longer grow, so the loop
    // below can walk it. The map and the listening socket go only when no thread can still use
    // them.
    thread_.join();
    for (auto& t : clients_) t.join();
    ::close(listener_);
    modbus_free(listenCtx_);
    modbus_mapping_free(map_);
  }
  bool Ok() const { return listener_ >= 0; }

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The 10 ms wait bounds how long a set stop_ goes unnoticed when no client connects.
      if (::poll(&p, 1, 10) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      clients_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  void Serve(int fd) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port_);
    modbus_set_socket(ctx, fd);
    // After 20 ms without a request modbus_receive gives up with ETIMEDOUT, which brings the loop
    // back to its check of stop_ even while a client stays connected but silent.
    modbus_set_indication_timeout(ctx, 0, 20000);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
      const int length = modbus_receive(ctx, query);
      if (length > 0) {
        modbus_reply(ctx, query, length, map_);  // the map is only read
      } else if (length < 0 && errno != ETIMEDOUT) {
        // Any error other than the timeout, such as the client closing its connection, ends this
        // client's thread.
        break;
      }
    }
    ::close(fd);
    modbus_free(ctx);
  }

  int port_;
  modbus_t* listenCtx_ = nullptr;
  int listener_ = -1;
  modbus_mapping_t* map_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Needs no lock: only the accepting thread adds to it, and the destructor reads it after joining
  // that thread.
  std::vector<std::thread> clients_;
};

// Takes the upper middle of an even count: 2000 samples give v[1000], the 1001st smallest. The
// input must not be empty, which the minimum of 10 repetitions ensures.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 2000;
  // Stops one short of the last argument so that argv[i + 1] exists; a trailing --reps without a
  // number is ignored.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--reps") == 0) reps = std::max(10, std::atoi(argv[i + 1]));
  const int port = FreeLoopbackPort();
  Server server(port);
  if (!server.Ok()) {
    std::fprintf(stderr, "network_link_bench: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  ostrevia::SerialLink link;
  link.line.Timeout = 150;
  // 49664 is what remains of 115200 in a 16-bit baud field (115200 - 65536).
  if (!link.OpenDriverPath("modbus-tcp://127.0.0.1:" + std::to_string(port), 49664)) {
    std::fprintf(stderr, "network_link_bench: %s\n", link.OpenError().c_str());
    return 1;
  }
  modbus_t* peer = modbus_new_tcp("127.0.0.1", port);
  modbus_set_slave(peer, kUnit);
  if (modbus_connect(peer) != 0) {
    std::fprintf(stderr, "network_link_bench: libmodbus cannot connect: %s\n", modbus_strerror(errno));
    return 1;
  }
  auto frame = std::make_unique<ostrevia::FrameBuffer>();
  std::vector<uint16_t> words(125), theirs(125);
  std::printf("words  ours_us  libmodbus_us  ratio\n");
  bool failed = false;
  for (const int count : {1, 10, 125}) {
    std::vector<double> ours, libmodbus;
    ostrevia::CMDPAR params;
    params.Address = kUnit;
    params.Function = 3;
    params.Start = 0;
    params.Count = static_cast<uint32_t>(count);
    params.Dest = words.data();
    constexpr int kRound = 1;  // alternate every transaction so that both see the same machine load
    for (int done = 0; done < reps; done += kRound) {
      for (int i = 0; i < kRound; ++i) {
        const auto start = Clock::now();
        const int16_t status = ostrevia::RunTransaction(link, params, ostrevia::TransactionKind::Read, *frame);
        ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Checked after the clock is read, so it costs no measured time. For 125 words, words[124]
        // must be 124.
        failed = failed || status != 0 || words[count - 1] != count - 1;
      }
      for (int i = 0; i < kRound; ++i) {
        const auto start = Clock::now();
        const int got = modbus_read_registers(peer, 0, count, theirs.data());
        libmodbus.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        failed = failed || got != count;
      }
    }
    // A ratio below 1 means our master was the faster one.
    const double a = Median(ours), b = Median(libmodbus);
    std::printf("%5d  %7.1f  %12.1f  %5.2f\n", count, a, b, a / b);
  }
  modbus_close(peer);
  modbus_free(peer);
  if (failed) {
    std::fprintf(stderr, "network_link_bench: a transaction failed\n");
    return 1;
  }
  return 0;
}
