/*
 * Linux-only helpers for tests that start the program as real processes: program paths taken from
 * environment variables, an executable copy, a /proc scan by executable, a polling wait that keeps
 * Qt events flowing, and kill-and-reap backed by subreaper status.
 */
#include "ProcessTestUtil.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

QString BuiltProgram() {
  return qEnvironmentVariable("MERVOLITE_BINARY_DIR") + QStringLiteral("/tests/mervolite-testhooks");
}

QString ShippedProgram() { return qEnvironmentVariable("MERVOLITE_APPDIR") + QStringLiteral("/mervolite"); }

bool CopyExecutable(const QString& AFrom, const QString& ATo) {
  QFile::remove(ATo);
  if (!QFile::copy(AFrom, ATo)) return false;
  return QFile::setPermissions(ATo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
}

QList<qint64> PidsRunning(const QString& AExePath) {
  const QString wanted = QFileInfo(AExePath).absoluteFilePath();
  QList<qint64> pids;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    // A process whose exe link cannot be read, such as another user's or a zombie, yields an empty
    // target and never matches. A target ending in (deleted) belongs to a file removed after that
    // process started, for example one that CopyExecutable replaced.
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (exe.endsWith(QStringLiteral(" (deleted)"))) continue;
    if (exe == wanted) pids << pid;
  }
  return pids;
}

bool WaitUntil(const std::function<bool()>& ACondition, int ATimeoutMs) {
  const QDeadlineTimer deadline(ATimeoutMs);
  for (;;) {
    if (ACondition()) return true;
    // After the deadline the condition gets one last try. Each round waits at most about 40 ms: up
    // to 20 ms processing events and 20 ms sleeping.
    if (deadline.hasExpired()) return ACondition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
}

void KillAndReap(qint64 APid) {
  ::kill(static_cast<pid_t>(APid), SIGKILL);
  for (int i = 0; i < 100; ++i) {
    const pid_t r = ::waitpid(static_cast<pid_t>(APid), nullptr, WNOHANG);
    // waitpid returns 0 while the child still runs, so this waits up to 100 times 20 ms, about two
    // seconds, before giving up.
    if (r != 0) return;  // reaped, or not our child
    QThread::msleep(20);
  }
}

void BecomeSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

QProcessEnvironment ProgramEnvironment(const QString& ATmpDir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), ATmpDir);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ATmpDir);
  env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mervolite.startup.info=true"));
  env.insert(QStringLiteral("MERVOLITE_TEST_AUTOANSWER"), QStringLiteral("Ok"));
  return env;
}
