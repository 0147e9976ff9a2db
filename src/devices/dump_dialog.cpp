/*
 * Lets the user pick a logger, reads its words on a helper thread and shows them in a table that
 * can be saved as text. ButtonReadClick starts readDump with a DumpControl shared between the two
 * threads: the helper moves the percentage, and the dialog sets the cancel flag. The dialog
 * meanwhile keeps handling events in a loop, then stores the result and hands the table a pointer
 * to it. The table copies nothing, so it must be detached before that result is replaced or
 * destroyed. FollowState derives the enabled controls from the current state and has to run after
 * each change to it.
 */
#include "devices/dump_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <chrono>
#include <fstream>
#include <future>

#include "base/file_name.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_text.h"

namespace ostrevia {
namespace {

// Longest wait for the helper between two updates of the progress bar; it also bounds how late the
// loop notices that the reading has ended.
constexpr std::chrono::milliseconds kRedrawInterval{30};

// Has the signature of the chooseSaveFile hook, so it can be its default; Qt returns an empty
// string when the user cancels.
QString PlatformSaveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

}  // namespace

// --- The table ----------------------------------------------------------------------------------------

void DumpWordsModel::SetWords(const DumpResult* result) {
  // The reset pair makes attached views discard their indexes and row counts, which belong to the
  // old result. Passing null empties the table.
  beginResetModel();
  result_ = result;
  endResetModel();
}

int DumpWordsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a flat table have no children.
  if (parent.isValid() || !result_) return 0;
  return static_cast<int>(result_->Calibration.size() + result_->Memory.size());
}

int DumpWordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant DumpWordsModel::data(const QModelIndex& index, int role) const {
  if (!result_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)) return {};
  if (role == Qt::TextAlignmentRole) {
    // The area column keeps the view's default alignment; the three number columns are set to the
    // right.
    return index.column() == 0 ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
  }
  const size_t row = static_cast<size_t>(index.row());
  const bool calibration = row < result_->Calibration.size();
  // Memory rows follow the calibration rows and count from zero again. With 76 calibration words,
  // row 75 is calibration address 75 and row 76 is memory address 0.
  const size_t address = calibration ? row : row - result_->Calibration.size();
  const uint16_t word = calibration ? result_->Calibration[address] : result_->Memory[address];
  switch (index.column()) {
    case 0: return ToQString(DumpAreaName(calibration ? DumpArea::Calibration : DumpArea::Memory));
    case 1: return QString::number(address);
    case 2: return ToQString(HexWord(word));
    default: return QString::number(word);
  }
}

QVariant DumpWordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  static const char* const kHeadings[] = {"Área", "Endereço", "Hex", "Decimal"};
  return section >= 0 && section < 4 ? QString::fromUtf8(kHeadings[section]) : QVariant();
}

// --- The dialog -----------------------------------------------------------------------------------------

