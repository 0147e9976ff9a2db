// Qt's own texts after the program's start-up translation: the standard buttons, message boxes and Qt's
// file dialog (its own widgets, not the desktop's) speak Portuguese, the folder kind included, which Qt's
// Portuguese catalogue lacks.
#include "ui/qt_translation.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>

#include "support/files.h"
#include "support/gui/event_wait.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

class QtTranslation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InstallQtTranslation()) << "qt6-translations-l10n missing"; }
};

TEST_F(QtTranslation, StandardButtonsArePortuguese) {
  struct Case {
    QDialogButtonBox::StandardButton Button;
    const char* Text;
  };
  const Case cases[] = {{QDialogButtonBox::Cancel, "Cancelar"}, {QDialogButtonBox::Save, "Salvar"},
                        {QDialogButtonBox::Close, "Fechar"},    {QDialogButtonBox::Yes, "&Sim"},
                        {QDialogButtonBox::No, "&Não"},         {QDialogButtonBox::Help, "Ajuda"}};
  QDialogButtonBox box;
  for (const Case& c : cases) box.addButton(c.Button);
  for (const Case& c : cases) EXPECT_EQ(box.button(c.Button)->text().toStdString(), c.Text);

  QMessageBox question(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(question.button(QMessageBox::Cancel)->text().toStdString(), "Cancelar");
  // The colour chooser of the pen dialogs.
  QColorDialog colours;
  colours.setOption(QColorDialog::DontUseNativeDialog);
  auto* colourButtons = colours.findChild<QDialogButtonBox*>();
  ASSERT_NE(colourButtons, nullptr);
  EXPECT_EQ(colourButtons->button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");
}

// With the English translation the program takes Qt's Portuguese out: Qt's standard texts are English
// again, and Portuguese once more when installed anew.
TEST_F(QtTranslation, RemovedTheStandardButtonsAreEnglishUntilInstalledAgain) {
  auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().toStdString();
  };
  RemoveQtTranslation();
  EXPECT_EQ(cancel(), "Cancel");
  ASSERT_TRUE(InstallQtTranslation());
  EXPECT_EQ(cancel(), "Cancelar");
}

TEST_F(QtTranslation, QtsFileDialogNamesItsLabelsButtonsAndFolderKindsInPortuguese) {
  fixture::ScratchFolder scratch;
  fs::create_directories(scratch.File("Históricos"));
  fixture::WriteText(scratch.File("a.hst"), "");
  QFileDialog dialog(nullptr, "Abrir", QString::fromStdString(scratch.Path()));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();

  QStringList labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains("Procurar em:")) << labels.join('|').toStdString();
  QStringList buttons;
  for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
  EXPECT_TRUE(buttons.contains("Cancelar")) << buttons.join('|').toStdString();

  // The details view's columns, and the kind of the folder once the dialog has read the folder.
  auto* view = dialog.findChild<QTreeView*>("treeView");
  ASSERT_NE(view, nullptr);
  QAbstractItemModel* model = view->model();
  QStringList headers;
  for (int column = 0; column < 4; ++column) headers << model->headerData(column, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Nome", "Tamanho", "Tipo", "Data de modificação"}));
  QString folderKind;
  ASSERT_TRUE(fixture::RunEventsUntil([&] {
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      const QModelIndex name = model->index(row, 0, view->rootIndex());
      if (name.data().toString() == QString::fromUtf8("Históricos"))
        folderKind = model->index(row, 2, view->rootIndex()).data().toString();
    }
    return !folderKind.isEmpty();
  }, 10000));
  EXPECT_EQ(folderKind.toStdString(), "Pasta");
}

}  // namespace
}  // namespace ostrevia
