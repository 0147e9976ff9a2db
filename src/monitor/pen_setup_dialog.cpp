/*
 * Lets the user edit a monitoring window's pens, history file and constant lines, and applies them
 * to that window. Most handlers make the same round trip: the widgets are read into a
 * PenSetupContent, a function outside the dialog changes it, and the result is written back to the
 * widgets. Writing back blocks the combo boxes' signals, otherwise each refresh would start the
 * device-change handler again. The edited window has to be set before filling or applying does
 * anything. Hiding the dialog empties it, so it must be filled again before the next edit.
 */
#include "monitor/pen_setup_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "devices/network_config.h"
#include "monitor/pen_setup_target.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/progress_window.h"
#include "ui/qt_text.h"
#include "ui/window_translation.h"

namespace ostrevia {

// The type display of a row: a sunken panel with a text; a click reads the logger channel's tags.
class PenTypePanel : public QLabel {
 public:
  explicit PenTypePanel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumWidth(110);
  }
  std::function<void()> clicked;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left button released inside the panel counts, so the user can still cancel a press by
    // dragging off before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked) clicked();
    QLabel::mouseReleaseEvent(event);
  }
};

namespace {

// The least width of a parameter list; ShowContent widens a list beyond it for long names and
// never goes below it.
constexpr int kParameterListWidth = 140;

constexpr int kTagLength = 8;
constexpr int kTitleLength = 16;
constexpr int kConstantLimit = 5000;

// A field in the normal field colour, or in the button-face colour of a disabled group.
void SetFieldColour(QWidget* field, bool normal) {
  QPalette palette = field->palette();
  // The colour comes from the application's palette for this kind of widget, not from the field's
  // own, which an earlier call may already have changed to the button colour.
  const QPalette standard = QApplication::palette(field);
  palette.setColor(QPalette::Base, normal ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
  field->setPalette(palette);
}

// A field that takes at most `limit` characters as typed. A longer text the program puts into it (a
// tag that became a parameter name, a title read from a file) is shown whole and stays whole until the
// user edits it: typing never makes it longer than the limit or than it was.
void LimitTyping(QLineEdit* field, int limit) {
  field->setMaxLength(limit);
  // The limit is kept on the field itself because maxLength may be raised for a longer text;
  // ShowWhole reads it back from here.
  field->setProperty("typedLimit", limit);
  QObject::connect(field, &QLineEdit::textEdited, field, [field, limit](const QString& text) {
    // textEdited is emitted for user edits and not for setText, so a text set by the program does
    // not come through here. With limit 8 and a shown tag of 12 characters, maxLength stays 12
    // while the user deletes, and drops to 8 once 8 or fewer remain.
    if (text.size() <= limit && field->maxLength() != limit) field->setMaxLength(limit);
  });
}

void ShowWhole(QLineEdit* field, const QString& text) {
  const int limit = field->property("typedLimit").toInt();
  // maxLength must be raised before setText, because QLineEdit cuts a text to the maximum in
  // force. A text of 12 characters with limit 8 gives 12; one of 5 gives 8 again, which also
  // undoes an earlier raise.
  field->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
  field->setText(text);
}

// "Description|pattern|Description|pattern" as the platform's chooser takes it.
QString ChooserFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  // Parts are taken in pairs and a last part without a partner is dropped. Qt separates patterns
  // by spaces and filters by ";;", so "Dados|*.hst;*.txt" becomes "Dados (*.hst *.txt)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return filters.join(";;");
}


}  // namespace

