#pragma once
// The application's main window. Created first at start-up; closing it ends the program.
// UI thread only.

#include <QWidget>

class TFrmMain : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmMain(QWidget* AParent = nullptr);
};

// The one main window, alive from start-up to the end of the process (null before).
extern TFrmMain* FrmMain;
