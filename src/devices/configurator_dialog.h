#pragma once
// TFormCfg ("Executa o Configurador"): starts an external configurator program. ComboCfg (label
// "Dispositivo") lists the configurators of devices/configurator.h, EditPath (label "Programa") shows the
// chosen one's program path and takes a typed one, "&Procurar..." (ButtonBrowse) picks the program with an
// open dialog, "&Executar" (ButtonRun) stores the path under the Configurator key, closes the serial link
// so that the program can take the port, and starts the program itself (never through a shell), "&Fechar"
// (ButtonClose) closes, "&Ajuda" (ButtonHelp) and F1 open its help page. Created once with the main
// window, hidden; the paths are read from the store when it is given.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "base/message_catalogue.h"
#include "devices/configurator.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ostrevia {

class SettingsStore;

class TFormCfg : public QDialog {
  Q_OBJECT

 public:
  explicit TFormCfg(QWidget* parent = nullptr);

  // The store the paths are read from (now) and written to; none: nothing is kept.
  void SetStore(SettingsStore* store);
  const std::vector<ConfiguratorEntry>& Entries() const { return entries_; }
  const MessageTable& Texts() const { return texts_; }
  // The open dialog's filters in the file dialog's form: the ".exe" one first, then any executable file.
  QStringList ProgramFilters() const;

  // What the dialog does through the outside world; tests replace these.
  // The open dialog: the chosen program, empty on a cancel.
  std::function<QString(QWidget* parent, const QString& title, const QString& current, const QStringList& filters)>
      chooseProgram;
  // Closes the serial link before the program starts.
  std::function<void()> closeLink;
  // Starts `program` on its own, with no arguments, in `folder`; false with the reason when it did not start.
  std::function<bool(const QString& program, const QString& folder, QString* reason)> startProgram;
  std::function<void()> showHelp;

 public slots:
  void ComboCfgChange(int index);
  void ButtonBrowseClick();
  void ButtonRunClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Language();
  // Keeps the path of the chosen configurator, in memory and in the store; false when the store failed.
  bool KeepPath(const QString& path);

  MessageTable texts_;
  SettingsStore* store_ = nullptr;
  std::vector<ConfiguratorEntry> entries_;
  QComboBox* comboCfg_ = nullptr;
  QLineEdit* editPath_ = nullptr;
};

// The real open dialog with the two filters: the first by name, the second by the executable bit.
QString ChooseProgramFile(QWidget* parent, const QString& title, const QString& current, const QStringList& filters);
// QProcess::startDetached with `program` as the program and no arguments.
bool StartDetachedProgram(const QString& program, const QString& folder, QString* reason);

}  // namespace ostrevia
