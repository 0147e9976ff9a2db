// The single-pen dialog over its edit: its controls and texts, the enable rules while the user clicks,
// the Load/Edit round trip, the keys of the limit fields, OK refused or accepted, Alt+R and the colour
// chooser, and its texts from the translation.
#include "monitor/pen_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "base/translation.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "ui/colour_swatch.h"
#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

using fixture::Find;

QCheckBox* Box(QObject& dialog, const char* name) { return Find<QCheckBox>(dialog, name); }
QLineEdit* Field(QObject& dialog, const char* name) { return Find<QLineEdit>(dialog, name); }

// A shown pen, red, dotted at width 1, sound on, a Lo alarm at -5 that latches, an unticked Hi at 12,5.
PenEdit SampleEdit() {
  PenEdit e;
  e.SeriesVisible = true;
  e.Enabled = true;
  // In a TColor red is the lowest byte, so 0x000000FF is red and the other sample's 0x00FF0000 is
  // blue.
  e.Colour = 0x000000FF;
  e.Width = 1;
  e.Dotted = true;
  e.Sound = true;
  e.LoEnabled = true;
  e.LoText = "-5";
  e.HiEnabled = false;
  e.HiText = "12,5";
  e.Recognize = true;
  return e;
}

// Every field the other way round.
PenEdit OtherEdit() {
  PenEdit e;
  e.SeriesVisible = false;
  e.Enabled = false;
  e.Colour = 0x00FF0000;
  e.Width = 4;
  e.Dotted = false;
  e.Sound = false;
  e.LoEnabled = false;
  e.LoText = "";
  e.HiEnabled = true;
  // The E could not be typed into a limit field, but it is how a very large stored limit is
  // written, so a loaded text must get past the key filter.
  e.HiText = "1E20";
  e.Recognize = false;
  return e;
}

void ExpectSameEdit(const PenEdit& a, const PenEdit& b) {
  EXPECT_EQ(a.SeriesVisible, b.SeriesVisible);
  EXPECT_EQ(a.Enabled, b.Enabled);
  EXPECT_EQ(a.Colour, b.Colour);
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.Dotted, b.Dotted);
  EXPECT_EQ(a.Sound, b.Sound);
  EXPECT_EQ(a.LoEnabled, b.LoEnabled);
  EXPECT_EQ(a.LoText, b.LoText);
  EXPECT_EQ(a.HiEnabled, b.HiEnabled);
  EXPECT_EQ(a.HiText, b.HiText);
  EXPECT_EQ(a.Recognize, b.Recognize);
}

// The colour chooser replaced for the life of the fixture: answers `answer` and notes what it was given.
struct ScriptedChooser {
  // No value stands for a user who cancels the chooser.
  std::optional<TColor> answer;
  std::vector<TColor> initials;
  ColourSwatch::Chooser previous;
  ScriptedChooser() {
    // The callback holds this object's address, so the fixture must outlive each chooser call; the
    // destructor then puts the previous chooser back.
    previous = ColourSwatch::SetChooser([this](TColor initial, QWidget*) {
      initials.push_back(initial);
      return answer;
    });
  }
  ~ScriptedChooser() { ColourSwatch::SetChooser(previous); }
};

TEST(PenDialog, HasItsControlsWithTheirTextsAndDefaults) {
  TFormPenConf dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Configuração da Pena"));
  EXPECT_TRUE(dialog.isModal());
  const std::pair<const char*, const char*> boxes[] = {
      {"CheckPenEnable", "Habilita &Pena"}, {"CheckPenDot", "Linha Pontilhada"}, {"CheckSound", "&Som"},
      {"CheckAlrLo", "Alarme &Lo:"},        {"CheckAlrHi", "Alarme &Hi:"},      {"ckRecognizeAlarm", "Reconhecer &Alarmes"}};
  for (const auto& [name, text] : boxes) {
    EXPECT_EQ(Box(dialog, name)->text(), QString::fromUtf8(text)) << name;
    EXPECT_FALSE(Box(dialog, name)->isChecked()) << name;
  }
  EXPECT_EQ(Find<QLabel>(dialog, "LabelColor")->text(), "Co&r:");
  Find<ColourSwatch>(dialog, "ShapeColorPen");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelPenWidth")->text(), "Largura");
  EXPECT_EQ(Find<QSpinBox>(dialog, "UpDownWidth")->minimum(), 1);
  // EditPenWidth is the text field that shows the value of the spin box UpDownWidth, so it starts
  // at the minimum of 1.
  EXPECT_EQ(Field(dialog, "EditPenWidth")->text(), "1");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "&OK");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancel");

  // At creation each limit field follows its (unticked) box.
  EXPECT_FALSE(Field(dialog, "EditAlrLo")->isEnabled());
  EXPECT_FALSE(Field(dialog, "EditAlrHi")->isEnabled());
  EXPECT_FALSE(Box(dialog, "ckRecognizeAlarm")->isEnabled());
  EXPECT_TRUE(Box(dialog, "CheckPenDot")->isEnabled());
}

