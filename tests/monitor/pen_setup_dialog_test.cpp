// The pen set-up dialog offscreen, over a small monitoring window: its controls, texts and limits, the
// history and constants groups, the apply into the window's model with its refusals and questions,
// "&Fechar", hiding, the device lists after a network apply, the file chooser, F1 and the translation.
#include "monitor/pen_setup_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QValidator>

#include "devices/poll_threads.h"
#include "base/translation.h"
#include "devices/driver_interface.h"
#include "devices/network_config.h"
#include "monitor/pen_setup_target.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "ui/message_boxes.h"
#include "ui/progress_window.h"

namespace ostrevia {
namespace {

using fixture::Find;

// Returns the texts in list order, so one comparison covers content, order and any duplicate
// entry. An empty combo gives an empty list.
QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// The monitoring window the dialog edits.
class FakeWindow : public PenSetupTarget {
 public:
  // The caption goes into the model, and WindowCaption reads it back from there. A caption changed
  // on the model is therefore what the dialog gets the next time it asks.
  FakeWindow(MonitorEnvironment& env, std::string caption) : model(env, std::move(caption)) {}
  MonitorWindow& Model() override { return model; }
  std::string WindowCaption() const override { return model.Caption; }
  // Counts the calls and does nothing else. What the apply changed is read from the model itself,
  // so a test can tell "the window was told" apart from "the model holds the rows".
  void ModelApplied() override { ++applied; }
  // Counts the request without hiding or closing anything, which lets the close test see whether
  // the dialog hid itself or left that to the window.
  void CloseRequested() override { ++closeRequests; }

  MonitorWindow model;
  int applied = 0;
  int closeRequests = 0;
};

// A network of three devices, the dialog over it and a window to edit.
class PenSetupDialog : public ::testing::Test {
 protected:
  // The order matters. The dialog adds an entry to the network's AfterApply when it is built, so
  // building it before Apply lets this first apply reach its device lists. The window comes last
  // and is handed over as a raw pointer, which the fixture has to keep valid for as long as the
  // dialog may use it.
  PenSetupDialog() {
    UseDefaultDriverFolders();
    env_.LinkIsOpen = [this] { return linkOpen_; };
    // The assignment is also the returned value. With linkOpens_ true the opening succeeds and
    // LinkIsOpen reports true from then on; with it false the opening fails and the link still
    // reads as closed.
    env_.OpenLink = [this](uint8_t, uint16_t) { return linkOpen_ = linkOpens_; };
    SetRows({{"1", "Murlentrack", "Log"}, {"2", "K740", "Sala"}, {"4", "Vextrano", "Forno"}});
    dialog_ = std::make_unique<TFormConfMonitor>(env_, network_, progress_);
    EXPECT_TRUE(network_.Apply().ok);
    window_ = std::make_unique<FakeWindow>(env_, "Monitoração 1");
    dialog_->SetEditedWindow(window_.get());
  }
  // Members are destroyed in reverse order of declaration, which would take window_ before dialog_
  // and leave the dialog with a dangling pointer to its edited window. The explicit resets turn
  // that order round.
  ~PenSetupDialog() override {
    dialog_.reset();
    window_.reset();
  }

  // Clears the whole table first, so a shorter list leaves no row of the previous one behind. It
  // changes the configuration alone: the device list and the dialog follow at the next
  // network_.Apply(). The rows have to fit the table.
  void SetRows(std::initializer_list<NetworkRow> rows) {
    network_.Config.Table = {};
    size_t i = 0;
    for (const NetworkRow& row : rows) network_.Config.Table[i++] = row;
  }
  template <class T>
  T* Control(const QString& name) {
    return Find<T>(*dialog_, name);
  }
  // Control names count pens from 1, while the model's Pens array counts from 0. Device(3) is
  // therefore the list behind Pens[2], and the same shift holds for Parameter, Edit and TypeShown.
  QComboBox* Device(int pen) { return Control<QComboBox>("ComboDevNamePen" + QString::number(pen)); }
  QComboBox* Parameter(int pen) { return Control<QComboBox>("ComboDevParPen" + QString::number(pen)); }
  QLineEdit* Edit(const char* name, int pen) { return Control<QLineEdit>(name + QString::number(pen)); }
  QString TypeShown(int pen) { return Control<QLabel>("PanelDevPen" + QString::number(pen))->text(); }
  // The user picks a device for a pen.
  void Choose(int pen, const QString& device) { Device(pen)->setCurrentIndex(Device(pen)->findText(device)); }
  // Goes through the button, so the signal connection is tested along with the apply.
  // QAbstractButton::click does nothing on a disabled button, so the tests also depend on it being
  // enabled.
  void Apply() { Control<QPushButton>("ButtonApply")->click(); }

