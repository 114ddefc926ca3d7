#include "UFrmShengciBu.h"

TFrmShengciBu* FrmShengciBu = nullptr;

TFrmShengciBu::TFrmShengciBu(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmShengciBu"));
  setWindowTitle(QStringLiteral("生词簿"));
  resize(492, 329);
}
