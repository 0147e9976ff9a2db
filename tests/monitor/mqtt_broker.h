/*
 * Runs a mosquitto process and a client that records what reaches it, both over loopback. The
 * caller picks a port, starts the broker on it and then builds subscribers against that port. Each
 * subscriber's network thread fills a message list under a mutex, and the test thread waits on a
 * condition variable until the list holds what it needs. A broker can be stopped and started again
 * on the same folder and port, which keeps its stored sessions.
 */
#pragma once
// A real mosquitto broker for the publishing tests, on a free loopback port with a configuration of its
// own (persistent, so that a subscriber's session and its queued messages outlive a restart), and a
// subscriber that keeps every message it receives.
#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrevia::fixture {

inline int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 in the bind, which asks the system for a free one; getsockname then reads
  // back which it chose.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool PortAccepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

class MosquittoBroker {
 public:
  MosquittoBroker(std::string folder, int port) : folder_(std::move(folder)), port_(port) {
    std::ofstream conf(folder_ + "/mosquitto.conf");
    // 0 lifts mosquitto's limits on queued and in-flight messages, so that a backlog for an absent
    // subscriber is not cut off by them.
    conf << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence true\npersistence_location "
         << folder_ << "/\nmax_queued_messages 0\nmax_inflight_messages 0\nlog_dest none\n";
    // Run as root (a container), the broker would change to its own user and lose its folder.
    if (::geteuid() == 0) conf << "user root\n";
  }
  ~MosquittoBroker() { Stop(); }
  bool Start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string conf = folder_ + "/mosquitto.conf";
      ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The broker needs a moment to open its listener: up to 200 tries 25 ms apart, about 5
    // seconds. A failed exec ends the child with 127 and shows here as no connection.
    for (int i = 0; i < 200; ++i) {
      if (PortAccepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second Stop, such as the destructor's, return at once, and leaves the object ready
    // for another Start.
    pid_ = -1;
  }
  int Port() const { return port_; }

 private:
  std::string folder_;
  int port_;
  pid_t pid_ = -1;
};

struct Received {
  std::string Topic, Payload;
  bool Retained = false;
  std::chrono::steady_clock::time_point At;  // when it arrived
};

class MqttSubscriber {
 public:
  MqttSubscriber(int port, std::string filter, std::string id, bool cleanSession = false) : filter_(std::move(filter)) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(id.c_str(), cleanSession, this);
    // Subscribing from the connect callback repeats the subscription after each reconnect, for
    // example when the broker has restarted.
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      if (rc == 0) mosquitto_subscribe(m, nullptr, static_cast<MqttSubscriber*>(self)->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<MqttSubscriber*>(self);
      std::lock_guard lock(s->mutex_);
      s->subscribed_ = true;
      s->changed_.notify_all();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<MqttSubscriber*>(self);
      std::lock_guard lock(s->mutex_);
      // The library frees the message after the callback, so topic and payload are copied. The
      // payload goes by its length because it need not be text that ends in a zero.
      s->messages_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain,
                               std::chrono::steady_clock::now()});
      s->changed_.notify_all();
    });
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
  }
  ~MqttSubscriber() {
    // The network thread must have ended before the client is destroyed, as its callbacks use this
    // object and its mutex.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }
  bool WaitSubscribed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return subscribed_; });
  }
  // Waits until done(messages) holds, or the limit passes; returns whether it held.
  bool WaitUntil(const std::function<bool(const std::vector<Received>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    // done runs with mutex_ held, so it must not call Messages(), which would lock the same mutex
    // again.
    return changed_.wait_for(lock, limit, [&] { return done(messages_); });
  }
  std::vector<Received> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::string filter_;
  mosquitto* mosq_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool subscribed_ = false;
  std::vector<Received> messages_;
};

}  // namespace ostrevia::fixture
