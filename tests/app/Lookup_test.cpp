// Lookup from anywhere: the command line, the text taken, the instance's lookup requests, and
// real processes: `--lookup` with the program running and without. CTest runs this executable
// in its own PID namespace when the system allows one (see StartupTests.cmake).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <thread>

#include "InstanceControl.h"
#include "LookupRequest.h"
#include "LoopbackServer.h"
#include "ProcessTestUtil.h"
#include "TestAppDir.h"

TEST(LookupRequest, CommandLineNamesTheTextOrTheSelection) {
  struct TCase {
    QStringList Args;
    TLookupRequest::TKind Kind;
    QString Text;
  };
  const TCase cases[] = {
      {{}, TLookupRequest::kNone, {}},
      {{"-platform", "offscreen"}, TLookupRequest::kNone, {}},
      {{"--lookup", "银行"}, TLookupRequest::kText, "银行"},
      {{"--lookup=守株待兔"}, TLookupRequest::kText, "守株待兔"},
      {{"--lookup", "--selection"}, TLookupRequest::kText, "--selection"},  // the text of --lookup
      {{"--lookup"}, TLookupRequest::kText, {}},
      {{"--selection"}, TLookupRequest::kSelection, {}},
      {{"--selection", "--lookup", "好"}, TLookupRequest::kText, "好"},  // the last one counts
  };
  for (const TCase& c : cases) {
    const TLookupRequest r = ParseLookupArguments(c.Args);
    EXPECT_EQ(r.Kind, c.Kind) << c.Args.join(' ').toStdString();
    EXPECT_EQ(r.Text, c.Text) << c.Args.join(' ').toStdString();
  }
}

TEST(LookupRequest, TextIsOneTrimmedLineOfBoundedLength) {
  const QString longText = QString(kLongestLookup - 1, u'好') + QString::fromUtf8("𠀀");  // pair at the end
  struct TCase {
    QString Raw;
    QString Text;
  };
  const TCase cases[] = {
      {"  银行\n", "银行"},
      {"yin\thang", "yin hang"},
      {"守株\r\n待兔", "守株 待兔"},
      {"\n\t ", ""},
      {QString(150, u'字'), QString(kLongestLookup, u'字')},
      {longText, QString(kLongestLookup - 1, u'好')},  // a pair is never cut in two
  };
  for (const TCase& c : cases) EXPECT_EQ(LookupTextOf(c.Raw), c.Text) << c.Raw.toStdString();
}

namespace {

// Sends one request line to a server of this process and waits for the answer, serving the
// event loop meanwhile.
QByteArray AskHere(const QString& AServer, const QByteArray& ALine) {
  QLocalSocket s;
  QByteArray reply;
  QObject::connect(&s, &QLocalSocket::connected, &s, [&] { s.write(ALine); });
  QObject::connect(&s, &QLocalSocket::readyRead, &s, [&] { reply += s.readAll(); });
  s.connectToServer(AServer);
  WaitUntil([&] { return reply.endsWith('\n'); }, 5000);
  return reply;
}

}  // namespace

