// The collect dialog offscreen: its controls and texts, the loggers it lists and the type it shows, what
// "Co&letar" gives and when it refuses, and the translation.
#include "collect/collect_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "base/translation.h"
#include "support/files.h"
#include "support/gui/find_child.h"

namespace ostrevia {
namespace {

using fixture::Find;

// Reads the entries back in display order, so comparing the result also checks the order of the
// list; an empty combo gives an empty list.
QStringList Items(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

// Both loggers have the same type, so only the name can tell which one was chosen.
const std::vector<CollectCandidate> kTwoLoggers = {{"Estufa", "Murlentrack"}, {"Camara", "Murlentrack"}};

TEST(CollectDialog, HasItsControlsAndTexts) {
  TFormCollect dialog;
  EXPECT_EQ(dialog.objectName(), "FormCollect");
  EXPECT_EQ(dialog.windowTitle(), "Coletar Dados");
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(Find<QLabel>(dialog, "LabelName")->text(), "Nome");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelDev")->text(), "Dispositivo");
  EXPECT_EQ(Find<QCheckBox>(dialog, "ckEraseAcquis")->text(), QString::fromUtf8("&Apagar memória após a coleta"));
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "Co&letar");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancelar");
  EXPECT_NE(Find<QComboBox>(dialog, "ComboDevName"), nullptr);
  // Nothing offered yet: nothing to collect.
  EXPECT_EQ(Find<QLabel>(dialog, "PanelDev")->text(), "Nenhum");
  EXPECT_FALSE(Find<QPushButton>(dialog, "ButtonOK")->isEnabled());
}

// The index is changed from code here, not by a user's pick, so the panel and the button have to
// follow every change of the current index.
TEST(CollectDialog, ListsTheOfferedLoggersAndShowsTheChosenOnesType) {
  TFormCollect dialog;
  dialog.SetDevices({{"Estufa", "Murlentrack"}, {"Camara", "Murlentrack"}});
  auto* combo = Find<QComboBox>(dialog, "ComboDevName");
  auto* panel = Find<QLabel>(dialog, "PanelDev");
  // With no name passed to SetDevices, the offered order is kept and the first entry is chosen.
  EXPECT_EQ(Items(*combo), (QStringList{"Estufa", "Camara"}));
  EXPECT_EQ(combo->currentText(), "Estufa");
  EXPECT_EQ(panel->text(), "Murlentrack");
  EXPECT_TRUE(Find<QPushButton>(dialog, "ButtonOK")->isEnabled());
  // Index -1 is Qt's "no current item": the list still holds two loggers, yet the dialog must look
  // as it does when nothing is offered.
  combo->setCurrentIndex(-1);
  EXPECT_EQ(panel->text(), "Nenhum");
  EXPECT_FALSE(Find<QPushButton>(dialog, "ButtonOK")->isEnabled());

  // The logger collected last is chosen again; another list replaces the first.
  dialog.SetDevices({{"Camara", "Murlentrack"}, {"Forno", "Murlentrack"}}, "Forno");
  // Two entries, not four, show that the second list replaced the first. "Forno" stands second, so
  // it can only be current because its name was passed, not by the default of the first entry.
  EXPECT_EQ(Items(*combo), (QStringList{"Camara", "Forno"}));
  EXPECT_EQ(combo->currentText(), "Forno");
}

TEST(CollectDialog, CollectGivesTheChoiceAndCancelGivesNone) {
  // A new dialog for each pass keeps the tick and the result of one pass out of the next.
  for (const bool erase : {false, true}) {
    SCOPED_TRACE(erase);
    TFormCollect dialog;
    dialog.SetDevices(kTwoLoggers);
    // exec() blocks in its own event loop, so the clicks have to be queued before it; the zero
    // timer fires once that loop runs. The references captured stay valid because exec() returns
    // before the dialog goes out of scope.
    QTimer::singleShot(0, &dialog, [&] {
      // Index 1 is not the default, so getting "Camara" back proves that the current entry was
      // read and not simply the first.
      Find<QComboBox>(dialog, "ComboDevName")->setCurrentIndex(1);
      if (erase) Find<QCheckBox>(dialog, "ckEraseAcquis")->click();
      Find<QPushButton>(dialog, "ButtonOK")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The choice must hold a value before the next line dereferences it, hence the assertion that
    // ends the test.
    ASSERT_TRUE(dialog.Choice());
    EXPECT_EQ(*dialog.Choice(), (CollectChoice{"Camara", erase}));
  }

  TFormCollect dialog;
  dialog.SetDevices(kTwoLoggers);
  QTimer::singleShot(0, &dialog, [&] { Find<QPushButton>(dialog, "ButtonCancel")->click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  // SetDevices had already chosen "Estufa", so a current entry alone must not count as a choice:
  // only accepting gives one.
  EXPECT_FALSE(dialog.Choice());
}

TEST(CollectDialog, TheEraseBoxStartsUntickedForEachCollection) {
  TFormCollect dialog;
  dialog.SetDevices(kTwoLoggers);
  auto* erase = Find<QCheckBox>(dialog, "ckEraseAcquis");
  erase->click();
  // Without a box that is really ticked first, the last check would pass even if nothing reset it.
  ASSERT_TRUE(erase->isChecked());
  // The same loggers are offered again, so the reset has to come from the call itself and not from
  // a change in the list.
  dialog.SetDevices(kTwoLoggers, "Estufa");
  EXPECT_FALSE(erase->isChecked());
}

TEST(CollectDialog, WithNothingToChooseCollectKeepsTheDialogOpen) {
  TFormCollect dialog;
  dialog.SetDevices({});
  // show() returns at once where exec() would block, which lets the test look at the dialog while
  // it is open.
  dialog.show();
  // A disabled Qt button ignores click(), so the slot is called directly to reach its own refusal.
  dialog.ButtonOKClick();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.Choice());
  dialog.reject();
}

TEST(CollectDialog, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  // The index in this vector ties a text to its use: entry 191 comes back as the window title and
  // entry 90 as the panel's text. The entries not set below stay empty.
  std::vector<std::string> lines(310, "");
  lines[191] = "Collect data";
  lines[139] = "Name";
  lines[113] = "Device";
  lines[22] = "&Collect";
  lines[105] = "&Cancel";
  lines[259] = "&Erase memory after collecting";
  lines[90] = "None";
  lines[192] = "No logger in the network!";
  lines[189] = "Collecting the acquisitions";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  // The translation is shared by the whole program and has to be loaded before the dialog is
  // constructed.
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  TFormCollect dialog;
  // Clearing right after construction shows that the dialog took its texts in the constructor and
  // keeps them. It also lets later tests in the same process find the Portuguese defaults.
  ProgramTranslation().Clear();

  EXPECT_EQ(dialog.windowTitle(), "Collect data");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelName")->text(), "Name");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelDev")->text(), "Device");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "&Collect");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancel");
  EXPECT_EQ(Find<QCheckBox>(dialog, "ckEraseAcquis")->text(), "&Erase memory after collecting");
  EXPECT_EQ(Find<QLabel>(dialog, "PanelDev")->text(), "None");
  // No control shows these two texts while the dialog is idle, so they are checked through
  // Texts().
  EXPECT_EQ(dialog.Texts()[kCollectTextNoLogger], "No logger in the network!");
  EXPECT_EQ(dialog.Texts()[kCollectTextCollecting], "Collecting the acquisitions");
}

}  // namespace
}  // namespace ostrevia
