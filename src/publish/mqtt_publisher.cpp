/*
 * Turns readings into MQTT messages, queues them and publishes them from one worker thread; a
 * message leaves the queue when the broker acknowledges it. Publish only adds a batch under the
 * mutex and wakes the thread. Each turn of Run then moves the batches into the queue, connects
 * when due, sends what waits, updates the statistics and polls the wake descriptor and the socket.
 * The library's callbacks run inside the client's calls on that same thread, so the connection
 * state needs no lock. Start must come before Publish, and Stop waits for the thread's last
 * exchange with the broker.
 */
#include "publish/mqtt_publisher.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "publish/broker_tls.h"
#include "publish/publish_queue.h"

namespace ostrevia {

std::optional<PublishTarget> ParsePublishUrl(const std::string& url, std::string& error) {
  PublishTarget target;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    rest = url.substr(8);
    target.Tls = true;
    target.Port = 8883;
  } else {
    error = "the broker must be given as mqtt://HOST:PORT/PREFIX or mqtts://HOST:PORT/PREFIX: " + url;
    return std::nullopt;
  }
  const auto slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  if (slash != std::string::npos) target.Prefix = rest.substr(slash + 1);
  while (!target.Prefix.empty() && target.Prefix.back() == '/') target.Prefix.pop_back();
  // Both characters are wildcards in MQTT subscriptions and are not allowed in a topic that is
  // published to.
  if (target.Prefix.find_first_of("+#") != std::string::npos) {
    error = "the topic prefix may not hold \"+\" or \"#\": " + target.Prefix;
    return std::nullopt;
  }
  const auto colon = hostPort.rfind(':');
  const auto bracket = hostPort.find(']');
  // A colon separates a port only when it stands after the closing bracket: in "[::1]" the last
  // colon belongs to the address, so the default port stays.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string portText = hostPort.substr(colon + 1);
    char* end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    // The whole text must be a number, so "1883x" and the empty port of "host:" are both refused.
    if (portText.empty() || *end != '\0' || port < 1 || port > 65535) {
      error = "not a port number: " + portText;
      return std::nullopt;
    }
    target.Port = static_cast<int>(port);
    hostPort.resize(colon);
  }
  if (hostPort.size() > 2 && hostPort.front() == '[' && hostPort.back() == ']')
    hostPort = hostPort.substr(1, hostPort.size() - 2);
  if (hostPort.empty()) {
    error = "no broker host in " + url;
    return std::nullopt;
  }
  target.Host = hostPort;
  return target;
}

// Any permission bit for group or others counts: mode 0600 passes, 0640 is OpenToOthers.
// Readability is tested first, so the failing call leaves its errno for ReadPasswordFile's
// message.
PasswordFileFault CheckPasswordFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || ::access(path.c_str(), R_OK) != 0) return PasswordFileFault::Unreadable;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return PasswordFileFault::OpenToOthers;
  return PasswordFileFault::None;
}

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
  switch (CheckPasswordFile(path)) {
    case PasswordFileFault::Unreadable:
      error = "cannot read the password file " + path + ": " + std::strerror(errno);
      return std::nullopt;
    case PasswordFileFault::OpenToOthers:
      error = "the password file " + path + " may be read by others than its owner (chmod 600 it)";
      return std::nullopt;
    case PasswordFileFault::None:
      break;
  }
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the password file " + path;
    return std::nullopt;
  }
  // Only the first line is the password, without the carriage return of a CRLF file. An empty file
  // gives an empty password, not an error.
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// How many messages may wait for their acknowledgement at once.
constexpr size_t kSendWindow = 1000;
// Starting at 250 ms, the doubled delay runs 500, 1000, 2000 and then stays there.
constexpr std::chrono::milliseconds kMaxRetryDelay{2000};

}  // namespace

// Everything the worker thread needs. Other threads touch only the fields under the mutex, the
// wake descriptor and the atomic threadId; the rest belongs to the thread in Run.
struct MqttPublisher::Worker {
  explicit Worker(const PublishOptions& o) : options(o) { wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
  ~Worker() {
    if (mosq) mosquitto_destroy(mosq);
    if (wake >= 0) ::close(wake);
  }

  // This refers to the publisher's own options_, so the thread must be joined before the publisher
  // goes away.
  const PublishOptions& options;
  mutable std::mutex mutex;  // incoming, stopping, stats
  std::vector<std::vector<PublishReading>> incoming;
  bool stopping = false;
  PublishStats stats;
  int wake = -1;

  // The thread's own state.
  std::unique_ptr<PublishQueue> queue;
  mosquitto* mosq = nullptr;
  bool connected = false, connecting = false;
  bool refused = false;  // by the broker's answer to this connection (its closing then says no more)
  // Queue ids below this one have been handed to the client or have left the queue; Drop moves it
  // back.
  uint64_t sendNext = 0;                            // the next queue id to send
  std::unordered_map<int, uint64_t> inFlight;       // message id -> queue id
  // The id of the status message awaiting its acknowledgement, or -1 when there is none.
  int statusMid = -1;
  bool statusAcked = false;
  std::chrono::steady_clock::time_point retryAt{};
  std::chrono::milliseconds retryDelay{250};
  std::string statusTopic;
  std::atomic<long> threadId{0};
  BrokerTls tls;

  // The eventfd adds up its writes, so several calls before the thread looks cost it a single
  // wake-up.
  void Notify() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
  }
  void SetError(const std::string& e) {
    std::lock_guard lock(mutex);
    stats.LastError = e;
  }

