/*
 * Shows one pen's settings as a form and turns the controls back into a PenEdit. Load fills the
 * controls, the click slots keep the dependent ones enabled or greyed while the user works, and
 * Edit reads everything back for the check on OK. Which limits are valid and which controls depend
 * on which is decided in pen_edit; the slots carry the results to the widgets. Keys pass an event
 * filter first, which opens the colour chooser on Alt+R and drops characters a limit cannot hold.
 */
#include "monitor/pen_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <iterator>
#include <limits>

#include "ui/colour_swatch.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_text.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

// The dialog's message table.
enum PenText { kTextLoAboveHi, kTextLoInvalid, kTextHiInvalid, kPenTextCount };

}  // namespace

TFormPenConf::TFormPenConf(QWidget* parent) : QDialog(parent) {
  setObjectName("FormPenConf");
  setWindowTitle(QString::fromUtf8("Configuração da Pena"));
  setModal(true);

  penEnable_ = Named(new QCheckBox("Habilita &Pena", this), "CheckPenEnable");
  colourLabel_ = Named(new QLabel("Co&r:", this), "LabelColor");
  swatch_ = Named(new ColourSwatch(this), "ShapeColorPen");
  // The label's mnemonic is shown and opens the chooser (the swatch takes no focus).
  colourLabel_->setBuddy(swatch_);
  auto* widthLabel = Named(new QLabel("Largura", this), "LabelPenWidth");
  width_ = Named(new QSpinBox(this), "UpDownWidth");
  // QSpinBox stops at 99 by default; without the wider range setValue would cut a larger stored
  // width, and OK would then write the cut value back.
  width_->setRange(kPenWidthMin, std::numeric_limits<int>::max());
  width_->findChild<QLineEdit*>()->setObjectName("EditPenWidth");
  dotted_ = Named(new QCheckBox("Linha Pontilhada", this), "CheckPenDot");
  sound_ = Named(new QCheckBox("&Som", this), "CheckSound");
  alarmLo_ = Named(new QCheckBox("Alarme &Lo:", this), "CheckAlrLo");
  limitLo_ = Named(new QLineEdit("0", this), "EditAlrLo");
  alarmHi_ = Named(new QCheckBox("Alarme &Hi:", this), "CheckAlrHi");
  limitHi_ = Named(new QLineEdit("0", this), "EditAlrHi");
  recognize_ = Named(new QCheckBox("Reconhecer &Alarmes", this), "ckRecognizeAlarm");
  auto* buttonOK = Named(new QPushButton("&OK", this), "ButtonOK");
  buttonOK->setDefault(true);
  auto* buttonCancel = Named(new QPushButton("&Cancel", this), "ButtonCancel");

  auto* grid = new QGridLayout;
  grid->addWidget(penEnable_, 0, 0, 1, 3);
  grid->addWidget(colourLabel_, 1, 0);
  grid->addWidget(swatch_, 1, 1);
  grid->addWidget(widthLabel, 2, 0);
  grid->addWidget(width_, 2, 1);
  grid->addWidget(dotted_, 2, 2);
  grid->addWidget(sound_, 3, 0, 1, 3);
  grid->addWidget(alarmLo_, 4, 0);
  grid->addWidget(limitLo_, 4, 1, 1, 2);
  grid->addWidget(alarmHi_, 5, 0);
  grid->addWidget(limitHi_, 5, 1, 1, 2);
  grid->addWidget(recognize_, 6, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(buttonOK, &QPushButton::clicked, this, &TFormPenConf::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &TFormPenConf::ButtonCancelClick);
  connect(alarmLo_, &QCheckBox::toggled, this, &TFormPenConf::CheckAlrLoClick);
  connect(alarmHi_, &QCheckBox::toggled, this, &TFormPenConf::CheckAlrHiClick);
  connect(width_, &QSpinBox::valueChanged, this, &TFormPenConf::EditPenWidthChange);
  // Runs after the controls exist, as findChildren sees only the children present now. It searches
  // recursively, so the text field inside the spin box is filtered too.
  for (QWidget* control : findChildren<QWidget*>()) control->installEventFilter(this);

  const PenEditTexts builtIn;
  // The built-in texts stand in the order of PenText, since the enum values index this table.
  // Language may replace them, so texts_ is copied only afterwards; copied earlier, the refusals
  // would keep the built-in wording.
  messages_ = MessageTable({builtIn.LoAboveHi, builtIn.LoInvalid, builtIn.HiInvalid});
  Language();
  texts_ = {messages_[kTextLoAboveHi], messages_[kTextLoInvalid], messages_[kTextHiInvalid]};

  CheckAlrLoClick();
  CheckAlrHiClick();
  EditPenWidthChange();
}

void TFormPenConf::Language() {
  static const TranslationTarget kCaptions[] = {
      {"FormPenConf", 65},      {"CheckPenEnable", 207}, {"LabelColor", 208},   {"CheckPenDot", 294},
      {"LabelPenWidth", 295},   {"CheckAlrLo", 209},     {"CheckAlrHi", 210},   {"ButtonOK", 104},
      {"ButtonCancel", 105},    {"CheckSound", 275},     {"ckRecognizeAlarm", 280}};
  static const MessageLine kMessages[] = {{kTextLoAboveHi, 211}, {kTextLoInvalid, 250}, {kTextHiInvalid, 251}};
  static_assert(std::size(kMessages) == kPenTextCount);
  TranslateWindow(this, kCaptions, {}, kMessages, &messages_);
}

// With only Lo ticked and recognition on, unticking Lo clears and greys the recognition box;
// ticking Lo again enables it but leaves it unticked.
void TFormPenConf::FollowAlarmBoxes() {
  PenEdit edit = Edit();
  AlarmBoxClicked(edit);
  recognize_->setEnabled(ControlsEnabled(edit).Recognize);
  recognize_->setChecked(edit.Recognize);
}

void TFormPenConf::CheckAlrLoClick() {
  limitLo_->setEnabled(LimitFieldEnabled(alarmLo_->isChecked()));
  FollowAlarmBoxes();
}

void TFormPenConf::CheckAlrHiClick() {
  limitHi_->setEnabled(LimitFieldEnabled(alarmHi_->isChecked()));
  FollowAlarmBoxes();
}

void TFormPenConf::EditPenWidthChange() { dotted_->setEnabled(PenDottedEnabled(width_->value())); }

void TFormPenConf::Load(const PenEdit& edit) {
  seriesVisible_ = edit.SeriesVisible;
  const PenControlsEnabled on = ControlsEnabled(edit);
  swatch_->setEnabled(on.Colour);
  alarmLo_->setEnabled(on.AlarmLo);
  alarmHi_->setEnabled(on.AlarmHi);

  penEnable_->setChecked(edit.Enabled);
  alarmLo_->setChecked(edit.LoEnabled);
  // setChecked signals only a change of state, so the slot is called directly to cover a box that
  // already had the right state.
  CheckAlrLoClick();
  alarmHi_->setChecked(edit.HiEnabled);
  CheckAlrHiClick();
  // Must follow both alarm boxes. For an edit with only Hi and Recognize set, a freshly built
  // dialog runs CheckAlrLoClick while Hi is still unticked, which clears recognition; this line
  // puts it back.
  recognize_->setChecked(edit.Recognize);

  limitLo_->setText(ToQString(edit.LoText));
  limitHi_->setText(ToQString(edit.HiText));

  swatch_->setColour(edit.Colour);
  dotted_->setChecked(edit.Dotted);
  width_->setValue(edit.Width);
  EditPenWidthChange();
  sound_->setChecked(edit.Sound);
}

// FollowAlarmBoxes also calls this in the middle of Load, when some controls still hold earlier
// values; it uses just the alarm and recognition flags of the result. The limit texts are returned
// as typed, unchecked.
PenEdit TFormPenConf::Edit() const {
  PenEdit edit;
  edit.SeriesVisible = seriesVisible_;
  edit.Enabled = penEnable_->isChecked();
  edit.Colour = swatch_->colour();
  edit.Width = width_->value();
  edit.Dotted = dotted_->isChecked();
  edit.Sound = sound_->isChecked();
  edit.LoEnabled = alarmLo_->isChecked();
  edit.LoText = limitLo_->text().toStdString();
  edit.HiEnabled = alarmHi_->isChecked();
  edit.HiText = limitHi_->text().toStdString();
  edit.Recognize = recognize_->isChecked();
  return edit;
}

void TFormPenConf::ButtonOKClick() {
  // The dialog closes also when the edit is refused; the window then applies nothing.
  if (const auto refusal = CheckPenEdit(Edit(), texts_)) {
    const bool conversion = refusal->kind == PenEditRefusal::Kind::NotANumber;
    ShowMessage(this, ToQString(refusal->message), conversion ? MessageIcon::Error : MessageIcon::None);
    reject();
    return;
  }
  accept();
}

void TFormPenConf::ButtonCancelClick() { reject(); }

bool TFormPenConf::FormKeyDown(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers();
  // Ctrl is excluded because AltGr can arrive as Ctrl+Alt, and such a key should type its
  // character. Shift is not tested, so Alt+Shift+R works as well.
  const bool altOnly = (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier));
  if (!altOnly || key.key() != Qt::Key_R) return false;
  swatch_->chooseColour();
  return true;
}

