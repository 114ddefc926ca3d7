#include "ProcessServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// A process that has ended but is not reaped yet (zombie) still has a /proc entry; it runs
// nothing and must not count. The state follows the command name in /proc/<pid>/stat.
bool HasEnded(const QString& AProcDir) {
  QFile stat(AProcDir + QStringLiteral("/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0 || close + 2 >= line.size()) return true;
  const char state = line.at(close + 2);
  return state == 'Z' || state == 'X' || state == 'x';
}
}  // namespace

bool StartDetachedProcess(const QString& AProgram, const QString& AWorkingDir) {
  QProcess process;
  process.setProgram(AProgram);
  process.setWorkingDirectory(AWorkingDir);
  // Inherit no handles: the standard channels of the caller may be a pipe that closes
  // when the caller ends, and a write to it would kill the started program.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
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
    if (HasEnded(dir)) continue;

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
