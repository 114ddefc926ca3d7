/*
 * Finds the program's own file and directory, compares dotted version texts, and waits on or
 * starts program files, mostly by handing off to the file and process helpers. GetAppDir derives
 * its result from GetAppExeName unless the test override kept by AppDirOverride is set.
 * IsNewerVersion and IsSameVersion both parse through ReadVersionNumbers, which splits through
 * SplitTrimmed.
 */
#include "SystemCtrl.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QThread>
#include <algorithm>

#include "FileFun.h"
#include "FileServices.h"
#include "ProcessServices.h"
#include "VersionInfo.h"

namespace {
QString& AppDirOverride() {
  // A function-local static, created on first use and shared by GetAppDir and SetAppDirForTesting.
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

bool ReadVersionNumbers(const QString& AText, QList<quint64>& ANumbers) {
  ANumbers.clear();
  QStringList pieces;
  SplitTrimmed(AText, QStringLiteral("."), pieces);
  if (pieces.isEmpty()) return false;
  for (const QString& piece : pieces) {
    // Decimal digits only: no sign, no blank inside, nothing a number parser would forgive.
    if (piece.isEmpty() || piece.size() > 9) return false;
    for (const QChar c : piece)
      if (c < u'0' || c > u'9') return false;
    ANumbers << piece.toULongLong();
  }
  return true;
}

bool IsNewerVersion(const QString& ACurrent, const QString& ACandidate) {
  QList<quint64> current;
  QList<quint64> candidate;
  if (!ReadVersionNumbers(ACurrent, current) || !ReadVersionNumbers(ACandidate, candidate)) return false;
  // A different number of pieces never counts as newer: "1.0.1" is not newer than "1.0".
  if (current.size() != candidate.size()) return false;
  // The first position that differs decides.
  return std::lexicographical_compare(current.begin(), current.end(), candidate.begin(), candidate.end());
}

bool IsSameVersion(const QString& AFirst, const QString& ASecond) {
  QList<quint64> first;
  QList<quint64> second;
  return ReadVersionNumbers(AFirst, first) && ReadVersionNumbers(ASecond, second) && first == second;
}

bool IsFileInUse(const QString& AFileName) { return !CanOpenForWriting(AFileName); }

bool WaitFileFree(const QString& AFileName, int ALimitMs) {
  constexpr int kStepMs = 100;
  int elapsed = 0;
  for (;;) {
    if (!IsFileInUse(AFileName)) return true;
    QThread::msleep(kStepMs);
    elapsed += kStepMs;
    // The limit is checked only after a pause. A limit of 250 gives tests at 0, 100 and 200 ms,
    // then false at 300 ms; a limit of 0 or less gives one test and one pause.
    if (elapsed >= ALimitMs) return false;
  }
}

void RunExe(const QString& AFileName) {
  const QFileInfo info(AFileName);
  if (!info.exists()) return;
  const QString path = info.absoluteFilePath();
  // The working directory is the file's own folder, with a trailing slash.
  StartDetachedProcess(path, QFileInfo(path).absolutePath() + u'/');
}
