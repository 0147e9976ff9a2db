/*
 * Lets the user pick a configurator, set its program path and start it. The list index is the key
 * to everything: it selects the entry in entries_ whose path is shown in the edit box and to which
 * KeepPath writes a new one. Run stores the path, checks the file, closes the link and only then
 * starts the program, so a bad path leaves the link open. The file dialog and the process start
 * are reached through replaceable functions, which the constructor sets to the real ones at the
 * end of this code.
 */
#include "devices/configurator_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/settings_names.h"
#include "base/settings_store.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_text.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

// "Name (*.x)|*.x|..." as the file dialog takes it: one "Name (*.x)" per pair.
QStringList FilterEntries(const std::string& text) {
  const QStringList parts = ToQString(text).split('|');
  QStringList entries;
  for (int i = 0; i < parts.size(); i += 2) {
    if (i + 1 >= parts.size() || parts[i].contains('(')) entries << parts[i];
    else entries << parts[i] + " (" + parts[i + 1] + ")";
  }
  return entries;
}

// The open dialog's second filter: folders to walk and the files the user may execute, whatever their name.
class ExecutablesOnly : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetActive(bool active) {
    // Filtering again makes the view ask about its rows anew, so it is done only on a real change.
    if (active == active_) return;
    active_ = active;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (!active_) return true;
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // With a source that is not a file system model there are no permissions to ask for, so
    // nothing is hidden.
    if (!files) return true;
    const QModelIndex index = files->index(row, 0, parent);
    // Folders stay visible whatever their permissions, or the user could not walk to a program.
    if (files->isDir(index)) return true;
    return (files->permissions(index) & (QFileDevice::ExeUser | QFileDevice::ExeOwner)) != 0;
  }

 private:
  bool active_ = false;
};

}  // namespace

