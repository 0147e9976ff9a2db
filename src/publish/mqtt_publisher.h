#pragma once
// Publishes monitoring readings to an MQTT broker from a thread of its own (libmosquitto), so that a
// poll step or the user interface only hands its readings over and never waits for the network.
//
// Publish() takes one update's readings: they get their seq (one counter per topic), go to the
// on-disk queue (PublishQueue) and are sent in order with QoS 1; a message leaves the queue when the
// broker acknowledges it. While the broker is away the queue keeps everything (bounded; the oldest
// dropped only when full, counted in Stats().Dropped); when it is back, the queue drains in order before
// anything newer. On every connection the station's retained status becomes "online"; the broker's last
// will, and a clean Stop(), set it to "offline".
//
// Outcomes: Stats() (connected, sent, acknowledged, waiting, dropped, why the broker cannot be reached
// now: empty once connected).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "publish/publish_message.h"

namespace ostrevia {

struct PublishTarget {
  bool Tls = false;  // mqtts://
  std::string Host;
  int Port = 1883;
  std::string Prefix;
};

// "mqtt://HOST[:PORT][/PREFIX]" or "mqtts://..." (port 1883 and 8883 by default); nullopt and error
// for anything else.
std::optional<PublishTarget> ParsePublishUrl(const std::string& url, std::string& error);

// Whether a file may hold a password: one this user can read and neither its group nor others may.
enum class PasswordFileFault { None, Unreadable, OpenToOthers };
PasswordFileFault CheckPasswordFile(const std::string& path);

// The password in a file of the user's: its first line. Refused (nullopt, error) when the file cannot
// be read or when its group or others may read it.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

struct PublishOptions {
  PublishTarget Target;
  std::string Station;
  std::string User, Password;  // no user: no authentication
  std::string CaFile;          // TLS: empty verifies against the system's CA store
  std::string QueueFolder;     // where the on-disk queue lives
  uint64_t QueueBytes = 0;     // 0: the default 256 MB
  int KeepAliveSeconds = 30;
};

struct PublishStats {
  bool Connected = false;
  uint64_t Sent = 0, Acknowledged = 0, Waiting = 0, Dropped = 0;
  uint64_t Refused = 0;    // messages the client could never send (taken out of the queue)
  uint64_t Skipped = 0;    // damaged parts of the queue file skipped at its opening
  uint64_t Unwritten = 0;  // messages waiting in memory for the queue file to take them
  std::string LastError;
  std::string QueueProblem;  // why the queue file cannot take messages now; empty when it can
};

class MqttPublisher {
 public:
  explicit MqttPublisher(PublishOptions options);
  ~MqttPublisher();  // Stop()
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  void Start();
  // Sends "offline", waits a moment for what is in flight, and ends the thread. What the broker has not
  // acknowledged stays in the on-disk queue for the next start.
  void Stop();

  // One update's readings (Station and Seq are filled in here). Never waits for the network.
  void Publish(std::vector<PublishReading> readings);

  PublishStats Stats() const;
  // The kernel's id of the publisher's thread once started (for its CPU time in /proc), 0 before.
  long ThreadId() const;
  const PublishOptions& Options() const { return options_; }

 private:
  struct Worker;
  PublishOptions options_;
  std::unique_ptr<Worker> worker_;
  std::thread thread_;
};

}  // namespace ostrevia
