// hyconv-gui: the window for converting Armenian text pane to pane.
#include <QApplication>

#include "main_window.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(hyconv::gui::toQString(hyconv::app::TForm1::kProgramName));
  QApplication::setApplicationVersion(QStringLiteral("2.0"));
  QGuiApplication::setDesktopFileName(QStringLiteral("hyconv-gui"));

  hyconv::gui::MainWindow Form1;
  Form1.show();
  return QApplication::exec();
}
