#pragma once
// A real mosquitto broker for the publishing tests, on a free loopback port with a configuration of its
// own (persistent, so that a subscriber's session and its queued messages outlive a restart), and a
// subscriber that keeps every message it receives. A broker may also have a TLS listener that asks for a
// user name and password (its certificates made with the openssl command line, its password file with
// mosquitto_passwd), beside the plain one the test's subscriber uses.
#include <arpa/inet.h>
#include <mosquitto.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace ostrevia::fixture {

using test::FreeLoopbackPort;
inline bool PortAccepts(int port) { return test::LoopbackPortAccepts(port); }

// Runs a shell command line, its output to log; whether it exited 0.
inline bool Shell(const std::string& command, const std::string& log) {
  return std::system((command + " >>'" + log + "' 2>&1").c_str()) == 0;
}

// A certificate authority made in folder: NAME.key and NAME.crt.
inline bool MakeCertificateAuthority(const std::string& folder, const std::string& name) {
  const std::string base = folder + "/" + name;
  return Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=" +
                   name + "' -keyout '" + base + ".key' -out '" + base + ".crt'",
               folder + "/openssl.log");
}

// A server certificate NAME.crt (key NAME.key) signed by the authority ca, for the names given as
// subjectAltName entries ("DNS:localhost,IP:127.0.0.1").
inline bool MakeServerCertificate(const std::string& folder, const std::string& ca, const std::string& name,
                                  const std::string& altNames) {
  const std::string base = folder + "/" + name, log = folder + "/openssl.log";
  {
    std::ofstream ext(base + ".ext");
    ext << "subjectAltName=" << altNames << "\n";
  }
  return Shell("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=" + name +
                   "' -keyout '" + base + ".key' -out '" + base + ".csr'",
               log) &&
         Shell("openssl x509 -req -days 2 -in '" + base + ".csr' -CA '" + folder + "/" + ca + ".crt' -CAkey '" +
                   folder + "/" + ca + ".key' -CAcreateserial -extfile '" + base + ".ext' -out '" + base + ".crt'",
               log);
}

// A mosquitto password file holding one user.
inline bool MakeBrokerPasswordFile(const std::string& path, const std::string& user, const std::string& password) {
  return Shell("mosquitto_passwd -c -b '" + path + "' '" + user + "' '" + password + "'", path + ".log");
}

struct BrokerTls {
  int Port = 0;  // the TLS listener's
  std::string CertFile, KeyFile;
  std::string PasswordFile;  // mosquitto_passwd's; anonymous clients are refused there
};

class MosquittoBroker {
 public:
  MosquittoBroker(std::string folder, int port) : folder_(std::move(folder)), port_(port) { WriteConfig(nullptr); }
  // A second plain listener on subscriberPort, which StartSubscriberSideOnly() opens alone.
  MosquittoBroker(std::string folder, int port, int subscriberPort)
      : folder_(std::move(folder)), port_(port), subscriberPort_(subscriberPort) {
    WriteConfig(nullptr);
  }
  // Only the subscriber's listener: its client comes back to the broker before any publisher can.
  bool StartSubscriberSideOnly() {
    const int port = port_;
    port_ = subscriberPort_;
    subscriberPort_ = 0;
    WriteConfig(nullptr);
    const bool started = Start();
    subscriberPort_ = port_;
    port_ = port;
    WriteConfig(nullptr);
    return started;
  }
  // The plain listener on port (anonymous, for the test's subscriber) and the TLS one tls describes.
  MosquittoBroker(std::string folder, int port, const BrokerTls& tls) : folder_(std::move(folder)), port_(port) {
    WriteConfig(&tls);
  }
  ~MosquittoBroker() { Stop(); }
  bool Start() {
    const pid_t parent = ::getpid();
    const std::string conf = folder_ + "/mosquitto.conf";
    pid_ = ::fork();
    if (pid_ == 0) {
      // The broker dies with the test, and holds none of its output: a broker left running with the
      // test's pipe open would keep the test runner waiting for its end.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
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
    pid_ = -1;
  }
  // The broker dies at once, as a crash or a power cut would end it: nothing in flight is answered.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int Port() const { return port_; }

 private:
  void WriteConfig(const BrokerTls* tls) {
    std::ofstream conf(folder_ + "/mosquitto.conf");
    conf << "persistence true\npersistence_location " << folder_
         << "/\nmax_queued_messages 0\nmax_inflight_messages 0\nlog_dest none\n";
    if (tls) conf << "per_listener_settings true\n";
    conf << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\n";
    if (subscriberPort_ != 0) conf << "listener " << subscriberPort_ << " 127.0.0.1\n";
    if (tls)
      conf << "listener " << tls->Port << " 127.0.0.1\ncertfile " << tls->CertFile << "\nkeyfile " << tls->KeyFile
           << "\nallow_anonymous false\npassword_file " << tls->PasswordFile << "\n";
    // Run as root (a container), the broker would change to its own user and lose its folder.
    if (::geteuid() == 0) conf << "user root\n";
  }

  std::string folder_;
  int port_;
  int subscriberPort_ = 0;
  pid_t pid_ = -1;
};

struct Received {
  std::string Topic, Payload;
  bool Retained = false;
  std::chrono::steady_clock::time_point At;  // when it arrived
};

// The seq of a published reading's payload; 0 when it has none.
inline uint64_t SeqOf(const std::string& payload) {
  const auto at = payload.find("\"seq\":");
  return at == std::string::npos ? 0 : std::strtoull(payload.c_str() + at + 6, nullptr, 10);
}

// Per topic of the readings (status messages left out): the seqs in the order they first arrived, and
// how many came more than once.
struct Arrivals {
  std::map<std::string, std::vector<uint64_t>> FirstSeen;
  int Duplicates = 0;
};
inline Arrivals Sort(const std::vector<Received>& messages) {
  Arrivals a;
  std::map<std::string, std::set<uint64_t>> seen;
  for (const auto& m : messages) {
    if (m.Topic.size() >= 7 && m.Topic.compare(m.Topic.size() - 7, 7, "/status") == 0) continue;
    const uint64_t seq = SeqOf(m.Payload);
    if (!seen[m.Topic].insert(seq).second) {
      ++a.Duplicates;
      continue;
    }
    a.FirstSeen[m.Topic].push_back(seq);
  }
  return a;
}

class MqttSubscriber {
 public:
  MqttSubscriber(int port, std::string filter, std::string id, bool cleanSession = false) : filter_(std::move(filter)) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(id.c_str(), cleanSession, this);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      if (rc == 0) mosquitto_subscribe(m, nullptr, static_cast<MqttSubscriber*>(self)->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<MqttSubscriber*>(self);
      std::lock_guard lock(s->mutex_);
      s->subscribed_ = true;
      ++s->subscriptions_;
      s->changed_.notify_all();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<MqttSubscriber*>(self);
      std::lock_guard lock(s->mutex_);
      s->messages_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain,
                               std::chrono::steady_clock::now()});
      s->changed_.notify_all();
    });
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
  }
  ~MqttSubscriber() {
    // Not forced: a cancelled network thread can leave the client's mutexes locked.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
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
    return changed_.wait_for(lock, limit, [&] { return done(messages_); });
  }
  // Waits until the client has subscribed `count` times in all (once per connection).
  bool WaitSubscriptions(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return subscriptions_ >= count; });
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
  int subscriptions_ = 0;
  std::vector<Received> messages_;
};

}  // namespace ostrevia::fixture