  ScopedMessageBoxes guard_{false};  // no real box ever opens; a test records its own
  DeviceNetwork network_;
  TConstantLines lines_;
  uThreadMain poll_;
  // The state of the pretended link, read by LinkIsOpen and written by OpenLink. linkOpens_ below
  // is the outcome the next opening will have, so a test sets that one and checks this one.
  bool linkOpen_ = false;
  bool linkOpens_ = true;
  // Built from network_, lines_ and poll_, so it has to stay declared after them. The 3 is the
  // port number that the busy-port message shows as COM3. Tests change single fields, such as
  // AutoComm, after construction.
  MonitorEnvironment env_{network_.Devices, network_.Recorders, lines_, poll_, true, 3, "19200", {}, {}, 0, {}};
  TFormProgress progress_;
  std::unique_ptr<TFormConfMonitor> dialog_;
  std::unique_ptr<FakeWindow> window_;
};

TEST_F(PenSetupDialog, HasItsControlsWithTheirTextsLimitsAndDefaults) {
  EXPECT_FALSE(dialog_->isModal());
  EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8("Configuração de Penas - Monitoração 1"));
  {
    // This dialog never gets an edited window, so its title has no window caption and uses the
    // wording with "das". The inner scope ends its life before the rest of the test goes on with
    // dialog_.
    TFormConfMonitor fresh(env_, network_, progress_);
    EXPECT_EQ(fresh.windowTitle(), QString::fromUtf8("Configuração das Penas"));
    // Drops the last AfterApply entry, which belongs to the fresh dialog because it was built
    // last. Left in place, the entry would be called on a destroyed dialog at the next network
    // apply. Building another dialog between these lines would make pop_back remove the wrong
    // entry.
    network_.AfterApply.pop_back();  // the fresh dialog goes first
  }
  const QString labels[][2] = {{"LabelName", "Nome"},          {"LabelPar", "Parâmetro"},
                               {"LabelDev", "Dispositivo"},    {"LabelTag", "Tag"},
                               {"LabelUnit", "Unid."},         {"LabelDec", "Dec."},
                               {"LabelTit", "Título:"},        {"LabelHistFileName", "Arquivo:"},
                               {"LabelSecToSave", "Taxa de Gravação (em seg):"}, {"LabelMode", "Modo:"},
                               {"LabelConstDev", "Constante"}, {"LabelConstValue", "Valor"},
                               {"LabelConstTag", "Tag"},       {"LabelConstUnit", "Unid."},
                               {"LabelC1", "Alta"},            {"LabelC2", "Baixa"},
                               {"LabelP1", "Pena 1"},          {"LabelP8", "Pena 8"}};
  for (const auto& [name, text] : labels) EXPECT_EQ(Control<QLabel>(name)->text(), text) << name.toStdString();
  const QString buttons[][2] = {{"CheckHistory", "&Histórico"}, {"ButtonHistFileName", "..."},
                                {"RadioInstant", "Instantâneo"}, {"RadioAverage", "Média"},
                                {"RadioMinimum", "Mínimo"},      {"RadioMaximum", "Máximo"},
                                {"CheckConst", "&Constantes"},   {"ButtonApply", "&Aplicar"},
                                {"ButtonClose", "&Fechar"}};
  for (const auto& [name, text] : buttons)
    EXPECT_EQ(Control<QAbstractButton>(name)->text(), text) << name.toStdString();

