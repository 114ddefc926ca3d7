// The start-up roles with real processes. CTest runs this executable in its own PID
// namespace when the system allows one, so that programs named "mervolite" started by
// anyone else on the machine cannot take part in the instance test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "InstanceControl.h"
#include "ProcessTestUtil.h"
#include "Startup.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"

namespace {

const QByteArray kFailureBox =
    QStringLiteral("mervolite-test-messagebox: icon=information buttons=Ok caption=升级程序 text=覆盖失败！")
        .toUtf8();

// Runs a program to its end; returns false when it did not end within `ATimeoutMs`.
struct TRun {
  bool Finished = false;
  int ExitCode = -1;
  qint64 ElapsedMs = 0;
  QByteArray Stderr;
};

TRun RunToEnd(const QString& AProgram, const QProcessEnvironment& AEnv, int ATimeoutMs) {
  QProcess p;
  p.setProcessEnvironment(AEnv);
  QElapsedTimer t;
  t.start();
  p.start(AProgram, {});
  TRun r;
  r.Finished = p.waitForFinished(ATimeoutMs);
  r.ElapsedMs = t.elapsed();
  if (!r.Finished) {
    p.kill();
    p.waitForFinished(5000);
  }
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Stderr = p.readAllStandardError();
  return r;
}

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeSubreaper(); }
  void SetUp() override {
    ASSERT_TRUE(FApp.isValid());
    ASSERT_TRUE(FTmp.isValid());
    ASSERT_TRUE(QFile::exists(BuiltProgram())) << BuiltProgram().toStdString();
  }
  QString AppFile(const QString& AName) const { return FApp.path() + u'/' + AName; }
  // What a normal start needs beside the program: the dictionary (empty tables suffice).
  void InstallDatabase() const { ExecSqlFile(AppFile("Mervolite.db"), SchemaSql()); }
  QProcessEnvironment Env() const { return ProgramEnvironment(FTmp.path()); }

  QTemporaryDir FApp;  // the application folder of the programs under test
  QTemporaryDir FTmp;  // their TMPDIR
};

// A copy of /bin/sleep running under a given name.
class TSleeper {
 public:
  TSleeper(const QString& APath, const QString& ASeconds) {
    if (!CopyExecutable(QStringLiteral("/bin/sleep"), APath)) return;
    FProcess.start(APath, {ASeconds});
    FProcess.waitForStarted(5000);
  }
  ~TSleeper() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  QProcess& Process() { return FProcess; }

 private:
  QProcess FProcess;
};

}  // namespace

