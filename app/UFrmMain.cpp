#include "UFrmMain.h"

#include <QGuiApplication>
#include <QScreen>

#include "SystemCtrl.h"

TFrmMain* FrmMain = nullptr;

TFrmMain::TFrmMain(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QString::fromUtf16(Mervolite::kAppTitle));
  setFixedSize(842, 568);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}
