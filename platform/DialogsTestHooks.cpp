/*
 * When the environment variable is set, installs a test answerer for message boxes. The answerer
 * logs each box as one line on stderr and picks a button by case-insensitive name. If no button
 * matches, it falls back to the box's first button in table order, or NoButton when the box has
 * none.
 */
#include "DialogsTestHooks.h"

#include <QStringList>
#include <cstdio>

#include "Dialogs.h"

namespace {

QMessageBox::StandardButton AutoAnswer(const TMessageBoxInfo& AInfo, const QString& AWanted) {
  const QString line = QStringLiteral("mervolite-test-messagebox: icon=%1 buttons=%2 caption=%3 text=%4\n")
                           .arg(MessageBoxIconName(AInfo.Icon),
                                MessageBoxButtonNames(AInfo.Buttons).join(u'|'), AInfo.Caption, AInfo.Text);
  std::fputs(line.toUtf8().constData(), stderr);
  // Flushed at once so the line reaches stderr before the answer returns and the program goes on.
  std::fflush(stderr);
  const QStringList names = MessageBoxButtonNames(AInfo.Buttons);
  for (const QString& name : names)
    if (name.compare(AWanted, Qt::CaseInsensitive) == 0) return MessageBoxButtonOfName(name);
  return names.isEmpty() ? QMessageBox::NoButton : MessageBoxButtonOfName(names.first());
}

}  // namespace

void InstallAutoAnswerFromEnvironment() {
  if (!qEnvironmentVariableIsSet("MERVOLITE_TEST_AUTOANSWER")) return;
  // Captured by value once, so later changes to the variable have no effect.
  const QString wanted = qEnvironmentVariable("MERVOLITE_TEST_AUTOANSWER");
  SetMessageBoxAnswererForTesting(
      [wanted](const TMessageBoxInfo& AInfo) { return AutoAnswer(AInfo, wanted); });
}
