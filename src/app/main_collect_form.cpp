// The main window's collect command: "&Coletar" and its tool button show the collect dialog TFormCollect
// over the network's data loggers, then read the chosen logger into a history chart window
// (collect/collection_form.h) with the poll paused while the logger is read and the link opened on demand
// with the port and baud of the network configuration.
//
// The poll is paused by clearing its flag and restored as it was; the first transaction of the collection
// then waits on the network lock for a poll step still running, so the command needs no wait of its own.
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <mutex>

#include "app/main_form.h"
#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "collect/collect_choice.h"
#include "collect/collect_dialog.h"
#include "collect/collection_form.h"
#include "devices/network_config.h"
#include "link/serial_link.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_host.h"

namespace ostrevia {

void TFormMain::ConnectCollectCommands() {
  formCollect_ = new TFormCollect(this);
  formCollect_->showHelp = [this] { OpenHelp(); };
  ConnectCommand("ItemDeviceUpload", &TFormMain::ItemDeviceUploadClick);
  ConnectCommand("SpeedButtonDeviceUpload", &TFormMain::ItemDeviceUploadClick);
  ConnectCommand("ItemExport", &TFormMain::ItemExportClick);
  ConnectCommand("ExpAll", &TFormMain::ItemExportClick);
  ConnectCommand("ItemExpSel", &TFormMain::ItemExpSelClick);
  ConnectCommand("ExpSel", &TFormMain::ItemExpSelClick);
}

HistoryHost* TFormMain::HistoryWindowsHost() {
  if (hooks_.historyHost) return hooks_.historyHost();
  return this;
}

void TFormMain::ItemDeviceUploadClick() {
  HistoryHost* host = HistoryWindowsHost();
  std::vector<CollectCandidate> offered;
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    offered = CollectableDevices(network_->Devices);
  }
  if (offered.empty()) {
    ShowMessage(ToQString(formCollect_->Texts()[kCollectTextNoLogger]));
    return;
  }
  formCollect_->SetDevices(std::move(offered), lastCollected_);
  if (formCollect_->exec() != QDialog::Accepted || !formCollect_->Choice()) return;
  const CollectChoice choice = *formCollect_->Choice();

  CollectionRequest request;
  bool linkOpen = false;
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    const Device* logger = network_->Devices.FindByName(choice.DeviceName);
    if (logger) {
      request.Name = logger->Name;
      request.TypeName = logger->TypeName;
      request.SlaveAddress = logger->SlaveAddress;
    }
    linkOpen = DDM_IfDriverExist();
  }
  if (request.Name.empty()) {
    // The network changed under the dialog.
    ShowMessage(ToQString(formCollect_->Texts()[kCollectTextNoLogger]));
    return;
  }
  lastCollected_ = choice.DeviceName;
  request.Erase = choice.Erase;
  request.PollEnabled = &pollThread_->PollEnabled;

  // The link opens with the network configuration's port and baud; with no baud entry selected it is
  // not opened at all (no rate is made up for it).
  FollowNetworkSettings();
  const uint8_t port = monitorEnv_->PortNumber;
  const std::optional<uint16_t> baud = SelectedBaudField(monitorEnv_->BaudText);
  request.PortName = "COM" + std::to_string(port);
  if (!linkOpen && !baud) {
    ostrevia::ShowMessage(this, ToQString(CollectPortMessage(request.PortName, NoBaudSelectedLine(monitorEnv_->BaudText))),
                          MessageIcon::Error);
    return;
  }
  // Called on the collection's helper thread: it takes what it needs now.
  request.OpenLink = [open = monitorEnv_->OpenLink, port, baud] {
    if (!baud) return false;
    return open ? open(port, *baud) : DDM_OpenDriver(port, *baud);
  };

  request.Texts.caption = messages_[kTextCollectCaption];
  request.Texts.readingPart1 = messages_[kTextReadingPart1];
  request.Texts.readingPart2 = messages_[kTextReadingPart2];
  request.Texts.collecting = formCollect_->Texts()[kCollectTextCollecting];

  const CollectionReport report = RunCollection(*host, request, this);
  if (auto* chart = qobject_cast<HistoryChartForm*>(report.Window)) PlaceHistoryWindow(chart);
}

}  // namespace ostrevia
