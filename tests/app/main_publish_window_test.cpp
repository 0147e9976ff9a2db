// The main window publishing its monitoring windows: two windows over the simulated network on a
// pseudo-terminal publish their pens to a real mosquitto, and the subscriber sees the topics and the
// values (and the alarm) the windows show; "Publicação MQTT" of the "&Configurações" menu changes the
// settings, which are stored and restart the publisher; the status line tells the broker's loss.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <functional>
#include <thread>

#include "app/main_form.h"
#include "base/settings_store.h"
#include "devices/driver_interface.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "monitor/graph_form.h"
#include "publish/mqtt_broker.h"
#include "publish/publish_dialog.h"
#include "publish/publish_service.h"
#include "publish/publish_settings.h"
#include "simulator.h"
#include "support/files.h"
#include "support/gui/event_wait.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

constexpr unsigned kSimPort = 7;
constexpr char kPublishKey[] = "\\Software\\Kova\\Ostrevia\\Settings\\Publish";

// The value of a payload.
double ValueOf(const std::string& payload) {
  const auto at = payload.find("\"value\":");
  // from_chars reads the point whatever the locale (these tests run under pt_BR.UTF-8 as well).
  double value = -1e300;
  if (at != std::string::npos) std::from_chars(payload.data() + at + 8, payload.data() + payload.size(), value);
  return value;
}

class MainPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDefaultDriverFolders();
    ::mkdir((folder_ + "/broker").c_str(), 0700);
  }
  void TearDown() override {
    form_.reset();
    DDM_CloseDriver();
  }

  // The program as started with `file` on its command line (none when empty), without a translation.
  void StartProgram(const std::string& file) {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/none.trl");
    options.commandLineFile = QString::fromStdString(file);
    form_ = std::make_unique<TFormMain>(options);
  }

  static bool Until(const std::function<bool()>& done, int ms = 20000) {
    return fixture::RunEventsUntil(done, ms);
  }

  QList<TFormGraph*> Windows() const {
    QList<TFormGraph*> windows;
    for (QMdiSubWindow* child : form_->ChildWindows())
      if (auto* graph = qobject_cast<TFormGraph*>(child->widget())) windows << graph;
    return windows;
  }
  static QString Shown(TFormGraph* w, int pen) {
    return w->findChild<QLabel*>(QString("LabelValueCh%1").arg(pen))->text();
  }

  // The last payload on a topic that holds `part` ("" for any); empty when none came.
  static std::string Last(fixture::MqttSubscriber& sub, const std::string& topic, const std::string& part = "") {
    std::string last;
    for (const auto& m : sub.Messages())
      if (m.Topic == topic && m.Payload.find(part) != std::string::npos) last = m.Payload;
    return last;
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<TFormMain> form_;
  ScopedMessageBoxes boxes_{true};
};

