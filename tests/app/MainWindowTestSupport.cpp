/*
 * Builds set.ini text, answers message boxes through a shared answer and a shared list while a
 * recorder lives, and counts recorded index.php requests by their action.
 */
#include "MainWindowTestSupport.h"

#include <QFile>
#include <memory>

QString SettingsText(const QString& AContent, const QString& AUpdate, const QString& AMore) {
  return QStringLiteral("[Server]\nContent=%1\nUpdate=%2\n").arg(AContent, AUpdate) + AMore;
}

TMessageBoxRecorder::TMessageBoxRecorder(QMessageBox::StandardButton AAnswer)
    : FBoxes(std::make_shared<std::vector<TMessageBoxInfo>>()),
      FAnswer(std::make_shared<QMessageBox::StandardButton>(AAnswer)) {
  // The answerer holds its own shared pointers, so SetAnswer takes effect for every later box.
  SetMessageBoxAnswererForTesting([boxes = FBoxes, answer = FAnswer](const TMessageBoxInfo& AInfo) {
    boxes->push_back(AInfo);
    return *answer;
  });
}

TMessageBoxRecorder::~TMessageBoxRecorder() { SetMessageBoxAnswererForTesting({}); }

// A request without an a parameter counts when AAction is empty, since value() then returns an
// empty string.
int CountAction(const TLoopbackServer& AServer, const QString& AAction) {
  int count = 0;
  for (const TLoopbackRequest& r : AServer.Requests())
    if (r.Path == QLatin1String("/index.php") && r.Params.value(QStringLiteral("a")) == AAction) ++count;
  return count;
}
