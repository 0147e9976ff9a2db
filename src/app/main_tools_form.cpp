// The main window's tools: the configurator launcher TFormCfg ("&Configuradores" and SpeedButtonCfg), the
// memory dump TfrmDump ("&Dump", offered while DebugEnabled is set) and the help. The launcher closes the
// serial link before it starts a program, so that the program can take the port; its command is refused
// while the poll runs (the main timer also disables it then). The dump reads with the poll paused and the
// link opened on demand with the network configuration's port and baud, as the collect command does.
// The help shows a page of the manual in the program's own help window (no browser needed), or opens the
// help file "Lumeno.chm" when it is beside the program and a viewer for it is installed; each dialog's
// "Ajuda" opens the page about it.
#include <QDialog>
#include <QProcess>
#include <QUrl>
#include <cstdlib>
#include <mutex>

#include "app/help_files.h"
#include "app/help_window.h"
#include "app/main_form.h"
#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "base/translation.h"
#include "collect/collect_choice.h"
#include "collect/collect_dialog.h"
#include "devices/configurator_dialog.h"
#include "devices/configure_dialog.h"
#include "devices/device_list.h"
#include "devices/dump_dialog.h"
#include "devices/memory_dump.h"
#include "devices/network_config.h"
#include "link/serial_link.h"
#include "monitor/pen_setup_dialog.h"
#include "prefs/prefs_dialog.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {


QString ChmViewerOnPath() {
  const char* path = std::getenv("PATH");
  const auto viewer = FindChmViewer(path ? path : "");
  return viewer ? ToQString(*viewer) : QString();
}

bool StartViewer(const QString& viewer, const QString& file) { return QProcess::startDetached(viewer, {file}); }

}  // namespace

void TFormMain::BuildTools() {
  if (!hooks_.openHelpUrl) {
    hooks_.openHelpUrl = [this](const QUrl& url) {
      if (!helpWindow_) helpWindow_ = new HelpWindow(this);
      helpWindow_->ShowPage(url);
      return true;
    };
  }
  if (!hooks_.findHelpViewer) hooks_.findHelpViewer = ChmViewerOnPath;
  if (!hooks_.startHelpViewer) hooks_.startHelpViewer = StartViewer;

  formCfg_ = new TFormCfg(this);
  formCfg_->SetStore(settingsStore_.get());
  formCfg_->closeLink = [] {
    std::lock_guard<std::mutex> lock(NetworkLock());
    DDM_CloseDriver();
  };
  frmDump_ = new TfrmDump(this);

  // Each dialog's help opens the page about it.
  auto page = [this](std::string_view name) { return [this, name] { OpenHelpPage(name); }; };
  formCfg_->showHelp = page(help_pages::kConfigurators);
  frmDump_->showHelp = page(help_pages::kDump);
  formConfigure_->showHelp = page(help_pages::kNetwork);
  formCollect_->showHelp = page(help_pages::kCollect);
  formConfMonitor_->showHelp = page("monitoracao.html#penas");
  formRange_->showHelp = page("historico.html#zoom");
  formPrefs_->showHelp = page(help_pages::kPreferences);

  ConnectCommand("ItemConfiguradores", &TFormMain::ItemConfiguradoresClick);
  ConnectCommand("SpeedButtonCfg", &TFormMain::ItemConfiguradoresClick);
  ConnectCommand("DumpOpc", &TFormMain::DumpOpcClick);
}

// --- Help ---------------------------------------------------------------------------------------------

void TFormMain::OpenHelp() { OpenHelpPage(help_pages::kIndex); }

void TFormMain::OpenHelpPage(std::string_view page) {
  const QString viewer = hooks_.findHelpViewer ? hooks_.findHelpViewer() : QString();
  const std::string folder = hooks_.helpFolder ? hooks_.helpFolder() : ExecutableFolder();
  const HelpTarget target = ResolveHelp(folder, page, !viewer.isEmpty());
  switch (target.Kind) {
    case HelpKind::Chm:
      if (!hooks_.startHelpViewer || !hooks_.startHelpViewer(viewer, ToQString(target.Path))) {
        ShowMessage(ToQString(messages_[kTextHelpNotOpened]) + ToQString(target.Path));
      }
      return;
    case HelpKind::Manual: {
      QUrl url = QUrl::fromLocalFile(ToQString(target.Path));
      if (!target.Fragment.empty()) url.setFragment(ToQString(target.Fragment));
      if (!hooks_.openHelpUrl || !hooks_.openHelpUrl(url)) {
        ShowMessage(ToQString(messages_[kTextHelpNotOpened]) + ToQString(target.Path));
      }
      return;
    }
    case HelpKind::None: {
      QString text = ToQString(messages_[kTextNoManual]);
      for (const std::string& looked : ManualFolders(folder)) text += "\n" + ToQString(looked);
      ShowMessage(text);
      return;
    }
  }
}

// --- The configurator launcher ---------------------------------------------------------------------------

void TFormMain::ItemConfiguradoresClick() {
  // The program would take the port from under the poll: refused while it runs.
  if (pollThread_ && pollThread_->GetPollEnabled()) {
    SetCommandEnabled("ItemConfiguradores", false);
    SetCommandEnabled("SpeedButtonCfg", false);
    return;
  }
  formCfg_->exec();
}

// --- The memory dump ------------------------------------------------------------------------------------

void TFormMain::DumpOpcClick() {
  if (!state_.Preferences.DebugEnabled) return;
  std::vector<DumpCandidate> offered;
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    for (const CollectCandidate& c : CollectableDevices(network_->Devices)) {
      if (const Device* logger = network_->Devices.FindByName(c.Name)) offered.push_back({c.Name, logger->SlaveAddress});
    }
  }
  if (offered.empty()) {
    ShowMessage(ToQString(messages_[kTextNoLoggerToDump]));
    return;
  }
  FollowNetworkSettings();
  const uint8_t port = monitorEnv_->PortNumber;
  const std::optional<uint16_t> baud = SelectedBaudField(monitorEnv_->BaudText);
  const std::string noBaud = baud ? std::string() : NoBaudSelectedLine(monitorEnv_->BaudText);
  std::atomic<bool>* pollEnabled = &pollThread_->PollEnabled;
  // Called on the dump's helper thread: it takes what it needs now.
  frmDump_->readDump = [open = monitorEnv_->OpenLink, port, baud, noBaud, pollEnabled](const DumpRequest& request,
                                                                                      DumpControl& control) {
    bool refused = false;
    DumpResult result = ReadLoggerDump(request, control, pollEnabled, [&] {
      if (!baud) {
        refused = true;
        return false;
      }
      return open ? open(port, *baud) : DDM_OpenDriver(port, *baud);
    });
    if (refused) result.LinkError = noBaud;
    return result;
  };
  frmDump_->SetDevices(std::move(offered));
  frmDump_->exec();
}

}  // namespace ostrevia