// The running instance takes a text or reads its own selection, brings its window to the front
// and runs the lookup from the event loop, after answering.
TEST(LookupRequest, TheInstanceLooksUpTextsAndItsSelection) {
  QTemporaryDir runtime;
  ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  {
    QWidget main;
    main.setObjectName("NotTheMainWindow");
    main.setWindowTitle("墨言通");
    TInstanceServer server;
    QStringList looked;
    server.SetLookupHandler([&](const QString& AText) { looked << AText; });
    ASSERT_TRUE(server.Listen());

    // Without a window there is nothing to bring forward, and nothing is looked up.
    EXPECT_EQ(AskHere(InstanceServerName(), "lookup 银行\n"), "none\n");
    QCoreApplication::processEvents();
    EXPECT_TRUE(looked.isEmpty());
    main.setObjectName("FrmMain");

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QClipboard::Mode mode = clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
    clipboard->setText(QStringLiteral("  守株待兔\n"), mode);
    struct TCase {
      QByteArray Line;
      QStringList Looked;
    };
    const TCase cases[] = {
        {"lookup 银行\n", {"银行"}},
        {"lookup \t \n", {}},  // nothing to look up: the window only comes forward
        {"selection\n", {"守株待兔"}},
    };
    for (const TCase& c : cases) {
      looked.clear();
      main.showMinimized();
      EXPECT_EQ(AskHere(InstanceServerName(), c.Line), "found\n") << c.Line.constData();
      EXPECT_FALSE(main.isMinimized()) << c.Line.constData();
      EXPECT_EQ(WaitUntil([&] { return looked == c.Looked; }, 2000), true) << c.Line.constData();
      QThread::msleep(50);
      QCoreApplication::processEvents();
      EXPECT_EQ(looked, c.Looked) << c.Line.constData();
    }
  }
  if (savedRuntime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
  else qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

namespace {

// A real program in a temporary application folder with a dictionary that knows 银行.
class LookupProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeSubreaper(); }
  void SetUp() override {
    ASSERT_TRUE(FApp.isValid() && FTmp.isValid());
    ASSERT_TRUE(QFile::exists(BuiltProgram())) << BuiltProgram().toStdString();
    ExecSqlFile(File("Mervolite.db"),
                SchemaSql() + QStringLiteral(
                                  "INSERT INTO ciInfo (id, title, pinyin) VALUES (7, '银行', 'yin');"
                                  "INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES (7, '<p>yín háng</p>"
                                  "<p>bank</p>', '<div class=\"box_content\"><h2><b>银行</b> yín háng</h2>"
                                  "<ol><li>bank</li></ol></div>');"));
    FProgram = File("mervolite");
    ASSERT_TRUE(CopyExecutable(BuiltProgram(), FProgram));
  }
  void TearDown() override {
    for (const qint64 pid : PidsRunning(FProgram)) KillAndReap(pid);
  }
  QString File(const QString& AName) const { return FApp.path() + u'/' + AName; }
  QProcessEnvironment Env() const { return ProgramEnvironment(FTmp.path()); }
  // Collects a running program's stderr until `AWanted` shows up in it.
  static bool WaitForLog(QProcess& AProcess, QByteArray& ALog, const QByteArray& AWanted, int ATimeoutMs) {
    return WaitUntil([&] {
      ALog += AProcess.readAllStandardError();
      return ALog.contains(AWanted);
    }, ATimeoutMs);
  }

  // Starts the program that later starts talk to, and waits until a plain second start finds its
  // window. A probe started together with it could win the start tie and become the running
  // program, so probing begins only once it has counted itself.
  bool StartFirstProgram(QProcess& AFirst, QByteArray& ALog) const {
    AFirst.setProcessEnvironment(Env());
    AFirst.start(FProgram, {});
    if (!AFirst.waitForStarted(10000) || !WaitForLog(AFirst, ALog, "processes named", 60000)) return false;
    return WaitUntil([&] {
      ALog += AFirst.readAllStandardError();
      QProcess probe;
      probe.setProcessEnvironment(Env());
      probe.start(FProgram, {});
      probe.waitForFinished(20000);
      return probe.readAllStandardError().contains("running instance replied \"found\"") ||
             AFirst.state() != QProcess::Running;
    }, 90000) && AFirst.state() == QProcess::Running;
  }

  QTemporaryDir FApp;
  QTemporaryDir FTmp;
  QString FProgram;
};

// What the running program logs once the word page of 银行 has loaded in its word browser,
// from its own dictionary server.
const QByteArray kWordPageShown = QStringLiteral("lookup shown in \"wbCi\" \"http://127.0.0.1:").toUtf8();
const QByteArray kWordPageTitle = QStringLiteral("title \"银行 - 墨言通\"").toUtf8();

}  // namespace

TEST_F(LookupProcessTest, ALookupGoesToTheRunningProgramAndStartsNoSecondWindow) {
  QProcess first;
  QByteArray firstLog;
  ASSERT_TRUE(StartFirstProgram(first, firstLog)) << firstLog.constData();

  QProcess second;
  second.setProcessEnvironment(Env());
  second.start(FProgram, {QStringLiteral("--lookup"), QStringLiteral("银行")});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  const QByteArray secondLog = second.readAllStandardError();
  EXPECT_TRUE(secondLog.contains("running instance replied \"found\"")) << secondLog.constData();

  EXPECT_TRUE(WaitForLog(first, firstLog, kWordPageShown, 30000)) << firstLog.constData();
  EXPECT_TRUE(firstLog.contains(QStringLiteral("lookup \"银行\" type 1 in \"FrmMain\"").toUtf8()))
      << firstLog.constData();
  EXPECT_TRUE(WaitForLog(first, firstLog, kWordPageTitle, 5000)) << firstLog.constData();
  EXPECT_TRUE(firstLog.contains("activated window \"FrmMain\""));
  // One program, the first, still runs; the second start made no window of its own.
  EXPECT_FALSE(secondLog.contains("lookup shown"));
  EXPECT_EQ(PidsRunning(FProgram), QList<qint64>{first.processId()});
  first.kill();
  first.waitForFinished(10000);
}

