/*
 * Builds the preferences window in code and moves values between its controls and a
 * PreferencesEdit. Load fills the controls, the user changes them, and Edit reads them back; OK
 * and Cancel only close the dialog with a result, so nothing is saved here. The chart interval is
 * split on the way in, with the whole days kept aside and the time of day in the picker, and
 * joined again on the way out, which is why Edit depends on the last Load.
 */
#include "prefs/prefs_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/message_catalogue.h"
#include "ui/colour_swatch.h"
#include "ui/named.h"
#include "ui/radio_group.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

constexpr int kSecondsPerDay = 86400;

// The parent owns the label, and the caption table in Language() refers to it by its object name.
QLabel* Label(QWidget* parent, const char* name, const char* text) {
  return Named(new QLabel(QString::fromUtf8(text), parent), name);
}

}  // namespace

TFormPrefs::TFormPrefs(QWidget* parent) : QDialog(parent) {
  setObjectName("FormPrefs");
  setWindowTitle(QString::fromUtf8("Preferências"));
  setModal(true);

  shapeColor_ = Named(new ColourSwatch(this), "ShapeColor");
  shapeColorGrid_ = Named(new ColourSwatch(this), "ShapeColorGrid");
  shapeAlarm_ = Named(new ColourSwatch(this), "ShapeAlarm");
  windowSize_ = new QTimeEdit(this);
  windowSize_->setObjectName("WindowSize");
  windowSize_->setDisplayFormat("HH:mm:ss");
  // RadioGroup hands the button group back through its last argument; Load and Edit rely on its
  // ids 0 and 1 following the order of the texts.
  QGroupBox* escala = RadioGroup(this, "rgEscala", QString::fromUtf8("Escala do Gráfico"),
                                 {"&Manual", QString::fromUtf8("&Automática")}, escala_);
  QGroupBox* comm = RadioGroup(this, "rgComm", QString::fromUtf8("Comunicação"),
                               {"&Manual", QString::fromUtf8("&Automática")}, comm_);
  // The languages' own names stay as they are in every translation.
  QGroupBox* language = RadioGroup(this, "rgIdioma", "Idioma",
                                   {QString::fromUtf8("Automático (pelo sistema)"), QString::fromUtf8("Português"),
                                    "English"},
                                   language_);
  // The note goes below the radio buttons, in the layout that RadioGroup has already given the
  // box.
  auto* languageNote = Label(language, "LIdiomaNote", "O idioma escolhido vale a partir do próximo início do programa.");
  languageNote->setWordWrap(true);
  language->layout()->addWidget(languageNote);
  alarmWidth_ = new QSpinBox(this);
  alarmWidth_->setObjectName("csAlarmWidth");
  // These are the bounds EditFromState clamps to, so a width it delivers is shown unchanged.
  alarmWidth_->setRange(kAlarmWidthMin, kAlarmWidthMax);
  alarmDot_ = new QCheckBox(QString::fromUtf8("Linha Pontilhada:"), this);
  alarmDot_->setObjectName("CheckAlarmDot");
  alarmDot_->setLayoutDirection(Qt::RightToLeft);  // the text stands before the box, as its colon says

  auto* chart = new QGroupBox(this);
  chart->setObjectName("GroupGrafico");
  auto* chartLayout = new QFormLayout(chart);
  chartLayout->addRow(Label(chart, "LGrafico", "Gráfico"));
  // The swatches and the picker were made as children of the dialog; adding them to this layout
  // makes them children of the group box.
  chartLayout->addRow(Label(chart, "lbCorFundo", "Cor de fundo do gráfico:"), shapeColor_);
  chartLayout->addRow(Label(chart, "lbCorGrid", "Cor da grade do gráfico: "), shapeColorGrid_);
  chartLayout->addRow(Label(chart, "Label1", "Intervalo do Gráfico"), windowSize_);

  auto* alarms = new QGroupBox(this);
  alarms->setObjectName("GroupAlarm");
  auto* alarmLayout = new QFormLayout(alarms);
  alarmLayout->addRow(Label(alarms, "LAlarm", "Alarmes:"));
  alarmLayout->addRow(Label(alarms, "lbCorAlarme", "Cor da Pena:"), shapeAlarm_);
  alarmLayout->addRow(Label(alarms, "LAlarmWidth", "Largura:"), alarmWidth_);
  alarmLayout->addRow(alarmDot_);

  auto* buttonOK = new QPushButton("&OK", this);
  buttonOK->setObjectName("ButtonOK");
  buttonOK->setDefault(true);
  auto* buttonCancel = new QPushButton("&Cancelar", this);
  buttonCancel->setObjectName("ButtonCancel");
  auto* buttonHelp = new QPushButton("&Ajuda", this);
  buttonHelp->setObjectName("ButtonHelp");

  auto* groups = new QHBoxLayout;
  groups->addWidget(escala);
  groups->addWidget(comm);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonHelp);
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chart);
  layout->addLayout(groups);
  layout->addWidget(alarms);
  layout->addWidget(language);
  layout->addLayout(buttons);

  connect(buttonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Calling an empty std::function would throw, so the button does nothing until showHelp is set.
  connect(buttonHelp, &QPushButton::clicked, this, [this] {
    if (showHelp) showHelp();
  });
  connect(alarmWidth_, &QSpinBox::valueChanged, this, &TFormPrefs::csAlarmWidthChange);
  // This comes last because captions are matched to controls by object name, so the controls must
  // exist.
  Language();
}

