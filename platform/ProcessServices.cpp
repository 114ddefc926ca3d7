#include "ProcessServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool StartDetachedProcess(const QString& AProgram, const QString& AWorkingDir) {
  QProcess process;
  process.setProgram(AProgram);
  process.setWorkingDirectory(AWorkingDir);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

QStringList CurrentUserProcessExeNames() {
  static const QString kDeleted = QStringLiteral(" (deleted)");
  const uid_t self = getuid();
  QStringList names;
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool isPid = false;
    pid.toLongLong(&isPid);
    if (!isPid) continue;
    const QString dir = QStringLiteral("/proc/") + pid;
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != self) continue;

    QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    if (exe.endsWith(kDeleted)) exe.chop(kDeleted.size());
    if (exe.isEmpty()) {
      QFile comm(dir + QStringLiteral("/comm"));
      if (comm.open(QIODevice::ReadOnly)) exe = QString::fromUtf8(comm.readAll()).trimmed();
    }
    if (!exe.isEmpty()) names << exe;
  }
  return names;
}