// Builds the widgets first, then loads the texts and fills the device lists, an order the later
// steps depend on: filling uses the translated text for "no device", and enabling the groups needs
// their widgets. The object names given here are the ones the caption table in Language refers to.
TFormConfMonitor::TFormConfMonitor(MonitorEnvironment& env, DeviceNetwork& network, TFormProgress& progress,
                                   QWidget* parent)
    : QDialog(parent), env_(env), network_(network), progress_(progress), texts_(PenSetupBuiltInTexts()) {
  setObjectName("FormConfMonitor");
  setWindowTitle(QString::fromUtf8("Configuração das Penas"));
  setModal(false);

  // The pen rows.
  auto* pens = new QGridLayout;
  const char* headings[][2] = {{"LabelName", "Nome"},  {"LabelPar", "Parâmetro"}, {"LabelDev", "Dispositivo"},
                               {"LabelTag", "Tag"},    {"LabelUnit", "Unid."},    {"LabelDec", "Dec."}};
  for (int c = 0; c < 6; ++c)
    pens->addWidget(Named(new QLabel(QString::fromUtf8(headings[c][1]), this), headings[c][0]), 0, c + 1);
  const QRegularExpression digits("[0-9]*");
  for (int k = 0; k < kMonitorPens; ++k) {
    const QString n = QString::number(k + 1);
    Row& r = rows_[k];
    r.label = Named(new QLabel("Pena " + n, this), "LabelP" + n);
    r.device = Named(new QComboBox(this), "ComboDevNamePen" + n);
    r.device->setEditable(false);
    r.device->setMinimumWidth(140);
    r.device->addItem(Text(kPsNone));
    r.parameter = Named(new QComboBox(this), "ComboDevParPen" + n);
    r.parameter->setEditable(false);
    r.parameter->setMinimumWidth(kParameterListWidth);
    // Parameter names differ only at their ends ("Entrada Analógica 1" ... "8"): the list is at least
    // as wide as its longest name, whichever device fills it.
    r.parameter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    r.type = Named(new PenTypePanel(this), "PanelDevPen" + n);
    if (k > 0) r.type->setToolTip(QString::fromUtf8("Lê tags internos"));
    r.tag = Named(new QLineEdit(this), "EditTag" + n);
    LimitTyping(r.tag, kTagLength);
    r.unit = Named(new QLineEdit(this), "EditUnit" + n);
    LimitTyping(r.unit, kTagLength);
    r.decimals = Named(new QLineEdit(this), "EditDec" + n);
    r.decimals->setMaxLength(1);
    // The validator lets any single digit or an empty field through. Digits 4 to 9 are refused
    // only at apply, where ParseDecimals returns -1 for them.
    r.decimals->setValidator(new QRegularExpressionValidator(digits, r.decimals));
    r.decimals->setMaximumWidth(40);
    QWidget* cells[] = {r.label, r.device, r.parameter, r.type, r.tag, r.unit, r.decimals};
    for (int c = 0; c < 7; ++c) pens->addWidget(cells[c], k + 1, c);

    r.device->installEventFilter(this);
    // Connected after the first item was added: that insertion moves the index from -1 to 0, and
    // the handler would then read rows that do not exist yet.
    connect(r.device, &QComboBox::currentIndexChanged, this, [this, k](int) { ComboDevNamePenChange(k); });
    r.type->clicked = [this, k] { PanelDevPenClick(k); };
  }

  // Title.
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(Named(new QLabel(QString::fromUtf8("Título:"), this), "LabelTit"));
  editTitle_ = Named(new QLineEdit(this), "EditTitle");
  LimitTyping(editTitle_, kTitleLength);
  titleRow->addWidget(editTitle_, 1);

  // History group.
  auto* history = new QGridLayout;
  checkHistory_ = Named(new QCheckBox(QString::fromUtf8("&Histórico"), this), "CheckHistory");
  labelHistFileName_ = Named(new QLabel("Arquivo:", this), "LabelHistFileName");
  editHistFileName_ = Named(new QLineEdit(this), "EditHistFileName");
  buttonHistFileName_ = Named(new QPushButton("...", this), "ButtonHistFileName");
  buttonHistFileName_->setAutoDefault(false);
  labelSecToSave_ = Named(new QLabel(QString::fromUtf8("Taxa de Gravação (em seg):"), this), "LabelSecToSave");
  spinSecToSave_ = Named(new QSpinBox(this), "SpinSecToSave");
  // These are the bounds the apply clamps the rate to, so a rate chosen here is recorded as shown.
  spinSecToSave_->setRange(kMinRateSeconds, kMaxRateSeconds);
  spinSecToSave_->setValue(kDefaultRateSeconds);
  labelMode_ = Named(new QLabel("Modo:", this), "LabelMode");
  const char* radios[][2] = {{"RadioInstant", "Instantâneo"}, {"RadioAverage", "Média"},
                             {"RadioMinimum", "Mínimo"},      {"RadioMaximum", "Máximo"}};
  for (int i = 0; i < 4; ++i) radios_[i] = Named(new QRadioButton(QString::fromUtf8(radios[i][1]), this), radios[i][0]);
  radios_[0]->setChecked(true);
  history->addWidget(checkHistory_, 0, 0, 1, 3);
  history->addWidget(labelHistFileName_, 1, 0);
  history->addWidget(editHistFileName_, 1, 1);
  history->addWidget(buttonHistFileName_, 1, 2);
  history->addWidget(labelSecToSave_, 2, 0);
  history->addWidget(spinSecToSave_, 2, 1);
  history->addWidget(labelMode_, 3, 0);
  auto* modes = new QHBoxLayout;
  for (QRadioButton* radio : radios_) modes->addWidget(radio);
  history->addLayout(modes, 3, 1, 1, 2);

  // Constants group.
  auto* constants = new QGridLayout;
  checkConst_ = Named(new QCheckBox("&Constantes", this), "CheckConst");
  constants->addWidget(checkConst_, 0, 0, 1, 5);
  const char* constHeadings[][2] = {
      {"LabelConstDev", "Constante"}, {"LabelConstValue", "Valor"}, {"LabelConstTag", "Tag"},
      {"LabelConstUnit", "Unid."}};
  for (int c = 0; c < 4; ++c) {
    constantLabels_.push_back(Named(new QLabel(QString::fromUtf8(constHeadings[c][1]), this), constHeadings[c][0]));
    constants->addWidget(constantLabels_.back(), 1, c + 1);
  }
  for (int i = 0; i < 2; ++i) {
    const QString n = QString::number(i + 1);
    ConstantRow& c = constants_[i];
    constantLabels_.push_back(Named(new QLabel(i == 0 ? "Alta" : "Baixa", this), "LabelC" + n));
    c.name = Named(new QLineEdit(this), "EditConstName" + n);
    c.value = Named(new QSpinBox(this), "UpDownConstValue" + n);
    c.value->setRange(-kConstantLimit, kConstantLimit);
    c.value->setValue(0);
    // QSpinBox creates its line edit itself, so the edit is fetched as a child to receive its name
    // instead of being passed through Named.
    c.value->findChild<QLineEdit*>()->setObjectName("EditConstValue" + n);
    c.tag = Named(new QLineEdit(this), "EditConstTag" + n);
    LimitTyping(c.tag, kTagLength);
    c.unit = Named(new QLineEdit(this), "EditConstUnit" + n);
    LimitTyping(c.unit, kTagLength);
    constants->addWidget(constantLabels_.back(), i + 2, 0);
    constants->addWidget(c.name, i + 2, 1);
    constants->addWidget(c.value, i + 2, 2);
    constants->addWidget(c.tag, i + 2, 3);
    constants->addWidget(c.unit, i + 2, 4);
  }

  auto* buttonApply = Named(new QPushButton("&Aplicar", this), "ButtonApply");
  auto* buttonClose = Named(new QPushButton("&Fechar", this), "ButtonClose");
  // Push buttons in a QDialog are auto-default: without this, Enter pressed in a field could
  // trigger Apply or Close.
  buttonApply->setAutoDefault(false);
  buttonClose->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buttonApply);
  buttons->addWidget(buttonClose);

  auto* groups = new QHBoxLayout;
  groups->addLayout(history, 1);
  groups->addLayout(constants, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(titleRow);
  layout->addLayout(pens);
  layout->addLayout(groups);
  layout->addLayout(buttons);

  connect(buttonApply, &QPushButton::clicked, this, &TFormConfMonitor::ButtonApplyClick);
  connect(buttonClose, &QPushButton::clicked, this, &TFormConfMonitor::ButtonCloseClick);
  connect(checkHistory_, &QCheckBox::clicked, this, &TFormConfMonitor::CheckHistoryClick);
  connect(checkConst_, &QCheckBox::clicked, this, &TFormConfMonitor::CheckConstClick);
  connect(buttonHistFileName_, &QPushButton::clicked, this, &TFormConfMonitor::ButtonHistFileNameClick);

  // Held in a std::function, so another chooser can take its place. An empty result means the user
  // cancelled. The save mode allows a name that does not exist yet, and the overwrite question is
  // turned off because the apply itself asks whether to continue or restart an existing file.
  chooseHistoryFile = [this](const QString& title, const QString& filter, const QString& suffix) {
    QFileDialog chooser(this, title, editHistFileName_->text(), ChooserFilter(filter));
    chooser.setDefaultSuffix(suffix);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return QString();
    return chooser.selectedFiles().front();
  };

  // FormCreate: the texts, then every tag, unit and the title empty.
  Language();
  // Runs after Language so that the first entry of each list carries the translated text.
  RefillDeviceLists();
  EnableHistoryGroup();
  EnableConstantsGroup();
  // Keeps the device lists in step with the network each time its configuration is applied. The
  // callback holds this dialog's pointer, so it must not run after the dialog is destroyed.
  network_.AfterApply.push_back([this] { RefillDeviceLists(); });
}

