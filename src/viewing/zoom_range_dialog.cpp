/*
 * Builds the modal zoom range dialog and moves texts between its boxes and a chart. ShowFor stores
 * the target, fills the boxes from its axes and runs the dialog; the arrow buttons rewrite one box
 * at a time. Only OK writes to the target, through ApplyZoomRange, so cancelling leaves the chart
 * as it was. The boxes hold the whole pending range as text, and the conversion rules lie outside
 * the dialog.
 */
#include "viewing/zoom_range_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

// The boxes' masks: a date of two, two and four digits (the day's and month's first digits may be
// left blank) and a time of hours, minutes and seconds (the hour's first digit may be left blank).
constexpr char kDateMask[] = "00/00/9999;_";
constexpr char kTimeMask[] = "09:99:99;_";

// With an input mask set, QLineEdit returns its text without the blank characters but with the
// separators, so an hour shown as "_9:05:00" arrives here as "9:05:00".
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

TFormRange::TFormRange(QWidget* parent) : QDialog(parent) {
  setObjectName("FormRange");
  setWindowTitle("Faixa de Zoom");
  setModal(true);
  // No window buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  // The fields must exist before the layout and the spin table below use their pointers. Qt also
  // chains widgets for the Tab key in the order they are created, so reordering these lines
  // changes how Tab runs through the dialog.
  initialDate_ = MakeField("MaskEditInitialDate", "CSpinInitialDate", kDateMask);
  initialTime_ = MakeField("MaskEditInitialTime", "CSpinInitialTime", kTimeMask);
  finishDate_ = MakeField("MaskEditFinishDate", "CSpinFinishDate", kDateMask);
  finishTime_ = MakeField("MaskEditFinishTime", "CSpinFinishTime", kTimeMask);
  lowLimit_ = MakeField("MaskEditLowLimit", "CSpinLowLimit", QString());
  highLimit_ = MakeField("MaskEditHighLimit", "CSpinHighLimit", QString());

  auto* grid = new QGridLayout;
  // Puts one field in a grid cell, with its two arrows stacked against the right of the box and no
  // gap between them. Column 0 is for labels, 1 for dates and limits, 2 for times.
  auto place = [grid](const Field& field, int row, int column) {
    auto* box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(field.edit);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(field.up);
    spin->addWidget(field.down);
    box->addLayout(spin);
    grid->addLayout(box, row, column);
  };
  grid->addWidget(Named(new QLabel(QString::fromUtf8("Aquisições:"), this), "LabelAcquisitions"), 0, 0, 1, 3);
  grid->addWidget(Named(new QLabel(QString::fromUtf8("Início:"), this), "LabelInitial"), 1, 0);
  place(initialDate_, 1, 1);
  place(initialTime_, 1, 2);
  grid->addWidget(Named(new QLabel("Final:", this), "LabelFinish"), 2, 0);
  place(finishDate_, 2, 1);
  place(finishTime_, 2, 2);
  grid->addWidget(Named(new QLabel("Valores:", this), "LabelValues"), 3, 0, 1, 3);
  grid->addWidget(Named(new QLabel("De:", this), "LabelLow"), 4, 0);
  place(lowLimit_, 4, 1);
  grid->addWidget(Named(new QLabel(QString::fromUtf8("até:"), this), "LabelHigh"), 5, 0);
  place(highLimit_, 5, 1);
  // The channel scale plays no part: hidden, as it always was.
  auto* labelScale = Named(new QLabel("Escala do Canal:", this), "LabelScale");
  auto* comboScale = Named(new QComboBox(this), "ComboChanScale");
  // Neither widget is in a layout, so without these calls both would appear in the dialog's top
  // left corner on top of the other widgets. The label keeps its object name because Language
  // lists it.
  labelScale->hide();
  comboScale->hide();

  auto* buttonOK = Named(new QPushButton("&OK", this), "ButtonOK");
  buttonOK->setDefault(true);
  auto* buttonCancel = Named(new QPushButton("&Cancela", this), "ButtonCancel");
  auto* buttonHelp = Named(new QPushButton("&Ajuda", this), "ButtonHelp");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonHelp);
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);
  // Passing the dialog makes this its top layout; the grid and the button row get their owner only
  // when they are added to it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(buttonOK, &QPushButton::clicked, this, &TFormRange::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(buttonHelp, &QPushButton::clicked, this, [this] {
    // Tested at each click, so the handler may be set after construction, and with none set the
    // button does nothing.
    if (showHelp) showHelp();
  });
  // Pairs each field with the function that steps its kind of text; a new field needs a row here
  // or its arrows stay dead.
  const struct {
    Field* field;
    std::optional<std::string> (*step)(std::string_view, int);
  } spins[] = {{&initialDate_, SpinDate}, {&initialTime_, SpinTime}, {&finishDate_, SpinDate},
               {&finishTime_, SpinTime},  {&lowLimit_, SpinLimit},   {&highLimit_, SpinLimit}};
  for (const auto& spin : spins) {
    QLineEdit* edit = spin.field->edit;
    // The lambdas copy the edit pointer and the function pointer because the table is a local that
    // is gone once the constructor returns.
    auto step = spin.step;
    connect(spin.field->up, &QToolButton::clicked, this, [this, edit, step] { Spin(edit, step, 1); });
    connect(spin.field->down, &QToolButton::clicked, this, [this, edit, step] { Spin(edit, step, -1); });
  }
  // Comes last, once the window and all the widgets named in the caption table have their object
  // names.
  Language();
}

