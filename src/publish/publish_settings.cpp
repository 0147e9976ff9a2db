/*
 * Carries the publishing settings between three shapes: the stored keys, the texts of the dialog
 * and the options a publisher starts with. EditFromSettings() splits the stored URL into broker
 * and prefix, and PublishUrlOf() joins them again. CheckPublishEdit() has to accept an edit before
 * SettingsFromEdit() converts it, as the conversion does no checks of its own.
 * PublishOptionsFrom() checks the URL and the password file once more when publishing is to start,
 * reads the password and chooses the queue's folder.
 */
#include "publish/publish_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/settings_names.h"
#include "base/settings_store.h"
#include "publish/publish_message.h"

namespace ostrevia {
namespace {

constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kBroker = "Broker";
constexpr std::string_view kStation = "Station";
constexpr std::string_view kUser = "User";
constexpr std::string_view kPasswordFile = "PasswordFile";
constexpr std::string_view kCaFile = "CaFile";
constexpr std::string_view kQueueMb = "QueueMB";

// Built at the first call, so it does not depend on the order in which the static objects of
// different files are set up.
const std::string& PublishKey() {
  static const std::string key = std::string(settings_names::kSettingsKey) + "\\Publish";
  return key;
}

// Takes blanks and tabs off both ends and keeps those inside; a text of nothing else becomes
// empty, which the checks below treat as not given.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::optional<PublishRefusal> Refuse(PublishRefusal::Field field, std::string message) {
  return PublishRefusal{field, std::move(message)};
}

// A regular file this user can read (what the dialog's browse buttons pick).
bool ReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// Why the password file cannot serve, in the program's words; empty when it can.
std::string PasswordFileProblem(const std::string& path) {
  // CheckPasswordFile() is asked only about a regular file this user can read; anything else, such
  // as a folder, counts as unreadable.
  const PasswordFileFault fault = ReadableFile(path) ? CheckPasswordFile(path) : PasswordFileFault::Unreadable;
  if (fault == PasswordFileFault::Unreadable) return "Não foi possível ler o arquivo de senha " + path + "!";
  if (fault == PasswordFileFault::OpenToOthers)
    return "O arquivo de senha " + path + " pode ser lido por outros usuários além do dono (use chmod 600)!";
  return {};
}

}  // namespace

std::string PublishHostName() {
  char name[256] = {};
  // The zeroed array and the length one short of it keep the name terminated even when the system
  // cuts a long one. The fixed name on failure means the station is never empty.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "ostrevia";
  return name;
}

PublishSettings LoadPublishSettings(const SettingsStore& store) {
  PublishSettings s;
  const std::string& key = PublishKey();
  // Set before the key is looked for, so that a store without publishing settings still yields a
  // station; an empty stored name leaves it in place too.
  s.Station = PublishHostName();
  if (!store.KeyExists(key)) return s;
  s.Enabled = store.ReadBool(key, kEnabled).value_or(false);
  s.Url = store.ReadString(key, kBroker).value_or("");
  if (const auto station = store.ReadString(key, kStation); station && !station->empty()) s.Station = *station;
  s.User = store.ReadString(key, kUser).value_or("");
  s.PasswordFile = store.ReadString(key, kPasswordFile).value_or("");
  s.CaFile = store.ReadString(key, kCaFile).value_or("");
  // A size out of range is ignored and the default stays. The lower bound is tested while the
  // number is still signed, before the cast.
  if (const auto mb = store.ReadInteger(key, kQueueMb);
      mb && *mb >= 1 && static_cast<uint32_t>(*mb) <= kMaxPublishQueueMb)
    s.QueueMb = static_cast<uint32_t>(*mb);
  return s;
}

bool SavePublishSettings(SettingsStore& store, const PublishSettings& s) {
  const std::string& key = PublishKey();
  // The values are written as one batch, and its commit gives the result. Of the password only the
  // file's path is stored.
  store.BeginBatch();
  store.CreateKey(key);
  store.WriteBool(key, kEnabled, s.Enabled);
  store.WriteString(key, kBroker, s.Url);
  store.WriteString(key, kStation, s.Station);
  store.WriteString(key, kUser, s.User);
  store.WriteString(key, kPasswordFile, s.PasswordFile);
  store.WriteString(key, kCaFile, s.CaFile);
  store.WriteInteger(key, kQueueMb, static_cast<int32_t>(s.QueueMb));
  return store.CommitBatch();
}

