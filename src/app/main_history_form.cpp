// The main window's history side: it hosts the history chart windows (TFormFile, TFormFileOld) in
// sub-windows, keeps HistoryChartCount and the pen menu for them, saves their records in the format
// of their file or the one chosen, and runs the zoom range dialog (TFormRange) for the active chart window of either kind.
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <chrono>
#include <future>

#include "app/history_save.h"
#include "app/main_form.h"
#include "history/current_writer.h"
#include "history/legacy_writer.h"
#include "monitor/graph_form.h"
#include "ui/message_boxes.h"
#include "ui/progress_window.h"
#include "ui/qt_colour.h"
#include "ui/qt_text.h"
#include "viewing/readings_list_form.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {

std::optional<TColor> PlatformColour(QWidget* parent, TColor initial) {
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
  if (!chosen.isValid()) return std::nullopt;
  return FromQColor(chosen);
}

// A caption with a folder that exists is the path of the file the window was opened from.
bool CaptionIsPath(const QString& caption) {
  return caption.contains('/') && QFileInfo(caption).dir().exists();
}

std::pair<QString, int> PlatformSaveFileFormat(QWidget* parent, const QString& title, const QString& proposed,
                                               const QStringList& filters, int selected) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(selected - 1, filters.value(0)));
  dialog.selectFile(proposed);
  // As the other save dialogs: the command adds the extension and an existing file is replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().first(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

}  // namespace

void TFormMain::BuildHistory() {
  formRange_ = new TFormRange(this);
  formRange_->showHelp = [this] { OpenHelp(); };
  hooks_.openHistoryWindow = [this](const QString& path) { return OpenHistoryFile(path); };
  if (!hooks_.chooseColour) hooks_.chooseColour = PlatformColour;
  if (!hooks_.chooseSaveFileFormat) hooks_.chooseSaveFileFormat = PlatformSaveFileFormat;
  ConnectCommand("ItemZoomRange", &TFormMain::ItemZoomRangeClick);
  ConnectCommand("SpeedButtonZoomRange", &TFormMain::ItemZoomRangeClick);
}

// --- The windows --------------------------------------------------------------------------------------

HistoryChartForm* TFormMain::OpenHistoryChart(HistoryChartSource source) {
  auto* chart = static_cast<HistoryChartForm*>(OpenHistoryWindow(*this, std::move(source)));
  if (chart) PlaceHistoryWindow(chart);
  return chart;
}

void TFormMain::PlaceHistoryWindow(HistoryChartForm* chart) {
  QMdiSubWindow* child = mdiArea_->addSubWindow(chart);
  child->setAttribute(Qt::WA_DeleteOnClose);
  // The sub-window is told when it becomes the active one; the chart inside it is not.
  connect(child, &QMdiSubWindow::aboutToActivate, chart, &HistoryChartForm::FormActivate);
  child->resize(kChildWindowSize);
  child->show();
}

LoadOutcome TFormMain::OpenHistoryFile(const QString& path) {
  HistoryChartSource source;
  source.origin = HistoryChartSource::Origin::File;
  source.FileName = path.toStdString();
  return OpenHistoryChart(std::move(source)) ? LoadOutcome::Done : LoadOutcome::Failed;
}

HistoryChartForm* TFormMain::ActiveHistoryWindow() const {
  QMdiSubWindow* child = mdiArea_->currentSubWindow();
  return child ? qobject_cast<HistoryChartForm*>(child->widget()) : nullptr;
}

// --- HistoryHost -------------------------------------------------------------------------------------------

void TFormMain::HistoryChartOpened() { ++state_.HistoryChartCount; }

void TFormMain::HistoryChartClosed(HistoryChartForm& window) {
  if (state_.HistoryChartCount > 0) --state_.HistoryChartCount;
  if (destroying_) return;
  // The list of the chart's kind drops its sheet (and closes with its last one).
  if (ReadingsListForm* list = ListOfKind(window)) list->RemoveChartSheet(window.windowTitle().toStdString());
  // An active monitoring window keeps the menu it shows (a chart behind it closed, or failed to open).
  if (!AnotherHistoryWindowExists(&window) && !ActiveMonitorWindow()) HidePenMenu();
}

void TFormMain::ShowHistoryPenMenu(const std::array<PenMenuItem, 16>& items) {
  for (size_t k = 0; k < penMenuItems_.size(); ++k) {
    QAction* item = penMenuItems_[k];
    if (items[k].Shown) item->setText(ToQString(items[k].Caption));
    item->setEnabled(items[k].Shown);
    item->setVisible(items[k].Shown);
  }
  SetCommandEnabled("PenasMenuItem", true);
}

