#include <QApplication>
#include <QWidget>

#include "SystemCtrl.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromUtf16(Mervolite::kAppTitle));
  QWidget w;
  w.setWindowTitle(QString::fromUtf16(Mervolite::kAppTitle));
  w.setFixedSize(842, 568);
  w.show();
  return app.exec();
}