void TFormConfMonitor::Language() {
  // Each entry pairs a widget's object name with a message number and, where given, a text that
  // goes with it: the eight pen labels share message 144 and differ only in their number. A widget
  // renamed in the constructor must be renamed here too.
  static const TranslationTarget kCaptions[] = {
      {"FormConfMonitor", 128, ":"}, {"LabelTit", 138},       {"LabelDev", 113},         {"LabelName", 139},
      {"LabelPar", 140},             {"LabelTag", 141},       {"LabelUnit", 142},        {"LabelConstUnit", 142},
      {"LabelDec", 143},             {"LabelP1", 144, " 1"},  {"LabelP2", 144, " 2"},    {"LabelP3", 144, " 3"},
      {"LabelP4", 144, " 4"},        {"LabelP5", 144, " 5"},  {"LabelP6", 144, " 6"},    {"LabelP7", 144, " 7"},
      {"LabelP8", 144, " 8"},        {"CheckHistory", 145},   {"LabelHistFileName", 84}, {"LabelSecToSave", 146},
      {"LabelMode", 119},            {"RadioInstant", 147},   {"RadioAverage", 148},     {"RadioMinimum", 149},
      {"RadioMaximum", 150},         {"ButtonApply", 151},    {"ButtonClose", 152},      {"CheckConst", 287},
      {"LabelConstDev", 288},        {"LabelConstValue", 289}, {"LabelC1", 290},         {"LabelC2", 291}};
  TranslateWindow(this, kCaptions, {}, PenSetupMessageLines(), &texts_);
}