  for (int pen = 1; pen <= kMonitorPens; ++pen) {
    SCOPED_TRACE(pen);
    EXPECT_EQ(Items(Device(pen)), (QStringList{"Nenhum", "Log", "Sala", "Forno"}));
    EXPECT_EQ(Device(pen)->currentIndex(), 0);
    EXPECT_EQ(Parameter(pen)->count(), 0);
    EXPECT_EQ(TypeShown(pen), "");
    EXPECT_EQ(Control<QLabel>("PanelDevPen" + QString::number(pen))->toolTip(),
              pen == 1 ? QString() : QString::fromUtf8("Lê tags internos"));
    EXPECT_EQ(Edit("EditTag", pen)->maxLength(), 8);
    EXPECT_EQ(Edit("EditUnit", pen)->maxLength(), 8);
    QLineEdit* decimals = Edit("EditDec", pen);
    EXPECT_EQ(decimals->maxLength(), 1);
    ASSERT_NE(decimals->validator(), nullptr);
    // QLineEdit drops a keystroke when its validator answers Invalid but lets an Intermediate one
    // through. The exact state is therefore checked, since "not Acceptable" alone would not prove
    // that the letter, sign or blank is kept out.
    for (const char* typed : {"a", "-", " "}) {
      // validate takes the text and the cursor position by non-const reference, so both need to be
      // local variables rather than temporaries.
      QString text = typed;
      int at = 0;
      EXPECT_EQ(decimals->validator()->validate(text, at), QValidator::Invalid) << typed;
    }
    QString digit = "7";
    int at = 0;
    // A 7 is acceptable here although the apply admits 0 to 3. The field limits the input to one
    // digit, and the range is checked when "&Aplicar" is clicked.
    EXPECT_EQ(decimals->validator()->validate(digit, at), QValidator::Acceptable);
  }
  EXPECT_EQ(Control<QLineEdit>("EditTitle")->maxLength(), 16);
  auto* rate = Control<QSpinBox>("SpinSecToSave");
  EXPECT_EQ(rate->minimum(), 1);
  EXPECT_EQ(rate->maximum(), 36000);
  EXPECT_EQ(rate->value(), 5);
  EXPECT_TRUE(Control<QRadioButton>("RadioInstant")->isChecked());
  for (const QString n : {"1", "2"}) {
    auto* value = Control<QSpinBox>("UpDownConstValue" + n);
    EXPECT_EQ(value->minimum(), -5000);
    EXPECT_EQ(value->maximum(), 5000);
    EXPECT_EQ(Control<QLineEdit>("EditConstValue" + n)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>("EditConstTag" + n)->maxLength(), 8);
    EXPECT_EQ(Control<QLineEdit>("EditConstUnit" + n)->maxLength(), 8);
    Control<QLineEdit>("EditConstName" + n);
  }
}

TEST_F(PenSetupDialog, TheHistoryGroupFollowsItsBoxAndOnlyInstantaneousIsEverOffered) {
  // Lists the controls that follow the box. The other three mode buttons are left out and checked
  // separately, because they stay disabled even while the box is ticked.
  const QStringList group = {"LabelHistFileName", "EditHistFileName", "ButtonHistFileName", "LabelSecToSave",
                             "SpinSecToSave",     "LabelMode",        "RadioInstant"};
  // Asks every control again at each call and keeps the group's order, so one comparison with a
  // list of equal values shows whether the group switched as a whole.
  const auto state = [&] {
    QList<bool> enabled;
    for (const QString& name : group) enabled << Control<QWidget>(name)->isEnabled();
    return enabled;
  };
  const auto base = [&](const char* name) { return Control<QWidget>(name)->palette().color(QPalette::Base); };
  const QColor normal = QApplication::palette().color(QPalette::Base);
  const QColor face = QApplication::palette().color(QPalette::Button);
  // A precondition of the colour checks. If the running style used one colour for both roles, a
  // field that never changed its background would pass them all.
  ASSERT_NE(normal, face);
  auto* check = Control<QCheckBox>("CheckHistory");

  EXPECT_EQ(state(), QList<bool>(group.size(), false));
  EXPECT_EQ(base("EditHistFileName"), face);
  check->click();
  EXPECT_EQ(state(), QList<bool>(group.size(), true));
  EXPECT_EQ(base("EditHistFileName"), normal);
  EXPECT_EQ(base("SpinSecToSave"), normal);
  for (const char* other : {"RadioAverage", "RadioMinimum", "RadioMaximum"})
    EXPECT_FALSE(Control<QWidget>(other)->isEnabled()) << other;
  check->click();
  EXPECT_EQ(state(), QList<bool>(group.size(), false));
  EXPECT_EQ(base("SpinSecToSave"), face);
}

TEST_F(PenSetupDialog, TickingConstantsEnablesAndPresetsThemAndUntickingKeepsTheTexts) {
  const QStringList group = {"LabelConstDev",  "LabelConstValue", "LabelC1",        "EditConstName1",
                             "EditConstName2", "UpDownConstValue1", "EditConstTag2", "EditConstUnit1"};
  for (const QString& name : group) EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name.toStdString();
  // Typed before the tick to show that the presets write names, values and tags but leave the unit
  // alone. Set after the tick, it would prove nothing.
  Control<QLineEdit>("EditConstUnit1")->setText("bar");
  auto* check = Control<QCheckBox>("CheckConst");
  check->click();
  for (const QString& name : group) EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name.toStdString();
  EXPECT_EQ(Control<QLineEdit>("EditConstName1")->text(), "Const. 1");
  EXPECT_EQ(Control<QLineEdit>("EditConstName2")->text(), "Const. 2");
  EXPECT_EQ(Control<QSpinBox>("UpDownConstValue1")->value(), 100);
  EXPECT_EQ(Control<QSpinBox>("UpDownConstValue2")->value(), 0);
  EXPECT_EQ(Control<QLineEdit>("EditConstTag1")->text(), "Const. 1");
  EXPECT_EQ(Control<QLineEdit>("EditConstTag2")->text(), "Const. 2");
  EXPECT_EQ(Control<QLineEdit>("EditConstUnit1")->text(), "bar");
  // Differs from the preset "Const. 2", so the last check can tell a text that was kept from one
  // that was preset again or cleared when the box is unticked.
  Control<QLineEdit>("EditConstName2")->setText("Baixo");
  check->click();
  for (const QString& name : group) EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name.toStdString();
  EXPECT_EQ(Control<QLineEdit>("EditConstName2")->text(), "Baixo");
}

TEST_F(PenSetupDialog, ApplyTakesTheRowsIntoTheWindowAndShowsWhatItLeft) {
  ScopedMessageBoxes boxes;
  // Shows the dialog first, because the later check that it is not visible would otherwise hold
  // without the apply having hidden anything.
  dialog_->ShowEditor();
  Choose(1, "Sala");
  EXPECT_EQ(TypeShown(1), "K740");
  // The test picks index 1, so the list needs at least two entries. The name is then read from the
  // list instead of written out, which keeps the test independent of the driver's parameter names.
  ASSERT_GT(Parameter(1)->count(), 1);
  const QString second = Parameter(1)->itemText(1);
  Parameter(1)->setCurrentIndex(1);
  Edit("EditUnit", 1)->setText("C");
  Edit("EditDec", 1)->setText("1");
  Choose(3, "Forno");
  Edit("EditTag", 3)->setText("CHAMA");
  Control<QLineEdit>("EditTitle")->setText("Linha 2");
  Control<QCheckBox>("CheckConst")->click();
  // Has to come after the tick, which writes "Const. 2" into this field. Cleared earlier, the name
  // would be back and the second line would be applied as visible.
  Control<QLineEdit>("EditConstName2")->clear();
  Apply();

  EXPECT_TRUE(boxes.Boxes().isEmpty()) << boxes.Messages().join("\n").toStdString();
  EXPECT_EQ(window_->applied, 1);
  EXPECT_FALSE(dialog_->isVisible());
  const MonitorWindow& m = window_->model;
  EXPECT_EQ(m.Pens[0].DeviceName, "Sala");
  EXPECT_EQ(m.Pens[0].ParameterName, second.toStdString());
  EXPECT_EQ(m.Pens[0].TagLabel, second.toStdString());  // an empty tag takes the parameter's name
  EXPECT_EQ(m.Pens[0].UnitLabel, "C");
  EXPECT_EQ(m.Pens[0].Decimals, 1);
  // Compares pointers: the pen refers to the very device in the network's list, not to a copy with
  // the same label. That is also the device whose UseCount is checked further down.
  EXPECT_EQ(m.Pens[0].PenDevice, network_.Devices.FindByName("Sala"));
  EXPECT_EQ(m.Pens[1].DeviceName, "Nenhum");
  EXPECT_EQ(m.Pens[2].DeviceName, "Forno");
  EXPECT_EQ(m.Pens[2].TagLabel, "CHAMA");
  EXPECT_EQ(m.Title, "Linha 2");
  EXPECT_TRUE(m.ChartTimerRunning);
  EXPECT_TRUE(m.Constants[0].Visible);
  EXPECT_FALSE(m.Constants[1].Visible);  // no name: the line is off
  // The 100 was never typed. It is the preset the tick gave to the first line, carried through the
  // apply into the shared constant lines.
  EXPECT_EQ(lines_.GetValue(0), 100);
  EXPECT_EQ(lines_.GetTag(0), "Const. 1");
  EXPECT_FALSE(lines_.GetEnabled(1));
  EXPECT_EQ(network_.Devices.FindByName("Sala")->UseCount, 1);
  // The link starts closed in the fixture, so a true value here can have come from the apply
  // calling OpenLink.
  EXPECT_TRUE(linkOpen_);

  // Shown again from the window, as its activation does: the rows as applied.
  dialog_->FillFromEditedWindow();
  EXPECT_EQ(Device(1)->currentText(), "Sala");
  EXPECT_EQ(Parameter(1)->currentText(), second);
  // The field was left empty before the apply. It now shows the parameter's name because the
  // window stored that name as the tag, and the dialog is filled from the window.
  EXPECT_EQ(Edit("EditTag", 1)->text(), second);
  EXPECT_EQ(Edit("EditDec", 1)->text(), "1");
  EXPECT_EQ(Edit("EditDec", 3)->text(), "");  // 0 shows empty
  EXPECT_EQ(Device(2)->currentIndex(), 0);
  EXPECT_EQ(Control<QLineEdit>("EditTitle")->text(), "Linha 2");
}

TEST_F(PenSetupDialog, ALongerTextGivenToAFieldStaysWholeAndTypingKeepsItsLimit) {
  // The window's tag took a long parameter name; its title and the constants came from a file.
  MonitoringSetup setup;
  // Each text is longer than its field's typing limit: the tag has 19 characters against 8, the
  // unit 10 against 8, the title 19 against 16, and the constant's tag and unit 11 and 13 against
  // 8.
  setup.Pens[0].DeviceName = "Forno";
  setup.Pens[0].ParameterName = "Entrada Analógica 1";
  setup.Pens[0].Tag = "Entrada Analógica 1";
  setup.Pens[0].Unit = "Unidades/s";
  setup.Title = "Linha de produção 1";
  setup.Constants = true;
  setup.ConstantLines[0] = {true, 800, "Limite alto", "Graus Celsius", "Limite"};
  dialog_->ShowLoadedSetup(setup);
  // The whole text is compared as UTF-8, while the limit is compared with QString::size. Accented
  // letters take two bytes but count once there, so the two numbers must not be mixed.
  const struct {
    const char* field;
    std::string whole;
    int limit;
  } cases[] = {
      {"EditTag1", "Entrada Analógica 1", 8},  {"EditUnit1", "Unidades/s", 8},
      {"EditTitle", "Linha de produção 1", 16}, {"EditConstTag1", "Limite alto", 8},
      {"EditConstUnit1", "Graus Celsius", 8},
  };
  // Sends one key press per character, so the text passes through the field's own typing rules,
  // which a setText call from the test would not exercise. The inserted character comes from the
  // event's text; the key code is the same for all of them.
  const auto type = [](QLineEdit* field, const QString& keys) {
    for (const QChar c : keys) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    QLineEdit* field = Control<QLineEdit>(c.field);
    EXPECT_EQ(field->text().toStdString(), c.whole);
    field->setFocus();
    // Puts the cursor behind the last character without a selection. With the text selected, the
    // "x" would replace it, and the check that the overlong text does not grow would fail for the
    // wrong reason.
    field->end(false);
    type(field, "x");  // no longer than it was
    EXPECT_EQ(field->text().toStdString(), c.whole);
    // The first letter replaces the selected text, and the following ones run into the limit. 26
    // letters exceed both limits in the table, so the title ends at 16 characters and the other
    // fields at 8.
    field->selectAll();
    type(field, "abcdefghijklmnopqrstuvwxyz");  // typed anew: held to the limit again
    EXPECT_EQ(field->text().size(), c.limit);
  }
  // What the user did not edit is applied whole.
  dialog_->ShowLoadedSetup(setup);
  // Read after the setup was loaded again, because the typing above replaced the long texts. It
  // shows that the content comes with the full strings and is not cut to the typing limits.
  const PenSetupContent content = dialog_->Content();
  EXPECT_EQ(content.Setup.Pens[0].Tag, "Entrada Analógica 1");
  EXPECT_EQ(content.Setup.Title, "Linha de produção 1");
  EXPECT_EQ(content.Setup.ConstantLines[0].Unit, "Graus Celsius");
}

TEST_F(PenSetupDialog, APortThatDoesNotOpenIsNamedAndTheDialogCloses) {
  ScopedMessageBoxes boxes;
  linkOpens_ = false;
  dialog_->ShowEditor();
  Choose(2, "Sala");
  Apply();
  // COM3 comes from the port number 3 in the fixture's environment. It is the single message
  // expected: the pens themselves were applied without complaint before the link was tried.
  EXPECT_EQ(boxes.Messages(), QStringList{QString::fromUtf8("A Porta Serial COM3 está em uso ou é inexistente")});
  EXPECT_FALSE(dialog_->isVisible());
  // What came before the link stays applied.
  EXPECT_EQ(window_->applied, 1);
  EXPECT_EQ(window_->model.Pens[1].DeviceName, "Sala");
  EXPECT_TRUE(window_->model.ChartTimerRunning);
}

TEST_F(PenSetupDialog, DecimalsOutOfRangeRefuseTheWholeApplyAndThePollRunsAsBefore) {
  ScopedMessageBoxes boxes;
  // With automatic communication off, the poll has to come back to the value it had before the
  // apply. Both starting values are tried, because one alone could not tell a restored flag from
  // one that is simply set or cleared.
  env_.AutoComm = false;
  for (const bool pollWas : {false, true}) {
    SCOPED_TRACE(pollWas);
    // The recorder lives across both rounds. Without clearing it, the second round would also find
    // the first round's message.
    boxes.Clear();
    poll_.SetPollEnabled(pollWas);
    dialog_->ShowEditor();
    Choose(1, "Sala");
    Choose(2, "Forno");
    // One digit, so the field's validator lets it in, but above the highest allowed value of 3.
    // The apply is the place that refuses it.
    Edit("EditDec", 2)->setText("4");
    Apply();
    EXPECT_EQ(boxes.Messages(), QStringList{QString::fromUtf8("Posição do Ponto Decimal deve estar entre 0 e 3!")});
    EXPECT_TRUE(dialog_->isVisible());
    // Pen 1's own row was valid. It is still "Nenhum" because the bad decimals of pen 2 refuse all
    // rows together; the use count and the chart timer below confirm that nothing was half
    // applied.
    EXPECT_EQ(window_->model.Pens[0].DeviceName, "Nenhum");
    EXPECT_EQ(network_.Devices.FindByName("Sala")->UseCount, 0);
    EXPECT_FALSE(window_->model.ChartTimerRunning);
    EXPECT_EQ(poll_.GetPollEnabled(), pollWas);
    EXPECT_EQ(Edit("EditDec", 2)->text(), "4");  // the field stays to be put right
  }
}

TEST_F(PenSetupDialog, AHistoryNameWithInvalidCharactersIsRepairedOnYesAndNothingElseHappens) {
  fixture::ScratchFolder scratch;
  ScopedMessageBoxes boxes;
  dialog_->ShowEditor();
  Choose(1, "Sala");
  Control<QCheckBox>("CheckHistory")->click();
  auto* field = Control<QLineEdit>("EditHistFileName");
  // The bad characters are in the file's name and not in the folder. The expected repair can
  // therefore check two things at once: "|" and "*" become "_", and the path separators stay.
  const QString typed = QString::fromStdString(scratch.Path()) + "/a|b*c";

  field->setText(typed);
  // Queues a No for the next question. The later applies queue nothing and get the recorder's
  // default answer, which is Yes.
  boxes.Answer({false});
  Apply();
  ASSERT_EQ(boxes.Boxes().size(), 1);
  EXPECT_TRUE(boxes.Boxes()[0].question);
  EXPECT_EQ(boxes.Boxes()[0].caption, QString::fromUtf8("Atenção"));
  EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8("Nome do arquivo de histórico possui caracteres inválidos.\n "
                                                     "Substituir caracteres inválidos por _ ?"));
  EXPECT_EQ(field->text(), typed);

