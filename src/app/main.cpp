// The desktop program's entry point.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Kova Ostrevia 1.70");
  window.resize(818, 622);
  window.show();
  return app.exec();
}