QString TFormConfMonitor::Text(int index) const { return ToQString(texts_[index]); }

const NetworkTable& TFormConfMonitor::Table() const { return network_.Config.Table; }

// Reads the whole dialog into a fresh content and changes no widget. ShowContent is its
// counterpart: a field added to one has to be added to the other, or every round trip through the
// handlers loses it.
PenSetupContent TFormConfMonitor::Content() const {
  // Starts from default values, so settings without a widget here, such as pen colours and alarm
  // limits, hold defaults and not the window's values. ApplyPenSetup does not read them;
  // SetLoadedSeries does, and must not be given this content.
  PenSetupContent content;
  MonitoringSetup& s = content.Setup;
  for (int k = 0; k < kMonitorPens; ++k) {
    const Row& r = rows_[k];
    PenSetup& pen = s.Pens[k];
    const int device = r.device->currentIndex();
    // Entry 0 is recognised by its position, since its text depends on the language, and is stored
    // as the fixed kNoDeviceText. With nothing selected (-1) the name is empty, which is not the
    // same as "no device".
    pen.DeviceName = device == 0 ? std::string(kNoDeviceText) : r.device->currentText().toStdString();
    pen.ParameterName = r.parameter->currentText().toStdString();
    // The list entries travel with the content because ShowContent clears each list and rebuilds
    // it from them.
    for (int i = 0; i < r.parameter->count(); ++i)
      content.Rows[k].Parameters.push_back(r.parameter->itemText(i).toStdString());
    content.Rows[k].TypeDisplay = r.type->text().toStdString();
    pen.Tag = r.tag->text().toStdString();
    pen.Unit = r.unit->text().toStdString();
    pen.Decimals = r.decimals->text().toStdString();
  }
  s.Title = editTitle_->text().toStdString();
  s.History = checkHistory_->isChecked();
  s.HistoryFileName = editHistFileName_->text().toStdString();
  s.RateSeconds = spinSecToSave_->value();
  s.Constants = checkConst_->isChecked();
  for (int i = 0; i < 2; ++i) {
    ConstantLineSetup& line = s.ConstantLines[i];
    line.Name = constants_[i].name->text().toStdString();
    line.Value = constants_[i].value->value();
    line.Tag = constants_[i].tag->text().toStdString();
    line.Unit = constants_[i].unit->text().toStdString();
    // A constant line counts as enabled only when the group is ticked and the line has a name.
    line.Enabled = s.Constants && !line.Name.empty();
  }
  return content;
}