  boxes.Clear();
  Apply();  // Yes
  EXPECT_EQ(boxes.Questions().size(), 1);
  EXPECT_EQ(field->text(), QString::fromStdString(scratch.Path()) + "/a_b_c");
  // The repair ends this apply. The field holds the new name, but no pen is taken and no recorder
  // exists until the user applies once more.
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(window_->model.Recorder, nullptr);
  EXPECT_EQ(window_->model.Pens[0].DeviceName, "Nenhum");

  boxes.Clear();
  Apply();  // the repaired name records
  EXPECT_TRUE(boxes.Boxes().isEmpty()) << boxes.Messages().join("\n").toStdString();
  ASSERT_NE(window_->model.Recorder, nullptr);
  EXPECT_EQ(window_->model.Caption, scratch.Path() + "/a_b_c - Monitoração e Aquisição");
}

TEST_F(PenSetupDialog, AnExistingHistoryFileAsksToContinueRestartOrCancel) {
  fixture::ScratchFolder scratch;
  ScopedMessageBoxes boxes;
  // Plain text that no history writer would produce, so reading the file later tells whether it
  // was left alone after Cancel or started anew after No.
  fixture::WriteText(scratch.File("dados.hst"), "not yet a history");
  dialog_->ShowEditor();
  Choose(1, "Sala");
  Control<QCheckBox>("CheckHistory")->click();
  // Entered without its extension although the file on disk is "dados.hst". The question can
  // appear just because the extension is added before the apply looks for an existing file.
  Control<QLineEdit>("EditHistFileName")->setText(QString::fromStdString(scratch.File("dados")));
  // Differs from the default of 5, so the recorder's rate further down proves that the field's
  // value was used.
  Control<QSpinBox>("SpinSecToSave")->setValue(12);

  boxes.AnswerWithCancel({Reply::Cancel});
  Apply();
  ASSERT_EQ(boxes.Boxes().size(), 1);
  EXPECT_EQ(boxes.Boxes()[0].caption, QString::fromUtf8("Confirmação"));
  EXPECT_EQ(boxes.Boxes()[0].text,
            QString::fromUtf8("Arquivo já existe! Continuar ao final do arquivo? Para continuar ao final do arquivo "
                              "clique <Yes>. Para reiniciar os dados no arquivo clique <No>"));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(window_->model.Recorder, nullptr);
  EXPECT_EQ(window_->model.Pens[0].DeviceName, "Nenhum");
  EXPECT_EQ(fixture::ReadText(scratch.File("dados.hst")), "not yet a history");

  // No: the file is started anew.
  boxes.Clear();
  boxes.AnswerWithCancel({Reply::No});
  Apply();
  EXPECT_EQ(boxes.Questions().size(), 1);
  ASSERT_NE(window_->model.Recorder, nullptr);
  EXPECT_EQ(window_->model.Recorder->Rate(), 12);
  EXPECT_NE(fixture::ReadText(scratch.File("dados.hst")), "not yet a history");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(dialog_->ContinueHistory());
}

