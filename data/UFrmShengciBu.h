#pragma once
// The vocabulary book window (生词簿). Created hidden at start-up. UI thread only.

#include <QWidget>

class TFrmShengciBu : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmShengciBu(QWidget* AParent = nullptr);
};

extern TFrmShengciBu* FrmShengciBu;