PublishEdit EditFromSettings(const PublishSettings& s) {
  PublishEdit e;
  e.Enabled = s.Enabled;
  // The broker is what comes before the path; the prefix the path.
  const size_t scheme = s.Url.find("://");
  const size_t slash = s.Url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  e.Broker = s.Url.substr(0, slash);
  if (slash != std::string::npos) e.Prefix = s.Url.substr(slash + 1);
  e.Station = s.Station;
  e.User = s.User;
  e.PasswordFile = s.PasswordFile;
  e.CaFile = s.CaFile;
  e.QueueMbText = std::to_string(s.QueueMb);
  return e;
}

std::string PublishUrlOf(const std::string& brokerText, const std::string& prefixText) {
  std::string broker = Trimmed(brokerText);
  if (broker.empty()) return {};
  if (broker.find("://") == std::string::npos) broker = "mqtt://" + broker;
  while (broker.size() > 1 && broker.back() == '/') broker.pop_back();
  std::string prefix = Trimmed(prefixText);
  while (!prefix.empty() && prefix.front() == '/') prefix.erase(0, 1);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix.empty() ? broker : broker + "/" + prefix;
}

// Returns the first refusal in the order of the tests, with the field it belongs to, or nullopt
// when the edit can be used. With publishing off an empty broker passes, unless the edit is meant
// for a connection; the other fields are judged all the same.
std::optional<PublishRefusal> CheckPublishEdit(const PublishEdit& e, bool forConnection) {
  using F = PublishRefusal::Field;
  const std::string broker = Trimmed(e.Broker);
  if (broker.empty()) {
    if (e.Enabled || forConnection) return Refuse(F::Broker, "Informe o servidor MQTT (mqtt://HOST:PORTA)!");
  } else {
    const size_t scheme = broker.find("://");
    if (scheme != std::string::npos && broker.compare(0, scheme, "mqtt") != 0 &&
        broker.compare(0, scheme, "mqtts") != 0)
      return Refuse(F::Broker, "O servidor deve ser dado como mqtt://HOST:PORTA ou mqtts://HOST:PORTA!");
  }
  if (e.Prefix.find_first_of("+#") != std::string::npos)
    return Refuse(F::Prefix, "O prefixo dos tópicos não pode conter \"+\" nem \"#\"!");
  if (!broker.empty()) {
    std::string error;
    if (!ParsePublishUrl(PublishUrlOf(e.Broker, e.Prefix), error)) {
      // The refusal is chosen by how the error text of ParsePublishUrl() begins. If that wording
      // changes, these two cases fall through to the general message below.
      if (error.rfind("not a port number", 0) == 0)
        return Refuse(F::Broker, "A porta do servidor MQTT deve ser um número de 1 a 65535!");
      // The prefix field was tested above, so this one points at the broker's text, where a path
      // such as host/a+b can be typed as well.
      if (error.rfind("the topic prefix", 0) == 0)
        return Refuse(F::Broker, "O prefixo dos tópicos não pode conter \"+\" nem \"#\"!");
      return Refuse(F::Broker, "Informe o servidor MQTT (mqtt://HOST:PORTA)!");
    }
  }
  if (Trimmed(e.Station).empty()) return Refuse(F::Station, "Informe o nome da estação!");
  const std::string user = Trimmed(e.User), passwordFile = Trimmed(e.PasswordFile);
  // User and password file go together: both or neither.
  if (!user.empty() && passwordFile.empty())
    return Refuse(F::PasswordFile, "Informe o arquivo com a senha do usuário!");
  if (user.empty() && !passwordFile.empty())
    return Refuse(F::User, "Informe o usuário da senha do arquivo!");
  if (!passwordFile.empty())
    if (std::string problem = PasswordFileProblem(passwordFile); !problem.empty())
      return Refuse(F::PasswordFile, std::move(problem));
  const std::string caFile = Trimmed(e.CaFile);
  if (!caFile.empty() && !ReadableFile(caFile))
    return Refuse(F::CaFile, "Não foi possível ler o arquivo de certificado " + caFile + "!");
  const std::string mb = Trimmed(e.QueueMbText);
  // At most 8 digits and nothing else keeps std::stoul from throwing: the largest, 99999999, fits
  // an unsigned long of 32 bits. A sign must be refused here, since std::stoul would accept "-1"
  // and wrap it.
  bool whole = !mb.empty() && mb.size() <= 8 && mb.find_first_not_of("0123456789") == std::string::npos;
  if (whole) {
    const unsigned long n = std::stoul(mb);
    whole = n >= 1 && n <= kMaxPublishQueueMb;
  }
  if (!whole)
    return Refuse(F::QueueMb, "O tamanho da fila deve ser um número inteiro de 1 a " +
                                  std::to_string(kMaxPublishQueueMb) + " MB!");
  return std::nullopt;
}