void TFormPrefs::Language() {
  static const TranslationTarget kCaptions[] = {
      {"FormPrefs", 253},   {"lbCorFundo", 254},     {"lbCorGrid", 255},     {"rgEscala", 258},
      {"rgEscalaItem0", 256}, {"rgEscalaItem1", 257}, {"rgComm", kPrefsCommCaptionLine},        {"rgCommItem0", 256},
      {"rgCommItem1", 257}, {"ButtonHelp", 33},      {"ButtonCancel", 105},  {"ButtonOK", 104},
      {"Label1", 283},      {"LAlarm", 301},         {"lbCorAlarme", 293},   {"CheckAlarmDot", 294},
      {"LAlarmWidth", 295}, {"LGrafico", 12},
      {"rgIdioma", kPrefsLanguageCaptionLine}, {"rgIdiomaItem0", kPrefsLanguageAutomaticLine},
      {"LIdiomaNote", kPrefsLanguageNoteLine}};
  TranslateWindow(this, kCaptions);
}

void TFormPrefs::Load(const PreferencesEdit& edit) {
  shapeColor_->setColour(edit.ChartColor);
  shapeColorGrid_->setColour(edit.GridColor);
  shapeAlarm_->setColour(edit.AlarmColor);
  // An interval of 1.5 days leaves 1 here and 0.5 * 86400 = 43200 seconds for the picker, shown as
  // 12:00:00. Rounding keeps a fraction such as one hour from losing a second to floating-point
  // error.
  windowSizeDays_ = std::floor(edit.WindowSize);
  const double seconds = std::round((edit.WindowSize - windowSizeDays_) * kSecondsPerDay);
  windowSize_->setTime(QTime(0, 0).addSecs(static_cast<int>(seconds) % kSecondsPerDay));
  escala_->button(edit.ScaleIndex != 0 ? 1 : 0)->setChecked(true);
  comm_->button(edit.CommIndex != 0 ? 1 : 0)->setChecked(true);
  // button() returns null for an id the group does not have, so an unknown index selects the
  // automatic choice.
  if (QAbstractButton* choice = language_->button(edit.LanguageIndex)) choice->setChecked(true);
  else language_->button(0)->setChecked(true);
  alarmWidth_->setValue(edit.AlarmWidth);
  alarmDot_->setChecked(edit.AlarmDotted);
  // setValue emits valueChanged only when the number changes, so loading the width already shown
  // would not refresh the check box.
  csAlarmWidthChange(alarmWidth_->value());
}

PreferencesEdit TFormPrefs::Edit() const {
  PreferencesEdit e;
  e.ChartColor = shapeColor_->colour();
  e.GridColor = shapeColorGrid_->colour();
  e.AlarmColor = shapeAlarm_->colour();
  // The reverse of Load: 1 day kept aside and 12:00:00 give 1 + 43200 / 86400 = 1.5. Without the
  // cast the integer division would give 0.
  e.WindowSize = windowSizeDays_ + QTime(0, 0).secsTo(windowSize_->time()) / static_cast<double>(kSecondsPerDay);
  e.ScaleIndex = escala_->checkedId() == 1 ? 1 : 0;
  e.CommIndex = comm_->checkedId() == 1 ? 1 : 0;
  // checkedId() is -1 while no button is checked; that counts as 0, automatic.
  e.LanguageIndex = std::max(language_->checkedId(), 0);
  e.AlarmWidth = alarmWidth_->value();
  e.AlarmDotted = alarmDot_->isChecked();
  return e;
}

// Width 1 enables the box and width 2 disables it. The tick itself is left alone, so it is still
// there when the width returns to 1.
void TFormPrefs::csAlarmWidthChange(int width) { alarmDot_->setEnabled(DottedCheckEnabled(width)); }

}  // namespace ostrevia
