#pragma once
// The program's publishing settings (the "Publicação MQTT" dialog), as the settings store keeps them
// under Software\Kova\Ostrevia\Settings\Publish, and what the dialog edits, without the dialog.
//
// The broker is stored whole, as ostrevia-cli monitor --publish takes it (mqtt://HOST:PORT/PREFIX or
// mqtts://...); the dialog shows it as the broker (scheme, host and port) and the topic prefix apart.
// The password is never kept: only the path of the file that holds it, read when the publisher starts.
#include <cstdint>
#include <optional>
#include <string>

#include "publish/mqtt_publisher.h"

namespace ostrevia {

class SettingsStore;

inline constexpr uint32_t kDefaultPublishQueueMb = 256;
inline constexpr uint32_t kMaxPublishQueueMb = 1024 * 1024;

struct PublishSettings {
  bool Enabled = false;
  std::string Url;      // mqtt://HOST:PORT/PREFIX; empty when never set
  std::string Station;  // the host name unless the user set another
  std::string User;
  std::string PasswordFile;
  std::string CaFile;
  uint32_t QueueMb = kDefaultPublishQueueMb;
  bool operator==(const PublishSettings&) const = default;
};

// This computer's host name ("ostrevia" when it has none): the station unless another is given.
std::string PublishHostName();

// The settings as stored; what is missing or of another type takes its default.
PublishSettings LoadPublishSettings(const SettingsStore& store);
// All values in one replace of the file; false (the file as it was) when it cannot be written.
bool SavePublishSettings(SettingsStore& store, const PublishSettings& settings);

// The dialog's fields, as the user types them.
struct PublishEdit {
  bool Enabled = false;
  std::string Broker;  // "mqtt://central:1883"; a bare "central:1883" is taken as mqtt://
  std::string Prefix;  // "fabrica/linha1"
  std::string Station, User, PasswordFile, CaFile;
  std::string QueueMbText = "256";
};

PublishEdit EditFromSettings(const PublishSettings& settings);

// The field an OK (or "Testar") refuses, and why, in the program's words.
struct PublishRefusal {
  enum class Field { Broker, Prefix, Station, User, PasswordFile, CaFile, QueueMb };
  Field field = Field::Broker;
  std::string message;
};

// The first field refused: a broker that is not mqtt:// or mqtts://HOST[:PORT] (required when
// publishing is on, or for a test), a prefix with "+" or "#", an empty station, a queue size that is not
// a whole number of megabytes from 1 to 1048576, a user without a password file or the reverse, a
// password file that cannot be read or that group or others may read, a CA file that cannot be read.
// forConnection: the test of "Testar", which needs a broker whether publishing is on or not.
std::optional<PublishRefusal> CheckPublishEdit(const PublishEdit& edit, bool forConnection = false);

// The settings of an edit that CheckPublishEdit accepted.
PublishSettings SettingsFromEdit(const PublishEdit& edit);

// The URL of a broker field and a prefix ("central:1883" and "fab" give "mqtt://central:1883/fab").
std::string PublishUrlOf(const std::string& broker, const std::string& prefix);

// One queue folder per broker, station and owner (a monitoring file's absolute path for ostrevia-cli,
// the desktop program for itself) in the settings folder, made when missing: two publishers on one
// computer never share one.
std::string PublishQueueFolder(const std::string& url, const std::string& station, const std::string& owner);
// The owner of the desktop program's queue.
inline constexpr char kDesktopQueueOwner[] = "ostrevia desktop";

// The publisher's options for these settings: the URL parsed, the password read from its file, the
// queue in its folder. nullopt and error (in the program's words) when they cannot be used.
std::optional<PublishOptions> PublishOptionsFrom(const PublishSettings& settings, const std::string& owner,
                                                 std::string& error);

}  // namespace ostrevia
