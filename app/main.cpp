// Program entry: picks the start-up role; a normal start creates the four windows in their
// binding order (the mini window uses objects of the main window) and runs the loop.
#include <QFileInfo>
#include <exception>
#include <memory>

#include "Dialogs.h"
#include "InstanceControl.h"
#include "MervoliteApplication.h"
#include "Startup.h"
#include "SystemCtrl.h"
#include "UFrmMain.h"
#include "UFrmMini.h"
#include "UFrmShengciBu.h"
#include "UFrmUpdate.h"
#include "WebBrowser.h"

int main(int argc, char** argv) {
  // The settings object (IniOptions) already exists: it is constructed before main().
  InstallAutoAnswerFromEnvironment();

  switch (DecideStartRole(QFileInfo(GetAppExeName()).fileName())) {
    case TStartRole::Quit: return 0;
    case TStartRole::Replacement: return RunReplacement(argc, argv);
    case TStartRole::SecondStart: return RunSecondStart(argc, argv);
    case TStartRole::Normal: break;
  }

  // Whatever must happen before the application object exists goes here.
  TWebBrowser::InitializeBeforeApplication();
  TMervoliteApplication app(argc, argv);
  TMervoliteApplication::setApplicationName(QStringLiteral("mervolite"));
  app.SetTitle(QString::fromUtf16(Mervolite::kAppTitle));

  TInstanceServer instanceServer;
  instanceServer.Listen();

  // The windows live until the end of the run; each global is set once its window exists.
  // A window that cannot be created ends the program with its message.
  std::unique_ptr<TFrmMain> frmMain;
  std::unique_ptr<TFrmMini> frmMini;
  std::unique_ptr<TFrmShengciBu> frmShengciBu;
  std::unique_ptr<TFrmUpdate> frmUpdate;
  try {
    frmMain = std::make_unique<TFrmMain>();
    FrmMain = frmMain.get();
    frmMini = std::make_unique<TFrmMini>();
    FrmMini = frmMini.get();
    frmShengciBu = std::make_unique<TFrmShengciBu>();
    FrmShengciBu = frmShengciBu.get();
    frmUpdate = std::make_unique<TFrmUpdate>();
    FrmUpdate = frmUpdate.get();
    MakeSideWindow(FrmShengciBu);
    MakeSideWindow(FrmUpdate);
  } catch (const std::exception& e) {
    app.ShowException(TMervoliteApplication::ExceptionText(e));
    return 1;
  }

  FrmMain->show();
  const int exitCode = app.exec();

  // Reverse order; each global stays valid until its own window is gone.
  frmUpdate.reset();
  FrmUpdate = nullptr;
  frmShengciBu.reset();
  FrmShengciBu = nullptr;
  frmMini.reset();
  FrmMini = nullptr;
  frmMain.reset();
  FrmMain = nullptr;
  return exitCode;
}