TfrmDump::TfrmDump(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDump");
  setWindowTitle("Debug Form - Dump Memory");
  setModal(true);
  resize(520, 560);

  auto* labelName = Named(new QLabel("Dispositivo", this), "LabelName");
  comboDevName_ = Named(new QComboBox(this), "ComboDevName");
  comboDevName_->setMinimumWidth(180);
  labelName->setBuddy(comboDevName_);
  auto* labelWords = Named(new QLabel(QString::fromUtf8("Palavras da memória"), this), "LabelWords");
  spinWords_ = Named(new QSpinBox(this), "SpinWords");
  spinWords_->setRange(0, static_cast<int>(kDumpMaxMemoryWords));
  // One step of the arrows adds or removes one full block.
  spinWords_->setSingleStep(static_cast<int>(kDumpBlockWords));
  spinWords_->setValue(static_cast<int>(kDumpDefaultMemoryWords));
  labelWords->setBuddy(spinWords_);
  buttonRead_ = Named(new QPushButton("&Ler", this), "ButtonRead");
  buttonRead_->setDefault(true);
  buttonCancel_ = Named(new QPushButton("Ca&ncelar", this), "ButtonCancel");
  buttonSave_ = Named(new QPushButton("&Salvar...", this), "ButtonSave");
  buttonClose_ = Named(new QPushButton("&Fechar", this), "ButtonClose");
  auto* buttonHelp = Named(new QPushButton("&Ajuda", this), "ButtonHelp");
  progressBar_ = Named(new QProgressBar(this), "ProgressBar");
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  labelStatus_ = Named(new QLabel(this), "LabelStatus");
  labelStatus_->setWordWrap(true);
  model_ = new DumpWordsModel(this);
  gridWords_ = Named(new QTableView(this), "GridWords");
  gridWords_->setModel(model_);
  gridWords_->verticalHeader()->setVisible(false);
  gridWords_->verticalHeader()->setDefaultSectionSize(20);
  gridWords_->horizontalHeader()->setStretchLastSection(true);
  gridWords_->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridWords_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* grid = new QGridLayout;
  grid->addWidget(labelName, 0, 0);
  grid->addWidget(comboDevName_, 0, 1);
  grid->addWidget(buttonRead_, 0, 2);
  grid->addWidget(labelWords, 1, 0);
  grid->addWidget(spinWords_, 1, 1);
  grid->addWidget(buttonCancel_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonHelp);
  buttons->addStretch();
  buttons->addWidget(buttonSave_);
  buttons->addWidget(buttonClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(progressBar_);
  layout->addWidget(labelStatus_);
  layout->addWidget(gridWords_, 1);
  layout->addLayout(buttons);

  // The caller may replace this hook after construction.
  chooseSaveFile = PlatformSaveFile;
  connect(buttonRead_, &QPushButton::clicked, this, &TfrmDump::ButtonReadClick);
  connect(buttonCancel_, &QPushButton::clicked, this, &TfrmDump::CancelReading);
  connect(buttonSave_, &QPushButton::clicked, this, &TfrmDump::ButtonSaveClick);
  connect(buttonClose_, &QPushButton::clicked, this, &TfrmDump::reject);
  connect(buttonHelp, &QPushButton::clicked, this, [this] {
    if (showHelp) showHelp();
  });
  // At this point readDump is unset and the list is empty, so reading is disabled. Assigning
  // readDump does not refresh the buttons by itself; set it before SetDevices, whose FollowState
  // call then takes it into account.
  FollowState();
}

// The model is a child object, deleted by the base class after result_ is already gone, so its
// pointer is cleared first.
TfrmDump::~TfrmDump() { model_->SetWords(nullptr); }

void TfrmDump::SetDevices(std::vector<DumpCandidate> offered) {
  // Taken before clear(), so that a logger still on offer stays selected. The match is on the full
  // "name (address)" text; when it is gone, the first entry is chosen.
  const QString previous = comboDevName_->currentText();
  offered_ = std::move(offered);
  comboDevName_->clear();
  for (const DumpCandidate& c : offered_) {
    comboDevName_->addItem(ToQString(c.Name) + QString(" (%1)").arg(c.Address));
  }
  int index = 0;
  for (int i = 0; i < comboDevName_->count(); ++i) {
    if (comboDevName_->itemText(i) == previous) index = i;
  }
  comboDevName_->setCurrentIndex(offered_.empty() ? -1 : index);
  FollowState();
}

void TfrmDump::FollowState() {
  const bool chosen = comboDevName_->currentIndex() >= 0;
  buttonRead_->setEnabled(!reading_ && chosen && readDump != nullptr);
  buttonCancel_->setEnabled(reading_);
  // A cancelled or failed reading can be saved too, as long as it brought at least one word.
  buttonSave_->setEnabled(!reading_ && result_ && (!result_->Calibration.empty() || !result_->Memory.empty()));
  buttonClose_->setEnabled(!reading_);
  comboDevName_->setEnabled(!reading_);
  spinWords_->setEnabled(!reading_);
}

void TfrmDump::CancelReading() {
  // control_ is null outside a reading, which makes a late call harmless. The flag is only a
  // request; the helper ends in its own time.
  if (control_) control_->cancel = true;
}

void TfrmDump::ButtonReadClick() {
  const int index = comboDevName_->currentIndex();
  // Events are handled during a reading, so this slot can be entered again before the first call
  // returns; reading_ turns that call away.
  if (reading_ || !readDump || index < 0 || static_cast<size_t>(index) >= offered_.size()) return;
  DumpRequest request;
  request.Address = offered_[static_cast<size_t>(index)].Address;
  request.Name = offered_[static_cast<size_t>(index)].Name;
  request.MemoryWords = static_cast<uint32_t>(spinWords_->value());

  // The table lets go of the previous words before the reading replaces them.
  model_->SetWords(nullptr);
  result_.reset();
  // Lives on this stack frame while the helper uses it by reference. That holds because the
  // function does not go on until the helper has finished.
  DumpControl control;
  control_ = &control;
  reading_ = true;
  progressBar_->setValue(0);
  labelStatus_->setText(QString::fromUtf8("Lendo..."));
  FollowState();
  readAt_ = clockText ? clockText()
                      : QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss").toStdString();
  // The hook and the request are copied into the task, so the helper does not touch the dialog's
  // members.
  auto reading = std::async(std::launch::async, [read = readDump, request, &control] { return read(request, control); });
  // Only Cancel answers while the helper reads; the other controls wait.
  while (reading.wait_for(kRedrawInterval) != std::future_status::ready) {
    progressBar_->setValue(control.percent);
    // Lets clicks on Cancel and repaints through, for up to 20 ms a round.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  result_ = reading.get();
  // Cleared before control goes out of scope, so CancelReading cannot reach a dead object.
  control_ = nullptr;
  reading_ = false;
  // Kept together with result_, so a saved file names the logger that was read even if another has
  // since been selected.
  request_ = request;
  progressBar_->setValue(control.percent);
  labelStatus_->setText(ToQString(DumpOutcomeText(*result_, request_)));
  model_->SetWords(&*result_);
  FollowState();
  gridWords_->setFocus();
}

void TfrmDump::ButtonSaveClick() {
  if (reading_ || !result_ || !chooseSaveFile) return;
  const QString proposed = ToQString(RepairFileName("dump_" + request_.Name + ".txt"));
  const QString path =
      chooseSaveFile(this, QString::fromUtf8("Salvar Dump"), proposed, QString::fromUtf8("Arquivo Texto (*.txt)"));
  if (path.isEmpty()) return;
  const std::string text = DumpFileText(request_, *result_, readAt_);
  // Binary mode writes the line ends unchanged, and trunc replaces an existing file.
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Stream errors stick, so this one test after close covers a failed open, write or final flush.
  if (!out) {
    ShowMessage(this, QString::fromUtf8("Não foi possível gravar o arquivo ") + path + ".", MessageIcon::Error);
  }
}

// Escape and the window's close button arrive here as well as the close button of the form. During
// a reading the request only cancels, and the user has to close again afterwards.
void TfrmDump::reject() {
  // Closing while the logger is read stops the reading first; the dialog stays until it has ended.
  if (reading_) {
    CancelReading();
    return;
  }
  QDialog::reject();
}

void TfrmDump::keyPressEvent(QKeyEvent* event) {
  // Without a help hook, F1 goes on to the base class like other keys.
  if (event->key() == Qt::Key_F1 && showHelp) {
    showHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ostrevia
