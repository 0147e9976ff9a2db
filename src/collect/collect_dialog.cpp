/*
 * Shows the offered loggers in a modal dialog and keeps the accepted pick until the caller reads
 * it. SetDevices stores the list and fills the combo box in the same order, so a combo index is
 * also an index into offered_; the handlers for selection and acceptance rely on that. Selecting
 * an entry updates the type panel and the OK button, and accepting stores the choice before the
 * dialog closes. The list has to be set before the dialog is shown, because showing it clears only
 * the choice.
 */
#include "collect/collect_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/named.h"
#include "ui/qt_text.h"
#include "ui/window_translation.h"

namespace ostrevia {

// texts_ starts with the built-in texts so that it is complete before Language() works on it. The
// object names given here are those listed in CollectDialogCaptionLines, so a rename has to be
// made in both.
TFormCollect::TFormCollect(QWidget* parent) : QDialog(parent), texts_(CollectDialogBuiltInTexts()) {
  setObjectName("FormCollect");
  setWindowTitle("Coletar Dados");
  setModal(true);

  auto* labelName = Named(new QLabel("Nome", this), "LabelName");
  comboDevName_ = Named(new QComboBox(this), "ComboDevName");
  comboDevName_->setMinimumWidth(180);
  labelName->setBuddy(comboDevName_);
  auto* labelDev = Named(new QLabel("Dispositivo", this), "LabelDev");
  panelDev_ = Named(new QLabel(this), "PanelDev");
  panelDev_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panelDev_->setAlignment(Qt::AlignCenter);
  panelDev_->setMinimumHeight(24);
  ckEraseAcquis_ = Named(new QCheckBox(QString::fromUtf8("&Apagar memória após a coleta"), this), "ckEraseAcquis");
  buttonOK_ = Named(new QPushButton("Co&letar", this), "ButtonOK");
  buttonOK_->setDefault(true);
  auto* buttonCancel = Named(new QPushButton("&Cancelar", this), "ButtonCancel");

  auto* grid = new QGridLayout;
  grid->addWidget(labelName, 0, 0);
  grid->addWidget(comboDevName_, 0, 1);
  grid->addWidget(labelDev, 1, 0);
  grid->addWidget(panelDev_, 1, 1);
  grid->addWidget(ckEraseAcquis_, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buttonOK_);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addLayout(buttons);

  connect(comboDevName_, &QComboBox::currentIndexChanged, this, &TFormCollect::ComboDevNameChange);
  connect(buttonOK_, &QPushButton::clicked, this, &TFormCollect::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Translation comes first, because SetDevices with an empty list already writes the "Nenhum"
  // text into the panel.
  Language();
  SetDevices({});
}

void TFormCollect::Language() {
  TranslateWindow(this, CollectDialogCaptionLines(), {}, CollectDialogMessageLines(), &texts_);
}

void TFormCollect::SetDevices(std::vector<CollectCandidate> offered, const std::string& lastCollected) {
  offered_ = std::move(offered);
  choice_.reset();
  {
    // Clearing the box and adding its first item both change the current index. Unblocked, each
    // change would run ComboDevNameChange on a half-filled box.
    const QSignalBlocker quiet(comboDevName_);
    comboDevName_->clear();
    for (const CollectCandidate& c : offered_) comboDevName_->addItem(ToQString(c.Name));
    comboDevName_->setCurrentIndex(InitialCollectIndex(offered_, lastCollected));
  }
  // Called by hand because the signal was blocked above; without it the panel and button would
  // still show the previous list's state.
  ComboDevNameChange(comboDevName_->currentIndex());
  ckEraseAcquis_->setChecked(false);
}

// Index -1, an empty or unselected box, shows the "Nenhum" text and disables OK.
void TFormCollect::ComboDevNameChange(int index) {
  const bool chosen = index >= 0 && static_cast<size_t>(index) < offered_.size();
  panelDev_->setText(ToQString(chosen ? offered_[static_cast<size_t>(index)].TypeName : texts_[kCollectTextNone]));
  buttonOK_->setEnabled(chosen);
}

void TFormCollect::ButtonOKClick() {
  choice_ = ChooseCollection(offered_, comboDevName_->currentIndex(), ckEraseAcquis_->isChecked());
  // Without a valid choice the dialog stays open and choice_ stays empty.
  if (choice_) accept();
}

void TFormCollect::showEvent(QShowEvent* event) {
  // Cancelling does not touch choice_, so it is cleared on showing; otherwise a cancelled dialog
  // would still report the choice accepted the time before.
  choice_.reset();
  QDialog::showEvent(event);
  comboDevName_->setFocus();
}

void TFormCollect::keyPressEvent(QKeyEvent* event) {
  // Without a help callback F1 goes on to QDialog like other keys, which keeps Escape and Enter
  // working.
  if (event->key() == Qt::Key_F1 && showHelp) {
    showHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ostrevia