TFormCfg::TFormCfg(QWidget* parent) : QDialog(parent), texts_(ConfiguratorBuiltInTexts()) {
  setObjectName("FormCfg");
  setWindowTitle("Executa o Configurador");
  setModal(true);

  auto* labelDev = Named(new QLabel("Dispositivo", this), "LabelDev");
  comboCfg_ = Named(new QComboBox(this), "ComboCfg");
  labelDev->setBuddy(comboCfg_);
  auto* labelPath = Named(new QLabel("Programa", this), "LabelPath");
  editPath_ = Named(new QLineEdit(this), "EditPath");
  editPath_->setMinimumWidth(320);
  labelPath->setBuddy(editPath_);
  auto* buttonBrowse = Named(new QPushButton("&Procurar...", this), "ButtonBrowse");
  auto* buttonRun = Named(new QPushButton("&Executar", this), "ButtonRun");
  buttonRun->setDefault(true);
  auto* buttonClose = Named(new QPushButton("&Fechar", this), "ButtonClose");
  auto* buttonHelp = Named(new QPushButton("&Ajuda", this), "ButtonHelp");

  auto* grid = new QGridLayout;
  grid->addWidget(labelDev, 0, 0);
  grid->addWidget(comboCfg_, 0, 1, 1, 2);
  grid->addWidget(labelPath, 1, 0);
  grid->addWidget(editPath_, 1, 1);
  grid->addWidget(buttonBrowse, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonHelp);
  buttons->addStretch();
  buttons->addWidget(buttonRun);
  buttons->addWidget(buttonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addLayout(buttons);

  // The list and entries_ are filled in the same order, so one index serves both. This happens
  // before the change signal is connected, so ComboCfgChange does not run on a half-filled list.
  for (std::string_view name : kConfiguratorNames) {
    comboCfg_->addItem(ToQString(std::string(name)));
    entries_.push_back({std::string(name), ""});
  }
  chooseProgram = ChooseProgramFile;
  startProgram = StartDetachedProgram;

  connect(comboCfg_, &QComboBox::currentIndexChanged, this, &TFormCfg::ComboCfgChange);
  connect(buttonBrowse, &QPushButton::clicked, this, &TFormCfg::ButtonBrowseClick);
  connect(buttonRun, &QPushButton::clicked, this, &TFormCfg::ButtonRunClick);
  connect(buttonClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(buttonHelp, &QPushButton::clicked, this, [this] {
    if (showHelp) showHelp();
  });

  Language();
  comboCfg_->setCurrentIndex(0);
  // The first item added has already become the current one, so the line above changes nothing and
  // sends no signal; the path box is filled by this direct call.
  ComboCfgChange(0);
}

void TFormCfg::Language() {
  TranslateWindow(this, ConfiguratorCaptionLines(), {}, ConfiguratorMessageLines(), &texts_);
}

void TFormCfg::SetStore(SettingsStore* store) {
  store_ = store;
  // Replaces paths held in memory by the stored ones. With a null store the entries stay and later
  // changes live in memory only.
  if (store_) entries_ = ReadConfiguratorPaths(*store_);
  ComboCfgChange(comboCfg_->currentIndex());
}

QStringList TFormCfg::ProgramFilters() const {
  QStringList filters = FilterEntries(texts_[kCfgTextFilter]);
  filters << FilterEntries(texts_[kCfgTextExecutableFilter]);
  return filters;
}

void TFormCfg::ComboCfgChange(int index) {
  // An empty selection has index -1, which must be ruled out before the cast to an unsigned type;
  // the box is then cleared.
  const bool chosen = index >= 0 && static_cast<size_t>(index) < entries_.size();
  editPath_->setText(chosen ? ToQString(entries_[static_cast<size_t>(index)].Path) : QString());
}

bool TFormCfg::KeepPath(const QString& path) {
  const int index = comboCfg_->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
  ConfiguratorEntry& entry = entries_[static_cast<size_t>(index)];
  const std::string text = path.toStdString();
  // The write is skipped only if the path is unchanged and the store has a text for it. An
  // unchanged path with no stored value is still written.
  if (entry.Path == text && store_ && store_->ReadString(settings_names::kConfiguratorKey, entry.Name)) return true;
  entry.Path = text;
  if (store_ && !WriteConfiguratorPath(*store_, entry.Name, text)) {
    ShowMessage(this, ToQString(texts_[kCfgTextSaveFailed]), MessageIcon::Warning, QString::fromUtf8("Atenção"));
    return false;
  }
  return true;
}

void TFormCfg::ButtonBrowseClick() {
  if (!chooseProgram) return;
  const QString chosen = chooseProgram(this, ToQString(texts_[kCfgTextChooseTitle]), editPath_->text(), ProgramFilters());
  // An empty answer is a cancel and leaves the path box and the store untouched.
  if (chosen.isEmpty()) return;
  editPath_->setText(QDir::toNativeSeparators(chosen));
  KeepPath(editPath_->text());
}

void TFormCfg::ButtonRunClick() {
  const QString path = editPath_->text().trimmed();
  if (path.isEmpty()) {
    ShowMessage(this, ToQString(texts_[kCfgTextNoProgram]), MessageIcon::Warning);
    editPath_->setFocus();
    return;
  }
  // The result is not needed here: a failed save has shown its own message and does not prevent
  // the start.
  KeepPath(path);
  // Nothing is closed for a program that cannot start.
  if (const auto problem = ProgramProblem(path.toStdString())) {
    ShowMessage(this, ToQString(NotStartedMessage(texts_, path.toStdString(), *problem)), MessageIcon::Error);
    return;
  }
  // The link is closed after the checks and before the start, because the program may need the
  // same serial port.
  if (closeLink) closeLink();
  QString reason;
  // The program runs in its own folder: "/opt/cfg/run" starts in "/opt/cfg".
  const QString folder = QFileInfo(path).absolutePath();
  if (!startProgram || !startProgram(path, folder, &reason)) {
    ShowMessage(this, ToQString(NotStartedMessage(texts_, path.toStdString(), reason.toStdString())), MessageIcon::Error);
    return;
  }
  // Reached only after a successful start; after a problem the dialog stays open so that the path
  // can be corrected.
  accept();
}

void TFormCfg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && showHelp) {
    showHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

QString ChooseProgramFile(QWidget* parent, const QString& title, const QString& current, const QStringList& filters) {
  // Opens in the folder of the current program, or in the home folder when no path is given.
  QFileDialog dialog(parent, title, current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // the executable filter needs Qt's own dialog
  // The proxy belongs to the dialog and is inactive at first, which suits the first filter
  // selected below.
  auto* executables = new ExecutablesOnly(&dialog);
  dialog.setProxyModel(executables);
  dialog.setNameFilters(filters);
  // The list is captured by reference, which holds because the dialog ends before this function
  // returns.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [executables, &filters](const QString& filter) {
    // The executable bit counts only for the last of several filters; a single filter works by
    // name alone.
    executables->SetActive(filters.size() > 1 && filter == filters.last());
  });
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  if (!current.isEmpty()) dialog.selectFile(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool StartDetachedProgram(const QString& program, const QString& folder, QString* reason) {
  // A detached program goes on running after this object is destroyed. The path is set as the
  // program itself, so blanks in it need no quotes.
  QProcess process;
  process.setProgram(program);
  process.setArguments({});
  process.setWorkingDirectory(folder);
  if (process.startDetached()) return true;
  if (reason) *reason = process.errorString();
  return false;
}

}  // namespace ostrevia
