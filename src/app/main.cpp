// The desktop program's entry point.
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/about_dialog.h"
#include "app/main_form.h"
#include "base/number_text.h"
#include "base/translation.h"
#include "ui/message_boxes.h"
#include "ui/qt_translation.h"

namespace {

// OSTREVIA_QUIT_AFTER_SHOW=1 ends the program once the main window was first painted and prints how
// long that took (the start-up benchmark uses it), then the caption of every child window open then
// (the installation test sees a history file given on the command line opened) and the menu entry the
// windows name.
class QuitAfterFirstPaint : public QObject {
 public:
  QuitAfterFirstPaint(const QElapsedTimer& clock, const ostrevia::TFormMain& form) : clock_(clock), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::fprintf(stderr, "ostrevia: main window painted %s ms after start\n",
                   ostrevia::FixedText(clock_.nsecsElapsed() / 1e6, 1).c_str());
      for (const QMdiSubWindow* child : form_.MdiArea()->subWindowList())
        std::fprintf(stderr, "ostrevia: window \"%s\"\n", child->windowTitle().toLocal8Bit().constData());
      std::fprintf(stderr, "ostrevia: desktop entry \"%s\"\n",
                   QGuiApplication::desktopFileName().toLocal8Bit().constData());
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
  const ostrevia::TFormMain& form_;
  bool done_ = false;
};

constexpr const char* kHelp = R"HELP(Usage: ostrevia [FILE]
  or:  ostrevia --help | --version
The Ostrevia desktop program: monitor, record and collect a serial line of data loggers.

ostrevia is the Modbus RTU master of a serial line of data loggers, I/O modules and controllers,
with windows: live charts and value panels of the network's channels, history recording, the
collection of a logger's memory, and the viewer of history files (zoom, readings list, overlay and
join of two charts, printing, text and XLS export).

FILE, when given, is opened at start instead of the stored network:
  a name containing ".mon" (any letter case) is loaded as a monitoring set-up,
  a name containing ".hst" (any letter case) is opened in a history chart window.

Files:
  ~/.config/ostrevia/ostrevia.reg   the settings store (also $XDG_CONFIG_HOME/ostrevia, or
                                    the folder named by OSTREVIA_CONFIG_DIR)
  Language.trl                      the translation, beside the program or in share/ostrevia (en/ for English)
  drivers/, ../lib/ostrevia/drivers the device drivers, beside the program or installed

Environment:
  OSTREVIA_DRIVER_PATH   more folders of device drivers, absolute paths separated by ":"
)HELP";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is needed, so that the manual page can be made from it.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("ostrevia %s\n", OSTREVIA_VERSION);
      return 0;
    }
  }
  QElapsedTimer clock;
  clock.start();
  // 1. Dates and times are written "dd/mm/yyyy" and "hh:nn:ss" everywhere (app/ole_datetime.h).
  // 2. The application and its title.
  QApplication app(argc, argv);
  QApplication::setApplicationName("Ostrevia Kova");
  // The menu entry (packaging/org.ostrevia.Ostrevia.desktop): Wayland desktops group the windows
  // under it and take its icon.
  QGuiApplication::setDesktopFileName("org.ostrevia.Ostrevia");
  QApplication::setWindowIcon(QIcon(ostrevia::ProgramPicture()));
  // The standard dialogs and buttons speak Portuguese, from before the first widget.
  ostrevia::InstallQtTranslation();
  try {
    // 3. The main window, then the dialogs created once at start-up (those built so far).
    ostrevia::TFormMain mainForm;
    // The English translation: Qt's own texts follow it (the main window builds no standard dialog).
    if (ostrevia::IsEnglishTranslation(ostrevia::ProgramTranslation())) ostrevia::RemoveQtTranslation();
    new ostrevia::TFormAbout(&mainForm);
    QuitAfterFirstPaint quitter(clock, mainForm);
    if (qEnvironmentVariableIntValue("OSTREVIA_QUIT_AFTER_SHOW") != 0) mainForm.installEventFilter(&quitter);
    mainForm.show();
    // 4. The message loop runs until the main window closes.
    return app.exec();
  } catch (const std::exception& error) {
    ostrevia::ShowMessage(nullptr, QString::fromLocal8Bit(error.what()), ostrevia::MessageIcon::Error);
    return 1;
  }
}
