// Transactions against the paced simulated network, where every byte spends its line time as on a real
// line: code-3 reads of 1, 10 and 125 words and a 2048-word code-114 block, at 9600, 19200 and 115200
// baud, with and without the adapter's echo. Our master and libmodbus's RTU master read the same
// simulator in the same run; each wall time is quoted against the line time of the exchange,
// (request + reply) x 11 bits / baud (the echo comes back while the request is on the line and adds none).
//
// Two ways of starting the transactions:
//   idle          each one after a silence longer than 3.5 characters, outside the timed region;
//   back to back  one after the other; the reference then includes the 3.5-character silence our master
//                 keeps before every request (libmodbus keeps none).
//
// Usage: link_bench [--quick] [--reps N] [--baud B]...
//   --quick  115200 baud only, 5 repetitions;  --reps N  repetitions per cell (default by line time)
#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"

namespace {

using namespace ostrevia;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kGeneric = 1;
constexpr uint8_t kLogger = 5;

struct Read {
  const char* name;
  uint8_t address;
  uint16_t function;
  uint32_t start, count;
};
const Read kReads[] = {
    {"code 3, 1 word", kGeneric, 3, 10, 1},
    {"code 3, 10 words", kGeneric, 3, 10, 10},
    {"code 3, 125 words", kGeneric, 3, 10, 125},
    {"code 114, 2048 words", kLogger, 114, 0, 2048},
};

size_t RequestBytes(const Read& r) { return r.function == 114 ? 12 : 8; }
size_t ReplyBytes(const Read& r) { return r.function == 114 ? 2 * r.count + 8 : 2 * r.count + 5; }
double LineMs(const Read& r, uint32_t baud) {
  return static_cast<double>(RequestBytes(r) + ReplyBytes(r)) * 11 * 1000 / baud;
}
double SilenceMs(uint32_t baud) { return std::chrono::duration<double, std::milli>(InterFrameSilence(baud)).count(); }
uint16_t BaudField(uint32_t baud) { return static_cast<uint16_t>(baud); }  // 115200 arrives as 49664

// The q-quantile (0..1) by linear interpolation between the sorted samples.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, v.size() - 1);
  return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}
double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }
double Spread(const std::vector<double>& v) { return Quantile(v, 0.75) - Quantile(v, 0.25); }

double SinceMs(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The idle gap before an "idle" transaction: well over 3.5 characters since the last byte.
void IdleGap(uint32_t baud) {
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(SilenceMs(baud) * 1000) + 2000));
}

// The words a read must bring back, so that only good transactions are timed.
std::vector<uint16_t> ExpectedWords(sim::Simulator& simulator, const Read& r) {
  std::vector<uint16_t> words(r.count);
  if (r.function == 3) {
    for (uint32_t i = 0; i < r.count; ++i) words[i] = static_cast<uint16_t>(r.start + i);
  } else {
    simulator.With<sim::LoggerDevice>(r.address, [&](sim::LoggerDevice& d) {
      std::copy_n(d.Memory().begin() + r.start, r.count, words.begin());
    });
  }
  return words;
}

struct Timings {
  std::vector<double> idle, backToBack;
  int failures = 0;
  std::string note;  // why there are no timings
  bool Measured() const { return !idle.empty(); }
};

// A transaction function: true when it succeeded with the right words.
template <class F>
Timings Measure(uint32_t baud, int reps, F&& transaction) {
  Timings t;
  if (!transaction()) ++t.failures;  // warm-up, untimed
  for (int i = 0; i < reps; ++i) {
    IdleGap(baud);
    const auto start = Clock::now();
    const bool ok = transaction();
    const double ms = SinceMs(start);
    ok ? t.idle.push_back(ms) : void(++t.failures);
  }
  IdleGap(baud);
  if (!transaction()) ++t.failures;  // starts the run; not timed
  for (int i = 0; i < reps; ++i) {
    const auto start = Clock::now();
    const bool ok = transaction();
    const double ms = SinceMs(start);
    ok ? t.backToBack.push_back(ms) : void(++t.failures);
  }
  return t;
}

Timings MeasureOurs(const std::string& path, uint32_t baud, const Read& r, const std::vector<uint16_t>& expected,
                    int reps) {
  Timings t;
  if (!Link().OpenDriverPath(path, BaudField(baud))) {
    t.note = "cannot open: " + Link().OpenError();
    return t;
  }
  std::vector<uint16_t> words(r.count);
  t = Measure(baud, reps, [&] {
    std::fill(words.begin(), words.end(), 0);
    CmdPar = CMDPAR{};
    CmdPar.Address = r.address;
    CmdPar.Function = r.function;
    CmdPar.Start = r.start;
    CmdPar.Count = r.count;
    CmdPar.Dest = words.data();
    return ReadWords() == 0 && words == expected;
  });
  DDM_CloseDriver();
  return t;
}

