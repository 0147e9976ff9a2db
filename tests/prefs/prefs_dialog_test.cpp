// The preferences dialog over its edit, and the main window's OK: the state, the play and stop buttons,
// the chart windows and the store.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include "app/main_form.h"
#include "base/message_catalogue.h"
#include "base/preferences.h"
#include "base/translation.h"
#include "base/settings_store.h"
#include "prefs/prefs_dialog.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "support/scoped_env.h"
#include "ui/chart_preferences.h"
#include "ui/colour_swatch.h"
#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

using fixture::Find;

PreferencesEdit SampleEdit() {
  PreferencesEdit e;
  e.ChartColor = 0x00102030;
  e.GridColor = 0x00405060;
  // 1 * 3600 + 2 * 60 + 3 = 3723 seconds, which is about 0.0431 of a day, so the field holds about
  // 1.0431.
  e.WindowSize = 1 + (1 * 3600 + 2 * 60 + 3) / 86400.0;  // a day and 01:02:03
  e.ScaleIndex = 1;
  e.AlarmColor = 0x000000FF;
  // Width 1 lets the dotted check box start enabled; the dotted-line test depends on that.
  e.AlarmWidth = 1;
  e.AlarmDotted = true;
  e.CommIndex = 0;
  return e;
}

TEST(PreferencesDialog, ShowsAndGivesBackEveryControl) {
  TFormPrefs dialog;
  // The object names are what these tests reach the controls by, here and in the main window's
  // tests below, so renaming one in the dialog means changing it here too.
  for (const char* name : {"ShapeColor", "ShapeColorGrid", "ShapeAlarm"}) Find<ColourSwatch>(dialog, name);
  for (const char* name : {"ButtonOK", "ButtonCancel", "ButtonHelp"}) Find<QPushButton>(dialog, name);
  for (const char* name : {"rgEscala", "rgComm"}) Find<QGroupBox>(dialog, name);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Preferências"));
  auto* width = Find<QSpinBox>(dialog, "csAlarmWidth");
  EXPECT_EQ(width->minimum(), 1);
  EXPECT_EQ(width->maximum(), 10);

  const PreferencesEdit sample = SampleEdit();
  dialog.Load(sample);
  // A QTimeEdit holds a time of day and no days, so 1.0431 days shows as 01:02:03 and the dialog
  // has to carry the whole day itself.
  EXPECT_EQ(Find<QTimeEdit>(dialog, "WindowSize")->time(), QTime(1, 2, 3));
  EXPECT_TRUE(Find<QRadioButton>(dialog, "rgEscalaItem1")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(dialog, "rgCommItem0")->isChecked());
  const PreferencesEdit back = dialog.Edit();
  EXPECT_EQ(back.ChartColor, sample.ChartColor);
  EXPECT_EQ(back.GridColor, sample.GridColor);
  EXPECT_EQ(back.AlarmColor, sample.AlarmColor);
  EXPECT_NEAR(back.WindowSize, sample.WindowSize, 1e-9);  // the whole day kept behind the time of day
  EXPECT_EQ(back.ScaleIndex, 1);
  EXPECT_EQ(back.CommIndex, 0);
  EXPECT_TRUE(back.AlarmDotted);
}

TEST(PreferencesDialog, TheDottedLineWaitsForWidthOneAndKeepsItsState) {
  TFormPrefs dialog;
  dialog.Load(SampleEdit());
  auto* dot = Find<QCheckBox>(dialog, "CheckAlarmDot");
  EXPECT_TRUE(dot->isEnabled());
  // setValue emits valueChanged before it returns, so the check box can be looked at on the next
  // line without running an event loop.
  Find<QSpinBox>(dialog, "csAlarmWidth")->setValue(2);
  EXPECT_FALSE(dot->isEnabled());
  EXPECT_TRUE(dialog.Edit().AlarmDotted);  // what OK stores is its last state
  Find<QSpinBox>(dialog, "csAlarmWidth")->setValue(1);
  EXPECT_TRUE(dot->isEnabled());
}

// A chart window as the monitoring and history windows are to it.
class FakeChart : public QWidget, public ChartPreferencesTarget {
 public:
  void ApplyChartPreferences(const PreferenceState& p) override {
    // The count tells a cancelled dialog (0) from one OK (1), and would show a chart that is told
    // twice.
    ++applied;
    chartColour = p.ChartColor;
    // Sampled during the call, because the state of the updates once the command is over says
    // nothing about the moment the colours changed.
    updatesWhileApplied = updatesEnabled();
  }
  int applied = 0;
  uint32_t chartColour = 0;
  // Starts as true, so a chart that is not reached fails the check for false.
  bool updatesWhileApplied = true;
};