bool TFormPenConf::LimitKeyPress(const QLineEdit& field, const QKeyEvent& key) {
  // Only typed characters are judged: editing keys, shortcuts (Ctrl, Ctrl+Shift) and control
  // characters (backspace, Enter, Escape) go their usual way. Ctrl+Alt types, as AltGr does.
  const QString text = key.text();
  // The keypad flag is removed so that Ctrl with a keypad key still compares equal to plain Ctrl.
  // Ctrl+V passes below too, so pasted text is not filtered here and is judged by CheckPenEdit on
  // OK.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  if (text.isEmpty() || mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  const std::string typedInto = field.text().toStdString();
  for (const char32_t c : text.toUcs4()) {
    if (QChar::category(c) == QChar::Other_Control) continue;
    if (!LimitKeyAccepted(typedInto, c)) return true;
  }
  return false;
}

bool TFormPenConf::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut && watched == colourLabel_) {
    swatch_->chooseColour();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Tried for every control before the limit rules, so Alt+R works inside a limit field instead
    // of being dropped as a letter.
    if (FormKeyDown(key)) return true;
    if (watched == limitLo_ && LimitKeyPress(*limitLo_, key)) return true;
    if (watched == limitHi_ && LimitKeyPress(*limitHi_, key)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormPenConf::keyPressEvent(QKeyEvent* event) {
  // Covers keys that reach the dialog itself, for which the filter on the controls is not called.
  // The rest goes to QDialog, which handles Enter and Escape.
  if (FormKeyDown(*event)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ostrevia