struct ModbusContext {
  modbus_t* ctx = nullptr;
  std::string error;
  ModbusContext(const std::string& path, uint32_t baud, uint8_t slave, double lineMs) {
    ctx = modbus_new_rtu(path.c_str(), static_cast<int>(baud), 'N', 8, 1);
    if (!ctx) {
      error = std::string("modbus_new_rtu: ") + modbus_strerror(errno);
      return;
    }
    if (modbus_connect(ctx) != 0) {
      error = std::string("modbus_connect: ") + modbus_strerror(errno);
      modbus_free(ctx);
      ctx = nullptr;
      return;
    }
    modbus_set_slave(ctx, slave);
    const double timeout = lineMs / 1000 + 1;
    modbus_set_response_timeout(ctx, static_cast<uint32_t>(timeout),
                                static_cast<uint32_t>((timeout - static_cast<uint32_t>(timeout)) * 1e6));
  }
  ~ModbusContext() {
    if (ctx) {
      modbus_close(ctx);
      modbus_free(ctx);
    }
  }
};

// libmodbus's RTU frames end at 256 bytes and its length rules know only the standard codes: a code-114
// reply is cut after its fifth byte. The one attempt shows what it reports.
std::string LibmodbusMemoryReadAttempt(modbus_t* ctx, const Read& r) {
  const uint8_t request[] = {r.address, 0x72, static_cast<uint8_t>(r.start >> 24), static_cast<uint8_t>(r.start >> 16),
                             static_cast<uint8_t>(r.start >> 8), static_cast<uint8_t>(r.start),
                             static_cast<uint8_t>(r.count >> 24), static_cast<uint8_t>(r.count >> 16),
                             static_cast<uint8_t>(r.count >> 8), static_cast<uint8_t>(r.count)};
  if (modbus_send_raw_request(ctx, request, sizeof request) < 0)
    return std::string("send: ") + modbus_strerror(errno);
  uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
  const int n = modbus_receive_confirmation(ctx, reply);
  if (n < 0) return std::string("fails: ") + modbus_strerror(errno);
  return "took " + std::to_string(n) + " of " + std::to_string(ReplyBytes(r)) + " bytes";
}

// Waits until the simulator has sent everything still on its way (the rest of a reply that a master
// stopped reading) and drops it, so that it cannot disturb the next measurement.
void LetTheLineEmpty(modbus_t* ctx, double lineMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(lineMs) + 50));
  modbus_flush(ctx);
}

Timings MeasureLibmodbus(const std::string& path, uint32_t baud, bool echo, const Read& r,
                         const std::vector<uint16_t>& expected, int reps) {
  Timings t;
  ModbusContext m(path, baud, r.address, LineMs(r, baud));
  if (!m.ctx) {
    t.note = m.error;
    return t;
  }
  if (r.function == 114) {
    t.note = "n/a (" + LibmodbusMemoryReadAttempt(m.ctx, r) + ")";
    LetTheLineEmpty(m.ctx, LineMs(r, baud));
    return t;
  }
  std::vector<uint16_t> words(r.count);
  auto read = [&] {
    std::fill(words.begin(), words.end(), 0);
    return modbus_read_registers(m.ctx, static_cast<int>(r.start), static_cast<int>(r.count), words.data()) ==
               static_cast<int>(r.count) &&
           words == expected;
  };
  if (echo) {
    // It takes the echo for the reply; one attempt shows how that ends.
    const int n = modbus_read_registers(m.ctx, static_cast<int>(r.start), static_cast<int>(r.count), words.data());
    t.note = n < 0 ? std::string("n/a (fails: ") + modbus_strerror(errno) + ")"
                   : std::string("n/a (") + (words == expected ? "read" : "wrong words") + ")";
    LetTheLineEmpty(m.ctx, LineMs(r, baud));
    return t;
  }
  return Measure(baud, reps, read);
}

int RepsFor(double lineMs, std::optional<int> forced) {
  if (forced) return *forced;
  if (lineMs < 50) return 21;
  if (lineMs < 1000) return 11;
  return 5;
}

struct Row {
  uint32_t baud;
  bool echo;
  const Read* read;
  Timings ours, peer;
};

std::string Cell(const Timings& t, bool idle, double referenceMs) {
  char text[64];
  if (!t.Measured()) return t.note.empty() ? "n/a" : t.note;
  const double median = Median(idle ? t.idle : t.backToBack);
  std::snprintf(text, sizeof text, "%9.2f %6.3f", median, median / referenceMs);
  std::string cell = text;
  if (t.failures) cell += " (" + std::to_string(t.failures) + " failed)";
  return cell;
}