// "Idioma": the automatic choice (the locale), Portuguese or English, shown and given back.
TEST(PreferencesDialog, LanguageChoiceShowsAndGivesBack) {
  TFormPrefs dialog;
  const char* items[] = {"Automático (pelo sistema)", "Português", "English"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Find<QRadioButton>(dialog, QString("rgIdiomaItem%1").arg(i))->text(), QString::fromUtf8(items[i]));
    PreferencesEdit edit = SampleEdit();
    edit.LanguageIndex = i;
    dialog.Load(edit);
    EXPECT_TRUE(Find<QRadioButton>(dialog, QString("rgIdiomaItem%1").arg(i))->isChecked()) << i;
    EXPECT_EQ(dialog.Edit().LanguageIndex, i);
  }
  // Index 9 has no radio button. The loop left item 2 checked, so the 0 given back cannot be a
  // leftover: an unknown index falls back to the automatic choice.
  PreferencesEdit unknown = SampleEdit();
  unknown.LanguageIndex = 9;
  dialog.Load(unknown);
  EXPECT_EQ(dialog.Edit().LanguageIndex, 0);
}

// Line 300 names the stored communication value, so the communication group's caption has a line of
// its own, as have the language group's texts; the languages' names stay as they are.
TEST(PreferencesDialog, TranslatedCommunicationAndLanguageTextsHaveLinesOfTheirOwn) {
  fixture::ScratchFolder folder;
  std::string text;
  // Line n reads "line n", counted from 0, so a control's text tells which line it was taken from.
  // The bound is inclusive, as the last line has to exist too.
  for (int n = 0; n <= kLastTranslationLine; ++n) text += "line " + std::to_string(n) + "\r\n";
  const std::string path = folder.File("Language.trl");
  fixture::WriteText(path, text);
  ASSERT_TRUE(ProgramTranslation().Load(path));
  TFormPrefs dialog;
  // The dialog took its texts while it was built and keeps them. The table is shared by the whole
  // program, so it is emptied here, before a failing check could leave it filled for later tests.
  ProgramTranslation().Clear();
  const std::pair<const char*, const char*> expected[] = {
      {"rgComm", "line 321"}, {"rgIdioma", "line 322"}, {"rgIdiomaItem0", "line 323"}, {"LIdiomaNote", "line 324"},
      {"rgIdiomaItem1", "Português"}, {"rgIdiomaItem2", "English"},
  };
  for (const auto& [name, shown] : expected) {
    QObject* control = Find(dialog, name);
    QString actual;
    // Group boxes keep their text as a title, buttons and labels as text. A control of another
    // kind leaves the string empty and fails the comparison.
    if (auto* group = qobject_cast<QGroupBox*>(control)) actual = group->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) actual = button->text();
    else if (auto* label = qobject_cast<QLabel*>(control)) actual = label->text();
    EXPECT_EQ(actual, QString::fromUtf8(shown)) << name;
  }
}

class PreferencesCommand : public ::testing::Test {
 protected:
  // Builds the main window anew and keeps it in form_. The reference holds until the next call or
  // the end of the test.
  TFormMain& Form() {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/Language.trl");
    options.commandLineFile = QString("");
    form_ = std::make_unique<TFormMain>(options);
    return *form_;
  }
  // Runs the command; `act` works on the open dialog, then `button` closes it.
  void RunDialog(TFormMain& form, const std::function<void(TFormPrefs&)>& act, const char* button) {
    // Queued before the command is triggered, because trigger comes back after the dialog is
    // closed; the timer fires in the event loop that runs while it is open. Capturing form and act
    // by reference works for the same reason: this function has not returned yet. `button` must
    // name a push button of the dialog, since findChild gives null for an unknown name.
    QTimer::singleShot(0, [&form, act, button] {
      TFormPrefs& dialog = *form.FormPrefs();
      act(dialog);
      dialog.findChild<QPushButton*>(button)->click();
    });
    form.findChild<QAction*>("ItemPreferencias")->trigger();
  }
  // Opens the store afresh at each call, so the tests read what was written and not the window's
  // own copy.
  SettingsStore Store() const { return SettingsStore(SettingsStore::DefaultPath()); }

  // The order of these members matters: folder_ is taken from scratch_, and configDir_ from
  // folder_. They are destroyed in reverse, so the main window goes first, while its folder and
  // environment still exist.
  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  ScopedMessageBoxes boxes_;
  std::unique_ptr<TFormMain> form_;
};