void TFormConfMonitor::ShowContent(const PenSetupContent& content) {
  const MonitoringSetup& s = content.Setup;
  for (int k = 0; k < kMonitorPens; ++k) {
    Row& r = rows_[k];
    const PenSetup& pen = s.Pens[k];
    // Without this blocker, setting the index would call ComboDevNamePenChange, which comes back
    // to ShowContent; for the first row it would also start the logger's automatic filling.
    const QSignalBlocker holdDevice(r.device);
    const QSignalBlocker holdParameter(r.parameter);
    // A device missing from the list makes findText return -1, which leaves the box with no
    // selection and not on "no device".
    r.device->setCurrentIndex(pen.DeviceName == kNoDeviceText ? 0
                                                              : r.device->findText(ToQString(pen.DeviceName), Qt::MatchExactly));
    r.parameter->clear();
    for (const std::string& name : content.Rows[k].Parameters) r.parameter->addItem(ToQString(name));
    r.parameter->setCurrentIndex(r.parameter->findText(ToQString(pen.ParameterName), Qt::MatchExactly));
    // Computed after the list is refilled, so the width follows the new names: a size hint of 210
    // gives 210, one of 90 gives 140.
    r.parameter->setMinimumWidth(std::max(kParameterListWidth, r.parameter->sizeHint().width()));
    r.type->setText(ToQString(content.Rows[k].TypeDisplay));
    ShowWhole(r.tag, ToQString(pen.Tag));
    ShowWhole(r.unit, ToQString(pen.Unit));
    r.decimals->setText(ToQString(pen.Decimals));
  }
  ShowWhole(editTitle_, ToQString(s.Title));
  checkHistory_->setChecked(s.History);
  editHistFileName_->setText(ToQString(s.HistoryFileName));
  // The spin box clamps a value outside its range, so the next Content call may return a rate
  // other than the one passed in here.
  spinSecToSave_->setValue(s.RateSeconds);
  checkConst_->setChecked(s.Constants);
  for (int i = 0; i < 2; ++i) {
    constants_[i].name->setText(ToQString(s.ConstantLines[i].Name));
    constants_[i].value->setValue(s.ConstantLines[i].Value);
    ShowWhole(constants_[i].tag, ToQString(s.ConstantLines[i].Tag));
    ShowWhole(constants_[i].unit, ToQString(s.ConstantLines[i].Unit));
  }
  // setChecked does not emit clicked, so the click handlers do not run here and both groups have
  // to be brought in line with their boxes explicitly.
  EnableHistoryGroup();
  EnableConstantsGroup();
}

void TFormConfMonitor::ShowLoadedSetup(const MonitoringSetup& setup) {
  PenSetupContent content;
  content.Setup = setup;
  // The set-up holds only the chosen parameter of each pen. The lists must be built before
  // ShowContent, which can select a name only if the list contains it.
  for (int k = 0; k < kMonitorPens; ++k) FillParameterList(content, k, env_.Devices, Table());
  ShowContent(content);
}

void TFormConfMonitor::SetEditedWindow(PenSetupTarget* window) {
  // Null detaches the dialog: filling and applying then do nothing, and Close merely hides. The
  // title keeps its last text in that case.
  editedWindow_ = window;
  if (window) setWindowTitle(Text(kPsCaption) + " - " + ToQString(window->WindowCaption()));
}

void TFormConfMonitor::FillFromEditedWindow() {
  if (!editedWindow_) return;
  // Begins with what the dialog shows, so that anything FillFromWindow does not set stays as it
  // is.
  PenSetupContent content = Content();
  FillFromWindow(content, editedWindow_->Model(), Table());
  ShowContent(content);
}

void TFormConfMonitor::ShowEditor() {
  show();
  // The dialog is not modal and may already be open behind another window, where show alone would
  // have no effect.
  raise();
  activateWindow();
}

