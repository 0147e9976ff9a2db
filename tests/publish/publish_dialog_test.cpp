// TFormPublish offscreen: its fields load and give back the edit, OK refuses a bad field with its
// message and stays open, the browse buttons fill their field, and "Testar" connects to a real mosquitto
// started here (a success message) or to a port with nothing behind it (why not), without holding up
// the event loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <thread>

#include "base/translation.h"
#include "publish/mqtt_broker.h"
#include "publish/publish_dialog.h"
#include "support/files.h"
#include "support/loopback.h"
#include "support/gui/event_wait.h"
#include "support/gui/find_child.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"

namespace ostrevia {
namespace {

using fixture::Find;

// Every test works in its own scratch folder, with OSTREVIA_CONFIG_DIR pointing into it. Members
// are built in the order declared, so folder_ has to stay ahead of configDir_ and secret_, whose
// initialisers both call folder_.File().
class PublishDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::WriteText(secret_, "segredo\n");
    ::chmod(secret_.c_str(), 0600);
  }
  // An edit that OK accepts as it stands, so a test can spoil one field and know that field caused
  // the refusal. The slash in the station is deliberate: the field must keep "linha/1" while the
  // topic label shows "linha_1".
  PublishEdit Sample() const {
    PublishEdit e;
    e.Enabled = true;
    e.Broker = "mqtt://central:1883";
    e.Prefix = "fabrica";
    e.Station = "linha/1";
    e.User = "operador";
    e.PasswordFile = secret_;
    e.CaFile = "";
    e.QueueMbText = "64";
    return e;
  }
  // Runs the event loop until "Testar" has told its outcome.
  static bool UntilTested(TFormPublish& dialog) {
    // The 20000 bounds the wait, so a test that never ends makes this return false instead of
    // hanging; callers must assert the result. The further processEvents() runs what was still
    // queued when Testing() turned false.
    const bool told = fixture::RunEventsUntil([&] { return !dialog.Testing(); }, 20000);
    QApplication::processEvents();
    return told;
  }

  fixture::ScratchFolder folder_;
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.File("config").c_str()};
  const std::string secret_ = folder_.File("senha");
  ScopedMessageBoxes boxes_;
};

TEST_F(PublishDialog, ShowsTheEditInItsFieldsAndGivesItBack) {
  TFormPublish dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Publicação MQTT"));
  EXPECT_EQ(dialog.objectName(), "FormPublish");
  dialog.Load(Sample());
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditBroker")->text(), "mqtt://central:1883");
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditPrefix")->text(), "fabrica");
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditStation")->text(), "linha/1");
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditUser")->text(), "operador");
  // The field holds the path of the password file, not what the file contains.
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditPasswordFile")->text(), ToQString(secret_));
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditQueueSize")->text(), "64");
  EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckEnabled")->isChecked());
  // The topics as they will be, the station made a single level.
  EXPECT_EQ(Find<QLabel>(dialog, "LabelTopic")->text(),
            QString::fromUtf8("Tópicos: fabrica/linha_1/<dispositivo>/<parâmetro>"));
  // No field shows the password.
  for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) EXPECT_FALSE(e->text().contains("segredo"));

  // These changes go through the widgets, not through Load(), so Edit() has to read the fields as
  // they are now. The fields left alone must come back exactly as loaded, and the topic label must
  // follow the new prefix without another Load().
  Find<QLineEdit>(dialog, "EditPrefix")->setText("planta");
  Find<QCheckBox>(dialog, "CheckEnabled")->setChecked(false);
  const PublishEdit e = dialog.Edit();
  EXPECT_EQ(e.Prefix, "planta");
  EXPECT_FALSE(e.Enabled);
  EXPECT_EQ(e.Broker, "mqtt://central:1883");
  EXPECT_EQ(e.Station, "linha/1");
  EXPECT_EQ(e.User, "operador");
  EXPECT_EQ(e.PasswordFile, secret_);
  EXPECT_EQ(e.QueueMbText, "64");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelTopic")->text(),
            QString::fromUtf8("Tópicos: planta/linha_1/<dispositivo>/<parâmetro>"));
}

