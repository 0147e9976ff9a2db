/*
 * Checks that translated text reaches Qt controls, first one control at a time and then over a
 * whole window. The first test calls SetControlText directly and compares its result with what the
 * control shows. The second runs TranslateWindow before and after loading a file into the
 * translation that ProgramTranslation() shares between calls, so it clears that state at both
 * ends.
 */
#include "ui/window_translation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <functional>

#include "base/translation.h"
#include "support/files.h"

namespace ostrevia {
namespace {

// Each kind of control shows its text where the user sees it; a kind without text is left alone.
TEST(WindowTranslation, EachKindOfControlShowsItsText) {
  QDialog window;
  struct Case {
    const char* kind;
    QObject* control;
    std::function<QString()> shown;
    bool hasText;
  };
  // The controls are children of the stack dialog, which deletes them when the test ends.
  auto* menu = new QMenu("&Arquivo", &window);
  auto* item = new QAction("&Abrir", &window);
  auto* button = new QPushButton("&OK", &window);
  auto* check = new QCheckBox("Histórico", &window);
  auto* label = new QLabel("Porta:", &window);
  auto* group = new QGroupBox("Paridade", &window);
  auto* edit = new QLineEdit("1000", &window);
  auto* inner = new QWidget(&window);
  // The lambdas copy the control pointers but take the dialog by reference, since a QDialog cannot
  // be copied.
  const Case cases[] = {
      {"menu", menu, [=] { return menu->title(); }, true},
      {"menu item", item, [=] { return item->text(); }, true},
      {"button", button, [=] { return button->text(); }, true},
      {"check box", check, [=] { return check->text(); }, true},
      {"label", label, [=] { return label->text(); }, true},
      {"group box", group, [=] { return group->title(); }, true},
      {"window", &window, [&] { return window.windowTitle(); }, true},
      {"edit", edit, [=] { return edit->text(); }, false},
      {"inner widget", inner, [=] { return inner->windowTitle(); }, false},
  };
  for (const Case& c : cases) {
    // Read before the call, so a refused control can be shown unchanged: the edit must still hold
    // "1000".
    const QString before = c.shown();
    EXPECT_EQ(SetControlText(c.control, "Traduzido"), c.hasText) << c.kind;
    EXPECT_EQ(c.shown(), c.hasText ? QString("Traduzido") : before) << c.kind;
  }
}

// Without a loaded translation a window keeps its built-in texts; with one it takes its lines.
TEST(WindowTranslation, AWindowIsTranslatedOnlyWhenTheTranslationWasLoaded) {
  fixture::ScratchFolder scratch;
  const std::string path = scratch.File("Language.trl");
  fixture::WriteText(path, "zero\r\num\r\ndois\r\n");
  QDialog window;
  window.setObjectName("FormProbe");
  window.setWindowTitle("Sonda");
  auto* label = new QLabel("Porta:", &window);
  label->setObjectName("Label1");
  // Numbers count the file's lines from zero: 2 gives "dois" for the title, and 1 gives "um",
  // which with the ":" suffix becomes "um:".
  const TranslationTarget captions[] = {{"FormProbe", 2}, {"Label1", 1, ":"}};

  ProgramTranslation().Clear();
  TranslateWindow(&window, captions);
  EXPECT_EQ(window.windowTitle(), "Sonda");
  EXPECT_EQ(label->text(), "Porta:");

  ASSERT_TRUE(ProgramTranslation().Load(path));
  TranslateWindow(&window, captions);
  // The captions are already set, so clearing here keeps the loaded lines from later tests.
  ProgramTranslation().Clear();
  EXPECT_EQ(window.windowTitle(), "dois");
  EXPECT_EQ(label->text(), "um:");
}

}  // namespace
}  // namespace ostrevia