TEST_F(PenSetupDialog, ChangedPensOnAContinuedHistoryWarnAndKeepTheRecorder) {
  fixture::ScratchFolder scratch;
  ScopedMessageBoxes boxes;
  dialog_->ShowEditor();
  Choose(1, "Sala");
  Control<QCheckBox>("CheckHistory")->click();
  // No such file exists yet in the new scratch folder, so this first apply starts recording
  // without asking anything.
  Control<QLineEdit>("EditHistFileName")->setText(QString::fromStdString(scratch.File("linha.hst")));
  Apply();
  ASSERT_NE(window_->model.Recorder, nullptr);
  // Keeps the address to compare it after the next apply. The model owns the recorder, so this
  // pointer is compared and never followed.
  const HistoryFile* recorder = window_->model.Recorder.get();

  // The monitoring file's loader goes on with the file; the user changes a pen.
  dialog_->SetContinueHistory(true);
  dialog_->FillFromEditedWindow();
  dialog_->ShowEditor();
  Choose(2, "Forno");
  Apply();
  // Exactly one box, and not a question: with the history being continued, the warning about the
  // pens takes the place of the question on what to do with the existing file.
  ASSERT_EQ(boxes.Boxes().size(), 1);
  EXPECT_FALSE(boxes.Boxes()[0].question);
  EXPECT_EQ(boxes.Boxes()[0].caption, QString::fromUtf8("Atenção"));
  EXPECT_EQ(boxes.Boxes()[0].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes.Boxes()[0].text,
            QString::fromUtf8("Houve mudança nas penas. O arquivo histórico não pode ser utilizado com esta "
                              "alteração. Reinicie o histórico."));
  EXPECT_EQ(window_->model.Recorder.get(), recorder);
  // The warning ends the continuation, so the flag is off afterwards. The changed pen is applied
  // all the same, and recording stays with the object it had before.
  EXPECT_FALSE(dialog_->ContinueHistory());
  EXPECT_EQ(window_->model.Pens[1].DeviceName, "Forno");
}

