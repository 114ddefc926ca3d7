// A tiny program under the general error display: event handlers throw, the program must
// show each message and go on. Run by MervoliteApplication_test with message boxes answered
// automatically (MERVOLITE_TEST_AUTOANSWER), which writes each box to stderr.
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <stdexcept>

#include "Dialogs.h"
#include "DialogsTestHooks.h"
#include "Errors.h"
#include "MervoliteApplication.h"

namespace {
class TThrowingWidget : public QWidget {
 protected:
  void customEvent(QEvent*) override { throw EDatabaseError(QStringLiteral("no such table: ziInfo"), 1); }
};
}  // namespace

int main(int argc, char** argv) {
  InstallAutoAnswerFromEnvironment();
  TMervoliteApplication app(argc, argv);
  app.SetTitle(QStringLiteral("墨言通"));
  TThrowingWidget widget;

  QTimer::singleShot(0, &app, [] { throw EMervoliteError(QStringLiteral("第一个错误")); });
  QTimer::singleShot(20, &app, [&widget] {
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
  });
  QTimer::singleShot(40, &app, [] { throw std::runtime_error("plain failure"); });
  QTimer::singleShot(80, &app, [] {
    std::fputs("probe still running\n", stderr);
    QCoreApplication::exit(7);
  });
  return app.exec();
}
