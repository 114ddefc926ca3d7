#pragma once
// The compact desktop-mode window: one search box and one browser. Hidden until the user
// switches to it from the main window. UI thread only.

#include <QWidget>

class TFrmMini : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmMini(QWidget* AParent = nullptr);
};

extern TFrmMini* FrmMini;
