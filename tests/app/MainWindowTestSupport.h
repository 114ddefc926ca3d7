#pragma once
// Fixtures of the main-window tests: a temporary application directory with set.ini pointing
// both servers at a loopback server, and message-box recording.

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QString>
#include <vector>

#include "Dialogs.h"
#include "LoopbackServer.h"
#include "TestAppDir.h"

class QWidget;

// set.ini with a [Server] section naming `AContent` and `AUpdate`, then `AMore` verbatim.
QString SettingsText(const QString& AContent, const QString& AUpdate, const QString& AMore = QString());

// Answers every message box with a fixed button while alive and keeps what each one showed.
class TMessageBoxRecorder {
 public:
  explicit TMessageBoxRecorder(QMessageBox::StandardButton AAnswer = QMessageBox::Ok);
  ~TMessageBoxRecorder();
  TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
  TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

  void SetAnswer(QMessageBox::StandardButton AAnswer) { *FAnswer = AAnswer; }
  const std::vector<TMessageBoxInfo>& Boxes() const { return *FBoxes; }
  void Clear() { FBoxes->clear(); }

 private:
  std::shared_ptr<std::vector<TMessageBoxInfo>> FBoxes;
  std::shared_ptr<QMessageBox::StandardButton> FAnswer;
};

// Targets of `AServer`'s requests for index.php whose action is `AAction` ("" for none).
int CountAction(const TLoopbackServer& AServer, const QString& AAction);

// Runs the event loop until `ACondition` holds; false when `ATimeoutMs` passed first.
template <class TCondition>
bool WaitFor(TCondition ACondition, int ATimeoutMs = 20000) {
  QDeadlineTimer deadline(ATimeoutMs);
  while (!ACondition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(30);
  }
  return true;
}
