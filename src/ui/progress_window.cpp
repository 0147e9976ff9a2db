#include "ui/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/qt_text.h"

namespace ostrevia {

TFormProgress::TFormProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("FormProgress");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
  labelColl_ = new QLabel(this);
  labelColl_->setObjectName("LabelColl");
  progressBarColl_ = new QProgressBar(this);
  progressBarColl_->setObjectName("ProgressBarColl");
  progressBarColl_->setRange(0, 100);
  progressBarColl_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(labelColl_);
  layout->addWidget(progressBarColl_);
  resize(360, 90);
  // The window has no texts of its own to translate: its caption and line come from the callers'
  // translated tables.
}

template <typename Step>
void TFormProgress::OnUiThread(Step step) {
  if (QThread::currentThread() == thread()) {
    step();
  } else {
    // Dropped with the window if it goes first.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
  }
}

void TFormProgress::Show(std::string_view caption) {
  OnUiThread([this, text = ToQString(caption)] {
    setWindowTitle(text);
    show();
    raise();
    // An operation on this thread gives the event loop no turn until it ends: let the window reach the
    // screen now (no user input is taken meanwhile).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

void TFormProgress::SetText(std::string_view text) {
  OnUiThread([this, line = ToQString(text)] {
    labelColl_->setText(line);
    // As in Show: paint the line now.
    if (labelColl_->isVisible()) labelColl_->repaint();
  });
}

void TFormProgress::SetPosition(int percent) {
  // The bar repaints itself when its value moves.
  OnUiThread([this, value = std::clamp(percent, 0, 100)] { progressBarColl_->setValue(value); });
}

void TFormProgress::Hide() {
  OnUiThread([this] { hide(); });
}

void TFormProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace ostrevia
