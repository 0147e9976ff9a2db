// A lost link coming back: for a gateway on loopback (RTU over TCP and Modbus TCP) stopped and started
// again, and for a simulated adapter pulled out and plugged in again behind its symbolic link, the time
// from the port's return to the first read that succeeds. Reads come every 5 ms meanwhile (each fails at
// once while the port is away: their time is printed too). Printed beside the retry period, and beside
// an ordinary opening and first read of the same port measured in the same run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "simulator.h"
#include "support/register_reads.h"
#include "tcp_gateway.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr uint8_t kGeneric = 1;
constexpr unsigned kPort = 7;
constexpr uint16_t kBaud = 49664;  // 115200 as it arrives

int16_t ReadOne(ostrevia::SerialLink& link) {
  const ostrevia::test::WordRead read = ostrevia::test::ReadOneWord(link, 300, kGeneric);
  return read.status == 0 && read.word != 300 ? -1 : read.status;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Reads every 5 ms until one succeeds; the time it took, or nullopt after 5 s.
std::optional<double> UntilARead(ostrevia::SerialLink& link, Clock::time_point back) {
  while (Clock::now() - back < 5s) {
    if (ReadOne(link) == 0) return Ms(Clock::now() - back);
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

struct Port {
  // Takes the port away, brings it back (the moment it is back is measured from the return).
  virtual void Away() = 0;
  virtual void Back() = 0;
  virtual std::string Target() = 0;
  virtual ~Port() = default;
};

struct Gateway : Port {
  explicit Gateway(const std::string& scheme) {
    sim = ostrevia::sim::Simulator::Start({{kGeneric, "generic"}});
    gateway = ostrevia::sim::TcpGateway::Start(scheme + "://127.0.0.1:0", sim->SlavePath());
    url = gateway->Url();
  }
  void Away() override { gateway.reset(); }
  void Back() override { gateway = ostrevia::sim::TcpGateway::Start(url, sim->SlavePath()); }
  std::string Target() override { return url; }
  std::unique_ptr<ostrevia::sim::Simulator> sim;
  std::unique_ptr<ostrevia::sim::TcpGateway> gateway;
  std::string url;
};

struct Adapter : Port {
  Adapter() {
    sim = ostrevia::sim::Simulator::Start({{kGeneric, "generic"}});
    path = (std::filesystem::temp_directory_path() / ("reconnect_bench_" + std::to_string(getpid()))).string();
    Point();
  }
  ~Adapter() override { std::filesystem::remove(path); }
  void Point() {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(sim->SlavePath(), path);
  }
  void Away() override {
    sim->Unplug();
    std::filesystem::remove(path);
  }
  void Back() override {
    sim->Replug();
    Point();
  }
  std::string Target() override { return path; }
  std::unique_ptr<ostrevia::sim::Simulator> sim;
  std::string path;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(3, std::atoi(argv[i + 1]));
  std::printf("retry period %lld ms; reads every 5 ms while the port is away, %d rounds\n",
              static_cast<long long>(ostrevia::kReconnectPeriod.count()), rounds);
  std::printf("port        back_median_ms  back_max_ms  median/period  opening_ms  lost_read_ms  lost_read/opening\n");
  bool failed = false;
  for (const char* kind : {"tcp", "modbus-tcp", "pty"}) {
    std::unique_ptr<Port> port;
    if (std::strcmp(kind, "pty") == 0) {
      port = std::make_unique<Adapter>();
    } else {
      port = std::make_unique<Gateway>(kind);
    }
    const std::string target = port->Target();
    ostrevia::SerialLink link;
    link.line.Timeout = 40;
    link.SetPortResolver([target](unsigned n) -> std::optional<std::string> {
      if (n == kPort) return target;
      return std::nullopt;
    });
    std::vector<double> back, opening, lostRead;
    for (int r = 0; r < rounds; ++r) {
      // An ordinary opening and its first read, the peer of the figure.
      const auto start = Clock::now();
      if (!link.OpenDriver(kPort, kBaud) || ReadOne(link) != 0) {
        std::fprintf(stderr, "reconnect_bench: %s: %s\n", kind, link.OpenError().c_str());
        return 1;
      }
      opening.push_back(Ms(Clock::now() - start));
      port->Away();
      if (ReadOne(link) != 8 || !link.Lost()) failed = true;
      // Away for a while that ends anywhere within a retry period, read as a fast poll reads it: every
      // read fails at once, and some of them try the port again.
      const auto awayUntil = Clock::now() + 300ms + std::chrono::milliseconds((r * 37) % 250);
      while (Clock::now() < awayUntil) {
        const auto before = Clock::now();
        if (ReadOne(link) != 8) failed = true;
        lostRead.push_back(Ms(Clock::now() - before));
        std::this_thread::sleep_for(5ms);
      }
      port->Back();
      const auto returned = Clock::now();
      const std::optional<double> took = UntilARead(link, returned);
      if (!took) {
        std::fprintf(stderr, "reconnect_bench: %s: not back within 5 s\n", kind);
        failed = true;
        break;
      }
      back.push_back(*took);
      link.CloseDriver();
    }
    if (back.empty()) continue;
    const double median = Median(back), most = *std::max_element(back.begin(), back.end());
    const double open = Median(opening);
    const double lost = Median(lostRead);
    std::printf("%-10s  %14.1f  %11.1f  %13.2f  %10.3f  %12.4f  %17.3f\n", kind, median, most,
                median / static_cast<double>(ostrevia::kReconnectPeriod.count()), open, lost, lost / open);
    if (most >= 1000) failed = true;
  }
  if (failed) {
    std::fprintf(stderr, "reconnect_bench: a link was not back in time, or was not lost\n");
    return 1;
  }
  return 0;
}
