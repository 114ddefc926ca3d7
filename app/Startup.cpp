/*
 * Carries out the start-up roles. DecideStartRole picks a role from the executable's name and the
 * running-instance check. RunReplacement and RunSecondStart each create only the application
 * object they need, and CheckDictionaryFile checks the dictionary database before a normal start.
 */
#include "Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

#include "Dialogs.h"
#include "Errors.h"
#include "InstanceControl.h"
#include "SqliteDb.h"
#include "SystemCtrl.h"

TStartRole DecideStartRole(const QString& AExeFileName) {
  using namespace Mervolite;
  // The marker test comes first, so a file whose name has the marker never counts as a second
  // start.
  if (AExeFileName.contains(QString::fromUtf16(kReplacementMarker))) {
    const QString replacement = QString::fromUtf16(kReplacementExeName);
    // Both conditions must hold: the exact replacement name and that file present in the
    // application directory. Any other name with the marker quits.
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
    // The QApplication is created only on this path because the message box needs one; the success
    // path runs without one.
    QApplication app(AArgc, AArgv);
    ShowMessageBox(QStringLiteral("覆盖失败！"), QString::fromUtf16(kUpdateCaption),
                   QMessageBox::Information, QMessageBox::Ok);
    return 0;
  }
  // A failed copy is only logged, and then the installed program is not started.
  if (SafeCopyFile(replacement, installed)) {
    qCInfo(lcStartup) << "replaced" << installed << ", starting it";
    RunExe(installed);
  } else {
    qCInfo(lcStartup) << "copy failed:" << replacement << "->" << installed;
  }
  return 0;
}

int RunSecondStart(int& AArgc, char** AArgv, const TLookupRequest& ARequest) {
  // A core application without a GUI is enough, since this role shows no window.
  QCoreApplication app(AArgc, AArgv);
  LookupInRunningInstance(ARequest);
  return 0;
}

void MakeSideWindow(QWidget* AWindow) { AWindow->setAttribute(Qt::WA_QuitOnClose, false); }

QString CheckDictionaryFile(const QString& APath) {
  const QString message = QStringLiteral("找不到词典文件，或者无法读取：\n%1\n\n程序将退出。请重新安装墨言通。").arg(APath);
  const QFileInfo info(APath);
  if (!info.isFile() || !info.isReadable()) return message;
  // Opening or querying a file that is not a usable database throws EMervoliteError, which ends in
  // the same message.
  try {
    TSqlConnection con(APath);
    con.SetReadOnly(true);
    TSqlQuery query(con);
    query.Open(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE name = 'ziInfo'"));
    // A database without a ziInfo table is not the dictionary.
    if (query.FieldByName(QStringLiteral("n")).AsInteger() == 0) return message;
  } catch (const EMervoliteError& e) {
    qCInfo(lcStartup) << "dictionary cannot be read:" << e.Message();
    return message;
  }
  return QString();
}
