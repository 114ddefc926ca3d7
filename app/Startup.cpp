#include "Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

#include "Dialogs.h"
#include "InstanceControl.h"
#include "SystemCtrl.h"

TStartRole DecideStartRole(const QString& AExeFileName) {
  using namespace Mervolite;
  if (AExeFileName.contains(QString::fromUtf16(kReplacementMarker))) {
    const QString replacement = QString::fromUtf16(kReplacementExeName);
    if (AExeFileName != replacement || !QFileInfo::exists(GetAppDir() + replacement)) {
      qCInfo(lcStartup) << "not a replacement run, ending:" << AExeFileName;
      return TStartRole::Quit;
    }
    return TStartRole::Replacement;
  }
  if (IsOtherInstanceRunning(QString::fromUtf16(kInstalledExeName))) return TStartRole::SecondStart;
  return TStartRole::Normal;
}

int RunReplacement(int& AArgc, char** AArgv) {
  using namespace Mervolite;
  const QString installed = GetAppDir() + QString::fromUtf16(kInstalledExeName);
  const QString replacement = GetAppDir() + QString::fromUtf16(kReplacementExeName);
  if (!WaitFileFree(installed, kReplaceWaitMs)) {
    qCInfo(lcStartup) << "installed executable still in use:" << installed;
    QApplication app(AArgc, AArgv);
    ShowMessageBox(QStringLiteral("覆盖失败！"), QString::fromUtf16(kUpdateCaption),
                   QMessageBox::Information, QMessageBox::Ok);
    return 0;
  }
  if (SafeCopyFile(replacement, installed)) {
    qCInfo(lcStartup) << "replaced" << installed << ", starting it";
    RunExe(installed);
  } else {
    qCInfo(lcStartup) << "copy failed:" << replacement << "->" << installed;
  }
  return 0;
}

int RunSecondStart(int& AArgc, char** AArgv) {
  QCoreApplication app(AArgc, AArgv);
  ActivateRunningInstance(QString::fromUtf16(Mervolite::kAppTitle));
  return 0;
}

void MakeSideWindow(QWidget* AWindow) { AWindow->setAttribute(Qt::WA_QuitOnClose, false); }