PublishSettings SettingsFromEdit(const PublishEdit& e) {
  PublishSettings s;
  s.Enabled = e.Enabled;
  s.Url = PublishUrlOf(e.Broker, e.Prefix);
  s.Station = Trimmed(e.Station);
  s.User = Trimmed(e.User);
  s.PasswordFile = Trimmed(e.PasswordFile);
  s.CaFile = Trimmed(e.CaFile);
  const std::string mb = Trimmed(e.QueueMbText);
  // std::stoul throws on a text without a number, hence the need for an accepted edit. An empty
  // text, which the check refuses, gives the default size here.
  s.QueueMb = mb.empty() ? kDefaultPublishQueueMb : static_cast<uint32_t>(std::stoul(mb));
  return s;
}

// The folder depends on URL, station and owner together, so a change of any of them leads to
// another queue, and messages waiting in the former folder stay there until the same three come
// back.
std::string PublishQueueFolder(const std::string& url, const std::string& station, const std::string& owner) {
  std::string settings = SettingsStore::DefaultPath();
  settings = settings.substr(0, settings.find_last_of('/'));
  // FNV-1a, fixed here: a hash the standard library may change between versions would move the
  // folder, and the messages waiting in it would never be sent.
  uint64_t key = 14695981039346656037ull;
  // The line breaks keep the parts apart: without them "ab" with "c" would hash like "a" with
  // "bc".
  for (const char c : url + '\n' + station + '\n' + owner) {
    // The cast makes the hash the same whether char is signed or not; it matters for bytes from
    // 0x80 on, such as accented letters in UTF-8.
    key ^= static_cast<unsigned char>(c);
    key *= 1099511628211ull;
  }
  char hex[32];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
  ::mkdir(settings.c_str(), 0700);
  ::mkdir((settings + "/publish").c_str(), 0700);
  // Only the parent folders are made above, open to their owner alone; a failure there, such as a
  // folder that exists already, is ignored.
  return settings + "/publish/" + PublishTopicLevel(station) + "-" + hex;
}

// On failure returns nullopt with the reason in error, in the program's words; the parser's own
// text stays in parseError and is not passed on.
std::optional<PublishOptions> PublishOptionsFrom(const PublishSettings& s, const std::string& owner,
                                                 std::string& error) {
  std::string parseError;
  const auto target = ParsePublishUrl(s.Url, parseError);
  if (!target) {
    error = "Servidor MQTT inválido: " + s.Url;
    return std::nullopt;
  }
  PublishOptions o;
  o.Target = *target;
  o.Station = s.Station.empty() ? PublishHostName() : s.Station;
  if (!s.User.empty()) {
    if (s.PasswordFile.empty()) {
      error = "Informe o arquivo com a senha do usuário!";
      return std::nullopt;
    }
    // Tested again because the file may have changed since the dialog accepted it. The assignment
    // also empties error when the file can serve.
    if (error = PasswordFileProblem(s.PasswordFile); !error.empty()) return std::nullopt;
    const auto password = ReadPasswordFile(s.PasswordFile, parseError);
    if (!password) {
      error = "Não foi possível ler o arquivo de senha " + s.PasswordFile + "!";
      return std::nullopt;
    }
    o.User = s.User;
    o.Password = *password;
  }
  o.CaFile = s.CaFile;
  // Widened before multiplying: in 32 bits 4096 MB would wrap to 0.
  o.QueueBytes = static_cast<uint64_t>(s.QueueMb) * 1024 * 1024;
  // Uses o.Station, not s.Station, so that an empty station and the host name given outright lead
  // to the same folder.
  o.QueueFolder = PublishQueueFolder(s.Url, o.Station, owner);
  return o;
}

}  // namespace ostrevia