  static void OnConnect(mosquitto*, void* self, int rc) {
    auto* w = static_cast<Worker*>(self);
    w->connecting = false;
    if (rc != 0) {
      // The broker's own answer is the useful message; refused stops LoseConnection from
      // overwriting it when the socket closes afterwards.
      w->SetError(std::string("the broker refused the connection: ") + mosquitto_connack_string(rc));
      w->connected = false;
      w->refused = true;
      return;
    }
    w->SetError({});
    w->connected = true;
    // Retained with QoS 1, so later subscribers see it too, and it replaces an "offline" left on
    // the topic. The id goes to statusMid so that OnPublish can tell this message from a reading.
    mosquitto_publish(w->mosq, &w->statusMid, w->statusTopic.c_str(), 6, "online", 1, true);
  }
  static void OnDisconnect(mosquitto*, void* self, int) {
    auto* w = static_cast<Worker*>(self);
    w->connected = false;
    w->connecting = false;
  }
  static void OnPublish(mosquitto*, void* self, int mid) {
    auto* w = static_cast<Worker*>(self);
    if (mid == w->statusMid) {
      // Message ids wrap at 65535: once acknowledged, the status's id may name a reading later.
      w->statusAcked = true;
      w->statusMid = -1;
      return;
    }
    const auto it = w->inFlight.find(mid);
    // An id in neither place has nothing waiting for it, such as an "online" whose id Finish has
    // since replaced.
    if (it == w->inFlight.end()) return;
    w->queue->Acknowledge(it->second);
    w->inFlight.erase(it);
    // The connection carries readings: the next loss starts the back-off anew.
    w->retryDelay = std::chrono::milliseconds(250);
    std::lock_guard lock(w->mutex);
    ++w->stats.Acknowledged;
  }

  void Drop() {
    // A fresh client for every connection: what the old one had in flight is sent again from the queue.
    if (mosq) mosquitto_destroy(mosq);
    mosq = nullptr;
    connected = connecting = false;
    inFlight.clear();
    // Sending starts over at the oldest entry left: with 45 at the front and 50 next to send, 45
    // to 49 go out again. The broker may thus receive a reading twice.
    sendNext = queue->FrontId();
  }

  // Why a connection failed (rc of the client's calls), said as the user can act on it.
  std::string Failure(int rc, bool wasConnected) const {
    // errno explains only MOSQ_ERR_ERRNO, and it must be read before another call can change it,
    // so this is called right after the failure.
    std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (rc == MOSQ_ERR_TLS && !tls.Refusal().empty()) why = "its certificate was refused: " + tls.Refusal();
    if (wasConnected) return "the connection to the broker was lost: " + why;
    return "cannot reach the broker " + options.Target.Host + ":" + std::to_string(options.Target.Port) + ": " + why;
  }

  void Connect() {
    Drop();
    // The process id keeps two programs for one station apart; a broker closes the older
    // connection when a client id is used again.
    const std::string id = "ostrevia-" + PublishTopicLevel(options.Station) + "-" + std::to_string(::getpid());
    mosq = NewBrokerClient(id, this);
    if (!mosq) {
      SetError("cannot create the MQTT client");
      return;
    }
    // Zero lifts the library's own limit, leaving kSendWindow as the one that applies.
    mosquitto_max_inflight_messages_set(mosq, 0);
    mosquitto_connect_callback_set(mosq, &Worker::OnConnect);
    mosquitto_disconnect_callback_set(mosq, &Worker::OnDisconnect);
    mosquitto_publish_callback_set(mosq, &Worker::OnPublish);
    // The will has to be set before connecting. The broker publishes it when the connection ends
    // without a proper disconnect.
    mosquitto_will_set(mosq, statusTopic.c_str(), 7, "offline", 1, true);
    if (!options.User.empty())
      mosquitto_username_pw_set(mosq, options.User.c_str(), options.Password.c_str());
    if (options.Target.Tls) {
      std::string error;
      if (!tls.Prepare(options.Target.Host, options.CaFile, error)) {
        SetError(error);
        Drop();
        return;
      }
    }
    // This is also called without TLS: it then only clears the last refusal, since no context was
    // prepared.
    tls.Apply(mosq);
    refused = false;
    const int rc = mosquitto_connect(mosq, options.Target.Host.c_str(), options.Target.Port,
                                     options.KeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
      SetError(Failure(rc, false));
      Drop();
      return;
    }
    // Success here means only that the connection was opened; the broker's answer arrives through
    // the loop in OnConnect, which sets connected.
    connecting = true;
  }

