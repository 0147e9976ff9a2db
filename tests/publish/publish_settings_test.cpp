// The publishing settings: what the store keeps under the Publish key (and never a password), the
// dialog's broker and prefix joined into the URL ostrevia-cli monitor --publish takes and split again,
// the refusals of an edit, and the publisher's options built from settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "base/settings_store.h"
#include "publish/publish_settings.h"
#include "support/files.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

// The texts in the damaged-values test spell the same key without the leading backslash, inside
// brackets.
constexpr char kKey[] = "\\Software\\Kova\\Ostrevia\\Settings\\Publish";

// Prepares the files an edit can point to: a password file for its owner alone, one its group may
// read, and a CA file. The configuration folder lies in the scratch folder too, so queue paths are
// known in advance.
class PublishSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line end is part of the file but not of the password: the options test expects
    // "segredo-123" without it.
    fixture::WriteText(secret_, "segredo-123\n");
    ::chmod(secret_.c_str(), 0600);
    fixture::WriteText(open_, "aberta\n");
    ::chmod(open_.c_str(), 0640);
    // A bare header line is enough, as the edit check accepts this file without a real certificate
    // in it.
    fixture::WriteText(ca_, "-----BEGIN CERTIFICATE-----\n");
  }
  // An edit that passes the check, from which the refusal cases each spoil what they are about.
  PublishEdit Good() const {
    PublishEdit e;
    e.Enabled = true;
    e.Broker = "mqtt://central:1883";
    e.Prefix = "fabrica";
    e.Station = "linha1";
    return e;
  }

  // Must stay the first member: the environment setting and the three paths below are built from
  // it, and members are initialized in the order of declaration.
  fixture::ScratchFolder folder_;
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
  const std::string secret_ = folder_.File("senha"), open_ = folder_.File("aberta"), ca_ = folder_.File("ca.pem");
};

TEST_F(PublishSettingsTest, SavedUnderThePublishKeyAndLoadedBackWithoutThePassword) {
  const std::string path = folder_.File("ostrevia.reg");
  PublishSettings s;
  s.Enabled = true;
  s.Url = "mqtts://central:8883/fab/linha";
  s.Station = "forno 2";
  s.User = "operador";
  s.PasswordFile = secret_;
  s.CaFile = ca_;
  s.QueueMb = 64;
  {
    // This store is gone at the end of the block, so the one opened next must get its values from
    // the file, not from memory.
    SettingsStore store(path);
    ASSERT_TRUE(SavePublishSettings(store, s));
  }
  SettingsStore store(path);
  EXPECT_EQ(store.ReadString(kKey, "Broker"), "mqtts://central:8883/fab/linha");
  EXPECT_EQ(store.ReadInteger(kKey, "QueueMB"), 64);
  const PublishSettings back = LoadPublishSettings(store);
  EXPECT_TRUE(back.Enabled);
  EXPECT_EQ(back.Url, s.Url);
  EXPECT_EQ(back.Station, s.Station);
  EXPECT_EQ(back.User, s.User);
  EXPECT_EQ(back.PasswordFile, s.PasswordFile);
  EXPECT_EQ(back.CaFile, s.CaFile);
  EXPECT_EQ(back.QueueMb, 64u);
  // Searches the whole file for a piece of the password's text. The password file itself is named
  // "senha", so its saved path does not match.
  EXPECT_EQ(fixture::ReadText(path).find("segredo"), std::string::npos);
}

// A value of the wrong type, an empty station and a queue size out of range each count as missing.
// The size is not clamped: both 0 and 0x7fffffff (2147483647) give the default of 256, not the
// nearest limit. An empty station becomes the host name.
TEST_F(PublishSettingsTest, MissingOrDamagedValuesTakeTheirDefaults) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no key", ""},
      {"wrong types and sizes", "[Software\\Kova\\Ostrevia\\Settings\\Publish]\n\"Enabled\"=\"sim\"\n"
                                "\"Broker\"=dword:00000001\n\"Station\"=\"\"\n\"QueueMB\"=dword:00000000\n"},
      {"a queue beyond the limit", "[Software\\Kova\\Ostrevia\\Settings\\Publish]\n\"QueueMB\"=dword:7fffffff\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsStore store = SettingsStore::FromText(c.text, nullptr);
    const PublishSettings s = LoadPublishSettings(store);
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.Url, "");
    EXPECT_EQ(s.Station, PublishHostName());
    EXPECT_EQ(s.QueueMb, 256u);
  }
}

TEST_F(PublishSettingsTest, AStoreThatCannotBeWrittenKeepsWhatItHad) {
  // Its folder is a file: nothing can be written there.
  fixture::WriteText(folder_.File("file"), "x");
  // A path through a regular file fails even for root, which permission bits alone would not
  // ensure.
  SettingsStore store(folder_.File("file/ostrevia.reg"));
  PublishSettings s;
  s.Url = "mqtt://h/p";
  EXPECT_FALSE(SavePublishSettings(store, s));
  // A failed save must not leave the new key in the store's memory either, or later reads would
  // show settings that are not on disk.
  EXPECT_FALSE(store.KeyExists(kKey));
}

