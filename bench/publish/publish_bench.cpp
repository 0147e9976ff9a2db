// The publisher against a mosquitto broker on loopback:
//  - latency: eight windows x 8 pens over 20 devices, one update a second (64 messages), from the
//    hand-over of an update to the subscriber's receipt of each message: median and 99th percentile,
//    and the process's CPU share meanwhile;
//  - drain: the queue of an outage of those updates (one hour: 230,400 messages) sent once the broker is
//    reachable, in messages a second until the broker has acknowledged all, beside mosquitto_pub -l -q 1
//    sending the same payloads (one topic: mosquitto_pub takes one per run) in the same run.
// Usage: publish_bench [LATENCY_SECONDS (default 20)] [OUTAGE_SECONDS (default 3600)]
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ole_datetime.h"
#include "monitor/mqtt_broker.h"
#include "monitor/mqtt_publisher.h"
#include "monitor/publish_queue.h"

using namespace ostrevia;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPens = 64;

std::vector<PublishReading> Update(int n) {
  std::vector<PublishReading> readings;
  for (int w = 0; w < 8; ++w) {
    for (int p = 0; p < 8; ++p) {
      PublishReading r;
      r.Time = Now();
      const int device = (w * 8 + p) % 20;
      r.Device = "Device " + std::to_string(device + 1);
      r.Parameter = "Window " + std::to_string(w + 1) + " input " + std::to_string(p + 1);
      r.Tag = "T" + std::to_string(w * 8 + p);
      r.Unit = "°C";
      r.Value = 20.0 + n % 100 * 0.1;
      r.Decimals = 1;
      readings.push_back(r);
    }
  }
  return readings;
}

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

uint64_t SeqOf(const std::string& payload) {
  const auto at = payload.find("\"seq\":");
  return at == std::string::npos ? 0 : std::strtoull(payload.c_str() + at + 6, nullptr, 10);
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

}  // namespace

int main(int argc, char** argv) {
  const int latencySeconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int outageSeconds = argc > 2 ? std::atoi(argv[2]) : 3600;
  char pattern[] = "/tmp/ostrevia-publish-bench-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  ::mkdir((folder + "/broker").c_str(), 0700);
  fixture::MosquittoBroker broker(folder + "/broker", fixture::FreeLoopbackPort());
  if (!broker.Start()) {
    std::fprintf(stderr, "mosquitto did not start\n");
    return 1;
  }

  {
    fixture::MqttSubscriber sub(broker.Port(), "bench/latency/#", "bench-latency", true);
    sub.WaitSubscribed();
    MqttPublisher pub(Options(broker.Port(), "latency", folder + "/latency"));
    pub.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::vector<Clock::time_point> handedAt;
    for (int n = 0; n < latencySeconds; ++n) {
      std::this_thread::sleep_until(t0 + std::chrono::seconds(n));
      handedAt.push_back(Clock::now());
      pub.Publish(Update(n));
    }
    const size_t expected = static_cast<size_t>(latencySeconds) * kPens;
    auto count = [](const std::vector<fixture::Received>& m) {
      return std::count_if(m.begin(), m.end(), [](const auto& r) { return r.Topic.find("/status") == std::string::npos; });
    };
    sub.WaitUntil([&](const auto& m) { return static_cast<size_t>(count(m)) >= expected; }, std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::vector<double> ms;
    for (const auto& r : sub.Messages()) {
      const uint64_t seq = SeqOf(r.Payload);
      if (seq == 0 || seq > handedAt.size()) continue;
      ms.push_back(std::chrono::duration<double, std::milli>(r.At - handedAt[seq - 1]).count());
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
      std::fprintf(stderr, "no message received\n");
      return 1;
    }
    std::printf("latency: %zu of %zu messages; median %.3f ms, 99th percentile %.3f ms; process CPU %.2f%% of "
                "one core (publisher and the bench's subscriber)\n",
                ms.size(), expected, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
                100.0 * cpu / wall);
    pub.Stop();
  }

  // The queue an outage leaves: built through the queue itself, as the publisher writes it offline.
  const std::string queue = folder + "/drain";
  std::ofstream lines(folder + "/payloads.txt");
  uint64_t total = 0;
  {
    PublishQueue q(queue, 1ull << 36);
    for (int n = 0; n < outageSeconds; ++n) {
      std::vector<std::pair<std::string, std::string>> messages;
      for (auto& r : Update(n)) {
        r.Station = "drain";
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
    std::printf("drain: %llu messages of a %d s outage in %.3f s: %.0f messages/s\n",
                static_cast<unsigned long long>(pub.Stats().Acknowledged), outageSeconds, s,
                pub.Stats().Acknowledged / s);
    pub.Stop();
    const auto p0 = Clock::now();
    const std::string command = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.Port()) +
                                " -q 1 -t bench/peer/all -l < " + folder + "/payloads.txt";
    const int rc = std::system(command.c_str());
    const double ps = std::chrono::duration<double>(Clock::now() - p0).count();
    std::printf("peer mosquitto_pub -l -q 1: %llu messages in %.3f s: %.0f messages/s (exit %d); ratio "
                "ours/peer %.2f\n",
                static_cast<unsigned long long>(total), ps, total / ps, rc, (pub.Stats().Acknowledged / s) / (total / ps));
  }
  broker.Stop();
  std::system(("rm -rf " + folder).c_str());
  return 0;
}
