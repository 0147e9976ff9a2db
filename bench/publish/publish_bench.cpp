// The publisher against a mosquitto broker on loopback, in the scenario of a full station: eight
// monitoring windows of 8 pens over 20 simulated devices (Vextrano, at 115200 baud on the paced
// simulator), polled once a second by the monitoring session's own threads.
//  - latency: at the end of every poll step the windows update (as their chart timers would, without
//    the wait for the timer) and hand their readings to the publisher; measured to the subscriber's
//    receipt from the device's reading in the poll step (the time the payload carries; only messages
//    carrying a reading new in that step), and from the hand-over (every message); median and 99th
//    percentile. The peer: mosquitto_pub -l -q 1 fed the same payloads at the same pace through its
//    standard input, from the write to the receipt;
//  - CPU: the publisher thread's own CPU time (/proc/self/task/TID) over the wall time, beside
//    mosquitto_pub's process over the same kind of run;
//  - drain: the queue of a one-hour outage of these updates (230,400 messages, 64 topics) sent once the
//    broker is reachable, in messages a second until the broker has acknowledged all, beside
//    mosquitto_pub -l -q 1 sending the same payloads (one topic: it takes one per run).
// Ratios are ours over the peer's, measured in the same run.
// Usage: publish_bench [POLL_STEPS (default 60: a minute)] [OUTAGE_SECONDS (default 3600)]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "base/settings_store.h"
#include "base/text_codec.h"
#include "devices/driver_interface.h"
#include "link/port_map.h"
#include "monitor/monitoring_session.h"
#include "publish/mqtt_broker.h"
#include "publish/mqtt_publisher.h"
#include "publish/publish_queue.h"
#include "publish/publish_update.h"
#include "simulator.h"

using namespace ostrevia;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWindows = 8, kPensPerWindow = 8, kDevices = 20;
constexpr int kPens = kWindows * kPensPerWindow;

using ostrevia::fixture::SeqOf;

