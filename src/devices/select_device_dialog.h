#pragma once
// TFormSelectDevice ("Seleção de Dispositivo"): picks one of the installed device types for the
// network table's "Dispositivo" column.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ostrevia {

class TFormSelectDevice : public QDialog {
  Q_OBJECT

 public:
  // The list receives the installed device types once, here.
  explicit TFormSelectDevice(QWidget* parent = nullptr);

  // The chosen type: the panel's text after OK.
  QString SelectedDevice() const;
  QString Placeholder() const { return placeholder_; }
  // Replaces the listed types (the list is otherwise filled once, at creation).
  void SetDeviceTypes(const QStringList& types);
  std::vector<std::string> DeviceTypes() const;
  // Makes the listed type the list's selection, so that the keys start from it; other texts leave the
  // list as it is. The panel still shows the placeholder when the dialog is shown.
  void SelectInList(const QString& type);

  std::function<void()> showHelp;

 public slots:
  void ButtonOKClick();
  void ListBoxSelectedDeviceMouseDown(QListWidgetItem* item);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Language();

  QString placeholder_ = QStringLiteral("Dispositivo");
  QListWidget* list_ = nullptr;
  QLabel* panel_ = nullptr;
  QLabel* labelSel_ = nullptr;
  QPushButton* buttonOK_ = nullptr;
  QPushButton* buttonCancel_ = nullptr;
};

// Texts shared by the three network dialogs: a translation line, or the built-in text.
QString NetworkDialogText(int line, const char* builtIn);

}  // namespace ostrevia