TEST(PenDialog, LoadAndEditGiveBackEveryControl) {
  TFormPenConf dialog;
  // The first sample comes again at the end so that the controls must also change back; a control
  // that a load leaves untouched shows up in one of the rounds.
  for (const PenEdit& sample : {SampleEdit(), OtherEdit(), SampleEdit()}) {
    dialog.Load(sample);
    ExpectSameEdit(dialog.Edit(), sample);
  }
  EXPECT_EQ(Field(dialog, "EditAlrLo")->text(), "-5");
  EXPECT_EQ(Field(dialog, "EditAlrHi")->text(), "12,5");
  EXPECT_EQ(Find<ColourSwatch>(dialog, "ShapeColorPen")->colour(), 0x000000FFu);
}

TEST(PenDialog, TheLoadEnablesTheControlsItsEditAllows) {
  TFormPenConf dialog;
  auto enabled = [&](const char* name) { return Find<QWidget>(dialog, name)->isEnabled(); };
  // Lo is ticked and Hi is not, so of the two limit fields just Lo's is open, while the latch box
  // needs one of the two alarms. Width 1 allows the dotted line.
  dialog.Load(SampleEdit());
  EXPECT_TRUE(enabled("ShapeColorPen"));
  EXPECT_TRUE(enabled("CheckAlrLo"));
  EXPECT_TRUE(enabled("CheckAlrHi"));
  EXPECT_TRUE(enabled("EditAlrLo"));
  EXPECT_FALSE(enabled("EditAlrHi"));
  EXPECT_TRUE(enabled("ckRecognizeAlarm"));
  EXPECT_TRUE(enabled("CheckPenDot"));

  dialog.Load(OtherEdit());  // a hidden series, the Hi alarm only, width 4
  EXPECT_FALSE(enabled("ShapeColorPen"));
  EXPECT_FALSE(enabled("CheckAlrLo"));
  EXPECT_FALSE(enabled("CheckAlrHi"));
  // A limit field follows its own box's tick, not the box's enabled state: Hi stays editable here
  // although its box is disabled with the hidden series.
  EXPECT_FALSE(enabled("EditAlrLo"));
  EXPECT_TRUE(enabled("EditAlrHi"));
  EXPECT_TRUE(enabled("ckRecognizeAlarm"));
  EXPECT_FALSE(enabled("CheckPenDot"));

  // A pen that latches without an alarm (as a set-up file may give it) shows the box ticked but
  // disabled; the boxes' rules do not run for what the load does not change.
  PenEdit latched = OtherEdit();
  latched.HiEnabled = false;
  latched.Recognize = true;
  // The previous load left Hi ticked and the latch unticked, so this one changes both boxes at
  // once. The clearing that follows a click on the last alarm must not happen here.
  dialog.Load(latched);
  EXPECT_FALSE(enabled("ckRecognizeAlarm"));
  EXPECT_TRUE(Box(dialog, "ckRecognizeAlarm")->isChecked());
}