TEST_F(StartupTest, RoleFollowsTheRunningFileName) {
  TTestAppDir app;
  struct Case {
    const char* name;
    bool withReplacementFile;
    TStartRole role;
  };
  const Case cases[] = {
      {"old.bak", true, TStartRole::Quit},
      {"mervolite.bak.exe", true, TStartRole::Quit},
      {"mervolite.bak", true, TStartRole::Quit},  // the name test is case-sensitive
      {"Mervolite.bak", false, TStartRole::Quit},
      {"Mervolite.bak", true, TStartRole::Replacement},
      {"mervolite-dev", false, TStartRole::Normal},  // no other "mervolite" in this test
  };
  for (const Case& c : cases) {
    QFile::remove(app.File("Mervolite.bak"));
    if (c.withReplacementFile) {
      QFile f(app.File("Mervolite.bak"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DecideStartRole(QString::fromUtf8(c.name)), c.role) << c.name;
  }
}

TEST_F(StartupTest, InstanceTestCountsProcessesByName) {
  EXPECT_FALSE(IsOtherInstanceRunning("mervolite"));
  TSleeper first(AppFile("mervolite"), "30");
  ASSERT_EQ(first.Process().state(), QProcess::Running);
  EXPECT_FALSE(IsOtherInstanceRunning("mervolite"));  // one copy: the caller itself

  QTemporaryDir elsewhere;
  TSleeper second(elsewhere.path() + "/mervolite", "30");
  ASSERT_EQ(second.Process().state(), QProcess::Running);
  EXPECT_TRUE(IsOtherInstanceRunning("mervolite"));
  EXPECT_TRUE(IsOtherInstanceRunning("MERVOLITE"));  // ASCII case ignored
  EXPECT_FALSE(IsOtherInstanceRunning("other"));

  // A copy under another name is not an instance.
  TSleeper other(AppFile("other"), "30");
  ASSERT_EQ(other.Process().state(), QProcess::Running);
  EXPECT_FALSE(IsOtherInstanceRunning("other"));
}

TEST(InstanceServer, ActivateWindowRestoresAndPrefersAVisibleWindow) {
  QWidget hidden;
  hidden.setObjectName("FrmMini");
  hidden.setWindowTitle("墨言通");
  QWidget minimized;
  minimized.setObjectName("FrmMain");
  minimized.setWindowTitle("墨言通");
  minimized.showMinimized();
  QWidget other;
  other.setWindowTitle("墨言通 2");
  other.show();

  EXPECT_TRUE(TInstanceServer::ActivateWindow("墨言通"));
  EXPECT_FALSE(minimized.isMinimized());
  EXPECT_TRUE(minimized.isVisible());
  EXPECT_FALSE(hidden.isVisible());

  minimized.hide();
  EXPECT_TRUE(TInstanceServer::ActivateWindow("墨言通"));
  EXPECT_TRUE(hidden.isVisible() || minimized.isVisible());
  EXPECT_FALSE(TInstanceServer::ActivateWindow("no such caption"));
}

TEST(NormalStart, MainOrMiniWindowClosingEndsTheLoopWhateverSideWindowsShow) {
  // Runs the loop, closes `AClose` in it and returns the loop's exit code: 0 when the close
  // ended the run, 7 when the run went on.
  auto closeInLoop = [](QWidget& AClose) {
    QTimer::singleShot(0, &AClose, &QWidget::close);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    giveUp.start(3000);
    return QCoreApplication::exec();
  };
  struct Case {
    const char* what;
    bool miniShown;  // else the main window is shown
    bool closeSideWindow;
    int exitCode;
  };
  const Case cases[] = {
      {"main window closed, update and vocabulary windows open", false, false, 0},
      {"mini window closed, vocabulary window open", true, false, 0},
      {"update window closed beside the main window", false, true, 7},
      {"update window closed beside the mini window", true, true, 7},
  };
  for (const Case& c : cases) {
    QWidget main, mini, book, update;
    MakeSideWindow(&book);
    MakeSideWindow(&update);
    (c.miniShown ? mini : main).show();
    book.show();
    update.show();
    EXPECT_EQ(closeInLoop(c.closeSideWindow ? update : c.miniShown ? mini : main), c.exitCode)
        << c.what;
  }
}

TEST_F(StartupTest, BakNamesOtherThanTheReplacementEndAtOnce) {
  for (const char* name : {"old.bak", "mervolite.bak.exe", "mervolite.bak"}) {
    ASSERT_TRUE(CopyExecutable(BuiltProgram(), AppFile(name)));
    ASSERT_TRUE(CopyExecutable(BuiltProgram(), AppFile("Mervolite.bak")));
    const TRun r = RunToEnd(AppFile(name), Env(), 10000);
    EXPECT_TRUE(r.Finished) << name;
    EXPECT_EQ(r.ExitCode, 0) << name;
    EXPECT_LT(r.ElapsedMs, 3000) << name;
    EXPECT_TRUE(r.Stderr.contains("not a replacement run")) << name << r.Stderr.constData();
    EXPECT_FALSE(r.Stderr.contains("mervolite-test-messagebox")) << name;
    EXPECT_TRUE(PidsRunning(AppFile("mervolite")).isEmpty());
  }
}

TEST_F(StartupTest, ReplacementWaitsCopiesAndStartsTheInstalledProgram) {
  InstallDatabase();
  ASSERT_TRUE(CopyExecutable(BuiltProgram(), AppFile("Mervolite.bak")));
  // The old program: busy for a while, then it ends by itself.
  TSleeper old(AppFile("mervolite"), "1.5");
  ASSERT_EQ(old.Process().state(), QProcess::Running);
  const QByteArray oldBytes = ReadAll(AppFile("mervolite"));

  const TRun r = RunToEnd(AppFile("Mervolite.bak"), Env(), 15000);
  ASSERT_TRUE(r.Finished) << r.Stderr.constData();
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_GE(r.ElapsedMs, 800) << "did not wait for the old program";
  EXPECT_FALSE(r.Stderr.contains("mervolite-test-messagebox")) << r.Stderr.constData();

  const QByteArray installed = ReadAll(AppFile("mervolite"));
  EXPECT_NE(installed, oldBytes);
  EXPECT_TRUE(installed == ReadAll(AppFile("Mervolite.bak")));
  EXPECT_TRUE(QFileInfo(AppFile("mervolite")).isExecutable());
  EXPECT_TRUE(QFile::exists(AppFile("Mervolite.bak")));  // stays for the next update check

  QList<qint64> started;
  EXPECT_TRUE(WaitUntil([&] { return !(started = PidsRunning(AppFile("mervolite"))).isEmpty(); }, 15000))
      << "the new program was not started\n" << r.Stderr.constData();
  // It runs on as a normal start (a second start or a failed one would end at once).
  QThread::msleep(1500);
  EXPECT_EQ(PidsRunning(AppFile("mervolite")), started);
  for (const qint64 pid : started) KillAndReap(pid);
}

TEST_F(StartupTest, ReplacementGivesUpWhenTheInstalledProgramStaysBusyOrIsMissing) {
  for (const bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "installed program keeps running" : "installed program missing");
    ASSERT_TRUE(CopyExecutable(BuiltProgram(), AppFile("Mervolite.bak")));
    QFile::remove(AppFile("mervolite"));
    std::unique_ptr<TSleeper> old;
    if (busy) {
      old = std::make_unique<TSleeper>(AppFile("mervolite"), "60");
      ASSERT_EQ(old->Process().state(), QProcess::Running);
    }
    const QByteArray before = ReadAll(AppFile("mervolite"));

    const TRun r = RunToEnd(AppFile("Mervolite.bak"), Env(), 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_GE(r.ElapsedMs, 5900);  // 60 pauses of 100 ms
    EXPECT_LT(r.ElapsedMs, 20000);
    EXPECT_TRUE(r.Stderr.contains(kFailureBox)) << r.Stderr.constData();
    EXPECT_EQ(QFile::exists(AppFile("mervolite")), busy);
    EXPECT_EQ(ReadAll(AppFile("mervolite")), before);  // nothing copied
    EXPECT_TRUE(QFile::exists(AppFile("Mervolite.bak")));
  }
}

TEST_F(StartupTest, SecondStartBringsTheFirstForwardAndEnds) {
  InstallDatabase();
  const QString program = AppFile("mervolite");
  ASSERT_TRUE(CopyExecutable(BuiltProgram(), program));
  QProcess first;
  first.setProcessEnvironment(Env());
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  const QString socketName = FTmp.path() + "/" + QString::fromLatin1(kInstanceSocketName);

  // Wait until the first one runs its loop with its window: it then answers "found".
  auto ask = [&] {
    QLocalSocket s;
    s.connectToServer(socketName);
    if (!s.waitForConnected(500)) return QByteArray();
    s.write("activate 墨言通\n");
    s.waitForBytesWritten(500);
    QByteArray reply;
    while (!reply.endsWith('\n') && s.waitForReadyRead(1000)) reply += s.readAll();
    return reply;
  };
  ASSERT_TRUE(WaitUntil([&] { return ask() == "found\n" || first.state() != QProcess::Running; }, 90000) &&
              first.state() == QProcess::Running)
      << first.readAllStandardError().constData();
  // Drop what the probing produced, so that what follows comes from the second start.
  while (first.waitForReadyRead(300)) first.readAllStandardError();
  first.readAllStandardError();

  const TRun second = RunToEnd(program, Env(), 20000);
  EXPECT_TRUE(second.Finished);
  EXPECT_EQ(second.ExitCode, 0);
  EXPECT_LT(second.ElapsedMs, 10000);
  EXPECT_TRUE(second.Stderr.contains("running instance replied \"found\"")) << second.Stderr.constData();
  EXPECT_FALSE(second.Stderr.contains("mervolite-test-messagebox")) << second.Stderr.constData();

  // The first one received the request, activated its main window and still runs alone.
  QByteArray firstLog;
  EXPECT_TRUE(WaitUntil([&] {
    firstLog += first.readAllStandardError();
    return firstLog.contains("activated window \"FrmMain\"");
  }, 10000)) << firstLog.constData();
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(PidsRunning(program), QList<qint64>{first.processId()});

  first.kill();
  first.waitForFinished(10000);
}

// The program users run answers no message box from the environment: only the test build,
// which the process tests run, carries that hook.
TEST(ShippedProgram, CarriesNoTestHooks) {
  const QByteArray shipped = ReadAll(ShippedProgram());
  const QByteArray testBuild = ReadAll(BuiltProgram());
  ASSERT_FALSE(shipped.isEmpty());
  ASSERT_FALSE(testBuild.isEmpty());
  EXPECT_FALSE(shipped.contains("MERVOLITE_TEST_AUTOANSWER"));
  EXPECT_FALSE(shipped.contains("mervolite-test-messagebox"));
  EXPECT_TRUE(testBuild.contains("MERVOLITE_TEST_AUTOANSWER"));
}

// Without a readable dictionary a normal start says which file it needs and ends; it creates
// no file in its place.
TEST_F(StartupTest, AMissingOrUnreadableDictionaryEndsTheStartWithOneMessage) {
  struct TCase {
    const char* Name;
    QByteArray Content;  // empty: no file
  };
  const TCase cases[] = {
      {"missing", QByteArray()},
      {"not a database", QByteArray("this is no SQLite file, just text\n").repeated(200)},
      {"empty file", QByteArray("", 0)},
  };
  const QString program = AppFile("mervolite");
  ASSERT_TRUE(CopyExecutable(BuiltProgram(), program));
  for (const TCase& c : cases) {
    const QString db = AppFile("Mervolite.db");
    QFile::remove(db);
    if (qstrcmp(c.Name, "missing") != 0) {
      QFile f(db);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Content);
    }
    const TRun r = RunToEnd(program, Env(), 30000);
    ASSERT_TRUE(r.Finished) << c.Name;
    EXPECT_EQ(r.ExitCode, 1) << c.Name;
    const QString err = QString::fromUtf8(r.Stderr);
    EXPECT_EQ(err.count(QStringLiteral("mervolite-test-messagebox:")), 1) << c.Name << r.Stderr.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("icon=error")));
    EXPECT_TRUE(err.contains(QStringLiteral("找不到词典文件")) && err.contains(db)) << r.Stderr.constData();
    if (qstrcmp(c.Name, "missing") == 0)
      EXPECT_FALSE(QFile::exists(db)) << "a file was created in place of the dictionary";
    else
      EXPECT_EQ(ReadAll(db), c.Content) << c.Name;
  }
  QStringList left = QDir(FApp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
  left.sort();
  EXPECT_EQ(left, (QStringList{QStringLiteral("Mervolite.db"), QStringLiteral("mervolite")}));
}