// CPU seconds of a thread or process (its /proc folder): schedstat's time on a CPU in nanoseconds, or
// else stat's utime + stime in clock ticks.
double CpuSecondsOf(const std::string& procFolder) {
  {
    std::ifstream in(procFolder + "/schedstat");
    unsigned long long ns = 0;
    if (in >> ns) return ns / 1e9;
  }
  std::ifstream in(procFolder + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;  // from the state on: fields 3, 4, ...
  size_t at = close + 2;
  while (at < text.size()) {
    const size_t end = text.find(' ', at);
    fields.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (fields.size() < 13) return 0;  // utime and stime are fields 14 and 15
  return (std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr)) /
         static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Spread {
  double median = 0, p99 = 0;
  size_t count = 0;
};
Spread SpreadOf(std::vector<double> ms) {
  Spread s;
  s.count = ms.size();
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  s.median = ms[ms.size() / 2];
  s.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  return s;
}

PublishOptions Options(int port, const std::string& station, const std::string& queue) {
  PublishOptions o;
  o.Target.Host = "127.0.0.1";
  o.Target.Port = port;
  o.Target.Prefix = "bench";
  o.Station = station;
  o.QueueFolder = queue;
  return o;
}

// The .mon of the station: 20 devices, 8 windows, pen i on device i mod 20, input i / 20 + 1.
std::string StationFile() {
  std::string text = "[Comm Config]\r\nPort=7\r\nBaud=115200\r\nTimeout=40\r\n";
  for (int d = 0; d < kDevices; ++d)
    text += "Dev_" + std::to_string(d + 1) + "=" + std::to_string(d + 1) + "|Vextrano|D" + std::to_string(d + 1) + "|\r\n";
  for (int w = 0; w < kWindows; ++w) {
    text += "[Graph " + std::to_string(w + 1) + "]\r\n";
    for (int p = 0; p < kPensPerWindow; ++p) {
      const int i = w * kPensPerWindow + p;
      const std::string input = DriverParamText("Vextrano", i / kDevices + 1).value_or("?");
      text += "Pen" + std::to_string(p + 1) + "=D" + std::to_string(i % kDevices + 1) + "|" + input + "|T" +
              std::to_string(i) + "|V|2|255|0|1|0| | |0|\r\n";
    }
    text += "TitleGraph=Janela " + std::to_string(w + 1) + "\r\n";
  }
  return Utf8ToCp1252(text);
}

// The reading time of every polled device (0 before its first).
std::vector<double> ReadingTimes(MonitoringSession& session) {
  std::lock_guard lock(NetworkLock());
  std::vector<double> times;
  DeviceList& devices = session.Devices();
  for (size_t i = 0; i < devices.Count(); ++i) {
    const Device& d = devices.At(i);
    times.push_back(d.Times.empty() || d.Times[0].empty() ? 0.0 : d.Times[0][0]);
  }
  return times;
}

// mosquitto_pub -l -q 1 -t TOPIC reading the lines written to In.
struct PeerPub {
  pid_t pid = -1;
  int In = -1;
  PeerPub(int port, const std::string& topic) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string portText = std::to_string(port);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execlp("mosquitto_pub", "mosquitto_pub", "-h", "127.0.0.1", "-p", portText.c_str(), "-q", "1", "-t",
               topic.c_str(), "-l", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    In = fds[1];
  }
  bool Write(const std::string& lines) {
    size_t done = 0;
    while (done < lines.size()) {
      const ssize_t n = ::write(In, lines.data() + done, lines.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  double CpuSeconds() const { return CpuSecondsOf("/proc/" + std::to_string(pid)); }
  int End() {
    ::close(In);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

size_t Readings(const std::vector<fixture::Received>& m) {
  return static_cast<size_t>(std::count_if(m.begin(), m.end(), [](const auto& r) {
    return r.Topic.size() < 7 || r.Topic.compare(r.Topic.size() - 7, 7, "/status") != 0;
  }));
}

}  // namespace

int main(int argc, char** argv) {
  const int latencySeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int outageSeconds = argc > 2 ? std::atoi(argv[2]) : 3600;
  char pattern[] = "/tmp/ostrevia-publish-bench-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  ::setenv("OSTREVIA_CONFIG_DIR", (folder + "/config").c_str(), 1);
  ::mkdir((folder + "/broker").c_str(), 0700);
  fixture::MosquittoBroker broker(folder + "/broker", fixture::FreeLoopbackPort());
  if (!broker.Start()) {
    std::fprintf(stderr, "mosquitto did not start\n");
    return 1;
  }

  std::string error;
  std::vector<sim::DeviceSpec> specs;
  for (int d = 0; d < kDevices; ++d) specs.push_back({static_cast<uint8_t>(d + 1), "Vextrano"});
  sim::SimOptions simOptions;
  simOptions.pace = true;
  simOptions.baud = 115200;
  auto simulator = sim::Simulator::Start(specs, simOptions, &error);
  if (!simulator) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  for (int d = 0; d < kDevices; ++d)
    for (int r = 0; r < 10; ++r) simulator->SetRegister(static_cast<uint8_t>(d + 1), 100 + r, static_cast<uint16_t>(1000 + 10 * d + r));
  SettingsStore store(SettingsStore::DefaultPath());
  if (!PortMap(store).Tie(7, simulator->SlavePath())) {
    std::fprintf(stderr, "cannot tie COM7 to the simulator\n");
    return 1;
  }
  {
    std::ofstream mon(folder + "/station.mon", std::ios::binary);
    mon << StationFile();
  }

  // Ours: the session's poll, the windows' updates at the end of each cycle, the publisher.
  std::vector<PublishReading> lastUpdate;
  {
    fixture::MqttSubscriber sub(broker.Port(), "bench/station/#", "bench-latency", true);
    sub.WaitSubscribed();
    MonitoringSession session([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    session.SetPollPeriod(1000);
    const auto loaded = session.Load(folder + "/station.mon");
    if (loaded.windows != kWindows) {
      std::fprintf(stderr, "the station file gave %zu windows\n", loaded.windows);
      return 1;
    }
    MqttPublisher pub(Options(broker.Port(), "station", folder + "/latency"));
    pub.Start();
    const std::string threadStat = "/proc/self/task/" + std::to_string(pub.ThreadId());
    // When the reading was stored (for a reading new in its step; else none) and when it was handed
    // over, for every message, by topic, in seq order.
    std::map<std::string, std::vector<std::pair<Clock::time_point, Clock::time_point>>> sent;
    // A poll step reads a share of the devices (five); the windows update once it has read them all,
    // or once no reading has come for 50 ms. Two steps to settle, then the measured ones.
    std::vector<double> before = ReadingTimes(session), seen = before;
    // When the bench saw each device's newest reading stored (the reading's own time stamp is in whole
    // seconds, as the program keeps it).
    std::vector<Clock::time_point> storedAt(before.size());
    Clock::time_point lastNew{};
    double cpu0 = 0;
    Clock::time_point t0{};
    size_t expected = 0;
    std::map<std::string, double> previous;  // the reading time of every topic's last message
    for (int step = -2; step < latencySeconds;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const std::vector<double> now = ReadingTimes(session);
      size_t changed = 0;
      for (size_t d = 0; d < now.size(); ++d) {
        if (now[d] != seen[d]) {
          seen[d] = now[d];
          storedAt[d] = lastNew = Clock::now();
        }
        changed += now[d] != before[d];
      }
      if (changed == 0 || (changed < 5 && Clock::now() - lastNew < std::chrono::milliseconds(50))) continue;
      before = now;
      if (step == 0) {
        cpu0 = CpuSecondsOf(threadStat);
        t0 = Clock::now();
      }
      const Clock::time_point handedAt = Clock::now();
      const std::vector<WindowUpdate> updates = session.UpdateWindows(Now());
      std::vector<PublishReading> all;
      for (size_t i = 0; i < updates.size(); ++i) {
        std::vector<PublishReading> readings = PublishReadingsOf(*session.Windows()[i], updates[i]);
        for (const PublishReading& r : readings) {
          const std::string topic = PublishTopic("bench", "station", r.Device, r.Parameter);
          const bool newReading = previous[topic] != r.Time;
          previous[topic] = r.Time;
          const size_t device = std::strtoul(r.Device.c_str() + 1, nullptr, 10) - 1;  // "D1" .. "D20"
          sent[topic].push_back({newReading ? storedAt[device] : Clock::time_point{}, handedAt});
          all.push_back(r);
        }
        if (step >= 0) expected += readings.size();
        pub.Publish(std::move(readings));
      }
      lastUpdate = std::move(all);
      ++step;
    }
    const size_t total = [&] {
      size_t n = 0;
      for (const auto& [topic, v] : sent) n += v.size();
      return n;
    }();
    sub.WaitUntil([&](const auto& m) { return Readings(m) >= total; }, std::chrono::seconds(20));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSecondsOf(threadStat) - cpu0;
    std::vector<double> fromReading, fromHandOver;
    for (const auto& r : sub.Messages()) {
      const auto it = sent.find(r.Topic);
      const uint64_t seq = SeqOf(r.Payload);
      if (it == sent.end() || seq == 0 || seq > it->second.size()) continue;
      const auto& [storedAt, handedAt] = it->second[seq - 1];
      if (handedAt < t0) continue;
      // Only a message whose reading is new in its step: the others carry an earlier step's again.
      if (storedAt != Clock::time_point{})
        fromReading.push_back(std::chrono::duration<double, std::milli>(r.At - storedAt).count());
      fromHandOver.push_back(std::chrono::duration<double, std::milli>(r.At - handedAt).count());
    }
    pub.Stop();
    session.Stop();
    const Spread reading = SpreadOf(fromReading), handOver = SpreadOf(fromHandOver);
    std::printf("ours: %zu of %zu messages of %d poll steps (%d pens, %d windows, %d devices)\n", handOver.count,
                expected, latencySeconds, kPens, kWindows, kDevices);
    std::printf("  poll step's reading -> receipt: median %.3f ms, 99th percentile %.3f ms (%zu new readings)\n",
                reading.median, reading.p99, reading.count);
    std::printf("  hand-over -> receipt:           median %.3f ms, 99th percentile %.3f ms\n", handOver.median,
                handOver.p99);
    std::printf("  publisher thread CPU: %.3f s over %.1f s: %.3f%% of one core\n", cpu, wall, 100.0 * cpu / wall);

    // The peer: the same payloads, at the same pace, through mosquitto_pub's standard input.
    fixture::MqttSubscriber peerSub(broker.Port(), "bench/peer/#", "bench-peer-latency", true);
    peerSub.WaitSubscribed();
    PeerPub peer(broker.Port(), "bench/peer/latency");
    std::vector<Clock::time_point> writtenAt;
    const double peerCpu0 = peer.CpuSeconds();
    const Clock::time_point p0 = Clock::now();
    for (int cycle = 0; cycle < latencySeconds; ++cycle) {
      std::this_thread::sleep_until(p0 + std::chrono::seconds(cycle));
      std::string lines;
      const size_t first = writtenAt.size();
      for (PublishReading r : lastUpdate) {
        r.Station = "station";
        r.Seq = first + 1 + (lines.empty() ? 0 : std::count(lines.begin(), lines.end(), '\n'));
        lines += PublishPayload(r) + "\n";
      }
      writtenAt.resize(first + lastUpdate.size(), Clock::now());
      peer.Write(lines);
    }
    peerSub.WaitUntil([&](const auto& m) { return m.size() >= writtenAt.size(); }, std::chrono::seconds(20));
    const double peerWall = std::chrono::duration<double>(Clock::now() - p0).count();
    const double peerCpu = peer.CpuSeconds() - peerCpu0;
    std::vector<double> peerMs;
    for (const auto& r : peerSub.Messages()) {
      const uint64_t seq = SeqOf(r.Payload);
      if (seq == 0 || seq > writtenAt.size()) continue;
      peerMs.push_back(std::chrono::duration<double, std::milli>(r.At - writtenAt[seq - 1]).count());
    }
    const int peerExit = peer.End();
    const Spread peerSpread = SpreadOf(peerMs);
    std::printf("peer mosquitto_pub -l -q 1: %zu of %zu messages (exit %d)\n", peerSpread.count, writtenAt.size(),
                peerExit);
    std::printf("  write -> receipt:               median %.3f ms, 99th percentile %.3f ms\n", peerSpread.median,
                peerSpread.p99);
    std::printf("  process CPU: %.3f s over %.1f s: %.3f%% of one core\n", peerCpu, peerWall,
                100.0 * peerCpu / peerWall);
    std::printf("ratio ours (hand-over -> receipt) / peer: median %.2f, 99th percentile %.2f; CPU share %.2f\n",
                handOver.median / peerSpread.median, handOver.p99 / peerSpread.p99,
                (cpu / wall) / (peerCpu > 0 ? peerCpu / peerWall : 1e-9));
  }

  // The queue an outage leaves: built through the queue itself, as the publisher writes it offline,
  // each hour's second one update of the station's 64 pens.
  const std::string queue = folder + "/drain";
  std::ofstream lines(folder + "/payloads.txt");
  uint64_t total = 0;
  {
    PublishQueue q(queue, 1ull << 36);
    for (int n = 0; n < outageSeconds; ++n) {
      std::vector<std::pair<std::string, std::string>> messages;
      for (PublishReading r : lastUpdate) {
        r.Station = "drain";
        r.Time += n / 86400.0;
        std::string topic = PublishTopic("bench", r.Station, r.Device, r.Parameter);
        r.Seq = q.NextSeq(topic);
        std::string payload = PublishPayload(r);
        lines << payload << '\n';
        messages.emplace_back(std::move(topic), std::move(payload));
      }
      q.Append(messages);
      total += messages.size();
    }
  }
  lines.close();
  {
    MqttPublisher pub(Options(broker.Port(), "drain", queue));
    const auto t0 = Clock::now();
    pub.Start();
    while (pub.Stats().Acknowledged < total && Clock::now() - t0 < std::chrono::minutes(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const uint64_t acknowledged = pub.Stats().Acknowledged;
    std::printf("drain: %llu of %llu messages of a %d s outage in %.3f s: %.0f messages/s\n",
                static_cast<unsigned long long>(acknowledged), static_cast<unsigned long long>(total), outageSeconds,
                s, acknowledged / s);
    pub.Stop();
    const auto p0 = Clock::now();
    const std::string command = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.Port()) +
                                " -q 1 -t bench/peer/all -l < " + folder + "/payloads.txt";
    const int rc = std::system(command.c_str());
    const double ps = std::chrono::duration<double>(Clock::now() - p0).count();
    std::printf("peer mosquitto_pub -l -q 1: %llu messages in %.3f s: %.0f messages/s (exit %d)\n",
                static_cast<unsigned long long>(total), ps, total / ps, rc);
    std::printf("ratio drain ours/peer %.2f\n", (acknowledged / s) / (total / ps));
  }
  broker.Stop();
  std::system(("rm -rf " + folder).c_str());
  return 0;
}
