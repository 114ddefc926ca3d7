#include "SystemCtrl.h"

#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include "FileFun.h"
#include "FileServices.h"
#include "ProcessServices.h"
#include "VersionInfo.h"

namespace {
QString& AppDirOverride() {
  static QString dir;
  return dir;
}
}  // namespace

QString GetAppDir() {
  if (!AppDirOverride().isEmpty()) return AppDirOverride();
  QString dir = QFileInfo(GetAppExeName()).absolutePath();
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

void SetAppDirForTesting(const QString& ADir) {
  QString dir = ADir;
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  AppDirOverride() = dir;
}

QString GetAppExeName() {
  static const QString kDeleted = QStringLiteral(" (deleted)");
  QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  // The kernel marks a program file that was replaced or removed while it runs.
  if (path.endsWith(kDeleted)) path.chop(kDeleted.size());
  return path;
}

bool SafeCopyFile(const QString& ASource, const QString& ADest) {
  // File names are case-sensitive here, so only identical texts name one file for sure.
  if (ASource == ADest) return true;
  return CopyFileReplacing(ASource, ADest);
}

QString GetFileVersionText(const QString& AFileName) { return ReadFileVersionText(AFileName); }

bool IsNewerVersion(const QString& ACurrent, const QString& ACandidate) {
  QStringList current;
  QStringList candidate;
  SplitTrimmed(ACurrent, QStringLiteral("."), current);
  SplitTrimmed(ACandidate, QStringLiteral("."), candidate);
  if (current.size() != candidate.size()) return false;
  for (qsizetype i = 0; i < current.size(); ++i) {
    // toInt yields 0 for a piece that is not an integer.
    if (candidate[i].toInt() > current[i].toInt()) return true;
  }
  return false;
}

bool IsFileInUse(const QString& AFileName) { return !CanOpenForWriting(AFileName); }

bool WaitFileFree(const QString& AFileName, int ALimitMs) {
  constexpr int kStepMs = 100;
  int elapsed = 0;
  for (;;) {
    if (!IsFileInUse(AFileName)) return true;
    QThread::msleep(kStepMs);
    elapsed += kStepMs;
    if (elapsed >= ALimitMs) return false;
  }
}

void RunExe(const QString& AFileName) {
  const QFileInfo info(AFileName);
  if (!info.exists()) return;
  const QString path = info.absoluteFilePath();
  StartDetachedProcess(path, QFileInfo(path).absolutePath() + u'/');
}