TEST_F(PublishDialog, OkRefusesABadFieldWithItsReasonAndStaysOpen) {
  // Each case spoils one field of Sample(). An empty password file is refused here because
  // Sample() names a user; the "Testar" test clears user and file together and gets past this
  // check.
  struct Case {
    const char* field;
    QString text;
    QString message;
  } cases[] = {
      {"EditBroker", "http://central", QString::fromUtf8("O servidor deve ser dado como mqtt://HOST:PORTA ou mqtts://HOST:PORTA!")},
      {"EditPrefix", "fab/#", QString::fromUtf8("O prefixo dos tópicos não pode conter \"+\" nem \"#\"!")},
      {"EditQueueSize", "muito", QString::fromUtf8("O tamanho da fila deve ser um número inteiro de 1 a 1048576 MB!")},
      {"EditPasswordFile", "", QString::fromUtf8("Informe o arquivo com a senha do usuário!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    boxes_.Clear();
    TFormPublish dialog;
    dialog.Load(Sample());
    dialog.show();
    auto* field = Find<QLineEdit>(dialog, c.field);
    // Set after Load(), which fills the fields and would overwrite the bad text.
    field->setText(c.text);
    Find<QPushButton>(dialog, "ButtonOK")->click();
    // An ASSERT, because the lines below index the first box and must not run on an empty list.
    ASSERT_EQ(boxes_.Boxes().size(), 1);
    EXPECT_EQ(boxes_.Boxes()[0].text, c.message);
    EXPECT_EQ(boxes_.Boxes()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(dialog.isVisible());
    // Rejected is also the result a QDialog starts with, so this shows only that OK did not
    // accept; isVisible() above is what shows that the dialog stayed open.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Offscreen the window may not be active, and then the application reports no focus widget.
    // The dialog still remembers which child would have the focus, so either answer counts.
    EXPECT_EQ(QApplication::focusWidget() == field || dialog.focusWidget() == field, true);
  }
  // The counterpart of the cases above: the same sample, left unspoiled, is accepted without a
  // box.
  boxes_.Clear();
  TFormPublish dialog;
  dialog.Load(Sample());
  dialog.show();
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_TRUE(boxes_.Boxes().isEmpty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PublishDialog, TheBrowseButtonsFillTheirFields) {
  TFormPublish dialog;
  dialog.Load(Sample());
  QStringList asked;
  QString answer = "/home/op/.config/senha-mqtt";
  // Takes the place of the file chooser, so no real one opens. It captures by reference: assigning
  // to answer between clicks changes the next reply, and asked collects the title and current path
  // of every call.
  dialog.chooseFile = [&](QWidget*, const QString& title, const QString& current) {
    asked << title + "|" + current;
    return answer;
  };
  Find<QPushButton>(dialog, "ButtonBrowsePassword")->click();
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditPasswordFile")->text(), answer);
  answer = "/etc/ssl/ca.pem";
  Find<QPushButton>(dialog, "ButtonBrowseCa")->click();
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditCaFile")->text(), answer);
  answer = "";  // cancelled: the field stays
  Find<QPushButton>(dialog, "ButtonBrowseCa")->click();
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditCaFile")->text(), "/etc/ssl/ca.pem");
  // The chooser is given what its field holds at that moment. The first CA request ends in a bare
  // "|" because the sample has no CA file; the second carries "/etc/ssl/ca.pem", left there by the
  // click before it.
  EXPECT_EQ(asked, (QStringList{ToQString("Arquivo da senha|" + secret_), QString::fromUtf8("Certificado da autoridade (CA)|"),
                                QString::fromUtf8("Certificado da autoridade (CA)|/etc/ssl/ca.pem")}));
}

TEST_F(PublishDialog, TestarConnectsToTheBrokerOrSaysWhyNot) {
  ::mkdir(folder_.File("broker").c_str(), 0700);
  fixture::MosquittoBroker broker(folder_.File("broker"), fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  // Nothing listens on this port, so connecting to it is refused at once, which is the reason the
  // second case expects.
  const int nothing = fixture::FreeLoopbackPort();
  struct Case {
    int port;
    MessageIcon icon;
    QString message;
  } cases[] = {
      {broker.Port(), MessageIcon::Information,
       QString::fromUtf8("Conectado ao servidor MQTT 127.0.0.1:%1.").arg(broker.Port())},
      {nothing, MessageIcon::Warning,
       QString::fromUtf8("Não foi possível conectar ao servidor MQTT 127.0.0.1:%1: conexão recusada (nenhum "
                         "servidor MQTT nessa porta).")
           .arg(nothing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    boxes_.Clear();
    TFormPublish dialog;
    PublishEdit e = Sample();
    e.Broker = "127.0.0.1:" + std::to_string(c.port);
    e.User = e.PasswordFile = "";  // the broker takes anyone
    e.Enabled = false;             // a test needs no publishing
    dialog.Load(e);
    dialog.show();
    auto* test = Find<QPushButton>(dialog, "ButtonTest");
    test->click();
    // Checked before any event is processed: click() has returned with the connection still under
    // way, so the outcome can only arrive through the event loop.
    EXPECT_TRUE(dialog.Testing());
    EXPECT_FALSE(test->isEnabled());  // one test at a time
    ASSERT_TRUE(UntilTested(dialog));
    ASSERT_EQ(boxes_.Boxes().size(), 1);
    EXPECT_EQ(boxes_.Boxes()[0].text, c.message);
    EXPECT_EQ(boxes_.Boxes()[0].icon, c.icon);
    EXPECT_EQ(boxes_.Boxes()[0].caption, QString::fromUtf8("Publicação MQTT"));
    // The button must come back after a failure as well as a success, so that the user can correct
    // a field and try again.
    EXPECT_TRUE(test->isEnabled());
    EXPECT_TRUE(dialog.isVisible());  // the dialog stays for OK or Cancel
  }

  // A field that cannot be used is refused before anything connects; a dialog closed while its test
  // runs goes at once.
  boxes_.Clear();
  // Keeps the second test below unanswered, so it is still running when the inner scope ends and
  // destroys the dialog.
  test::QuietLoopbackListener quiet;
  {
    TFormPublish dialog;
    PublishEdit e = Sample();
    e.Broker = "";
    dialog.Load(e);
    Find<QPushButton>(dialog, "ButtonTest")->click();
    EXPECT_FALSE(dialog.Testing());
    EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Informe o servidor MQTT (mqtt://HOST:PORTA)!")});
    e.Broker = "127.0.0.1:" + std::to_string(quiet.Port());  // no answer from there
    e.User = e.PasswordFile = "";
    dialog.Load(e);
    Find<QPushButton>(dialog, "ButtonTest")->click();
    EXPECT_TRUE(dialog.Testing());
  }
  // Gives anything the destroyed dialog left queued a chance to run. The count must stay at 1, the
  // refusal of the empty broker; a second box would mean that the abandoned test still reported.
  QApplication::processEvents();
  EXPECT_EQ(boxes_.Messages().size(), 1);
}

TEST_F(PublishDialog, OkAndCancelTakeTheirTextsFromTheTranslation) {
  // Indexes 104 and 105 of this vector supply the texts of OK and Cancel.
  std::vector<std::string> lines(307, "");
  lines[104] = "&Ok";
  lines[105] = "&Cancel";
  fixture::WriteTranslation(folder_.File("Language.trl"), lines);
  ASSERT_TRUE(ProgramTranslation().Load(folder_.File("Language.trl")));
  TFormPublish dialog;
  // The dialog took its texts while it was constructed, so Load() has to come before it and
  // clearing now does not change them. Clearing also keeps this program-wide translation out of
  // the tests that follow.
  ProgramTranslation().Clear();
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "&Ok");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancel");
  // This caption does not come from the loaded translation.
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonTest")->text(), "&Testar");
}

}  // namespace
}  // namespace ostrevia
