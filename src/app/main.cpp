// The desktop program's entry point.
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <exception>

#include "app/about_dialog.h"
#include "app/main_form.h"
#include "ui/message_boxes.h"

namespace {

// OSTREVIA_QUIT_AFTER_SHOW=1 ends the program once the main window was first painted and prints how
// long that took (the start-up benchmark uses it).
class QuitAfterFirstPaint : public QObject {
 public:
  explicit QuitAfterFirstPaint(const QElapsedTimer& clock) : clock_(clock) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::fprintf(stderr, "ostrevia: main window painted %.1f ms after start\n", clock_.nsecsElapsed() / 1e6);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  // 1. Dates and times are written "dd/mm/yyyy" and "hh:nn:ss" everywhere (app/ole_datetime.h).
  // 2. The application and its title.
  QApplication app(argc, argv);
  QApplication::setApplicationName("Ostrevia Kova");
  QApplication::setWindowIcon(QIcon(ostrevia::ProgramPicture()));
  // The standard dialogs and buttons speak Portuguese.
  QTranslator qtTranslator;
  if (qtTranslator.load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslator);
  }
  try {
    // 3. The main window, then the dialogs created once at start-up (those built so far).
    ostrevia::TFormMain mainForm;
    new ostrevia::TFormAbout(&mainForm);
    QuitAfterFirstPaint quitter(clock);
    if (qEnvironmentVariableIntValue("OSTREVIA_QUIT_AFTER_SHOW") != 0) mainForm.installEventFilter(&quitter);
    mainForm.show();
    // 4. The message loop runs until the main window closes.
    return app.exec();
  } catch (const std::exception& error) {
    ostrevia::ShowMessage(nullptr, QString::fromLocal8Bit(error.what()), ostrevia::MessageIcon::Error);
    return 1;
  }
}
