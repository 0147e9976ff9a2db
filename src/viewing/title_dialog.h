#pragma once
// TFormTit ("Título do Gráfico"): asks the title of an overlaid or joined chart. The command sets the
// prompt (LabelTit) and shows the dialog modally, centred on the screen, with the focus in EditTit (at
// most 16 characters). "&OK" closes it; there is no cancel: however the dialog is closed, the title is
// the box's text, which stays there for the next use.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrevia {

class TFormTit : public QDialog {
  Q_OBJECT

 public:
  explicit TFormTit(QWidget* parent = nullptr);

  // LabelTit := prompt; shown modally; EditTit's text as it is when the dialog closes.
  std::string Ask(const std::string& prompt);

  QLabel* LabelTit() const { return label_; }
  QLineEdit* EditTit() const { return edit_; }
  std::string Title() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Language();

  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace ostrevia