void TFormConfMonitor::RefillDeviceLists() {
  const std::vector<std::string> choices = DeviceChoices(network_.Config.Applied);
  for (Row& r : rows_) {
    // The choice is saved before the list is cleared, with "no selection" treated like "no
    // device". KeptDeviceChoice then decides from the new choices which name stays selected.
    const std::string previous =
        r.device->currentIndex() <= 0 ? std::string(kNoDeviceText) : r.device->currentText().toStdString();
    const std::string kept = KeptDeviceChoice(choices, previous);
    // Clearing and refilling moves the current index several times; unblocked, each move would run
    // the device-change handler on a half-filled list.
    const QSignalBlocker hold(r.device);
    r.device->clear();
    r.device->addItem(Text(kPsNone));
    // Starts at 1 because the first choice is replaced by the translated entry added above: four
    // choices give items 0 to 3. The parameter lists are not touched here; a row's list is
    // refilled when its device box gets the focus or changes.
    for (size_t i = 1; i < choices.size(); ++i) r.device->addItem(ToQString(choices[i]));
    r.device->setCurrentIndex(kept == kNoDeviceText ? 0 : r.device->findText(ToQString(kept), Qt::MatchExactly));
    r.type->setText(ToQString(TypeDisplayOf(Table(), kept == kNoDeviceText ? std::string() : kept)));
  }
}

void TFormConfMonitor::EnableHistoryGroup() {
  const bool on = checkHistory_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{labelHistFileName_, editHistFileName_, buttonHistFileName_,
                                                    labelSecToSave_, spinSecToSave_, labelMode_, radios_[0]})
    w->setEnabled(on);
  for (int i = 1; i < 4; ++i) radios_[i]->setEnabled(false);  // recording stores instantaneous values only
  SetFieldColour(editHistFileName_, on);
  SetFieldColour(spinSecToSave_, on);
}

void TFormConfMonitor::EnableConstantsGroup() {
  const bool on = checkConst_->isChecked();
  for (QLabel* label : constantLabels_) label->setEnabled(on);
  for (const ConstantRow& c : constants_)
    for (QWidget* w : std::initializer_list<QWidget*>{c.name, c.value, c.tag, c.unit}) w->setEnabled(on);
}

void TFormConfMonitor::CheckHistoryClick() { EnableHistoryGroup(); }

void TFormConfMonitor::CheckConstClick() {
  // Presets are applied only when the box is ticked; clearing it leaves the values in place,
  // merely disabled. The enabling call at the end is needed for that second case, as ShowContent
  // already does it in the first.
  if (checkConst_->isChecked()) {
    PenSetupContent content = Content();
    PresetConstants(content.Setup);
    ShowContent(content);
  }
  EnableConstantsGroup();
}

void TFormConfMonitor::ButtonHistFileNameClick() {
  if (!chooseHistoryFile) return;
  const QString chosen = chooseHistoryFile(Text(kPsHistoryTitle), ToQString(HistoryFileFilter(texts_)), "hst");
  // A cancelled chooser returns an empty text, and the name already in the field is kept.
  if (!chosen.isEmpty()) editHistFileName_->setText(chosen);
}

void TFormConfMonitor::Say(const std::string& text, bool attention) {
  ShowMessage(this, ToQString(text), attention ? MessageIcon::Warning : MessageIcon::None,
              attention ? Text(kPsAttention) : QString());
}

void TFormConfMonitor::FillParameterListOfRow(int row) {
  PenSetupContent content = Content();
  FillParameterList(content, row, env_.Devices, Table());
  ShowContent(content);
}

void TFormConfMonitor::ComboDevNamePenChange(int row) {
  // Only the first row can start the automatic logger filling, which may change the other rows as
  // well. A change in any other row just rebuilds its parameter list.
  if (row != 0) {
    FillParameterListOfRow(row);
    return;
  }
  PenSetupContent content = Content();
  // The content is passed by reference and also captured by the question callback, so the dialog
  // can show what has been filled in so far while the question is open. The final ShowContent
  // displays the outcome, whatever the answer was.
  AutoFillLogger(
      content, env_, Table(), continueHistory_, progress_, LoggerTextsOf(texts_),
      [this, &content](const std::string& question) {
        ShowContent(content);  // row 1 shows the logger and its parameters while the user decides
        return Confirm(this, ToQString(question));
      },
      [this](const std::string& text, bool attention) { Say(text, attention); });
  ShowContent(content);
}

void TFormConfMonitor::PanelDevPenClick(int row) {
  PenSetupContent content = Content();
  ReadPanelTags(content, row, env_, progress_, LoggerTextsOf(texts_),
                [this](const std::string& text, bool attention) { Say(text, attention); });
  ShowContent(content);
}

