#pragma once
// The update window: shows the progress of a downloaded update. Created hidden at start-up.
// UI thread only.

#include <QWidget>

class TFrmUpdate : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmUpdate(QWidget* AParent = nullptr);
};

extern TFrmUpdate* FrmUpdate;
