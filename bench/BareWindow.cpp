// The start-up harness's anchor: the smallest Qt program that shows one
// maximised window (it covers the screen even without a window manager).
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  window.showMaximized();
  return app.exec();
}
