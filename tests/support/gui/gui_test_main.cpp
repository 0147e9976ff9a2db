// Runs GoogleTest cases inside a QApplication on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const int failed = RUN_ALL_TESTS();
  // Objects the cases left to deleteLater (a single-shot timer whose receiver went, a closed window) go
  // now, as a running program's event loop would free them, instead of being dropped with their events.
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  return failed;
}
