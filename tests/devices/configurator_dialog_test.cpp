// The configurator launcher's texts from the translation: the lines it reads name its caption, labels,
// buttons, the open dialog's title and first filter, and its messages.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/translation.h"
#include "devices/configurator_dialog.h"
#include "support/files.h"
#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

// The dialog is built while a translation is loaded, and the translation is cleared straight
// after. Every text checked later, including those that appear only on a click, must therefore
// have been taken by the constructor. The first checks read the controls; then Browse runs through
// a replaced chooser and Run through captured message boxes.
TEST(ConfiguratorDialog, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  std::vector<std::string> lines(300, "");
  const std::pair<int, const char*> given[] = {
      {226, "Run the configurator"}, {113, "Device"}, {228, "Program"}, {230, "&Browse..."}, {231, "&Run"},
      {152, "&Close"}, {282, "Programs (*.exe)|*.exe"}, {232, "Give the program!"}, {233, "Cannot run "},
      {234, "Choose the program"}};
  for (const auto& [line, text] : given) lines[line] = text;
  fixture::WriteTranslation(scratch.File("Language.trl"), lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.File("Language.trl")));
  TFormCfg dialog;
  ProgramTranslation().Clear();

  EXPECT_EQ(dialog.windowTitle(), "Run the configurator");
  EXPECT_EQ(dialog.findChild<QLabel*>("LabelDev")->text(), "Device");
  EXPECT_EQ(dialog.findChild<QLabel*>("LabelPath")->text(), "Program");
  const std::pair<const char*, const char*> buttons[] = {
      {"ButtonBrowse", "&Browse..."}, {"ButtonRun", "&Run"}, {"ButtonClose", "&Close"}};
  for (const auto& [name, text] : buttons) EXPECT_EQ(dialog.findChild<QPushButton*>(name)->text(), text) << name;

  QString title;
  QStringList filters;
  dialog.chooseProgram = [&](QWidget*, const QString& t, const QString&, const QStringList& f) {
    title = t;
    filters = f;
    // An empty result stands for a chooser closed without a choice, so the path field is still
    // empty at the first Run.
    return QString();
  };
  dialog.findChild<QPushButton*>("ButtonBrowse")->click();
  EXPECT_EQ(title, "Choose the program");
  EXPECT_EQ(filters, (QStringList{"Programs (*.exe)", QString::fromUtf8("Programas executáveis (*)")}));

  ScopedMessageBoxes boxes;
  dialog.findChild<QPushButton*>("ButtonRun")->click();
  // The path names a file that was never created, so this Run gets past the empty-path check and
  // fails on the program itself.
  dialog.findChild<QLineEdit*>("EditPath")->setText(QString::fromStdString(scratch.File("none")));
  dialog.findChild<QPushButton*>("ButtonRun")->click();
  ASSERT_EQ(boxes.Messages().size(), 2);
  EXPECT_EQ(boxes.Messages()[0], "Give the program!");
  EXPECT_TRUE(boxes.Messages()[1].startsWith("Cannot run \"")) << boxes.Messages()[1].toStdString();
}

}  // namespace
}  // namespace ostrevia