void PrintTables(const std::vector<Row>& rows, int repsShown) {
  std::printf("\nidle: each transaction after a silence of more than 3.5 characters (not timed);\n"
              "ratio = median wall time / line time, line = (request + reply) x 11 / baud.\n"
              "goals: line = ours <= 1.05 x line + 2 ms; lmb = ours no slower than libmodbus (even: the\n"
              "difference is within half the wider interquartile range of the two).\n\n");
  std::printf("%-7s %-5s %-21s %9s | %9s %6s | %9s %6s | %-8s %-15s | %-4s %s\n", "baud", "echo", "read", "line ms",
              "ours ms", "ratio", "lmb ms", "ratio", "ours/lmb", "ours-lmb us", "line", "lmb");
  for (const Row& row : rows) {
    const double line = LineMs(*row.read, row.baud);
    const double ours = row.ours.Measured() ? Median(row.ours.idle) : 0;
    const char* lineGoal = !row.ours.Measured() ? "-" : ours <= 1.05 * line + 2 ? "met" : "MISS";
    std::string versus = "-", difference = "-", peerGoal = "-";
    if (row.ours.Measured() && row.peer.Measured()) {
      const double peer = Median(row.peer.idle);
      // A difference inside half the wider interquartile range is not resolved by these samples.
      const double noise = std::max(Spread(row.ours.idle), Spread(row.peer.idle)) / 2;
      char text[48];
      std::snprintf(text, sizeof text, "%.3f", ours / peer);
      versus = text;
      std::snprintf(text, sizeof text, "%+.0f (noise %.0f)", (ours - peer) * 1000, noise * 1000);
      difference = text;
      peerGoal = ours <= peer ? "met" : ours - peer <= noise ? "even" : "MISS";
    }
    std::printf("%-7u %-5s %-21s %9.2f | %s | %s | %-8s %-15s | %-4s %s\n", row.baud, row.echo ? "on" : "off",
                row.read->name, line, Cell(row.ours, true, line).c_str(), Cell(row.peer, true, line).c_str(),
                versus.c_str(), difference.c_str(), lineGoal, peerGoal.c_str());
  }
  std::printf("\nback to back: one transaction after the other; ratio = median / (line + 3.5-character silence).\n"
              "That reference holds the silence our master keeps before every request, which libmodbus does not\n"
              "keep: ours/lmb, both measured in this run, is the plain comparison.\n\n");
  std::printf("%-7s %-5s %-21s %9s | %9s %6s | %9s %6s | %s\n", "baud", "echo", "read", "ref ms", "ours ms", "ratio",
              "lmb ms", "ratio", "ours/lmb");
  for (const Row& row : rows) {
    const double reference = LineMs(*row.read, row.baud) + SilenceMs(row.baud);
    std::string versus = "-";
    if (row.ours.Measured() && row.peer.Measured()) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f x", Median(row.ours.backToBack) / Median(row.peer.backToBack));
      versus = text;
    }
    std::printf("%-7u %-5s %-21s %9.2f | %s | %s | %s\n", row.baud, row.echo ? "on" : "off", row.read->name, reference,
                Cell(row.ours, false, reference).c_str(), Cell(row.peer, false, reference).c_str(), versus.c_str());
  }
  std::printf("\nlmb = libmodbus %s RTU master on the same pseudo-terminal; medians of %s repetitions.\n"
              "libmodbus cannot strip an adapter's echo, and its RTU frames end at 256 bytes with lengths known\n"
              "only for the standard codes: with the echo and for code 114 it is n/a, with what it reported.\n",
              LIBMODBUS_VERSION_STRING, repsShown ? std::to_string(repsShown).c_str() : "5 to 21");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> bauds;
  std::optional<int> reps;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      bauds = {115200};
      reps = 5;
    } else if (arg == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--baud" && i + 1 < argc) {
      bauds.push_back(static_cast<uint32_t>(std::atoi(argv[++i])));
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--reps N] [--baud B]...\n", argv[0]);
      return 2;
    }
  }
  if (bauds.empty()) bauds = {9600, 19200, 115200};

  std::vector<Row> rows;
  for (uint32_t baud : bauds) {
    for (bool echo : {false, true}) {
      sim::SimOptions options;
      options.echo = echo;
      options.pace = true;
      options.baud = baud;
      std::string error;
      auto simulator = sim::Simulator::Start({{kGeneric, "generic"}, {kLogger, "Murlentrack"}}, options, &error);
      if (!simulator) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
      }
      for (const Read& read : kReads) {
        const int n = RepsFor(LineMs(read, baud), reps);
        std::fprintf(stderr, "%u baud, echo %s, %s: %d repetitions ...\n", baud, echo ? "on" : "off", read.name, n);
        const auto expected = ExpectedWords(*simulator, read);
        Row row{baud, echo, &read, {}, {}};
        row.ours = MeasureOurs(simulator->SlavePath(), baud, read, expected, n);
        row.peer = MeasureLibmodbus(simulator->SlavePath(), baud, echo, read, expected, n);
        rows.push_back(std::move(row));
      }
    }
  }
  PrintTables(rows, reps.value_or(0));
  return 0;
}