// A recorder whose pens change: "Criar novo arquivo histórico?" is asked once the pens are applied, so
// after what the pens had to say.
TEST_F(PenSetupDialog, TheNewHistoryQuestionComesAfterThePensAreApplied) {
  fixture::ScratchFolder scratch;
  dialog_->ShowEditor();
  Choose(1, "Sala");
  Choose(2, "Forno");
  Control<QCheckBox>("CheckHistory")->click();
  Control<QLineEdit>("EditHistFileName")->setText(QString::fromStdString(scratch.File("linha.hst")));
  Apply();
  ASSERT_NE(window_->model.Recorder, nullptr);

  // The second pen's device is no longer found by its label; the history goes to another file.
  ostrevia::Device* forno = network_.Devices.FindByName("Forno");
  ASSERT_NE(forno, nullptr);
  // Renames the device itself and leaves the network table as it was. The row still names "Forno",
  // but FindByName no longer finds it, which brings up the "not found" message during the apply.
  forno->Name = "Forno antigo";
  dialog_->FillFromEditedWindow();
  dialog_->ShowEditor();
  Control<QLineEdit>("EditHistFileName")->setText(QString::fromStdString(scratch.File("outra.hst")));
  // Declared after the first apply, which ran under the fixture's own guard. The two hooks below
  // replace its handlers and write to the same list, because the order between a message and a
  // question is what this test is about.
  ScopedMessageBoxes boxes(false);
  QStringList order;
  bool pensAppliedWhenAsked = false;
  MessageBoxes().message = [&](QWidget*, const QString&, const QString& text, MessageIcon) { order << text; };
  MessageBoxes().question = [&](QWidget*, const QString&, const QString& text) {
    order << text;
    // Evaluated inside the question, since after the apply it would say nothing about the order.
    // "----" and the disabled setting are the marks left on pen 2 once its missing device has been
    // dealt with.
    pensAppliedWhenAsked = window_->model.Pens[1].ValueText == "----" && !window_->model.Settings[1].Enabled;
    return false;
  };
  Apply();
  EXPECT_EQ(order, (QStringList{QString::fromUtf8("Dispositivo não encontrado"),
                                QString::fromUtf8("Criar novo arquivo histórico?")}));
  EXPECT_TRUE(pensAppliedWhenAsked);
}

