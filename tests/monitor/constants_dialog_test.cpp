// The constants dialog over its edit: its controls, their enable rules, the Load/Edit round trip, the
// refused OK and its texts from the translation.
#include "monitor/constants_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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

ConstantsEdit SampleEdit() {
  return {{{true, 0x000000FF, "100", "3", false}, {false, 0x00FF0000, "-7", "1", true}}};
}

TEST(ConstantsDialog, HasItsControlsWithTheirTextsAndDefaults) {
  TFormConfConst dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Configuração das Constantes"));
  EXPECT_TRUE(dialog.isModal());
  for (const QString n : {"1", "2"}) {
    EXPECT_EQ(Find<QCheckBox>(dialog, "CheckConst" + n)->text(), "Habilita Constante " + n);
    EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckConst" + n)->isChecked());
    EXPECT_EQ(Find<QLabel>(dialog, "LabelColor" + n)->text(), "Co&r:");
    Find<ColourSwatch>(dialog, "ShapeConst" + n);
    EXPECT_EQ(Find<QLabel>(dialog, "LabelValue" + n)->text(), "Valor");
    EXPECT_EQ(Find<QLineEdit>(dialog, "EditValueConst" + n)->text(), "0");
    EXPECT_EQ(Find<QLabel>(dialog, "LabelWidth" + n)->text(), "Largura");
    // The spin box cannot go below 1, the same floor that ApplyConstantsEdit enforces on the typed
    // width.
    EXPECT_EQ(Find<QSpinBox>(dialog, "UpDownWidth" + n)->minimum(), 1);
    EXPECT_EQ(Find<QLineEdit>(dialog, "EditWidth" + n)->text(), "1");
    EXPECT_EQ(Find<QCheckBox>(dialog, "CheckBoxLinha" + n)->text(), "Linha Pontilhada");
    EXPECT_FALSE(Find<QCheckBox>(dialog, "CheckBoxLinha" + n)->isChecked());
  }
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "&OK");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancel");
}

TEST(ConstantsDialog, LoadAndEditGiveBackEveryControl) {
  TFormConfConst dialog;
  const ConstantsEdit sample = SampleEdit();
  dialog.Load(sample);
  EXPECT_EQ(Find<QLineEdit>(dialog, "EditWidth1")->text(), "3");
  const ConstantsEdit back = dialog.Edit();
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    EXPECT_EQ(back[i].Enabled, sample[i].Enabled) << i;
    EXPECT_EQ(back[i].Colour, sample[i].Colour) << i;
    EXPECT_EQ(back[i].ValueText, sample[i].ValueText) << i;
    EXPECT_EQ(back[i].WidthText, sample[i].WidthText) << i;
    EXPECT_EQ(back[i].Dotted, sample[i].Dotted) << i;
  }
}

TEST(ConstantsDialog, ALinesControlsFollowItsBoxAndDottedFollowsItsWidth) {
  TFormConfConst dialog;
  dialog.Load(SampleEdit());
  // Gathers the enabled state of the four controls that follow the box into one vector, so a
  // single comparison covers them and a failure shows which one differs.
  const auto lineEnabled = [&](const QString& n) {
    std::vector<bool> states;
    for (const QString& name : {"LabelColor" + n, "ShapeConst" + n, "LabelValue" + n, "EditValueConst" + n}) {
      states.push_back(Find<QWidget>(dialog, name)->isEnabled());
    }
    return states;
  };
  EXPECT_EQ(lineEnabled("1"), std::vector<bool>(4, true));
  EXPECT_EQ(lineEnabled("2"), std::vector<bool>(4, false));  // loaded unticked
  // Toggling the boxes is enough; neither a new Load nor OK is needed for the controls to follow.
  Find<QCheckBox>(dialog, "CheckConst2")->setChecked(true);
  Find<QCheckBox>(dialog, "CheckConst1")->setChecked(false);
  EXPECT_EQ(lineEnabled("1"), std::vector<bool>(4, false));
  EXPECT_EQ(lineEnabled("2"), std::vector<bool>(4, true));
  // The width and dotted controls do not depend on the box.
  EXPECT_TRUE(Find<QSpinBox>(dialog, "UpDownWidth1")->isEnabled());

  auto* dotted1 = Find<QCheckBox>(dialog, "CheckBoxLinha1");
  auto* dotted2 = Find<QCheckBox>(dialog, "CheckBoxLinha2");
  EXPECT_FALSE(dotted1->isEnabled());  // loaded at width 3
  EXPECT_TRUE(dotted2->isEnabled());
  // The widths cross over, 3 to 1 and 1 to 2, so the rule is seen working in both directions.
  Find<QSpinBox>(dialog, "UpDownWidth1")->setValue(1);
  Find<QSpinBox>(dialog, "UpDownWidth2")->setValue(2);
  EXPECT_TRUE(dotted1->isEnabled());
  EXPECT_FALSE(dotted2->isEnabled());
  EXPECT_TRUE(dotted2->isChecked());  // disabled, not cleared
}

