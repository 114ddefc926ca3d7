// mervolite-server as a real process: it prints its address, answers over HTTP, stores a
// usage report and ends cleanly on SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "RawHttp.h"
#include "SqliteDb.h"
#include "TestAppDir.h"

namespace {

// Each instance runs once per signal from the parameter list and builds its own temporary tree.
// The tree holds a placeholder database, a stylesheet under Data beside it and a releases folder
// holding Update.txt. The fixture's QProcess runs the server binary against that tree.
class ServerProcessTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // Root keeps a trailing slash, so every later path is a plain append such as Root +
    // "usage.db".
    Root = FDir.path() + u'/';
    WriteFile(Root + "Mervolite.db", "dictionary");
    QDir(Root).mkpath("Data/css");
    WriteFile(Root + "Data/css/soft.css", "body {}\n");
    QDir(Root).mkpath("releases");
    WriteFile(Root + "releases/Update.txt", "1.0.0.9\n");
  }

  // Starts the server and returns its port (0 when it did not say where it listens).
  int Start(const QStringList& AArgs) {
    FProcess.setProgram(QStringLiteral(MERVOLITE_SERVER_EXE));
    FProcess.setArguments(AArgs);
    FProcess.start();
    // Returning 0 on any failure makes the caller's ASSERT_GT(port, 0) stop the test and print the
    // server's standard error.
    if (!FProcess.waitForStarted(10000)) return 0;
    // The server is asked for port 0, so this line on standard output is the only place the port
    // the system chose can be read.
    const QRegularExpression address(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray seen;
    // Output can arrive in pieces, so it is gathered in seen and the whole buffer is matched again
    // after each read. The loop gives up when ten seconds pass with no new output or when the
    // process ends.
    while (FProcess.waitForReadyRead(10000)) {
      // Whatever is read here is consumed. The read after the signal therefore sees only what came
      // after the address line, such as the request log and the stop message.
      seen += FProcess.readAllStandardOutput();
      const auto match = address.match(QString::fromUtf8(seen));
      if (match.hasMatch()) return match.captured(1).toInt();
    }
    return 0;
  }

  QTemporaryDir FDir;
  QString Root;
  QProcess FProcess;
};

TEST_P(ServerProcessTest, ServesReportsAndStopsCleanlyOnSignal) {
  const int port = Start({"--db", Root + "Mervolite.db", "--listen", "127.0.0.1:0", "--releases", Root + "releases",
                          "--usage-db", Root + "usage.db"});
  ASSERT_GT(port, 0) << FProcess.readAllStandardError().toStdString();

  const TRawResponse update = RawGet(port, "/UpdateFile/mervolite/Update.txt");
  EXPECT_EQ(update.Status, 200);
  EXPECT_EQ(update.Body, "1.0.0.9\n");
  const TRawResponse css = RawGet(port, "/Data/css/soft.css");  // Data beside the database
  EXPECT_EQ(css.Status, 200);
  EXPECT_EQ(css.Body, "body {}\n");
  const TRawResponse report = RawGet(port, "/LoginLog.php?Type=0&LoginCount=3&ParentID=8");
  EXPECT_EQ(report.Status, 200);
  EXPECT_EQ(report.Body, "ok");

  ::kill(static_cast<pid_t>(FProcess.processId()), GetParam());
  ASSERT_TRUE(FProcess.waitForFinished(10000));
  EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(FProcess.exitCode(), 0);
  const QString out = QString::fromUtf8(FProcess.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("GET /UpdateFile/mervolite/Update.txt 200 8 "))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("mervolite-server stopped"))) << out.toStdString();
  EXPECT_EQ(RawGet(port, "/UpdateFile/mervolite/Update.txt").Status, 0);  // nothing listens

  // Opening the usage database after the process has ended shows that the report sent to
  // /LoginLog.php was on disk when the server stopped.
  TSqlConnection con(Root + "usage.db");
  TSqlQuery q(con);
  q.Open("SELECT login_count FROM LoginLog");
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("login_count").AsInteger(), 3);
}

// Runs the whole test twice, once with each signal.
INSTANTIATE_TEST_SUITE_P(Signals, ServerProcessTest, ::testing::Values(SIGTERM, SIGINT));

TEST(ServerProcess, RefusesToStartWithoutADatabaseOrOnABusyPort) {
  QTemporaryDir dir;
  QProcess p;
  // The database path names a file that does not exist, so the server must exit non-zero and name
  // the problem on standard error.
  p.start(QStringLiteral(MERVOLITE_SERVER_EXE), {"--db", dir.filePath("missing.db")});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardError().contains("no database"));

  // Any existing file is enough to pass the start-up check here; its content is a single byte.
  WriteFile(dir.filePath("Mervolite.db"), "x");
  p.start(QStringLiteral(MERVOLITE_SERVER_EXE), {"--db", dir.filePath("Mervolite.db"), "--listen", "127.0.0.1:0"});
  QString first;
  while (!first.contains(u'\n') && p.waitForReadyRead(10000)) first += QString::fromUtf8(p.readAllStandardOutput());
  ASSERT_TRUE(first.startsWith(QStringLiteral("mervolite-server listening on http://127.0.0.1:"))) << first.toStdString();
  const QString port = first.section(u'\n', 0, 0).section(u':', -1).trimmed();
  QProcess second;
  second.start(QStringLiteral(MERVOLITE_SERVER_EXE),
               {"--db", dir.filePath("Mervolite.db"), "--listen", "127.0.0.1:" + port});
  ASSERT_TRUE(second.waitForFinished(10000));
  // A busy port gives exit code 1, unlike the code 2 that a bad option gives in the next test.
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(second.readAllStandardError().contains("cannot listen")) << first.toStdString();
  // terminate() sends SIGTERM. Waiting keeps the first server from outliving the test's temporary
  // directory.
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
}

TEST(ServerProcess, RefusesBadCacheAndDownloadBounds) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("Mervolite.db"), "x");
  // These are negative and non-numeric cache sizes, and zero or non-numeric download limits. Each
  // must end the process with code 2 and the message "bad " followed by the option, e.g. "bad
  // --max-downloads".
  const QStringList bad[] = {
      {"--cache-mb", "-1"}, {"--cache-mb", "lots"}, {"--max-downloads", "0"}, {"--max-downloads", "x"}};
  for (const QStringList& option : bad) {
    QProcess p;
    p.start(QStringLiteral(MERVOLITE_SERVER_EXE),
            QStringList{"--db", dir.filePath("Mervolite.db"), "--listen", "127.0.0.1:0"} + option);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2) << option.join(' ').toStdString();
    EXPECT_TRUE(p.readAllStandardError().contains(("bad " + option.first()).toUtf8())) << option.join(' ').toStdString();
  }
}

}  // namespace
