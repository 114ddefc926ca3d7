#pragma once
// The update window: the version being installed, a status line, a progress bar and the
// time elapsed. Created hidden at start-up; only the update worker shows it and writes into
// it (on the UI thread, through Synchronize). Closing it asks "确定退出更新程序吗？" and, on
// OK, stops the worker; a closed window is hidden, never destroyed. UI thread only.

#include <QPointer>
#include <QWidget>

#include "BaseThread.h"

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

class TFrmUpdate : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmUpdate(QWidget* AParent = nullptr);

  // Restarts the elapsed-time count.
  void FormShow();
  // Each second: counts up and shows the elapsed time ("59秒", "1分钟15秒").
  void tmr1Timer();
  // The user's close: true (close) after OK on the confirmation, which stops the worker.
  bool FormCloseQuery();

  // The worker that OK on the close confirmation stops. Held weakly: a worker that has ended
  // and freed itself is no longer reached.
  void SetUpdateThread(TBaseThread* AThread) { FUpdateThread = AThread; }
  TBaseThread* UpdateThread() const { return FUpdateThread.data(); }
  // The close-query handler is on from creation; the worker removes it before closing the
  // window itself, so that such a close asks nothing.
  void SetCloseQueryEnabled(bool AOn) { FCloseQueryEnabled = AOn; }
  bool CloseQueryEnabled() const { return FCloseQueryEnabled; }

  unsigned Time() const { return FTime; }

  QLabel* lbl1 = nullptr;
  QLabel* lbl2 = nullptr;
  QFrame* rzgrpbx1 = nullptr;
  QLabel* lbl4 = nullptr;
  QProgressBar* rzprgrstsProgress = nullptr;
  QLabel* lbl7 = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lbl8 = nullptr;
  QLabel* lblInfo = nullptr;
  QLabel* lbl5 = nullptr;
  QLabel* lbl6 = nullptr;
  QFrame* rzpnl_Bottom = nullptr;
  QLabel* rzvrsnfsts2 = nullptr;
  QTimer* tmr1 = nullptr;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void CenterOverMainWindow();

  unsigned FTime = 0;
  bool FCloseQueryEnabled = true;
  QPointer<TBaseThread> FUpdateThread;
};

extern TFrmUpdate* FrmUpdate;
