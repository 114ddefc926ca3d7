// The whole update with real processes: the installed program of version N finds a release
// of version N+1 cut with tools/make-release, downloads and verifies it, and after OK the
// replacement run leaves N+1 running from the same application directory. The release is
// served by mervolite-server when the build has it, else by a loopback server in this test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <iostream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "LoopbackServer.h"
#include "ProcessTestUtil.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "UpdateTestSupport.h"

namespace {

const QString kCompletionBox =
    QStringLiteral("mervolite-test-messagebox: icon=information buttons=Ok|Cancel caption=升级程序 "
                   "text=升级完成！程序将重新启动！");

// Serves the release folder the way the update server does, under UpdateFile/mervolite/.
class TReleaseServer {
 public:
  explicit TReleaseServer(const QString& AFolder) : FFolder(AFolder) {
#ifdef MERVOLITE_SERVER_PROGRAM
    // The server needs a dictionary; the tables of the shipped schema suffice here.
    ExecSqlFile(FDbDir.filePath("Mervolite.db"), SchemaSql());
    FProcess.start(QStringLiteral(MERVOLITE_SERVER_PROGRAM), {"--db", FDbDir.filePath("Mervolite.db"), "--listen",
                                                              "127.0.0.1:0", "--releases", FFolder});
    // Its first line names the address it bound.
    const QRegularExpression address(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray seen;
    while (FPort == 0 && FProcess.waitForReadyRead(15000)) {
      seen += FProcess.readAllStandardOutput();
      const auto match = address.match(QString::fromUtf8(seen));
      if (match.hasMatch()) FPort = match.captured(1).toInt();
    }
#else
    FLoopback.SetHandler([this](const TLoopbackRequest& ARequest) {
      TLoopbackResponse r;
      const QString prefix = QStringLiteral("/UpdateFile/mervolite/");
      const QString name = ARequest.Path.mid(prefix.size());
      QFile f(FFolder + u'/' + name);
      if (!ARequest.Path.startsWith(prefix) || name.contains(u'/') || !f.open(QIODevice::ReadOnly)) {
        r.Status = 404;
        return r;
      }
      r.Body = f.readAll();
      r.ContentType = "application/octet-stream";
      return r;
    });
#endif
  }
  ~TReleaseServer() {
#ifdef MERVOLITE_SERVER_PROGRAM
    FProcess.kill();
    FProcess.waitForFinished(5000);
#endif
  }
  QString Base() const {
#ifdef MERVOLITE_SERVER_PROGRAM
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
#else
    return FLoopback.Base();
#endif
  }
  bool Ready() const {
#ifdef MERVOLITE_SERVER_PROGRAM
    return FPort > 0;
#else
    return true;
#endif
  }
  static const char* Kind() {
#ifdef MERVOLITE_SERVER_PROGRAM
    return "mervolite-server";
#else
    return "loopback fixture";
#endif
  }

 private:
  QString FFolder;
#ifdef MERVOLITE_SERVER_PROGRAM
  QTemporaryDir FDbDir;
  QProcess FProcess;
  int FPort = 0;
#else
  TLoopbackServer FLoopback;
#endif
};

}  // namespace

TEST(UpdateEndToEnd, InstalledVersionReplacesItselfWithTheSignedRelease) {
#ifdef MERVOLITE_BUILT_IN_UPDATE_KEY
  GTEST_SKIP() << "this build trusts its compiled-in release key only, not the test key in set.ini";
#endif
  BecomeSubreaper();
  const QString current = QStringLiteral(MERVOLITE_PROJECT_VERSION);
  const QString next = QStringLiteral(MERVOLITE_NEXT_VERSION);
  ASSERT_EQ(GetFileVersionText(BuiltProgram()), current);
  ASSERT_EQ(GetFileVersionText(QStringLiteral(MERVOLITE_NEXT_PROGRAM)), next);

  QTemporaryDir app, tmp, keys, releases;
  const TMinisignKey key = MakeMinisignKey(keys.path(), "release");
  ASSERT_FALSE(key.PublicKey.isEmpty());

  // Cut the release N+1.
  QProcess cut;
  cut.start(QStringLiteral(MERVOLITE_SOURCE_DIR "/tools/make-release"),
            {"--program", QStringLiteral(MERVOLITE_NEXT_PROGRAM), "--version", next, "--key", key.SecretFile,
             "--out", releases.path()});
  ASSERT_TRUE(cut.waitForFinished(60000));
  ASSERT_EQ(cut.exitCode(), 0) << cut.readAllStandardError().toStdString();
  EXPECT_EQ(ReadAll(releases.filePath("Update.txt")), (next + "\r\n").toUtf8());
  ASSERT_TRUE(QFile::exists(releases.filePath("mervolite.minisig")));

  // A release whose version is not the program's own is refused.
  QProcess wrong;
  wrong.start(QStringLiteral(MERVOLITE_SOURCE_DIR "/tools/make-release"),
              {"--program", BuiltProgram(), "--version", next, "--key", key.SecretFile, "--out",
               tmp.filePath("wrong")});
  ASSERT_TRUE(wrong.waitForFinished(60000));
  EXPECT_NE(wrong.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(tmp.filePath("wrong/Update.txt")));

  TReleaseServer server(releases.path());
  ASSERT_TRUE(server.Ready()) << "the update server did not start";
  std::cout << "release served by the " << TReleaseServer::Kind() << std::endl;

  // Install version N.
  const QString installed = app.filePath("mervolite");
  ASSERT_TRUE(CopyExecutable(BuiltProgram(), installed));
  ExecSqlFile(app.filePath("Mervolite.db"), SchemaSql());
  WriteFile(app.filePath("set.ini"), QStringLiteral("[Server]\nContent=http://127.0.0.1:%1\nUpdate=%2\n"
                                                    "[Update]\nPublicKey=%3\n")
                                         .arg(UnusedLoopbackPort())
                                         .arg(server.Base(), key.PublicKey)
                                         .toUtf8());

  QProcess first;
  first.setProcessEnvironment(ProgramEnvironment(tmp.path()));
  first.start(installed, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  const qint64 firstPid = first.processId();

  // N downloads N+1, asks, is answered OK, starts Mervolite.bak and ends; the replacement run
  // copies itself over the installed program and starts it.
  const bool replaced = WaitUntil(
      [&] {
        if (first.state() != QProcess::NotRunning) return false;
        if (GetFileVersionText(installed) != next) return false;
        const QList<qint64> pids = PidsRunning(installed);
        return !pids.isEmpty() && !pids.contains(firstPid);
      },
      120000);
  const QByteArray firstErr = first.readAllStandardError();
  EXPECT_TRUE(replaced) << firstErr.toStdString();
  EXPECT_TRUE(firstErr.contains(kCompletionBox.toUtf8())) << firstErr.toStdString();
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(ReadAll(installed), ReadAll(QStringLiteral(MERVOLITE_NEXT_PROGRAM)));
  EXPECT_TRUE(QFileInfo(installed).isExecutable());

  // Version N+1 now runs from the same folder; its own check finds nothing newer.
  const QList<qint64> running = PidsRunning(installed);
  EXPECT_EQ(running.size(), 1);
  EXPECT_TRUE(WaitUntil([&] { return ReadAll(app.filePath("Update.txt")) == (next + "\r\n").toUtf8() &&
                                    !QFile::exists(app.filePath("Mervolite.bak")); },
                        30000))
      << "the new version did not run its update check";
  for (qint64 pid : running) KillAndReap(pid);
  for (qint64 pid : PidsRunning(app.filePath("Mervolite.bak"))) KillAndReap(pid);
}