// The running program's content server is slow: its probe for the word takes longer than a
// second start waits for an answer. The second start hears "found" at once all the same, and
// the lookup runs after.
TEST_F(LookupProcessTest, ASecondStartIsAnsweredBeforeASlowLookupRuns) {
  TLoopbackServer slow;
  slow.SetHandler([](const TLoopbackRequest& ARequest) {
    if (ARequest.Params.value(QStringLiteral("a")) == QStringLiteral("ci"))
      std::this_thread::sleep_for(std::chrono::seconds(8));
    return TLoopbackResponse();
  });
  WriteFile(File("set.ini"), "[Server]\nContent=" + slow.Base().toUtf8() + "\n");

  QProcess first;
  QByteArray firstLog;
  ASSERT_TRUE(StartFirstProgram(first, firstLog)) << firstLog.constData();

  QProcess second;
  second.setProcessEnvironment(Env());
  second.start(FProgram, {QStringLiteral("--lookup"), QStringLiteral("银行")});
  ASSERT_TRUE(second.waitForFinished(20000));
  const QByteArray secondLog = second.readAllStandardError();
  EXPECT_TRUE(secondLog.contains("running instance replied \"found\"")) << secondLog.constData();
  // The lookup did run, and asked the slow server.
  EXPECT_TRUE(WaitForLog(first, firstLog, QStringLiteral("lookup \"银行\" type 1 in \"FrmMain\"").toUtf8(), 20000))
      << firstLog.constData();
  EXPECT_TRUE(slow.WaitForTarget(QStringLiteral("/index.php?m=content&c=soft&a=ci&q=%E9%93%B6%E8%A1%8C"), 20000))
      << slow.Targets().join(u' ').toStdString();
  first.kill();
  first.waitForFinished(10000);
}

TEST_F(LookupProcessTest, ALookupWithoutARunningProgramStartsOneShowingThePage) {
  QProcess program;
  program.setProcessEnvironment(Env());
  program.start(FProgram, {QStringLiteral("--lookup"), QStringLiteral("银行")});
  ASSERT_TRUE(program.waitForStarted(10000));
  QByteArray log;
  EXPECT_TRUE(WaitForLog(program, log, kWordPageShown, 90000)) << log.constData();
  EXPECT_TRUE(WaitForLog(program, log, kWordPageTitle, 5000)) << log.constData();
  EXPECT_EQ(program.state(), QProcess::Running);  // it is the program now, not a passing start
  EXPECT_EQ(PidsRunning(FProgram), QList<qint64>{program.processId()});
  program.kill();
  program.waitForFinished(10000);
}

// What the user highlighted in another program reaches the lookup through the X11 primary
// selection: this test owns the selection and serves it while the program asks for it. It
// needs an X display (CTest runs it under xvfb-run as test_Lookup_x11); elsewhere it is skipped.
TEST_F(LookupProcessTest, SelectionOfAnotherProgramIsLookedUp) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X display (platform " << QGuiApplication::platformName().toStdString() << ")";
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_TRUE(clipboard->supportsSelection());
  clipboard->setText(QStringLiteral("\n 银行\t"), QClipboard::Selection);

  QProcess program;
  QProcessEnvironment env = Env();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  program.setProcessEnvironment(env);
  program.start(FProgram, {QStringLiteral("--selection")});
  ASSERT_TRUE(program.waitForStarted(10000));
  QByteArray log;
  // WaitForLog serves the event loop, so the program's request for the selection is answered.
  EXPECT_TRUE(WaitForLog(program, log, kWordPageShown, 90000)) << log.constData();
  EXPECT_TRUE(log.contains(QStringLiteral("lookup \"银行\" type 1").toUtf8())) << log.constData();

  // Running now: a second start with --selection has the running program read it.
  clipboard->setText(QStringLiteral("银"), QClipboard::Selection);
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(FProgram, {QStringLiteral("--selection")});
  ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_TRUE(second.readAllStandardError().contains("running instance replied \"found\""));
  EXPECT_TRUE(WaitForLog(program, log, QStringLiteral("lookup \"银\" type 0").toUtf8(), 20000)) << log.constData();
  EXPECT_EQ(PidsRunning(FProgram), QList<qint64>{program.processId()});
  program.kill();
  program.waitForFinished(10000);
}