TEST(PenDialog, ClicksFollowTheEnableRules) {
  TFormPenConf dialog;
  // Both alarms start off and the latch unticked, so each alarm change below comes from a click.
  PenEdit edit = SampleEdit();
  edit.LoEnabled = false;
  edit.Recognize = false;
  dialog.Load(edit);
  QCheckBox* lo = Box(dialog, "CheckAlrLo");
  QCheckBox* hi = Box(dialog, "CheckAlrHi");
  QCheckBox* recognize = Box(dialog, "ckRecognizeAlarm");
  ASSERT_FALSE(recognize->isEnabled());

  lo->click();
  EXPECT_TRUE(Field(dialog, "EditAlrLo")->isEnabled());
  EXPECT_TRUE(recognize->isEnabled());
  recognize->click();
  hi->click();
  EXPECT_TRUE(Field(dialog, "EditAlrHi")->isEnabled());
  lo->click();  // the Hi alarm keeps the box enabled and ticked
  EXPECT_FALSE(Field(dialog, "EditAlrLo")->isEnabled());
  EXPECT_TRUE(recognize->isEnabled());
  EXPECT_TRUE(recognize->isChecked());
  hi->click();  // both off: disabled and cleared
  EXPECT_FALSE(Field(dialog, "EditAlrHi")->isEnabled());
  EXPECT_FALSE(recognize->isEnabled());
  EXPECT_FALSE(recognize->isChecked());
  EXPECT_FALSE(dialog.Edit().Recognize);
  lo->click();  // enabled again, not ticked again
  EXPECT_TRUE(recognize->isEnabled());
  EXPECT_FALSE(recognize->isChecked());

  // Width 3 with "Linha Pontilhada" ticked: the box is disabled but keeps its tick for OK.
  QCheckBox* dotted = Box(dialog, "CheckPenDot");
  ASSERT_TRUE(dotted->isChecked());
  auto* width = Find<QSpinBox>(dialog, "UpDownWidth");
  // Width 2 is the first at which the dotted line is not offered; going back to 1 offers it again.
  width->setValue(2);
  EXPECT_FALSE(dotted->isEnabled());
  width->setValue(3);
  EXPECT_FALSE(dotted->isEnabled());
  EXPECT_TRUE(dialog.Edit().Dotted);
  EXPECT_EQ(dialog.Edit().Width, 3);
  width->setValue(1);
  EXPECT_TRUE(dotted->isEnabled());
}

TEST(PenDialog, LimitFieldsDropTheKeysALimitCannotHold) {
  TFormPenConf dialog;
  dialog.Load(SampleEdit());
  QLineEdit* field = Field(dialog, "EditAlrLo");
  field->clear();
  // Key by key: 1 stays, a is dropped, the minus stays although it is not in front, the point is
  // dropped, the comma and 5 stay, then the space, the second minus and e are dropped. The filter
  // looks at single keys, not at whether the whole text is a number.
  QTest::keyClicks(field, "1a-.,5 -e");
  EXPECT_EQ(field->text(), "1-,5");
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "1-");
  QTest::keyClick(field, Qt::Key_Home);
  QTest::keyClick(field, Qt::Key_Minus);  // still one minus in the field
  EXPECT_EQ(field->text(), "1-");
  // With the old minus removed, the same key at the front is accepted, so the refusal above came
  // from the minus in the field and not from the cursor's place.
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Home);
  QTest::keyClick(field, Qt::Key_Minus);
  EXPECT_EQ(field->text(), "-1");
  // Ctrl and Alt together do not count as Alt+R, and a typed R is no limit key, so nothing
  // changes.
  QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);  // types, as AltGr does
  EXPECT_EQ(field->text(), "-1");

  // The other fields take any key.
  QLineEdit* width = Field(dialog, "EditPenWidth");
  // Selecting first makes the 7 replace the 1 instead of joining it.
  width->selectAll();
  QTest::keyClicks(width, "7");
  EXPECT_EQ(Find<QSpinBox>(dialog, "UpDownWidth")->value(), 7);
}

TEST(PenDialog, ARefusedOkSaysWhyAndClosesAsCancelled) {
  struct Case {
    bool lo;
    const char* loText;
    bool hi;
    const char* hiText;
    const char* message;  // empty: accepted
    MessageIcon icon;
  };
  // 5- and 0- have their minus in the wrong place and get the dialog's own message. A lone - fails
  // later, when the field is read as a number, even with its alarm unticked, and that message
  // carries the error icon. Equal limits and empty fields are accepted.
  const Case cases[] = {
      {true, "10", true, "5", "O alarme Lo deve ter valor inferior ao do alarme Hi!", MessageIcon::None},
      {true, "5-", false, "0", "Valor digitado para alarme Lo é inválido!", MessageIcon::None},
      {false, "0", true, "0-", "Valor digitado para alarme  Hi é inválido!", MessageIcon::None},
      {false, "-", false, "0", "'-' não é um valor de ponto flutuante válido", MessageIcon::Error},
      {true, "10", true, "10", "", MessageIcon::None},
      {false, "", false, "", "", MessageIcon::None},
  };
  for (const Case& c : cases) {
    // A new recorder and dialog for each case, so no message or result carries over from the one
    // before.
    ScopedMessageBoxes boxes;
    TFormPenConf dialog;
    PenEdit edit = SampleEdit();
    edit.LoEnabled = c.lo;
    edit.LoText = c.loText;
    edit.HiEnabled = c.hi;
    edit.HiText = c.hiText;
    dialog.Load(edit);
    dialog.show();
    Find<QPushButton>(dialog, "ButtonOK")->click();
    const auto where = ::testing::Message() << c.loText << " / " << c.hiText;
    // Refused or accepted, OK closes the dialog: the user gets no second try in it, and the host
    // learns of the refusal from the result.
    EXPECT_FALSE(dialog.isVisible()) << where;
    if (*c.message == '\0') {
      EXPECT_TRUE(boxes.Boxes().isEmpty()) << where;
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << where;
      continue;
    }
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << where;
    ASSERT_EQ(boxes.Boxes().size(), 1) << where;
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.message)) << where;
    EXPECT_EQ(boxes.Boxes()[0].icon, c.icon) << where;
    EXPECT_FALSE(boxes.Boxes()[0].question) << where;
  }
}