Progress& TFormMain::ProgressWindow() { return *formProgress_; }

std::optional<TColor> TFormMain::ChooseColour(TColor initial) { return hooks_.chooseColour(this, initial); }

// --- Save and save as ----------------------------------------------------------------------------------------

void TFormMain::SaveHistoryWindow(HistoryChartForm& window, bool saveAs) {
  // Save as takes current-format windows only; a sixteen-pen window is saved with save.
  if (saveAs && qobject_cast<TFormFileOld*>(&window)) {
    ShowMessage(ToQString(messages_[kTextSelectChart]));
    return;
  }
  const QString caption = window.windowTitle();
  const Device* record = window.Record();
  // A window whose file was rejected shows nothing: saving it would replace that file with an empty one.
  if (!record || record->LastError != 0) {
    ostrevia::ShowMessage(this, ToQString(messages_[kTextNotSavedNoData]).arg(caption), MessageIcon::Warning,
                          ToQString(messages_[kTextAttention]));
    return;
  }
  const QString title = ToQString(messages_[saveAs ? kTextSaveAsTitle : kTextSaveTitle]);
  const QString proposed = ToQString(ProposedHistoryFileName(caption.toStdString(), CaptionIsPath(caption)));
  // Saving never makes a file poorer than it was: save writes a chart read from a current-format file
  // in that format (its alarm states, pens 17 to 20 and device labels kept), any other in the legacy
  // one; save as lets the user choose by the filter, the current format first.
  bool current = qobject_cast<TFormFileOld*>(&window) == nullptr &&
                 record->FilePens.format == HistoryFilePens::Format::Current;
  QString picked;
  if (saveAs) {
    const QStringList filters = DialogFilters(messages_[kTextFilterHst]) + DialogFilters(messages_[kTextFilterHstLegacy]);
    const auto [name, filter] = hooks_.chooseSaveFileFormat(this, title, proposed, filters, 1);
    picked = name;
    current = filter != 2;
  } else {
    picked = hooks_.chooseSaveFile(this, title, proposed, DialogFilters(messages_[kTextFilterHst]).value(0));
  }
  if (picked.isEmpty()) return;
  const std::string chosen = ChosenHistoryFileName(picked.toStdString());

  // Written on a helper thread while this one keeps the windows drawn (user input waits). The file
  // takes the place of the old one only when it is complete.
  std::string error;
  std::vector<history::CountOverflow> overflows;
  // Counts read from a current-format file fit it by construction: only the legacy writer can meet
  // values (of a collection, an overlay) that the file cannot hold.
  auto writing = std::async(std::launch::async, [&] {
    return current ? WriteCurrentHistoryFile(chosen, *record, &error)
                   : WriteLegacyHistoryFile(chosen, *record, &error, &overflows);
  });
  while (writing.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  if (!writing.get()) {
    // The writer's messages name the file and give the reason.
    const QString said = error.empty() ? "Não foi possível salvar \"" + ToQString(chosen) + "\"." : ToQString(error);
    ostrevia::ShowMessage(this, said, MessageIcon::Warning, ToQString(messages_[kTextAttention]));
    return;
  }
  // Saved, but values the file cannot hold went in as no value: said once, a line per pen.
  if (!overflows.empty()) {
    QStringList lines;
    for (const history::CountOverflow& o : overflows) lines << ToQString(CountOverflowMessage(chosen, o));
    ostrevia::ShowMessage(this, lines.join("\n"), MessageIcon::Warning, ToQString(messages_[kTextAttention]));
  }
}

// --- The zoom range dialog ------------------------------------------------------------------------------------

void TFormMain::ItemZoomRangeClick() {
  ZoomRangeTarget* target = nullptr;
  QWidget* window = nullptr;
  if (TFormGraph* graph = ActiveMonitorWindow()) {
    target = graph;
    window = graph;
  } else if (HistoryChartForm* chart = ActiveHistoryWindow()) {
    target = chart;
    window = chart;
  }
  if (!target) return;
  // A window that goes while the dialog is open takes the dialog with it.
  const QMetaObject::Connection gone = connect(window, &QObject::destroyed, formRange_, [this] {
    formRange_->SetTarget(nullptr);
    formRange_->reject();
  });
  formRange_->ShowFor(target);
  disconnect(gone);
  formRange_->SetTarget(nullptr);
}

}  // namespace ostrevia