  void TakeIncoming(std::vector<std::vector<PublishReading>>& batches) {
    // Every update handed over since the last turn goes to the queue in one write: a thread that fell
    // behind catches up with one store of the seq counters, not one per update.
    std::vector<std::pair<std::string, std::string>> messages;
    for (auto& batch : batches) {
      for (auto& r : batch) {
        r.Station = options.Station;
        std::string topic = PublishTopic(options.Target.Prefix, r.Station, r.Device, r.Parameter);
        // Counters are kept per topic, so the topic comes first, and the number must be in r
        // before the payload is built from it.
        r.Seq = queue->NextSeq(topic);
        messages.emplace_back(std::move(topic), PublishPayload(r));
      }
    }
    if (!messages.empty()) queue->Append(messages);
    batches.clear();
  }

  void SendWaiting() {
    if (!connected || !mosq) return;
    // The front may have moved past sendNext. The unsigned subtraction below would then wrap to a
    // huge index.
    if (sendNext < queue->FrontId()) sendNext = queue->FrontId();
    const auto& waiting = queue->Waiting();
    // These are counted locally and added at the end, because SetError locks the same mutex, which
    // a thread may not lock twice.
    uint64_t sent = 0, refusedHere = 0;
    while (inFlight.size() < kSendWindow && sendNext < queue->NextId()) {
      // The id is turned into a position: with 100 at the front, id 103 is waiting[3].
      const QueuedMessage& m = waiting[sendNext - queue->FrontId()];
      int mid = 0;
      const int rc = mosquitto_publish(mosq, &mid, m.Topic.c_str(), static_cast<int>(m.Payload.size()),
                                       m.Payload.data(), 1, false);
      if (rc == MOSQ_ERR_NOMEM) break;  // tried again at the next turn
      if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO) {
        // LoseConnection destroys the client and resets sendNext, so the loop has to end here.
        LoseConnection(Failure(rc, true));
        break;
      }
      if (rc != MOSQ_ERR_SUCCESS) {
        // The client refuses this message (a topic that is not UTF-8, a payload beyond what MQTT
        // carries): it can never go out, and the connection is sound. It leaves the queue, counted.
        queue->Acknowledge(sendNext++);
        ++refusedHere;
        SetError("a message for " + m.Topic + " cannot be published: " + mosquitto_strerror(rc));
        continue;
      }
      // The entry stays in the queue until OnPublish finds its id here. A window of 1000 is far
      // below the 65535 message ids, so those in flight do not collide.
      inFlight[mid] = sendNext++;
      ++sent;
    }
    std::lock_guard lock(mutex);
    stats.Sent += sent;
    stats.Refused += refusedHere;
  }

  // A connection found lost: a fresh one after the back-off, which doubles up to its bound until the
  // broker acknowledges a reading again.
  void LoseConnection(const std::string& why) {
    if (!refused) SetError(why);
    Drop();
    // The current delay is used before it is doubled. An attempt made at 250 ms has already raised
    // it to 500, so losing that connection waits 500 and leaves 1000 for the next.
    retryAt = std::chrono::steady_clock::now() + retryDelay;
    retryDelay = std::min(retryDelay * 2, kMaxRetryDelay);
  }

  void Run() {
    threadId = static_cast<long>(::syscall(SYS_gettid));
    statusTopic = PublishStatusTopic(options.Target.Prefix, options.Station);
    queue = std::make_unique<PublishQueue>(options.QueueFolder, options.QueueBytes);
    if (!queue->Error().empty()) SetError(queue->Error());
    {
      std::lock_guard lock(mutex);
      stats.Skipped = queue->Skipped();
      stats.QueueProblem = queue->Problem();
    }
    sendNext = queue->FrontId();
    std::vector<std::vector<PublishReading>> batches;
    for (;;) {
      bool stop;
      {
        // The batches and the stop flag are taken under one lock, and the batches are queued
        // before the loop ends, so readings published before Stop still reach the queue.
        std::lock_guard lock(mutex);
        batches.swap(incoming);
        stop = stopping;
      }
      TakeIncoming(batches);
      if (stop) break;

      const auto now = std::chrono::steady_clock::now();
      if (!mosq || (!connected && !connecting)) {
        if (now >= retryAt) {
          // Every attempt waits the back-off before the next one, whether it fails at once or later.
          Connect();
          retryAt = now + retryDelay;
          retryDelay = std::min(retryDelay * 2, kMaxRetryDelay);
        }
      }
      SendWaiting();
      queue->Commit();
      {
        std::lock_guard lock(mutex);
        stats.Connected = connected;
        stats.Waiting = queue->Waiting().size() + queue->Unwritten();
        stats.Dropped = queue->Dropped();
        stats.Unwritten = queue->Unwritten();
        stats.QueueProblem = queue->Problem();
      }

      pollfd fds[2] = {{wake, POLLIN, 0}, {-1, 0, 0}};
      int count = 1;
      const int sock = mosq ? mosquitto_socket(mosq) : -1;
      if (sock >= 0) {
        // POLLOUT is asked for only while the client has something to write; a socket is nearly
        // always writable, and poll would otherwise return at once every time.
        fds[1] = {sock, static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0};
        count = 2;
      }
      // With a socket, waking at least once a second lets mosquitto_loop_misc look after the
      // keep-alive.
      int timeout = 1000;
      if (sock < 0) {
        // Without a socket the wait lasts until the next attempt: 250 ms left waits 250, while
        // 1800 waits 1000 and is worked out again.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(retryAt - now).count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 1000));
      }
      ::poll(fds, count, timeout);
      if (fds[0].revents & POLLIN) {
        // Reading sets the counter back to zero; otherwise the next poll would return immediately.
        uint64_t value;
        [[maybe_unused]] auto n = ::read(wake, &value, sizeof value);
      }
      if (mosq && sock >= 0) {
        // Saved first, because OnDisconnect may clear connected during the calls below, and the
        // message depends on whether the connection had been up.
        const bool wasConnected = connected;
        int rc = MOSQ_ERR_SUCCESS;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(mosq, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
        if (rc != MOSQ_ERR_SUCCESS) LoseConnection(Failure(rc, wasConnected));
      } else if (mosq && sock < 0) {
        // A client without a socket has lost its connection without a loop call to report it.
        LoseConnection(Failure(MOSQ_ERR_NO_CONN, connected));
      }
    }
    Finish();
  }

  void Finish() {
    // "offline" and the messages in flight get a moment to be acknowledged.
    if (mosq && connected) {
      SendWaiting();
      // The acknowledgement of "online" has usually set this already; left true, the wait below
      // would not cover "offline".
      statusAcked = false;
      mosquitto_publish(mosq, &statusMid, statusTopic.c_str(), 7, "offline", 1, true);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      // The wait is bounded at two seconds in all. What is still unacknowledged then stays in the
      // queue.
      while (connected && std::chrono::steady_clock::now() < until && (!statusAcked || !inFlight.empty())) {
        if (mosquitto_loop(mosq, 50, 1) != MOSQ_ERR_SUCCESS) break;
      }
      // A proper disconnect makes the broker discard the will, which is why "offline" is published
      // explicitly above.
      mosquitto_disconnect(mosq);
      mosquitto_loop(mosq, 50, 1);
    }
    queue->Commit();
    {
      // Stats() can still be called after Stop, so the final numbers are taken while the queue
      // exists.
      std::lock_guard lock(mutex);
      stats.Connected = false;
      stats.Waiting = queue->Waiting().size() + queue->Unwritten();
      stats.Dropped = queue->Dropped();
    }
    if (mosq) mosquitto_destroy(mosq);
    mosq = nullptr;
    queue.reset();
  }
};

