#include "UFrmMini.h"

#include "SystemCtrl.h"

TFrmMini* FrmMini = nullptr;

TFrmMini::TFrmMini(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmMini"));
  setWindowTitle(QString::fromUtf16(Mervolite::kAppTitle));
}
