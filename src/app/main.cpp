#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orvanta - internet radio client by Morvessa"));
  window.resize(384, 341);
  window.show();
  return app.exec();
}
