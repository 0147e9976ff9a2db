#include "ui/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QWindow>
#include <memory>
#include <string>
#include <thread>

namespace ostrevia {
namespace {

// Runs the calls on a thread of their own, as the collection's worker does, and waits for it.
template <typename Calls>
void OnWorker(Calls calls) {
  std::thread worker(calls);
  worker.join();
}

TEST(ProgressWindow, HasItsControlsByNameAndStartsHiddenAndEmpty) {
  TFormProgress window;
  EXPECT_EQ(window.objectName(), "FormProgress");
  EXPECT_EQ(window.findChild<QLabel*>("LabelColl"), window.LabelColl());
  EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBarColl"), window.ProgressBarColl());
  ASSERT_NE(window.LabelColl(), nullptr);
  ASSERT_NE(window.ProgressBarColl(), nullptr);
  EXPECT_EQ(window.ProgressBarColl()->minimum(), 0);
  EXPECT_EQ(window.ProgressBarColl()->maximum(), 100);
  EXPECT_EQ(window.ProgressBarColl()->value(), 0);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.isModal());
}

TEST(ProgressWindow, CallsFromAWorkerReachTheWindowOnlyOnItsOwnThreadInTheirOrder) {
  TFormProgress window;
  Progress& progress = window;
  OnWorker([&] {
    // Texts made and gone on the worker: the window must keep its own copies.
    progress.Show(std::string("Coleta"));
    for (int part = 1; part <= 2; ++part) {
      progress.SetText("Lendo " + std::to_string(part) + "ª parte Configuração");
      for (int p = 0; p <= 100; p += 10) progress.SetPosition(p);
    }
    progress.SetPosition(37);
  });
  // Nothing was touched off the window's thread: all of it waits for the event loop.
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.LabelColl()->text().isEmpty());
  EXPECT_EQ(window.ProgressBarColl()->value(), 0);

  QApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "Coleta");
  EXPECT_EQ(window.LabelColl()->text(), "Lendo 2ª parte Configuração");
  EXPECT_EQ(window.ProgressBarColl()->value(), 37);

  OnWorker([&] {
    progress.SetText("");
    progress.SetPosition(100);
    progress.Hide();
  });
  QApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.LabelColl()->text(), "");
  EXPECT_EQ(window.ProgressBarColl()->value(), 100);
}

TEST(ProgressWindow, CallsOnItsOwnThreadTakeEffectAtOnce) {
  TFormProgress window;
  window.Show("Aguarde ...");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "Aguarde ...");
  window.SetText("Lendo tags do Murlentrack...");
  EXPECT_EQ(window.LabelColl()->text(), "Lendo tags do Murlentrack...");
  struct Case {
    int asked;
    int shown;
  };
  const Case cases[] = {{50, 50}, {0, 0}, {100, 100}, {101, 100}, {-5, 0}, {1000, 100}};
  for (const Case& c : cases) {
    window.SetPosition(c.asked);
    EXPECT_EQ(window.ProgressBarColl()->value(), c.shown) << c.asked;
  }
  window.Hide();
  EXPECT_FALSE(window.isVisible());
}

// A long operation on the window's own thread gives the event loop no turn until it ends: the window
// must be on the screen when Show returns, not once the operation is over.
TEST(ProgressWindow, ShownOnItsOwnThreadItIsOnTheScreenAtOnce) {
  TFormProgress window;
  window.Show("Arquivo gráfico");
  ASSERT_NE(window.windowHandle(), nullptr);
  EXPECT_TRUE(window.windowHandle()->isExposed());
}

TEST(ProgressWindow, TheUserCannotCloseItOnlyTheOperationHidesIt) {
  TFormProgress window;
  window.Show("Coleta");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &escape);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.Hide();
  EXPECT_FALSE(window.isVisible());
}

TEST(ProgressWindow, CallsStillQueuedWhenTheWindowGoesAreDropped) {
  auto window = std::make_unique<TFormProgress>();
  Progress& progress = *window;
  OnWorker([&] {
    progress.Show("Coleta");
    progress.SetText("Lendo");
    progress.SetPosition(80);
  });
  window.reset();
  QApplication::processEvents();  // must not reach the window that is gone
  SUCCEED();
}

}  // namespace
}  // namespace ostrevia