void TFormConfMonitor::ButtonApplyClick() {
  if (!editedWindow_) return;
  PenSetupContent content = Content();
  // The apply writes into the content: it empties the rows of pens not found and may repair the
  // file name. This copy keeps what the user had entered for the steps after it.
  const PenSetupContent before = content;
  const PenSetupTexts texts = ApplyTextsOf(texts_);
  ApplyQuestions questions;
  // A Yes here only repairs the name: ApplyPenSetup returns before touching any pen, the dialog
  // shows the new name, and the user has to press Apply again.
  questions.ReplaceInvalidCharacters = [this](const std::string& question) {
    return Confirm(this, ToQString(question), Text(kPsAttention));
  };
  questions.ExistingFile = [this](const std::string& question) {
    // Yes appends to the existing file, No starts it anew, and Cancel ends the apply with the pens
    // unchanged.
    switch (ConfirmOrCancel(this, ToQString(question))) {
      case Reply::Yes: return ApplyQuestions::Existing::Continue;
      case Reply::No: return ApplyQuestions::Existing::Restart;
      case Reply::Cancel: break;
    }
    return ApplyQuestions::Existing::Cancel;
  };
  questions.CreateNewHistory = [this](const std::string& question) { return Confirm(this, ToQString(question)); };
  // Messages shown through this callback are removed from the result by the apply, so the loop
  // further down does not show them twice.
  questions.ShowMessage = [this, &texts](const std::string& message) { Say(message, message == texts.PensChanged); };

  const PenSetupResult result =
      ApplyPenSetup(editedWindow_->Model(), content.Setup, continueHistory_, questions, texts);

  // A pen whose device was not found keeps its parameter list and choice in the dialog.
  for (int k : result.PensNotFound) content.Setup.Pens[k].ParameterName = before.Setup.Pens[k].ParameterName;
  // The dialog and the window are refreshed before the remaining messages appear, so the user
  // reads them with the resulting state on screen. This happens after an apply that stopped early
  // too.
  ShowContent(content);
  editedWindow_->ModelApplied();
  for (const std::string& message : result.Messages) Say(message, message == texts.PensChanged);
  // Invalid characters answered No: the user puts the name right.
  const std::string& field = before.Setup.HistoryFileName;
  // The result has no flag for a refused repair, so it is inferred: history was on, there was no
  // message, no repair and no hiding, and the name still needs one. For example "a?b" would be
  // repaired to "a_b", so the focus goes to the file field.
  if (before.Setup.History && result.Messages.empty() && !result.NameRepaired && !result.HideDialog &&
      !field.empty() && RepairHistoryFileName(field) != field)
    editHistFileName_->setFocus();
  // HideDialog is also set when the port could not be opened. Hiding runs FormHide, which empties
  // the fields, so this has to stay last.
  if (result.HideDialog) hide();
}

void TFormConfMonitor::ButtonCloseClick() {
  // With no pen configured the edited window would have nothing to chart, so it is asked to close
  // and the dialog is not hidden from here.
  if (NoPenConfigured(Content()) && editedWindow_) {
    editedWindow_->CloseRequested();
    return;
  }
  hide();
}

void TFormConfMonitor::FormHide() {
  PenSetupContent content = Content();
  // The emptied content is written back while the dialog is already hidden, and afterHide runs
  // last, so its receiver finds the fields cleared.
  EmptyOnHide(content);
  ShowContent(content);
  if (afterHide) afterHide();
}

void TFormConfMonitor::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Spontaneous hide events come from the window system, for example when the window is minimised;
  // emptying the fields then would lose the user's edits.
  if (!event->spontaneous()) FormHide();
}

void TFormConfMonitor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // F1 is consumed even when no help callback is set. Other keys go on to QDialog, where Escape
    // hides the dialog and so also leads to FormHide.
    if (showHelp) showHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TFormConfMonitor::eventFilter(QObject* watched, QEvent* event) {
  // ComboDevNamePen1Enter ... ComboDevNamePen8Enter: the list got the focus.
  if (event->type() == QEvent::FocusIn) {
    // Refilling at focus picks up device changes made since the list was last built. The event is
    // not consumed, so the box still receives its focus normally.
    for (int k = 0; k < kMonitorPens; ++k)
      if (watched == rows_[k].device) FillParameterListOfRow(k);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ostrevia