TEST_F(PublishSettingsTest, BrokerAndPrefixMakeTheUrlTheCommandLineTakesAndSplitBack) {
  struct Case {
    const char* broker;
    const char* prefix;
    const char* url;
  } cases[] = {
      {"mqtt://central:1883", "fabrica", "mqtt://central:1883/fabrica"},
      {"central:1883", "fabrica", "mqtt://central:1883/fabrica"},  // the scheme taken as plain MQTT
      {" mqtts://central ", "/fab/linha1/", "mqtts://central/fab/linha1"},
      {"mqtt://[::1]:1884/", "", "mqtt://[::1]:1884"},
      {"", "fab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(PublishUrlOf(c.broker, c.prefix), c.url);
    PublishSettings s;
    s.Url = c.url;
    const PublishEdit e = EditFromSettings(s);
    // An empty URL is split as well, but there is no broker in it to join again, so the way back
    // is not compared.
    if (*c.url) {
      EXPECT_EQ(PublishUrlOf(e.Broker, e.Prefix), c.url);
    }
  }
  // The split falls at the first slash after host and port; later slashes stay in the prefix.
  PublishSettings s;
  s.Url = "mqtts://central:8883/fab/linha1";
  const PublishEdit e = EditFromSettings(s);
  EXPECT_EQ(e.Broker, "mqtts://central:8883");
  EXPECT_EQ(e.Prefix, "fab/linha1");
}

// A refusal names the field the text was typed in, not the part of the URL it belongs to: a "#"
// typed after the broker is reported at Broker with the message about the prefix. The queue must
// be a whole number, so "12.5" is refused rather than cut to 12, and 1048577 is one above the
// highest size.
TEST_F(PublishSettingsTest, AnEditIsRefusedAtItsFirstBadFieldWithTheReason) {
  using F = PublishRefusal::Field;
  struct Case {
    const char* what;
    // A std::function, because some changes capture this for the paths of the fixture.
    std::function<void(PublishEdit&)> change;
    F field;
    std::string message;
  } cases[] = {
      {"no broker", [](PublishEdit& e) { e.Broker = " "; }, F::Broker, "Informe o servidor MQTT (mqtt://HOST:PORTA)!"},
      {"another scheme", [](PublishEdit& e) { e.Broker = "http://central"; }, F::Broker,
       "O servidor deve ser dado como mqtt://HOST:PORTA ou mqtts://HOST:PORTA!"},
      {"a bad port", [](PublishEdit& e) { e.Broker = "mqtt://central:70000"; }, F::Broker,
       "A porta do servidor MQTT deve ser um número de 1 a 65535!"},
      {"no host", [](PublishEdit& e) { e.Broker = "mqtt://:1883"; }, F::Broker,
       "Informe o servidor MQTT (mqtt://HOST:PORTA)!"},
      {"a wildcard in the prefix", [](PublishEdit& e) { e.Prefix = "fab/+"; }, F::Prefix,
       "O prefixo dos tópicos não pode conter \"+\" nem \"#\"!"},
      {"a wildcard after the broker", [](PublishEdit& e) { e.Broker = "mqtt://central/fab/#"; }, F::Broker,
       "O prefixo dos tópicos não pode conter \"+\" nem \"#\"!"},
      {"no station", [](PublishEdit& e) { e.Station = ""; }, F::Station, "Informe o nome da estação!"},
      {"a user without a password file", [](PublishEdit& e) { e.User = "op"; }, F::PasswordFile,
       "Informe o arquivo com a senha do usuário!"},
      {"a password file without a user", [this](PublishEdit& e) { e.PasswordFile = secret_; }, F::User,
       "Informe o usuário da senha do arquivo!"},
      {"a password file that is not there",
       [this](PublishEdit& e) {
         // The user is given as well, otherwise the refusal would be the one for a password file
         // without a user.
         e.User = "op";
         e.PasswordFile = folder_.File("nada");
       },
       F::PasswordFile, "Não foi possível ler o arquivo de senha " + folder_.File("nada") + "!"},
      {"a password file the group may read",
       [this](PublishEdit& e) {
         // The file is there and its owner can read it; mode 0640 is the only thing wrong.
         e.User = "op";
         e.PasswordFile = open_;
       },
       F::PasswordFile,
       "O arquivo de senha " + open_ + " pode ser lido por outros usuários além do dono (use chmod 600)!"},
      {"a CA file that is not there", [this](PublishEdit& e) { e.CaFile = folder_.File("ca-nada.pem"); }, F::CaFile,
       "Não foi possível ler o arquivo de certificado " + folder_.File("ca-nada.pem") + "!"},
      {"a queue of zero", [](PublishEdit& e) { e.QueueMbText = "0"; }, F::QueueMb,
       "O tamanho da fila deve ser um número inteiro de 1 a 1048576 MB!"},
      {"a queue that is no number", [](PublishEdit& e) { e.QueueMbText = "12.5"; }, F::QueueMb,
       "O tamanho da fila deve ser um número inteiro de 1 a 1048576 MB!"},
      {"a negative queue", [](PublishEdit& e) { e.QueueMbText = "-3"; }, F::QueueMb,
       "O tamanho da fila deve ser um número inteiro de 1 a 1048576 MB!"},
      {"a queue beyond the limit", [](PublishEdit& e) { e.QueueMbText = "1048577"; }, F::QueueMb,
       "O tamanho da fila deve ser um número inteiro de 1 a 1048576 MB!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PublishEdit e = Good();
    c.change(e);
    const auto refusal = CheckPublishEdit(e);
    // An assertion, since the lines below dereference the refusal.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(refusal->message, c.message);
  }
}

// Spaces around the user and the queue size are trimmed, and the highest size, 1048576, is still
// allowed.
TEST_F(PublishSettingsTest, WhatIsAcceptedAndTheSettingsItGives) {
  PublishEdit e = Good();
  e.User = " op ";
  e.PasswordFile = secret_;
  e.CaFile = ca_;
  e.QueueMbText = " 1048576 ";
  // The streamed part is evaluated only when the assertion fails, so the empty result is not
  // dereferenced on success.
  ASSERT_FALSE(CheckPublishEdit(e)) << CheckPublishEdit(e)->message;
  const PublishSettings s = SettingsFromEdit(e);
  EXPECT_EQ(s.Url, "mqtt://central:1883/fabrica");
  EXPECT_EQ(s.User, "op");
  EXPECT_EQ(s.QueueMb, 1048576u);

  // Publishing off needs no broker, but "Testar" does.
  PublishEdit off;
  // Only the station is set. The second argument of CheckPublishEdit asks for a broker even though
  // publishing is off, so the same edit passes without it and is refused with it.
  off.Station = "x";
  EXPECT_FALSE(CheckPublishEdit(off));
  ASSERT_TRUE(CheckPublishEdit(off, true));
  EXPECT_EQ(CheckPublishEdit(off, true)->field, PublishRefusal::Field::Broker);
}

TEST_F(PublishSettingsTest, OptionsReadThePasswordAndPutTheQueueInTheSettingsFolder) {
  PublishSettings s;
  s.Url = "mqtt://127.0.0.1:1884/fab";
  // The slash is allowed in a station name but not in the folder's: linha/1 becomes linha_1 there,
  // so the queue does not land one level deeper.
  s.Station = "linha/1";
  s.User = "op";
  s.PasswordFile = secret_;
  s.QueueMb = 3;
  std::string error;
  const auto o = PublishOptionsFrom(s, kDesktopQueueOwner, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Target.Host, "127.0.0.1");
  EXPECT_EQ(o->Target.Port, 1884);
  EXPECT_EQ(o->Target.Prefix, "fab");
  EXPECT_EQ(o->Password, "segredo-123");
  // 3 MB, counted in steps of 1024, are 3145728 bytes.
  EXPECT_EQ(o->QueueBytes, 3u * 1024 * 1024);
  // Only the beginning is compared, because a suffix made from the URL, station and owner follows
  // the dash.
  EXPECT_EQ(o->QueueFolder.rfind(folder_.File("config") + "/publish/linha_1-", 0), 0u) << o->QueueFolder;
  // Another broker or station, another queue; the same ones, the same queue.
  EXPECT_EQ(PublishQueueFolder(s.Url, o->Station, kDesktopQueueOwner), o->QueueFolder);
  // Just the port differs, and that must already lead to another queue, so messages waiting for
  // one broker are not sent to another.
  EXPECT_NE(PublishQueueFolder("mqtt://127.0.0.1:1885/fab", o->Station, kDesktopQueueOwner), o->QueueFolder);
  // The name is the same from one build to the next: a queue left waiting is found after an upgrade.
  EXPECT_EQ(PublishQueueFolder("mqtt://broker:1883/fab", "linha1", "ostrevia desktop"),
            folder_.File("config") + "/publish/linha1-da5c3cb92ec39928");

  // A password file opened to others since it was set is refused, and its content never told.
  ::chmod(secret_.c_str(), 0644);
  EXPECT_FALSE(PublishOptionsFrom(s, kDesktopQueueOwner, error));
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
  EXPECT_EQ(error.find("segredo"), std::string::npos);
  s.Url = "tcp://x";
  EXPECT_FALSE(PublishOptionsFrom(s, kDesktopQueueOwner, error));
  EXPECT_EQ(error, "Servidor MQTT inválido: tcp://x");
}

}  // namespace
}  // namespace ostrevia
