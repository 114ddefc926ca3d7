/*
 * Finds the directory of the running program through the /proc/self/exe link, a Linux facility,
 * unless a test has set an override.
 */
#include "SystemCtrl.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString& AppDirOverride() {
  static QString dir;
  return dir;
}
}  // namespace

QString GetAppDir() {
  if (!AppDirOverride().isEmpty()) return AppDirOverride();
  // symLinkTarget resolves the link to the path of the running executable.
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  QString dir = QFileInfo(exe).absolutePath();
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

void SetAppDirForTesting(const QString& ADir) {
  QString dir = ADir;
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  AppDirOverride() = dir;
}
