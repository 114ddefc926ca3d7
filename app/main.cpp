// Program entry: picks the start-up role; a normal start creates the four windows in their
// binding order (the mini window uses objects of the main window) and runs the loop.
#include <QFileInfo>
#include <QTimer>
#include <exception>
#include <memory>

#include "AppLayout.h"
#include "AppWindows.h"
#include "Dialogs.h"
#include "EmbeddedServer.h"
#ifdef MERVOLITE_TEST_HOOKS
#include "DialogsTestHooks.h"
#endif
#include "InstanceControl.h"
#include "LookupRequest.h"
#include "LookupWindow.h"
#include "MervoliteApplication.h"
#include "Startup.h"
#include "SystemCtrl.h"
#include "UFrmMain.h"
#include "WebBrowser.h"

int main(int argc, char** argv) {
  // The settings object (IniOptions) already exists: it is constructed before main().
#ifdef MERVOLITE_TEST_HOOKS
  // Test builds only: message boxes answered from the environment.
  InstallAutoAnswerFromEnvironment();
#endif

  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const TLookupRequest lookup = ParseLookupArguments(args);

  const QString exeFileName = QFileInfo(GetAppExeName()).fileName();
  switch (ResolveStartTie(DecideStartRole(exeFileName), exeFileName)) {
    case TStartRole::Quit: return 0;
    case TStartRole::Replacement: return RunReplacement(argc, argv);
    case TStartRole::SecondStart: return RunSecondStart(argc, argv, lookup);
    case TStartRole::Normal: break;
  }

  // Whatever must happen before the application object exists goes here.
  TWebBrowser::InitializeBeforeApplication();
  TMervoliteApplication app(argc, argv);
  TMervoliteApplication::setApplicationName(QStringLiteral("mervolite"));
  app.SetTitle(QString::fromUtf16(Mervolite::kAppTitle));

  // Without its dictionary the program can do nothing; it says so and ends, creating nothing.
  const QString dictionaryProblem = CheckDictionaryFile(ContentDbFileName());
  if (!dictionaryProblem.isEmpty()) {
    ShowMessageBox(dictionaryProblem, QString::fromUtf16(Mervolite::kAppTitle), QMessageBox::Critical,
                   QMessageBox::Ok);
    return 1;
  }

  TInstanceServer instanceServer;
  instanceServer.SetLookupHandler(&LookupInWindowInUse);
  instanceServer.Listen();

  // With no content server in set.ini the program serves its own pages; the server runs
  // before the windows ask for their first page and stops after they are gone.
  const std::unique_ptr<TEmbeddedServer> embeddedServer = StartEmbeddedServer();

  // The windows live until the end of the run. A window that cannot be created ends the
  // program with its message.
  std::unique_ptr<TAppWindowSet> windows;
  try {
    windows = std::make_unique<TAppWindowSet>();
  } catch (const std::exception& e) {
    app.ShowException(TMervoliteApplication::ExceptionText(e));
    return 1;
  }

  FrmMain->show();
  // A start asked to look something up does so once its loop runs and its window shows.
  if (lookup.Kind != TLookupRequest::kNone) {
    QTimer::singleShot(0, &app, [lookup] {
      LookupInWindowInUse(LookupTextOf(lookup.Kind == TLookupRequest::kSelection ? PrimarySelectionText()
                                                                               : lookup.Text));
    });
  }
  const int exitCode = app.exec();
  windows.reset();
  return exitCode;
}