// A closed parameter list shows its choice whole: "Entrada Analógica 1" ... "8" can be told apart.
TEST_F(PenSetupDialog, AClosedParameterListShowsTheWholeName) {
  dialog_->ShowEditor();
  Choose(1, "Forno");
  QComboBox* list = Parameter(1);
  ASSERT_GT(list->count(), 1);
  for (int i = 0; i < list->count(); ++i) {
    list->setCurrentIndex(i);
    // A changed choice may ask for a new layout, and Qt posts such requests instead of running
    // them at once. Without delivering them, the width measured below could belong to the previous
    // entry.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    // QComboBox::initStyleOption is protected, so the option is filled by hand. The edit-field
    // part of the control excludes the drop-down arrow, and the name has to fit into what remains.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.currentText = list->currentText();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(list->currentText()))
        << list->currentText().toStdString();
  }
}

TEST_F(PenSetupDialog, CloseWithNoPenAsksTheWindowToCloseAndOtherwiseHides) {
  dialog_->ShowEditor();
  Control<QPushButton>("ButtonClose")->click();
  EXPECT_EQ(window_->closeRequests, 1);
  EXPECT_TRUE(dialog_->isVisible());  // the window's close hides it, once its question is answered

  // Picked in row 2, where a logger does not bring up the offer to fill all rows. One chosen
  // device is enough to change what the close button does.
  Choose(2, "Log");
  Control<QPushButton>("ButtonClose")->click();
  EXPECT_EQ(window_->closeRequests, 1);
  EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(PenSetupDialog, HidingEmptiesTheRowsAndTheTitleAndRunsTheMainWindowsRule) {
  int afterHide = 0;
  dialog_->afterHide = [&] { ++afterHide; };
  dialog_->ShowEditor();
  Choose(1, "Log");  // a logger: the filling is offered, and refused
  Choose(4, "Sala");
  Edit("EditTag", 4)->setText("T");
  Edit("EditUnit", 4)->setText("U");
  Edit("EditDec", 4)->setText("2");
  Control<QLineEdit>("EditTitle")->setText("Sala 4");
  dialog_->HideEditor();
  EXPECT_EQ(afterHide, 1);
  for (int pen = 1; pen <= kMonitorPens; ++pen) {
    SCOPED_TRACE(pen);
    EXPECT_EQ(TypeShown(pen), "");
    EXPECT_EQ(Parameter(pen)->count(), 0);
    EXPECT_EQ(Edit("EditTag", pen)->text(), "");
    EXPECT_EQ(Edit("EditUnit", pen)->text(), "");
  }
  EXPECT_EQ(Control<QLineEdit>("EditTitle")->text(), "");
  EXPECT_EQ(Device(4)->currentText(), "Sala");
  EXPECT_EQ(Edit("EditDec", 4)->text(), "2");
}

TEST_F(PenSetupDialog, ChoosingALoggerForPen1OffersToFillEveryRow) {
  ScopedMessageBoxes boxes(false);
  dialog_->ShowEditor();
  // The question comes with row 1 filled: the logger's type and its parameters are on show.
  QString typeWhenAsked;
  // Stays at -1 if the question never comes, which sets that case apart from a question asked over
  // an empty list.
  int parametersWhenAsked = -1;
  // The replacement reads the dialog's state and then passes the call on to this saved handler.
  // Without passing it on, the question would be neither recorded nor answered.
  const auto recorded = MessageBoxes().question;
  MessageBoxes().question = [&](QWidget* parent, const QString& caption, const QString& text) {
    typeWhenAsked = TypeShown(1);
    parametersWhenAsked = Parameter(1)->count();
    return recorded(parent, caption, text);
  };
  Choose(1, "Log");
  EXPECT_EQ(typeWhenAsked, "Murlentrack");
  EXPECT_GT(parametersWhenAsked, 0);
  EXPECT_EQ(boxes.Questions(),
            QStringList{QString::fromUtf8("Preencher todos os parâmetros para o Murlentrack? O Murlentrack deverá "
                                          "estar conectado e energizado.")});
  EXPECT_EQ(TypeShown(1), "Murlentrack");
  EXPECT_EQ(Parameter(1)->currentText(), "Canal 1");
  EXPECT_EQ(Device(2)->currentIndex(), 0);  // No: nothing else changes

  // Yes with a port that does not open: each read says so; the progress window is gone at the end.
  boxes.Clear();
  boxes.Answer({true});
  linkOpens_ = false;
  // A combo box reports a change of index, not a repeated choice. "Log" is still selected from the
  // first half, so choosing it again without this step would not start the filling.
  Choose(1, "Nenhum");
  Choose(1, "Log");
  // Boxes counts the question as well, while Messages leaves it out. With the question at
  // Boxes()[0], two messages guarantee that Boxes()[2], the warning, exists.
  ASSERT_GE(boxes.Messages().size(), 2);
  EXPECT_EQ(boxes.Messages()[0],
            QString::fromUtf8("A porta está em uso ou inexistente! Não foi possível realizar leitura de tags internos!"));
  EXPECT_EQ(boxes.Boxes()[2].caption, QString::fromUtf8("Atenção"));
  EXPECT_EQ(boxes.Boxes()[2].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes.Boxes()[2].text, QString::fromUtf8("Não há canais ativos neste dispositivo!"));
  EXPECT_FALSE(progress_.isVisible());
  // Row 1 loses its device too: no channel was read as active, so there is none to assign to it.
  for (int pen = 1; pen <= kMonitorPens; ++pen) EXPECT_EQ(Device(pen)->currentIndex(), 0) << pen;
}

TEST_F(PenSetupDialog, TheDeviceListsFollowANetworkApply) {
  Choose(1, "Log");
  Choose(2, "Sala");
  Choose(3, "Forno");
  // The new table moves the labels, drops "Sala", adds "Nova" and gives "Log" another type. A
  // choice kept by position would go wrong: "Log" moves from entry 1 to 2 and "Forno" from 3 to 1.
  SetRows({{"4", "Vextrano", "Forno"}, {"1", "K740", "Log"}, {"5", "K740", "Nova"}});
  ASSERT_TRUE(network_.Apply().ok);
  for (int pen = 1; pen <= kMonitorPens; ++pen)
    EXPECT_EQ(Items(Device(pen)), (QStringList{"Nenhum", "Forno", "Log", "Nova"})) << pen;
  EXPECT_EQ(Device(1)->currentText(), "Log");
  EXPECT_EQ(TypeShown(1), "K740");  // the type follows the row
  EXPECT_EQ(Device(2)->currentIndex(), 0);  // "Sala" left the network
  EXPECT_EQ(TypeShown(2), "");
  EXPECT_EQ(Device(3)->currentText(), "Forno");

  // The list still names the logger's channels; it is filled again when the device list gets the focus.
  EXPECT_EQ(Parameter(1)->itemText(0), "Canal 1");
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(Device(1), &focus);
  // Takes the expected list from the same rule the dialog's rows follow, with nothing remembered,
  // so the first parameter is the choice. This avoids writing the driver's names into the test.
  const ParameterChoice k740 = ParameterChoiceOf(network_.Devices, network_.Config.Table, "Log", "");
  ASSERT_FALSE(k740.Parameters.empty());
  EXPECT_EQ(Parameter(1)->count(), static_cast<int>(k740.Parameters.size()));
  EXPECT_EQ(Parameter(1)->currentText().toStdString(), k740.Parameters.front());
}

TEST_F(PenSetupDialog, TheFileChooserFillsTheFieldUnlessCancelledAndF1AsksForHelp) {
  QStringList asked;
  QString answer = "/tmp/caldeira.hst";
  // Stands in for the system's file dialog. It captures answer by reference, so the test changes
  // the outcome later by changing that variable; an empty string means the user cancelled.
  dialog_->chooseHistoryFile = [&](const QString& title, const QString& filter, const QString& suffix) {
    asked << title << filter << suffix;
    return answer;
  };
  // The chooser's button is disabled until the history box is ticked, and clicking a disabled
  // button would call nothing.
  Control<QCheckBox>("CheckHistory")->click();
  auto* field = Control<QLineEdit>("EditHistFileName");
  field->setText("antes");
  Control<QPushButton>("ButtonHistFileName")->click();
  EXPECT_EQ(asked, (QStringList{QString::fromUtf8("Arquivo Histórico"), "Arquivo Ostrevia|*.hst|Todos os Arquivos|*.*",
                                "hst"}));
  EXPECT_EQ(field->text(), "/tmp/caldeira.hst");
  answer.clear();
  field->setText("antes");
  Control<QPushButton>("ButtonHistFileName")->click();
  EXPECT_EQ(field->text(), "antes");

  int help = 0;
  dialog_->showHelp = [&] { ++help; };
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(dialog_.get(), &f1);
  EXPECT_EQ(help, 1);
}

TEST_F(PenSetupDialog, TakesItsTextsAndMessagesFromTheTranslation) {
  fixture::ScratchFolder scratch;
  // Every line not filled below is an empty translation. An empty line still replaces the built-in
  // text, which is why LabelTag shows nothing further down instead of "Tag".
  std::vector<std::string> lines(307, "");
  lines[128] = "Pens";
  lines[144] = "Pen";
  lines[151] = "&Apply";
  lines[90] = "None";
  lines[156] = "Decimals 0 to 3!";
  lines[291] = "Low";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  TFormConfMonitor translated(env_, network_, progress_);
  // The translation is shared by the whole program, so it is cleared at once to keep it out of
  // other tests. The checks below then also show that the dialog took its texts while it was built
  // and does not look them up later.
  ProgramTranslation().Clear();
  network_.AfterApply.pop_back();

  EXPECT_EQ(translated.windowTitle(), "Pens:");
  EXPECT_EQ(Find<QLabel>(translated, "LabelP3")->text(), "Pen 3");
  EXPECT_EQ(Find<QPushButton>(translated, "ButtonApply")->text(), "&Apply");
  EXPECT_EQ(Find<QLabel>(translated, "LabelC2")->text(), "Low");
  EXPECT_EQ(Find<QLabel>(translated, "LabelTag")->text(), "");
  auto* device = Find<QComboBox>(translated, "ComboDevNamePen1");
  EXPECT_EQ(device->itemText(0), "None");
  translated.SetEditedWindow(window_.get());
  EXPECT_EQ(translated.windowTitle(), QString::fromUtf8("Pens - Monitoração 1"));

  // The message comes from the table; the pen chosen as "None" is a pen without a device.
  ScopedMessageBoxes boxes;
  Find<QLineEdit>(translated, "EditDec1")->setText("9");
  Find<QPushButton>(translated, "ButtonApply")->click();
  EXPECT_EQ(boxes.Messages(), QStringList{"Decimals 0 to 3!"});
  boxes.Clear();
  Find<QLineEdit>(translated, "EditDec1")->clear();
  Find<QPushButton>(translated, "ButtonApply")->click();
  EXPECT_TRUE(boxes.Messages().isEmpty());
  // "None" is what the list shows. The model still gets the fixed name "Nenhum", so what is stored
  // for a pen without a device does not depend on the language.
  EXPECT_EQ(window_->model.Pens[0].DeviceName, "Nenhum");
}

}  // namespace
}  // namespace ostrevia
