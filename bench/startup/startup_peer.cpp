// A bare Qt frame window with an MDI area, a menu bar and a status bar; it quits after its first
// paint. The start-up benchmark runs it beside the program to give the platform's own cost.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {
class QuitOnPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QMdiArea);
  window.menuBar()->addMenu("&Arquivo")->addAction("&Abrir");
  window.setStatusBar(new QStatusBar);
  window.resize(818, 622);
  QuitOnPaint quit;
  window.installEventFilter(&quit);
  window.show();
  return app.exec();
}