// A second start may bring forward only the main or the mini window, not any window that
// happens to carry the caption.
TEST(InstanceServer, OnlyTheMainOrMiniWindowIsActivated) {
  struct TCase {
    const char* ObjectName;
    bool Activated;
  };
  for (const TCase c : {TCase{"Other", false}, TCase{"", false}, TCase{"FrmShengciBu", false},
                        TCase{"FrmMain", true}, TCase{"FrmMini", true}}) {
    QWidget w;
    w.setObjectName(QString::fromLatin1(c.ObjectName));
    w.setWindowTitle("墨言通");
    w.showMinimized();
    EXPECT_EQ(TInstanceServer::ActivateWindow("墨言通"), c.Activated) << c.ObjectName;
    EXPECT_EQ(w.isMinimized(), !c.Activated) << c.ObjectName;
  }
}

// The instance socket lives in a folder only the user may enter: $XDG_RUNTIME_DIR when it is
// such a folder, else a private folder of the user's own (never a shared /tmp name).
TEST(InstanceServer, SocketLivesInAPrivateFolderOfTheUser) {
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
  QTemporaryDir runtime;
  QTemporaryDir open;
  QTemporaryDir cache;
  ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777)));
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  struct TCase {
    QString Runtime;
    QString Folder;
  };
  const TCase cases[] = {
      {runtime.path(), runtime.path()},
      {open.path(), cache.path() + "/mervolite"},  // anyone may enter it: not used
      {QString(), cache.path() + "/mervolite"},
      {runtime.path() + "/missing", cache.path() + "/mervolite"},
  };
  for (const TCase& c : cases) {
    if (c.Runtime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", c.Runtime.toUtf8());
    EXPECT_EQ(InstanceFolder(), c.Folder) << c.Runtime.toStdString();
    EXPECT_EQ(InstanceServerName(), c.Folder + "/mervolite-instance");
    EXPECT_EQ(QFileInfo(c.Folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
  }
  // A private folder made open since is closed again before use.
  ASSERT_TRUE(QFile::setPermissions(cache.path() + "/mervolite", QFileDevice::Permissions(0x7777)));
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceFolder(), cache.path() + "/mervolite");
  EXPECT_FALSE(QFileInfo(cache.path() + "/mervolite").permissions() & QFileDevice::WriteOther);

  if (savedRuntime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
  else qputenv("XDG_RUNTIME_DIR", savedRuntime);
  if (savedCache.isNull()) qunsetenv("XDG_CACHE_HOME");
  else qputenv("XDG_CACHE_HOME", savedCache);
}

// Two starts at the same moment count each other; the lock decides, so exactly one of them
// becomes the instance with its window and the other ends.
TEST_F(StartupTest, TwoStartsAtTheSameMomentLeaveExactlyOneInstance) {
  InstallDatabase();
  const QString program = AppFile("mervolite");
  ASSERT_TRUE(CopyExecutable(BuiltProgram(), program));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QProcess a;
    QProcess b;
    for (QProcess* p : {&a, &b}) p->setProcessEnvironment(Env());
    a.start(program, {});
    b.start(program, {});
    ASSERT_TRUE(a.waitForStarted(10000) && b.waitForStarted(10000));
    // One ends by itself (a second start); the other keeps running.
    ASSERT_TRUE(WaitUntil([&] { return a.state() != QProcess::Running || b.state() != QProcess::Running; }, 60000));
    QProcess& ended = a.state() != QProcess::Running ? a : b;
    QProcess& running = a.state() != QProcess::Running ? b : a;
    QThread::msleep(2000);
    EXPECT_EQ(running.state(), QProcess::Running) << "both ended";
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(PidsRunning(program).size(), 1);
    for (QProcess* p : {&a, &b}) {
      p->kill();
      p->waitForFinished(10000);
    }
  }
}
