/*
 * Modal dialog that edits the timeout, polling period and parity held in the shared DeviceNetwork
 * configuration. Each showing reloads the fields from the live settings, so the widgets keep no
 * state of their own between showings. Parity is applied as soon as it is clicked, while the two
 * numeric texts are parsed and applied only on OK. Callers hook in through optional callbacks,
 * which are tested before each call.
 */
#include "devices/advance_dialog.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "devices/network_config.h"
#include "link/serial_link.h"
#include "ui/message_boxes.h"
#include "ui/radio_group.h"
#include "ui/window_translation.h"

namespace ostrevia {

TFormAdvance::TFormAdvance(DeviceNetwork& network, QWidget* parent) : QDialog(parent), network_(network) {
  setObjectName("FormAdvance");
  setWindowTitle(QString::fromUtf8("Configurações Avançadas"));
  setModal(true);

  auto* labelTimeout = new QLabel("Timeout (mseg):", this);
  labelTimeout->setObjectName("LabelTimeout");
  editTimeout_ = new QLineEdit(this);
  editTimeout_->setObjectName("EditTimeout");
  auto* labelIntervalo = new QLabel(QString::fromUtf8("Intervalo de aquisições"), this);
  labelIntervalo->setObjectName("LabelIntervalo");
  // The 1000 is only an initial text; showEvent replaces it before the user sees the dialog.
  editIntervalo_ = new QLineEdit("1000", this);
  editIntervalo_->setObjectName("EditIntervalo");
  // The item order matters: the button id is stored directly as Config.Parity, so 0 is none, 1 odd
  // and 2 even.
  parityBox_ = RadioGroup(this, "RadioGroupParity", "Paridade",
                          {"Nenhuma", QString::fromUtf8("Ímpar"), "Par"}, parity_);
  stopBox_ = RadioGroup(this, "RadioGroupStop", "Stop Bits", {"1 Stop Bit", "2 Stop Bits"}, stop_);
  // Display only: the stop bits follow from the parity and cannot be chosen here.
  stopBox_->setEnabled(false);
  auto* buttonOK = new QPushButton("&OK", this);
  buttonOK->setObjectName("ButtonOK");
  buttonOK->setDefault(true);
  auto* buttonCancel = new QPushButton("&Cancelar", this);
  buttonCancel->setObjectName("ButtonCancel");

  auto* fields = new QFormLayout;
  fields->addRow(labelTimeout, editTimeout_);
  fields->addRow(labelIntervalo, editIntervalo_);
  auto* groups = new QHBoxLayout;
  groups->addWidget(parityBox_);
  groups->addWidget(stopBox_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(groups);
  layout->addLayout(buttons);

  connect(buttonOK, &QPushButton::clicked, this, &TFormAdvance::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // idClicked fires on user clicks and not on setChecked, so preselecting a button in showEvent
  // pushes nothing to the line.
  connect(parity_, &QButtonGroup::idClicked, this, &TFormAdvance::RadioGroupParityClick);

  showMessage = [this](const QString& text) { ShowMessage(this, text, MessageIcon::Error); };
  // Runs last because the translation table refers to widgets by object name, so they must already
  // exist and be named.
  Language();
}

void TFormAdvance::Language() {
  static const TranslationTarget kCaptions[] = {
      {"FormAdvance", 235},       {"LabelTimeout", 236},          {"LabelIntervalo", 297},
      {"ButtonOK", 104},          {"ButtonCancel", 105},          {"RadioGroupParity", 303},
      {"RadioGroupParityItem0", 304}, {"RadioGroupParityItem1", 305}, {"RadioGroupParityItem2", 306}};
  TranslateWindow(this, kCaptions);
}

// Gives -1 when no button is checked.
int TFormAdvance::ParityIndex() const { return parity_->checkedId(); }

// 2 selects the second button; every other value, such as 1 or 0, selects the first.
void TFormAdvance::ShowStopBits(int stopBits) {
  if (QAbstractButton* button = stop_->button(stopBits == 2 ? 1 : 0)) button->setChecked(true);
}

void TFormAdvance::showEvent(QShowEvent* event) {
  editTimeout_->setText(QString::number(network_.Config.Timeout));
  // A period supplied by the callback takes precedence over the configured one.
  editIntervalo_->setText(QString::number(pollPeriod ? pollPeriod() : network_.Config.PollPeriod));
  if (QAbstractButton* button = parity_->button(network_.Config.Parity)) button->setChecked(true);
  // Taken from the link's current line settings, whereas a parity click derives the value from the
  // chosen parity.
  ShowStopBits(Link().line.StopBits);
  QDialog::showEvent(event);
}

void TFormAdvance::RadioGroupParityClick(int index) {
  network_.Config.Parity = index;
  network_.PushLineSettings(true);
  ShowStopBits(StopBitsForParity(index));
}

void TFormAdvance::ButtonOKClick() {
  // A text that is not an integer stops here: nothing changes and the dialog stays open.
  const QString timeoutText = editTimeout_->text();
  const auto timeout = ParseTableInteger(timeoutText.toStdString());
  if (!timeout) {
    if (showMessage) showMessage(QString::fromStdString(NotAnIntegerMessage(timeoutText.toStdString())));
    return;
  }
  network_.Config.Timeout = static_cast<int32_t>(*timeout);
  network_.PushLineSettings(false);
  const QString periodText = editIntervalo_->text();
  const auto period = ParseTableInteger(periodText.toStdString());
  if (!period) {
    if (showMessage) showMessage(QString::fromStdString(NotAnIntegerMessage(periodText.toStdString())));
    return;
  }
  network_.Config.PollPeriod = static_cast<int32_t>(*period);
  // The callback gets the text as typed along with the parsed number.
  if (setPollPeriod) setPollPeriod(network_.Config.PollPeriod, periodText);
  // Runs while the dialog is still open, after both values are stored.
  if (afterOK) afterOK();
  accept();
}

}  // namespace ostrevia