TEST_F(PreferencesCommand, CancelChangesNothingAndOkAppliesAndStores) {
  TFormMain& form = Form();
  form.FormShow();
  auto* chart = new FakeChart;
  // The MDI area takes the chart into a subwindow it owns, so the plain new needs no delete, and
  // the pointer is good as long as the window lives.
  form.findChild<QMdiArea*>()->addSubWindow(chart);
  const PreferenceState before = form.State().Preferences;
  const std::string storedBefore = fixture::ReadText(SettingsStore::DefaultPath());
  // The chooser is static, thus shared by all swatches. This one answers with a fixed colour
  // instead of opening a colour dialog, and the previous one is put back after the second run.
  const ColourSwatch::Chooser previous = ColourSwatch::SetChooser([](TColor, QWidget*) { return TColor{0x00ABCDEF}; });

  // A colour is really changed before Cancel; with untouched controls, the checks below would hold
  // even if Cancel applied the edit.
  RunDialog(form, [](TFormPrefs& d) { d.findChild<ColourSwatch*>("ShapeColor")->chooseColour(); }, "ButtonCancel");
  EXPECT_EQ(form.State().Preferences.ChartColor, before.ChartColor);
  EXPECT_EQ(fixture::ReadText(SettingsStore::DefaultPath()), storedBefore);
  EXPECT_EQ(chart->applied, 0);

  RunDialog(form,
            [](TFormPrefs& d) {
              d.findChild<ColourSwatch*>("ShapeColor")->chooseColour();
              d.findChild<QRadioButton*>("rgEscalaItem1")->setChecked(true);
              d.findChild<QSpinBox*>("csAlarmWidth")->setValue(5);
            },
            "ButtonOK");
  ColourSwatch::SetChooser(previous);
  EXPECT_EQ(form.State().Preferences.ChartColor, 0x00ABCDEFu);
  EXPECT_TRUE(form.State().Preferences.AutoScale);
  // Three controls were changed, but the chart is told once.
  EXPECT_EQ(chart->applied, 1);
  EXPECT_EQ(chart->chartColour, 0x00ABCDEFu);
  EXPECT_FALSE(chart->updatesWhileApplied);  // redrawing waits while the colours change
  const SettingsNames names;
  const PreferenceState stored = LoadPreferences(Store(), names);
  EXPECT_EQ(stored.ChartColor, 0x00ABCDEFu);
  EXPECT_TRUE(stored.AutoScale);
  EXPECT_EQ(stored.AlarmWidth, 5);
  EXPECT_TRUE(boxes_.Messages().isEmpty());
}

TEST_F(PreferencesCommand, ManualCommunicationWithoutWindowsShowsBothButtonsEnablingNeither) {
  TFormMain& form = Form();
  form.FormShow();
  // Has to hold first: if manual were already chosen, checking its button below would change
  // nothing.
  ASSERT_TRUE(form.State().Preferences.AutoComm);
  EXPECT_FALSE(form.CommandVisible("SButtonPlayComm"));
  RunDialog(form, [](TFormPrefs& d) { d.findChild<QRadioButton*>("rgCommItem0")->setChecked(true); }, "ButtonOK");
  EXPECT_FALSE(form.State().Preferences.AutoComm);
  // The same outcome as the "manual, no window" row of the CommunicationAfterOk table: shown, with
  // neither play nor stop enabled.
  EXPECT_TRUE(form.CommandVisible("SButtonPlayComm"));
  EXPECT_TRUE(form.CommandVisible("SButtonStopComm"));
  EXPECT_FALSE(form.CommandEnabled("SButtonPlayComm"));
  EXPECT_FALSE(form.CommandEnabled("SButtonStopComm"));
  EXPECT_FALSE(LoadPreferences(Store(), SettingsNames{}).AutoComm);
}

// The language chosen goes to the store with the other preferences, for the next start.
TEST_F(PreferencesCommand, TheLanguageChosenIsStored) {
  TFormMain& form = Form();
  form.FormShow();
  RunDialog(form, [](TFormPrefs& d) { d.findChild<QRadioButton*>("rgIdiomaItem2")->setChecked(true); }, "ButtonOK");
  EXPECT_EQ(form.State().Preferences.Language, TranslationLanguage::English);
  EXPECT_EQ(LoadLanguageChoice(Store()), TranslationLanguage::English);
  // The second run opens with the first run's choice shown. Going back to the automatic choice has
  // to overwrite the stored English, not merely leave the setting out of the save.
  RunDialog(form, [](TFormPrefs& d) {
    EXPECT_TRUE(d.findChild<QRadioButton*>("rgIdiomaItem2")->isChecked());
    d.findChild<QRadioButton*>("rgIdiomaItem0")->setChecked(true);
  }, "ButtonOK");
  EXPECT_EQ(LoadLanguageChoice(Store()), TranslationLanguage::Automatic);
}

}  // namespace
}  // namespace ostrevia