MqttPublisher::MqttPublisher(PublishOptions options) : options_(std::move(options)) {}

MqttPublisher::~MqttPublisher() { Stop(); }

// A second call while running does nothing. After Stop it makes a new Worker, so the statistics
// start afresh.
void MqttPublisher::Start() {
  if (thread_.joinable()) return;
  worker_ = std::make_unique<Worker>(options_);
  thread_ = std::thread([w = worker_.get()] { w->Run(); });
}

// The flag is set before the wake-up, so the thread finds it on its next turn instead of sleeping
// out its poll. worker_ is kept for Stats.
void MqttPublisher::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->Notify();
  thread_.join();
}

// The caller does no network or queue work here. Readings given before Start are discarded.
void MqttPublisher::Publish(std::vector<PublishReading> readings) {
  if (!worker_ || readings.empty()) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->incoming.push_back(std::move(readings));
  }
  worker_->Notify();
}

// The thread stores its id first thing in Run, so this waits up to about a second for it; 0 means
// not started or not yet known.
long MqttPublisher::ThreadId() const {
  if (!worker_) return 0;
  for (int i = 0; i < 1000 && worker_->threadId == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return worker_->threadId;
}

// Returns a copy made under the lock, so its numbers do not change while the caller reads them.
PublishStats MqttPublisher::Stats() const {
  if (!worker_) return {};
  std::lock_guard lock(worker_->mutex);
  return worker_->stats;
}

}  // namespace ostrevia
