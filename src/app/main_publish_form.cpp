// The main window's publishing: "Publicação &MQTT" of the "&Configurações" menu opens TFormPublish over
// the settings stored under the Publish key; while publishing is on, every chart update of every
// monitoring window hands its pens to the one publisher (its queue in the settings folder), which never
// waits for the network. OK with changed settings restarts the publisher. The status line tells, beside
// the communication status, whether the broker is reached, what waits in the queue and what a full
// queue dropped: never a message box per update.
#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include "app/main_form.h"
#include "base/settings_store.h"
#include "publish/publish_dialog.h"
#include "publish/publish_service.h"
#include "publish/publish_update.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"

namespace ostrevia {

void TFormMain::BuildPublishing() {
  formPublish_ = new TFormPublish(this);
  publishing_ = std::make_unique<PublishService>();
  publishStatus_ = new QLabel(statusBar_);
  publishStatus_->setObjectName("LabelPublish");
  publishStatus_->setVisible(false);
  statusBar_->addPermanentWidget(publishStatus_);
  ConnectCommand("ItemPublicacao", &TFormMain::ItemPublicacaoClick);
  RestartPublishing(LoadPublishSettings(*settingsStore_));
}

void TFormMain::RestartPublishing(const PublishSettings& settings) {
  if (publishSettings_ && *publishSettings_ == settings) return;
  publishSettings_ = settings;
  publishProblem_.clear();
  std::optional<PublishOptions> options;
  if (settings.Enabled) {
    std::string error;
    options = PublishOptionsFrom(settings, kDesktopQueueOwner, error);
    if (!options) publishProblem_ = error;
  }
  publishing_->Restart(std::move(options));
  ShowPublishStatus();
}

void TFormMain::ItemPublicacaoClick() {
  if (!settingsStore_) return;
  formPublish_->Load(EditFromSettings(LoadPublishSettings(*settingsStore_)));
  if (formPublish_->exec() != QDialog::Accepted) return;
  const PublishSettings settings = SettingsFromEdit(formPublish_->Edit());
  if (!SavePublishSettings(*settingsStore_, settings)) {
    ostrevia::ShowMessage(this, ToQString(messages_[kTextSaveSettingsError]), MessageIcon::Warning,
                          ToQString(messages_[kTextAttention]));
  }
  RestartPublishing(settings);
}

void TFormMain::MonitorWindowUpdated(const MonitorWindow& window, const WindowUpdate& update) {
  if (!publishing_ || !publishing_->Enabled() || !update.HadData) return;
  publishing_->PublishUpdate(window, update);
}

void TFormMain::ShowPublishStatus() {
  if (!publishStatus_ || !publishing_) return;
  QString text, tip;
  bool fine = false;
  if (!publishProblem_.empty()) {
    text = QString::fromUtf8("MQTT: ") + QString::fromStdString(publishProblem_);
  } else if (publishing_->Enabled()) {
    const PublishStats stats = publishing_->Stats();
    text = QString::fromUtf8(stats.Connected ? "MQTT: conectado" : "MQTT: sem conexão com o servidor");
    if (stats.Waiting > 0 && !stats.Connected) text += QString::fromUtf8(", %1 na fila").arg(stats.Waiting);
    if (stats.Dropped > 0)
      text += QString::fromUtf8(", %1 descartadas (fila cheia)").arg(stats.Dropped);
    if (!stats.Connected) tip = QString::fromStdString(stats.LastError);
    if (!stats.QueueProblem.empty()) {
      // The disk refuses the queue: said at once, the messages wait in memory meanwhile.
      text += QString::fromUtf8(", fila não gravada em disco");
      tip = QString::fromStdString(stats.QueueProblem);
    }
    fine = stats.Connected && stats.Dropped == 0 && stats.QueueProblem.empty();
  }
  // Red as the communication errors beside it when something is wrong, in the usual colour otherwise.
  QPalette palette = publishStatus_->palette();
  palette.setColor(QPalette::WindowText, fine ? QApplication::palette().color(QPalette::WindowText) : QColor(Qt::red));
  publishStatus_->setPalette(palette);
  publishStatus_->setText(text);
  publishStatus_->setToolTip(tip);
  publishStatus_->setVisible(!text.isEmpty());
}

}  // namespace ostrevia