TEST(ConstantsDialog, OkWithAValueThatIsNotAnIntegerSaysSoAndStaysOpen) {
  // Collects the message texts so the test can compare them and carry on without a person closing
  // a box.
  ScopedMessageBoxes boxes;
  TFormConfConst dialog;
  dialog.Load(SampleEdit());
  // Shown without exec(), so the click returns here and visibility tells whether OK closed the
  // dialog.
  dialog.show();
  Find<QLineEdit>(dialog, "EditValueConst1")->setText("abc");
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(boxes.Messages(), QStringList{QString::fromUtf8("'abc' não é um número inteiro válido")});
  EXPECT_TRUE(dialog.isVisible());
  // Rejected is also QDialog's initial result, so this says that accept() was not reached; the
  // visibility check above is what shows the dialog was not closed.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  // An unticked line's text is not read: OK goes through.
  boxes.Clear();
  // The text is still abc; only the tick has changed.
  Find<QCheckBox>(dialog, "CheckConst1")->setChecked(false);
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_TRUE(boxes.Messages().isEmpty());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ConstantsDialog, TheSwatchTakesTheChosenColour) {
  // This chooser answers at once with a fixed colour instead of opening a colour dialog. The
  // setting is shared by all swatches, so the previous one is kept and put back before the checks.
  const ColourSwatch::Chooser previous = ColourSwatch::SetChooser([](TColor, QWidget*) { return TColor{0x00ABCDEF}; });
  TFormConfConst dialog;
  dialog.Load(SampleEdit());
  Find<ColourSwatch>(dialog, "ShapeConst2")->chooseColour();
  ColourSwatch::SetChooser(previous);
  EXPECT_EQ(dialog.Edit()[1].Colour, 0x00ABCDEFu);
  EXPECT_EQ(dialog.Edit()[0].Colour, 0x000000FFu);
}

TEST(ConstantsDialog, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  std::vector<std::string> lines(310, "");
  lines[292] = "Enable constant";
  lines[293] = "Colo&ur:";
  lines[289] = "Value";
  lines[294] = "Dotted line";
  lines[295] = "Width";
  lines[296] = "Constants";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  TFormConfConst dialog;
  // Cleared before the checks: the texts must have been taken when the dialog was built, and the
  // program-wide translation does not leak into later tests.
  ProgramTranslation().Clear();

  EXPECT_EQ(dialog.windowTitle(), "Constants");
  for (const QString n : {"1", "2"}) {
    // The translation holds the text once; the dialog appends the space and the line number.
    EXPECT_EQ(Find<QCheckBox>(dialog, "CheckConst" + n)->text(), "Enable constant " + n);
    EXPECT_EQ(Find<QLabel>(dialog, "LabelColor" + n)->text(), "Colo&ur:");
    EXPECT_EQ(Find<QLabel>(dialog, "LabelValue" + n)->text(), "Value");
    EXPECT_EQ(Find<QCheckBox>(dialog, "CheckBoxLinha" + n)->text(), "Dotted line");
    EXPECT_EQ(Find<QLabel>(dialog, "LabelWidth" + n)->text(), "Width");
  }
}

}  // namespace
}  // namespace ostrevia