TEST_F(MainPublish, MonitoringWindowsPublishWhatTheyShowAndTheDialogRestartsThePublisher) {
  std::string error;
  std::unique_ptr<sim::Simulator> simulator = sim::Simulator::Start({{2, "Vextrano"}, {3, "K740"}}, {}, &error);
  ASSERT_NE(simulator, nullptr) << error;
  ASSERT_TRUE(simulator->SetRegister(3, 1, 1234));   // the controller's temperature, raw
  ASSERT_TRUE(simulator->SetRegister(2, 100, 567));  // the module's first analogue input, raw
  fixture::MosquittoBroker broker(folder_ + "/broker", fixture::FreeLoopbackPort());
  ASSERT_TRUE(broker.Start());
  fixture::MqttSubscriber sub(broker.Port(), "#", "main-window-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.Port());
  {
    SettingsStore store(SettingsStore::DefaultPath());
    ASSERT_TRUE(PortMap(store).Tie(kSimPort, simulator->SlavePath()));
    PublishSettings settings;
    settings.Enabled = true;
    settings.Url = url + "/fab";
    settings.Station = "linha1";
    ASSERT_TRUE(SavePublishSettings(store, settings));
  }
  const std::string mon = folder_ + "/planta.mon";
  fixture::WriteText(mon, "[Comm Config]\nPort=" + std::to_string(kSimPort) +
                              "\nBaud=19200\nTimeout=100\nDev_1=2|Vextrano|IO|\nDev_2=3|K740|Forno|\n"
                              "[Graph 1]\nPen1=Forno|Temperatura|T1|C|2|255|0|1|0|10|20|0|\nTitleGraph=Forno\n"
                              "[Graph 2]\nPen1=IO|Entrada Analógica 1|AI1|V|1|16711680|\n"
                              "Pen2=Forno|Temperatura|T2|C|1|32768|\nTitleGraph=Linha\n");
  StartProgram(mon);
  TFormMain& form = *form_;
  form.FormShow();
  const QList<TFormGraph*> windows = Windows();
  ASSERT_EQ(windows.size(), 2);
  TFormGraph* forno = windows[1];
  TFormGraph* linha = windows[0];
  ASSERT_TRUE(Until([&] { return Shown(forno, 1) == "12.34" && Shown(linha, 1) == "56.7"; }))
      << Shown(forno, 1).toStdString() << " " << Shown(linha, 1).toStdString();

  // Each window's pens, with the values they show; the controller's temperature, on two windows with
  // their own decimals, is published by both.
  const std::string temp = "fab/linha1/Forno/Temperatura", ai = "fab/linha1/IO/Entrada Analógica 1";
  ASSERT_TRUE(Until([&] {
    return !Last(sub, temp, "\"tag\":\"T1\"").empty() && !Last(sub, temp, "\"tag\":\"T2\"").empty() &&
           !Last(sub, ai).empty();
  })) << sub.Messages().size();
  EXPECT_NE(Last(sub, temp, "\"tag\":\"T1\"").find("\"station\":\"linha1\",\"device\":\"Forno\",\"parameter\":"
                                                  "\"Temperatura\",\"tag\":\"T1\",\"unit\":\"C\",\"value\":12.34,"
                                                  "\"alarm\":null"),
            std::string::npos)
      << Last(sub, temp, "T1");
  EXPECT_EQ(ValueOf(Last(sub, temp, "\"tag\":\"T2\"")), Shown(linha, 2).toDouble());
  EXPECT_EQ(ValueOf(Last(sub, ai)), 56.7);
  EXPECT_NE(Last(sub, ai).find("\"tag\":\"AI1\",\"unit\":\"V\""), std::string::npos) << Last(sub, ai);

  // Above the Hi limit the window shows its mark and the message carries it.
  ASSERT_TRUE(simulator->SetRegister(3, 1, 2500));
  ASSERT_TRUE(Until([&] { return Shown(forno, 1) == "25.00"; }));
  EXPECT_EQ(forno->findChild<QLabel*>("LabelAlr1")->text(), " Hi ");
  ASSERT_TRUE(Until([&] { return !Last(sub, temp, "\"value\":25.00,\"alarm\":\"hi\"").empty(); }))
      << Last(sub, temp, "\"tag\":\"T1\"");

  form.TimerMainTimer();
  auto* status = form.findChild<QLabel*>("LabelPublish");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "MQTT: conectado");

  // "Publicação MQTT" sits in the "&Configurações" menu and opens the dialog over the stored settings.
  auto* item = form.findChild<QAction*>("ItemPublicacao");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(form.findChild<QMenu*>("ItemConfiguracoes")->actions().contains(item));
  EXPECT_EQ(item->text(), QString::fromUtf8("Publicação &MQTT"));
  TFormPublish* dialog = form.FormPublish();
  bool shown = false;
  auto answer = [&](const std::function<void()>& fill) {
    QTimer::singleShot(0, [&, fill] {
      shown = dialog->isVisible();
      if (shown) fill();
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    item->trigger();
  };
  // Cancel changes nothing.
  answer([&] {
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EditBroker")->text(), QString::fromStdString(url));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EditPrefix")->text(), "fab");
    dialog->findChild<QLineEdit*>("EditPrefix")->setText("outra");
    dialog->findChild<QPushButton*>("ButtonCancel")->click();
  });
  EXPECT_TRUE(shown);
  {
    SettingsStore store(SettingsStore::DefaultPath());
    EXPECT_EQ(store.ReadString(kPublishKey, "Broker"), url + "/fab");
  }
  // OK with another prefix: stored as the command line takes it, and the readings follow.
  answer([&] {
    dialog->findChild<QLineEdit*>("EditPrefix")->setText("planta");
    dialog->findChild<QPushButton*>("ButtonOK")->click();
  });
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
  {
    SettingsStore store(SettingsStore::DefaultPath());
    EXPECT_EQ(store.ReadString(kPublishKey, "Broker"), url + "/planta");
  }
  ASSERT_TRUE(Until([&] { return !Last(sub, "planta/linha1/Forno/Temperatura", "\"tag\":\"T1\"").empty(); }));
  // The first publisher said goodbye on its own status topic.
  ASSERT_TRUE(Until([&] { return Last(sub, "fab/linha1/status") == "offline"; }));
  EXPECT_EQ(Last(sub, "planta/linha1/status"), "online");

  // Without its broker, the status line says so; the windows go on.
  broker.Stop();
  ASSERT_TRUE(Until([&] {
    form.TimerMainTimer();
    return status->text().startsWith(QString::fromUtf8("MQTT: sem conexão com o servidor"));
  })) << status->text().toStdString();
  EXPECT_TRUE(boxes_.Messages().isEmpty());
  ASSERT_TRUE(simulator->SetRegister(3, 1, 1500));
  EXPECT_TRUE(Until([&] { return Shown(forno, 1) == "15.00"; }));
}

TEST_F(MainPublish, SettingsThatCannotBeUsedAreToldInTheStatusLineAndNothingIsPublished) {
  const std::string pw = folder_ + "/senha";
  fixture::WriteText(pw, "segredo\n");
  ::chmod(pw.c_str(), 0644);  // since it was set, opened to others
  {
    SettingsStore store(SettingsStore::DefaultPath());
    PublishSettings settings;
    settings.Enabled = true;
    settings.Url = "mqtt://127.0.0.1:1/fab";
    settings.User = "op";
    settings.PasswordFile = pw;
    ASSERT_TRUE(SavePublishSettings(store, settings));
  }
  StartProgram("");
  form_->TimerMainTimer();
  auto* status = form_->findChild<QLabel*>("LabelPublish");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QString::fromStdString("MQTT: O arquivo de senha " + pw +
                                                   " pode ser lido por outros usuários além do dono (use chmod 600)!"));
  EXPECT_FALSE(form_->Publishing()->Enabled());
  EXPECT_TRUE(boxes_.Messages().isEmpty());
}

TEST_F(MainPublish, PublishingOffShowsNothingInTheStatusLine) {
  StartProgram("");
  form_->TimerMainTimer();
  auto* status = form_->findChild<QLabel*>("LabelPublish");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().isEmpty());
  EXPECT_FALSE(status->isVisibleTo(form_.get()));
  EXPECT_FALSE(form_->Publishing()->Enabled());
}

}  // namespace
}  // namespace ostrevia
