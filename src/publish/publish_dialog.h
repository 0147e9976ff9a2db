#pragma once
// TFormPublish ("Publicação MQTT", from the main window's "&Configurações" menu): where the monitoring
// readings are published. It shows and edits a PublishEdit (monitor/publish_settings.h): the broker and
// the topic prefix, the station, the user and the file with the password, the CA file, the size of the
// queue kept while the broker is away, and whether to publish at all. OK refuses a bad field with the
// reason and keeps the dialog open; "&Testar" connects to the broker with the fields as they stand, on a
// helper thread, and tells in a message box whether it connected or why not.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <stop_token>
#include <thread>

#include "publish/publish_connection.h"
#include "publish/publish_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrevia {

class TFormPublish : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPublish(QWidget* parent = nullptr);
  ~TFormPublish() override;

  void Load(const PublishEdit& edit);
  PublishEdit Edit() const;

  // Whether a "Testar" connection is under way.
  bool Testing() const { return testing_; }

  // The file dialog of the browse buttons: the file chosen, empty on a cancel. Tests replace it.
  std::function<QString(QWidget* parent, const QString& title, const QString& current)> chooseFile;

 public slots:
  void ButtonOKClick();
  void ButtonTestClick();

 private:
  void Language();
  QString Text(int index) const;
  void ShowTopic();
  void Refused(const PublishRefusal& refusal);
  void TestFinished(const ConnectionCheck& check, const QString& where);

  QLineEdit* broker_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QLineEdit* station_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* passwordFile_ = nullptr;
  QLineEdit* caFile_ = nullptr;
  QLineEdit* queueMb_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QLabel* topic_ = nullptr;
  QPushButton* buttonTest_ = nullptr;
  bool testing_ = false;
  std::jthread test_;
};

}  // namespace ostrevia