TEST(PenDialog, RunsModallyAndEndsWithOkOrCancel) {
  ScopedMessageBoxes boxes;
  ScriptedChooser chooser;
  chooser.answer = 0x00ABCDEF;
  TFormPenConf dialog;
  for (const char* button : {"ButtonCancel", "ButtonOK"}) {
    // The second round would otherwise start with the colour chosen in the first.
    dialog.Load(SampleEdit());
    // exec() blocks until the dialog closes, so the clicks are queued beforehand and run once its
    // event loop starts. The captured references stay valid because exec() returns within the same
    // round of the loop.
    QTimer::singleShot(0, &dialog, [&] {
      Find<ColourSwatch>(dialog, "ShapeColorPen")->chooseColour();
      Find<QPushButton>(dialog, button)->click();
    });
    const int result = dialog.exec();
    EXPECT_EQ(result, std::string(button) == "ButtonOK" ? QDialog::Accepted : QDialog::Rejected) << button;
    // Cancel does not put the old colour back into the edit, so this holds in both rounds.
    EXPECT_EQ(dialog.Edit().Colour, 0x00ABCDEFu);  // what the host takes only after OK
  }
  EXPECT_TRUE(boxes.Boxes().isEmpty());
}

// Alt+R pressed as on a desktop: through the shortcuts, then to the control that has the focus.
void AltR(QWidget* target, Qt::KeyboardModifiers more = Qt::NoModifier, Qt::Key key = Qt::Key_R) {
  target->setFocus();
  QTest::keyClick(target, key, Qt::AltModifier | more);
}

