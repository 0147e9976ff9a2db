/*
 * Builds and runs the modal editor for the two constant lines. The constructor creates one set of
 * controls per line, connects them and applies the translated captions. Load fills the controls
 * from a ConstantsEdit, the handlers grey out what does not apply, and OK checks a snapshot from
 * Edit before accepting. The dialog writes nothing outside itself: its caller calls Load first and
 * reads Edit again after acceptance.
 */
#include "monitor/constants_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "ui/colour_swatch.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/window_translation.h"

namespace ostrevia {
TFormConfConst::TFormConfConst(QWidget* parent) : QDialog(parent) {
  setObjectName("FormConfConst");
  setWindowTitle(QString::fromUtf8("Configuração das Constantes"));
  setModal(true);

  auto* grid = new QGridLayout;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    // The number ends the object names, which therefore run from 1 while the array index runs from
    // 0. Language names the controls by these same strings, so both places must change together.
    const QString n = QString::number(i + 1);
    LineControls& c = lines_[i];
    c.enable = Named(new QCheckBox("Habilita Constante " + n, this), "CheckConst" + n);
    c.colourLabel = Named(new QLabel("Co&r:", this), "LabelColor" + n);
    c.swatch = Named(new ColourSwatch(this), "ShapeConst" + n);
    c.colourLabel->setBuddy(c.swatch);  // the label's "&" marks its key instead of showing
    c.valueLabel = Named(new QLabel("Valor", this), "LabelValue" + n);
    c.value = Named(new QLineEdit("0", this), "EditValueConst" + n);
    c.width = Named(new QSpinBox(this), "UpDownWidth" + n);
    // Without an explicit range a QSpinBox stops at 99.
    c.width->setRange(kConstantWidthMin, std::numeric_limits<int>::max());
    // The spin box creates its text field itself, so the field has to be looked up to be named.
    c.width->findChild<QLineEdit*>()->setObjectName("EditWidth" + n);
    c.dotted = Named(new QCheckBox("Linha Pontilhada", this), "CheckBoxLinha" + n);
    c.enable->setChecked(true);

    // A line takes three grid rows: 0 to 2 for the first, 3 to 5 for the second.
    const int row = i * 3;
    grid->addWidget(c.enable, row, 0, 1, 4);
    grid->addWidget(c.colourLabel, row + 1, 0);
    grid->addWidget(c.swatch, row + 1, 1);
    grid->addWidget(c.valueLabel, row + 1, 2);
    grid->addWidget(c.value, row + 1, 3);
    grid->addWidget(Named(new QLabel("Largura", this), "LabelWidth" + n), row + 2, 0);
    grid->addWidget(c.width, row + 2, 1);
    grid->addWidget(c.dotted, row + 2, 2, 1, 2);
  }

  auto* buttonOK = Named(new QPushButton("&OK", this), "ButtonOK");
  buttonOK->setDefault(true);
  auto* buttonCancel = Named(new QPushButton("&Cancel", this), "ButtonCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(buttonOK, &QPushButton::clicked, this, &TFormConfConst::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lines_[0].enable, &QCheckBox::toggled, this, &TFormConfConst::CheckConst1Click);
  connect(lines_[1].enable, &QCheckBox::toggled, this, &TFormConfConst::CheckConst2Click);
  // The dotted boxes run the first line's handler, as they always have.
  for (const LineControls& c : lines_) connect(c.dotted, &QCheckBox::toggled, this, &TFormConfConst::CheckConst1Click);
  // textChanged reports the text as it is typed, which is what the rule for the dotted box looks
  // at.
  connect(lines_[0].width, &QSpinBox::textChanged, this, &TFormConfConst::EditWidth1Change);
  connect(lines_[1].width, &QSpinBox::textChanged, this, &TFormConfConst::EditWidth2Change);
  // Comes after the controls exist and have their names, because the captions are assigned by
  // object name.
  Language();
  // The boxes were ticked before their signals were connected, so no handler has run yet and the
  // enabled states are set here.
  for (const LineControls& c : lines_) {
    EnableLine(c);
    EnableDotted(c);
  }
}

void TFormConfConst::Language() {
  static const TranslationTarget kCaptions[] = {
      {"CheckConst1", 292, " 1"}, {"CheckConst2", 292, " 2"}, {"LabelColor1", 293},    {"LabelColor2", 293},
      {"LabelValue1", 289},       {"LabelValue2", 289},       {"CheckBoxLinha1", 294}, {"CheckBoxLinha2", 294},
      {"LabelWidth1", 295},       {"LabelWidth2", 295},       {"FormConfConst", 296}};
  TranslateWindow(this, kCaptions);
}

// Greys out the colour and value controls. The width and dotted boxes stay usable on an unticked
// line.
void TFormConfConst::EnableLine(const LineControls& line) {
  const bool on = ConstantControlsEnabled(line.enable->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{line.colourLabel, line.swatch, line.valueLabel, line.value}) {
    w->setEnabled(on);
  }
}

// Disabling the dotted box leaves its tick in place, and Edit still returns that tick.
void TFormConfConst::EnableDotted(const LineControls& line) {
  line.dotted->setEnabled(ConstantDottedEnabled(line.width->text().toStdString()));
}

void TFormConfConst::CheckConst1Click() { EnableLine(lines_[0]); }
void TFormConfConst::CheckConst2Click() { EnableLine(lines_[1]); }
void TFormConfConst::EditWidth1Change() { EnableDotted(lines_[0]); }
void TFormConfConst::EditWidth2Change() { EnableDotted(lines_[1]); }

void TFormConfConst::Load(const ConstantsEdit& edit) {
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const ConstantLineEdit& e = edit[i];
    LineControls& c = lines_[i];
    c.enable->setChecked(e.Enabled);
    c.swatch->setColour(e.Colour);
    c.value->setText(QString::fromStdString(e.ValueText));
    // Text that is not a number converts to 0, which the spin box raises to its minimum of 1.
    c.width->setValue(QString::fromStdString(e.WidthText).toInt());
    c.dotted->setChecked(e.Dotted);
    // A setter that changes nothing emits no signal, so the enabled states are refreshed directly
    // instead of relying on the handlers.
    EnableLine(c);
    EnableDotted(c);
  }
}

// Returns the texts unconverted, so that a refusal can quote exactly what was typed.
ConstantsEdit TFormConfConst::Edit() const {
  ConstantsEdit edit;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const LineControls& c = lines_[i];
    edit[i].Enabled = c.enable->isChecked();
    edit[i].Colour = c.swatch->colour();
    edit[i].ValueText = c.value->text().toStdString();
    edit[i].WidthText = c.width->text().toStdString();
    edit[i].Dotted = c.dotted->isChecked();
  }
  return edit;
}

void TFormConfConst::ButtonOKClick() {
  // A refused field keeps the dialog open; the window then applies nothing.
  if (const auto refusal = CheckConstantsEdit(Edit())) {
    ShowMessage(this, QString::fromStdString(refusal->message), MessageIcon::Error);
    return;
  }
  // Ends the modal run with Accepted. The controls keep their contents, so the caller can still
  // fetch them with Edit.
  accept();
}

}  // namespace ostrevia
