// Process services with real processes.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "ProcessServices.h"

// Entries are full executable paths, so this program appears under
// QCoreApplication::applicationFilePath.
TEST(CurrentUserProcessExeNames, ListsThisProgramByFullPath) {
  const QStringList names = CurrentUserProcessExeNames();
  EXPECT_TRUE(names.contains(QCoreApplication::applicationFilePath()));
}

TEST(CurrentUserProcessExeNames, LeavesOutEndedProcesses) {
  // A child that has exited but is not reaped yet (a zombie) keeps its /proc entry.
  const pid_t child = ::fork();
  // fork returns -1 on failure, in which case there is no child to check.
  ASSERT_GE(child, 0);
  // The child sets a recognisable command name and leaves at once with _exit, so no atexit
  // handlers or gtest teardown run in the copied process.
  if (child == 0) {
    ::prctl(PR_SET_NAME, "mv-zombie-test");
    ::_exit(0);
  }
  // In /proc/<pid>/stat the state letter follows the parenthesised name, so ") Z " matches a
  // zombie.
  const QString stat = QStringLiteral("/proc/%1/stat").arg(child);
  QDeadlineTimer deadline(10000);
  auto isZombie = [&] {
    QFile f(stat);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(") Z ");
  };
  while (!deadline.hasExpired() && !isZombie()) QThread::msleep(10);
  ASSERT_TRUE(isZombie());
  {
    QFile f(stat);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Confirms the name really reached the kernel, so the check below is not trivially true.
    ASSERT_TRUE(f.readAll().contains("(mv-zombie-test)"));
  }
  EXPECT_FALSE(CurrentUserProcessExeNames().contains("mv-zombie-test"));
  ::waitpid(child, nullptr, 0);
}

TEST(StartDetachedProcess, RunsInTheGivenFolderWithoutAShell) {
  QTemporaryDir dir;
  // A folder name a shell would expand or split: started without one, it is used verbatim.
  const QString work = dir.filePath("work $HOME; x");
  ASSERT_TRUE(QDir().mkpath(work));
  const QString script = dir.filePath("prog with space");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd > out.txt\n");
  }
  // Owner read, write and execute bits let the script run directly through its #!/bin/sh line.
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(StartDetachedProcess(script, work));

  QFile out(work + "/out.txt");
  QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired() && out.size() == 0) QThread::msleep(20);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // pwd prints the working directory, which must equal the folder name exactly, with $HOME, ';'
  // and the spaces left alone.
  EXPECT_EQ(QString::fromUtf8(out.readAll()).trimmed(), work);

  // A program that does not exist must make the call return false.
  EXPECT_FALSE(StartDetachedProcess(dir.filePath("missing"), work));
}