// The dialog shown and active, so that its shortcuts and keys run.
void ShowActive(QDialog& dialog) {
  dialog.show();
  dialog.activateWindow();
  // Activation arrives through the window system, so the test waits for it; without an active
  // window the dialog's shortcuts do not fire.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

TEST(PenDialog, AltROpensTheColourChooserFromAnyControl) {
  ScriptedChooser chooser;
  TFormPenConf dialog;
  dialog.Load(SampleEdit());
  ShowActive(dialog);
  auto* swatch = Find<ColourSwatch>(dialog, "ShapeColorPen");
  QLineEdit* lo = Field(dialog, "EditAlrLo");

  chooser.answer = 0x0000FF00;
  AltR(lo);
  EXPECT_EQ(chooser.initials, std::vector<TColor>{0x000000FF});  // preset to the swatch's colour
  EXPECT_EQ(swatch->colour(), 0x0000FF00u);
  EXPECT_EQ(lo->text(), "-5");  // the key went to the form, not into the field

  chooser.answer = 0x00445566;
  AltR(Box(dialog, "CheckSound"));
  // The second chooser starts from the first one's answer, which shows that the swatch had taken
  // it.
  EXPECT_EQ(chooser.initials, (std::vector<TColor>{0x000000FF, 0x0000FF00}));
  EXPECT_EQ(dialog.Edit().Colour, 0x00445566u);

  chooser.answer = std::nullopt;  // the user cancels the chooser
  AltR(Find<QSpinBox>(dialog, "UpDownWidth"));
  // The chooser did open, as the third entry shows, but its empty answer left the colour alone.
  EXPECT_EQ(chooser.initials.size(), 3u);
  EXPECT_EQ(swatch->colour(), 0x00445566u);

  // An R without Alt, or with Ctrl too, is only a key.
  lo->setFocus();
  QTest::keyClick(lo, Qt::Key_R);
  AltR(lo, Qt::ControlModifier);
  EXPECT_EQ(chooser.initials.size(), 3u);
  // The plain R reached the field and was dropped by its key filter.
  EXPECT_EQ(lo->text(), "-5");
  EXPECT_TRUE(dialog.isVisible());
}

TEST(PenDialog, AltRStaysTheColourKeyWhenATranslationMovesTheMnemonic) {
  fixture::ScratchFolder scratch;
  std::vector<std::string> lines(310, "");
  // The marked letter of this label moves from R to U.
  lines[208] = "Colo&ur:";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  TFormPenConf dialog;
  // The dialog has taken its texts while being built, so the translation can go now; left loaded,
  // it would reach the dialogs of later tests.
  ProgramTranslation().Clear();
  ScriptedChooser chooser;
  chooser.answer = 0x00010203;
  dialog.Load(SampleEdit());
  ShowActive(dialog);
  AltR(Field(dialog, "EditAlrLo"));
  EXPECT_EQ(chooser.initials.size(), 1u);
  AltR(Field(dialog, "EditAlrLo"), Qt::NoModifier, Qt::Key_U);  // the label's own letter
  EXPECT_EQ(chooser.initials.size(), 2u);
  EXPECT_EQ(dialog.Edit().Colour, 0x00010203u);
}

TEST(PenDialog, TakesItsTextsAndMessagesFromTheTranslation) {
  fixture::ScratchFolder scratch;
  // The index is the line number the dialog asks for, and 310 entries reach past the highest one
  // used here, 295.
  std::vector<std::string> lines(310, "");
  lines[65] = "Pens set-up";
  lines[207] = "Enable &pen";
  lines[208] = "Colo&ur:";
  lines[294] = "Dotted line";
  lines[295] = "Width";
  lines[209] = "Alarm &Lo:";
  lines[210] = "Alarm &Hi:";
  lines[104] = "O&K";
  lines[105] = "C&ancel";
  lines[275] = "&Sound";
  lines[280] = "Acknowledge &alarms";
  lines[211] = "Lo must be below Hi!";
  lines[250] = "Lo is invalid!";
  lines[251] = "Hi is invalid!";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  TFormPenConf dialog;
  ProgramTranslation().Clear();

  EXPECT_EQ(dialog.windowTitle(), "Pens set-up");
  EXPECT_EQ(Box(dialog, "CheckPenEnable")->text(), "Enable &pen");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelColor")->text(), "Colo&ur:");
  EXPECT_EQ(Box(dialog, "CheckPenDot")->text(), "Dotted line");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelPenWidth")->text(), "Width");
  EXPECT_EQ(Box(dialog, "CheckAlrLo")->text(), "Alarm &Lo:");
  EXPECT_EQ(Box(dialog, "CheckAlrHi")->text(), "Alarm &Hi:");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "O&K");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "C&ancel");
  EXPECT_EQ(Box(dialog, "CheckSound")->text(), "&Sound");
  EXPECT_EQ(Box(dialog, "ckRecognizeAlarm")->text(), "Acknowledge &alarms");
  // The refusal texts have no control that shows them, so they are read from Texts().
  EXPECT_EQ(dialog.Texts().LoAboveHi, "Lo must be below Hi!");
  EXPECT_EQ(dialog.Texts().LoInvalid, "Lo is invalid!");
  EXPECT_EQ(dialog.Texts().HiInvalid, "Hi is invalid!");

  // OK speaks the translated messages.
  ScopedMessageBoxes boxes;
  PenEdit edit = SampleEdit();
  // Lo is already ticked in the sample; with Hi ticked too, 9 against 8 breaks the order.
  edit.HiEnabled = true;
  edit.LoText = "9";
  edit.HiText = "8";
  dialog.Load(edit);
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(boxes.Messages(), QStringList{"Lo must be below Hi!"});
}

TEST(PenDialog, AShortTranslationKeepsTheBuiltInTextsItLacks) {
  fixture::ScratchFolder scratch;
  // 240 entries end at index 239: the title (65) and the Lo/Hi order message (211) are inside,
  // while the texts for an invalid Lo (250), the sound box (275) and the latch box (280) lie
  // beyond and keep their built-in wording.
  std::vector<std::string> lines(240, "");
  lines[65] = "Pens set-up";
  lines[211] = "Lo must be below Hi!";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  TFormPenConf dialog;
  ProgramTranslation().Clear();
  EXPECT_EQ(dialog.windowTitle(), "Pens set-up");
  EXPECT_EQ(dialog.Texts().LoAboveHi, "Lo must be below Hi!");
  EXPECT_EQ(dialog.Texts().LoInvalid, PenEditTexts{}.LoInvalid);  // line 250 is beyond the file
  EXPECT_EQ(Box(dialog, "CheckSound")->text(), "&Som");
  EXPECT_EQ(Box(dialog, "ckRecognizeAlarm")->text(), "Reconhecer &Alarmes");
}

}  // namespace
}  // namespace ostrevia
