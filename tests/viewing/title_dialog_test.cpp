// The title dialog offscreen: its controls and texts, the prompt the command sets, the focus in the
// title box, the title kept between uses and returned however the dialog closes, and its texts from
// the translation.
#include "viewing/title_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "base/translation.h"
#include "support/files.h"

namespace ostrevia {
namespace {

// Runs `act` on the dialog once it is shown modally.
void WhenShown(TFormTit& dialog, std::function<void()> act) {
  QTimer::singleShot(0, &dialog, [&dialog, act = std::move(act)] {
    ASSERT_TRUE(dialog.isVisible());
    act();
  });
}

TEST(TitleDialog, HasItsControlsAndTexts) {
  TFormTit dialog;
  EXPECT_EQ(dialog.objectName(), "FormTit");
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Título do Gráfico"));
  EXPECT_TRUE(dialog.isModal());
  ASSERT_EQ(dialog.findChild<QLabel*>("LabelTit"), dialog.LabelTit());
  ASSERT_EQ(dialog.findChild<QLineEdit*>("EditTit"), dialog.EditTit());
  EXPECT_EQ(dialog.EditTit()->maxLength(), 16);
  EXPECT_EQ(dialog.EditTit()->text(), "");
  auto* ok = dialog.findChild<QPushButton*>("ButtonOK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "&OK");
  EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1);  // no cancel
}

TEST(TitleDialog, AsksWithThePromptAndKeepsTheLastTitle) {
  TFormTit dialog;
  WhenShown(dialog, [&] {
    EXPECT_EQ(dialog.LabelTit()->text(), QString::fromUtf8("Forneça o Título do Gráfico de Sobreposição:"));
    EXPECT_EQ(dialog.focusWidget(), dialog.EditTit());
    dialog.EditTit()->setText(QString::fromUtf8("Fornada de março e abril"));  // cut at 16 characters
    dialog.findChild<QPushButton*>("ButtonOK")->click();
  });
  EXPECT_EQ(dialog.Ask("Forneça o Título do Gráfico de Sobreposição:"), "Fornada de março");
  EXPECT_FALSE(dialog.isVisible());

  // Next time the box still holds it; Escape closes the dialog and the title is the box's text.
  WhenShown(dialog, [&] {
    EXPECT_EQ(dialog.LabelTit()->text(), QString::fromUtf8("Forneça o Título do Gráfico de Junção:"));
    EXPECT_EQ(dialog.EditTit()->text(), QString::fromUtf8("Fornada de março"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
  });
  EXPECT_EQ(dialog.Ask("Forneça o Título do Gráfico de Junção:"), "Fornada de março");
  EXPECT_FALSE(dialog.isVisible());
  WhenShown(dialog, [&] { dialog.close(); });
  EXPECT_EQ(dialog.Ask("?"), "Fornada de março");
}

TEST(TitleDialog, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  std::vector<std::string> lines(230, "");
  lines[219] = "Chart title";
  lines[82] = "Title of the join:";
  lines[104] = "&Ok";
  fixture::WriteTranslation(scratch.File("Language.trl"), lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.File("Language.trl")));
  TFormTit dialog;
  ProgramTranslation().Clear();
  EXPECT_EQ(dialog.windowTitle(), "Chart title");
  EXPECT_EQ(dialog.LabelTit()->text(), "Title of the join:");
  EXPECT_EQ(dialog.findChild<QPushButton*>("ButtonOK")->text(), "&Ok");
}

}  // namespace
}  // namespace ostrevia