// An empty mask leaves the box free, which the limits need: their texts vary in length and may
// hold a sign or an exponent. The dialog is the parent of all three widgets and deletes them, so a
// Field can be copied freely.
TFormRange::Field TFormRange::MakeField(const QString& editName, const QString& spinName, const QString& mask) {
  Field field;
  field.edit = Named(new QLineEdit(this), editName);
  if (!mask.isEmpty()) field.edit->setInputMask(mask);
  field.up = Named(new QToolButton(this), spinName + "Up");
  field.up->setArrowType(Qt::UpArrow);
  field.down = Named(new QToolButton(this), spinName + "Down");
  field.down->setArrowType(Qt::DownArrow);
  for (QToolButton* button : {field.up, field.down}) {
    button->setFixedSize(16, 11);
    // A held button keeps emitting clicked, so the box goes on stepping until the button is
    // released.
    button->setAutoRepeat(true);
  }
  return field;
}

void TFormRange::Language() {
  static const TranslationTarget kCaptions[] = {
      {"FormRange", 181}, {"LabelAcquisitions", 182}, {"LabelInitial", 183}, {"LabelFinish", 184},
      {"LabelValues", 185}, {"LabelScale", 186},     {"LabelLow", 187},     {"LabelHigh", 188},
      {"ButtonOK", 104},  {"ButtonCancel", 105},     {"ButtonHelp", 33}};
  TranslateWindow(this, kCaptions);
}

// The box's text is the only state: each click parses it afresh, so a value just typed is stepped
// from, and no other box changes.
void TFormRange::Spin(QLineEdit* edit, std::optional<std::string> (*step)(std::string_view, int), int direction) {
  // A box whose text does not convert stays as it is.
  if (const std::optional<std::string> next = step(Text(edit), direction)) edit->setText(QString::fromStdString(*next));
}

ZoomRangeTexts TFormRange::Texts() const {
  return {Text(initialDate_.edit), Text(initialTime_.edit), Text(finishDate_.edit),
          Text(finishTime_.edit),  Text(lowLimit_.edit),    Text(highLimit_.edit)};
}

void TFormRange::SetTexts(const ZoomRangeTexts& texts) {
  initialDate_.edit->setText(QString::fromStdString(texts.InitialDate));
  initialTime_.edit->setText(QString::fromStdString(texts.InitialTime));
  finishDate_.edit->setText(QString::fromStdString(texts.FinishDate));
  finishTime_.edit->setText(QString::fromStdString(texts.FinishTime));
  lowLimit_.edit->setText(QString::fromStdString(texts.LowLimit));
  highLimit_.edit->setText(QString::fromStdString(texts.HighLimit));
}

// With no target the boxes keep the texts they had.
void TFormRange::FormShow() {
  if (target_) SetTexts(RangeTextsOf(*target_));
}

// Blocks until the dialog closes and returns the QDialog result code. OK still uses the target
// while exec runs, so the target must outlive this call.
int TFormRange::ShowFor(ZoomRangeTarget* target) {
  SetTarget(target);
  FormShow();
  return exec();
}

void TFormRange::ButtonOKClick() {
  if (target_) {
    if (const std::optional<RangeRefusal> refusal = ApplyZoomRange(*target_, Texts())) {
      ShowMessage(this, QString::fromStdString(refusal->message), MessageIcon::Error);
      // Returning before accept keeps the dialog open with the typed texts, so the user can
      // correct the one named in the message.
      return;
    }
  }
  accept();
}

}  // namespace ostrevia
