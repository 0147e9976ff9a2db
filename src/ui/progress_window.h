#pragma once
// TFormProgress: the one shared progress window of long operations (loading a chart, reading a
// logger): a caption, a text line LabelColl and a bar ProgressBarColl from 0 to 100. It may be driven
// from any thread: a call made off the user-interface thread is queued to it, in the order made, and
// the widgets are only ever touched there.
#include <QDialog>

#include "collect/progress.h"

class QLabel;
class QProgressBar;

namespace ostrevia {

class TFormProgress : public QDialog, public Progress {
  Q_OBJECT

 public:
  explicit TFormProgress(QWidget* parent = nullptr);

  // On the window's own thread the window is on the screen when this returns (the events that show it
  // are run, user input excepted).
  void Show(std::string_view caption) override;
  void SetText(std::string_view text) override;
  void SetPosition(int percent) override;  // outside 0..100: the nearest end
  void Hide() override;

  QLabel* LabelColl() const { return labelColl_; }
  QProgressBar* ProgressBarColl() const { return progressBarColl_; }

 public slots:
  // The user cannot close it: the operation that showed it hides it.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs the step now on the user-interface thread, later there from any other.
  template <typename Step>
  void OnUiThread(Step step);

  QLabel* labelColl_ = nullptr;
  QProgressBar* progressBarColl_ = nullptr;
};

}  // namespace ostrevia
