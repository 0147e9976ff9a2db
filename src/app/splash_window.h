#pragma once
// TSplashForm: the borderless picture shown at the main window's first activation; it closes itself
// after three seconds.
#include <QDialog>

namespace ostrevia {

class TSplashForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 469;
  static constexpr int kHeight = 369;
  static constexpr int kShowMs = 3000;

  explicit TSplashForm(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrevia
