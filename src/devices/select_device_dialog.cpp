/*
 * Runs a modal dialog in which the user picks a device type from a list, and hands the pick back
 * as the text of a label. That label doubles as state: a press in the list copies the item's text
 * into it, OK fills it if it still shows the placeholder, and the caller reads it afterwards.
 * Showing the dialog puts the placeholder back, so an earlier pick does not carry over.
 */
#include "devices/select_device_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/message_catalogue.h"
#include "base/translation.h"
#include "devices/driver_interface.h"
#include "ui/window_translation.h"

namespace ostrevia {

// Falls back to builtIn, read as UTF-8, both when no translation is loaded and when the pass
// yields no text for the line.
QString NetworkDialogText(int line, const char* builtIn) {
  const TranslationList& translation = ProgramTranslation();
  if (translation.Loaded()) {
    TranslationPass pass(translation);
    std::string text;
    if (pass.Text(line, {}, text)) return QString::fromStdString(text);
  }
  return QString::fromUtf8(builtIn);
}

TFormSelectDevice::TFormSelectDevice(QWidget* parent) : QDialog(parent) {
  setObjectName("FormSelectDevice");
  setWindowTitle(QString::fromUtf8("Seleção de Dispositivo"));
  setModal(true);

  labelSel_ = new QLabel("Selecione o Dispositivo:", this);
  labelSel_->setObjectName("LabelSel");
  list_ = new QListWidget(this);
  list_->setObjectName("ListBoxSelectedDevice");
  panel_ = new QLabel(this);
  panel_->setObjectName("PanelSelectedDevice");
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setAlignment(Qt::AlignCenter);
  panel_->setMinimumHeight(28);
  buttonOK_ = new QPushButton("&OK", this);
  buttonOK_->setObjectName("ButtonOK");
  buttonOK_->setDefault(true);
  buttonCancel_ = new QPushButton("&Cancel", this);
  buttonCancel_->setObjectName("ButtonCancel");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buttonOK_);
  buttons->addWidget(buttonCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(labelSel_);
  layout->addWidget(list_, 1);
  layout->addWidget(panel_);
  layout->addLayout(buttons);
  resize(260, 320);

  connect(buttonOK_, &QPushButton::clicked, this, &TFormSelectDevice::ButtonOKClick);
  connect(buttonCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemPressed, this, &TFormSelectDevice::ListBoxSelectedDeviceMouseDown);
  // The press that begins a double click has already put the item's text in the panel through
  // itemPressed, so ButtonOKClick accepts that item.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { ButtonOKClick(); });

  // Has to run before the panel is filled, because it sets the placeholder_ shown there.
  Language();
  panel_->setText(placeholder_);
  QStringList types;
  for (const auto& type : InstalledDeviceTypes()) types << QString::fromStdString(type);
  SetDeviceTypes(types);
}

void TFormSelectDevice::Language() {
  static const TranslationTarget kCaptions[] = {
      {"FormSelectDevice", 193}, {"LabelSel", 194}, {"ButtonOK", 104}, {"ButtonCancel", 105}};
  TranslateWindow(this, kCaptions);
  placeholder_ = NetworkDialogText(113, "Dispositivo");
}

void TFormSelectDevice::SetDeviceTypes(const QStringList& types) {
  list_->clear();
  list_->addItems(types);
}

std::vector<std::string> TFormSelectDevice::DeviceTypes() const {
  std::vector<std::string> types;
  for (int i = 0; i < list_->count(); ++i) types.push_back(list_->item(i)->text().toStdString());
  return types;
}

void TFormSelectDevice::SelectInList(const QString& type) {
  const auto found = list_->findItems(type, Qt::MatchExactly);
  // If the type is listed twice, the first match becomes current.
  if (!found.isEmpty()) list_->setCurrentItem(found.front());
}

QString TFormSelectDevice::SelectedDevice() const { return panel_->text(); }

void TFormSelectDevice::showEvent(QShowEvent* event) {
  panel_->setText(placeholder_);
  QDialog::showEvent(event);
  // The keys go to the list: arrows and letters choose, Enter confirms.
  list_->setFocus();
}

void TFormSelectDevice::ListBoxSelectedDeviceMouseDown(QListWidgetItem* item) {
  if (item != nullptr) panel_->setText(item->text());
}

void TFormSelectDevice::ButtonOKClick() {
  // The placeholder still in the panel means that no item was pressed, as when the list was worked
  // with the keys alone. With types A, B and C, OK then gives B if the arrow keys selected it, and
  // A if nothing is selected.
  if (panel_->text() == placeholder_) {
    if (list_->count() == 0) return;  // nothing to choose: the dialog stays open
    QListWidgetItem* item = list_->currentItem();
    // A list can have a current item that is not selected, so both are checked before it counts as
    // a choice.
    panel_->setText(item != nullptr && item->isSelected() ? item->text() : list_->item(0)->text());
  }
  accept();
}

void TFormSelectDevice::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && showHelp) {
    showHelp();
    return;
  }
  // The base class presses the default button on Enter and rejects on Escape, so other keys must
  // reach it.
  QDialog::keyPressEvent(event);
}

}  // namespace ostrevia
