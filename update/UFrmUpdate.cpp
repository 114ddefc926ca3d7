#include "UFrmUpdate.h"

TFrmUpdate* FrmUpdate = nullptr;

TFrmUpdate::TFrmUpdate(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmUpdate"));
  setWindowTitle(QStringLiteral("升级程序"));
}
