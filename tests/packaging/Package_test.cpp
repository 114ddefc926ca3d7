// The Debian package as a user gets it: cpack builds it from the already-built tree, dpkg-deb
// unpacks it into a temporary root, the application directory is made read-only (no write
// bits: the program honours that also when the test runs as root) and the program is started
// from there with a temporary HOME. A content server on 127.0.0.1 serves a welcome page whose
// script looks a character up and puts it into the vocabulary book through window.external.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "AppLayout.h"
#include "Errors.h"
#include "LoopbackServer.h"
#include "ProcessTestUtil.h"
#include "SqliteDb.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

struct TRunResult {
  int Code = -1;
  QString Output;
};

TRunResult RunTool(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs = 600000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(AProgram, AArgs);
  TRunResult r;
  if (!p.waitForStarted() || !p.waitForFinished(ATimeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.Output = AProgram + QStringLiteral(": did not run to its end");
    return r;
  }
  r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Output = QString::fromLocal8Bit(p.readAll());
  return r;
}

// Every entry below `ADir` with its kind and content hash.
std::map<QString, QByteArray> Snapshot(const QString& ADir) {
  std::map<QString, QByteArray> files;
  QDirIterator it(ADir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    files[path] = info.isDir() ? QByteArray("dir")
                               : QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex();
  }
  return files;
}

// "title|title|..." of a history table, in iid order; "?" when it cannot be read.
QString Titles(const QString& ADb, const QString& ASql) {
  if (!QFileInfo::exists(ADb)) return QStringLiteral("?");
  try {
    TSqlConnection con(ADb);
    TSqlQuery q(con);
    q.Open(ASql);
    QStringList titles;
    for (; !q.Eof(); q.Next()) titles << q.FieldByName(QStringLiteral("title")).AsString();
    return titles.join(u'|');
  } catch (const EMervoliteError&) {
    return QStringLiteral("?");  // created but not ready yet, or locked for a moment
  }
}

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FDir = new QTemporaryDir;
    const QString out = FDir->path() + QStringLiteral("/pkg");
    const TRunResult cpack = RunTool(QStringLiteral(MERVOLITE_CPACK),
                                 {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                  QStringLiteral(MERVOLITE_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out});
    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (cpack.Code != 0 || debs.size() != 1) {
      FError = QStringLiteral("cpack: ") + cpack.Output;
      return;
    }
    FDeb = out + u'/' + debs.first();
    FRoot = FDir->path() + QStringLiteral("/root");
    const TRunResult x = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), FDeb, FRoot});
    if (x.Code != 0) {
      FError = QStringLiteral("dpkg-deb -x: ") + x.Output;
      return;
    }
    RunTool(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), AppDir()});
  }
  static void TearDownTestSuite() {
    if (!FRoot.isEmpty()) RunTool(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), FRoot});
    delete FDir;
    FDir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(FError.isEmpty()) << FError.toStdString(); }

  static QString AppDir() { return FRoot + QStringLiteral("/usr/lib/mervolite"); }

  static QTemporaryDir* FDir;
  static QString FError;
  static QString FDeb;
  static QString FRoot;
};

QTemporaryDir* PackageTest::FDir = nullptr;
QString PackageTest::FError;
QString PackageTest::FDeb;
QString PackageTest::FRoot;

TEST_F(PackageTest, DependenciesComeFromTheLinkedLibraries) {
  const TRunResult r = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), FDeb, QStringLiteral("Depends")});
  ASSERT_EQ(r.Code, 0) << r.Output.toStdString();
  // Found by dpkg-shlibdeps in the program's libraries, with versions.
  for (const char* lib : {"libqt6webenginecore6 (", "libqt6widgets6 (", "libsqlite3-0 (", "libcurl4 (",
                          "libsodium23 (", "libc6 ("})
    EXPECT_TRUE(r.Output.contains(QString::fromLatin1(lib))) << lib << " in " << r.Output.toStdString();
  // Loaded at run time without being linked.
  EXPECT_TRUE(r.Output.contains(QStringLiteral("libqt6webenginecore6-bin"))) << r.Output.toStdString();
}

TEST_F(PackageTest, FilesLieWhereTheDesktopLooksForThem) {
  const char* files[] = {
      "usr/lib/mervolite/mervolite",
      "usr/lib/mervolite/Mervolite.db",
      "usr/lib/mervolite/Data/css/soft.css",
      "usr/lib/mervolite/mervolite.installed",
      "usr/share/applications/org.mervolite.Mervolite.desktop",
      "usr/share/metainfo/org.mervolite.Mervolite.metainfo.xml",
      "usr/share/icons/hicolor/scalable/apps/mervolite.svg",
      "usr/share/icons/hicolor/16x16/apps/mervolite.png",
      "usr/share/icons/hicolor/48x48/apps/mervolite.png",
      "usr/share/icons/hicolor/256x256/apps/mervolite.png",
      "usr/share/doc/mervolite/LICENSES-data.txt",
  };
  for (const char* file : files)
    EXPECT_TRUE(QFileInfo(FRoot + u'/' + QString::fromLatin1(file)).isFile()) << file;
  const QFileInfo link(FRoot + QStringLiteral("/usr/bin/mervolite"));
  EXPECT_TRUE(link.isSymLink());
  EXPECT_EQ(link.canonicalFilePath(), QFileInfo(AppDir() + QStringLiteral("/mervolite")).canonicalFilePath());
  // The server, when built, comes with its service; nothing enables it.
  if (QFileInfo::exists(FRoot + QStringLiteral("/usr/bin/mervolite-server"))) {
    EXPECT_TRUE(QFileInfo::exists(FRoot + QStringLiteral("/usr/lib/systemd/system/mervolite-server.service")));
  }
  EXPECT_FALSE(QFileInfo::exists(FRoot + QStringLiteral("/etc")));
}

TEST_F(PackageTest, MenuEntryAndMetainfoValidate) {
  const TRunResult desktop = RunTool(QStringLiteral("desktop-file-validate"),
                                 {FRoot + QStringLiteral("/usr/share/applications/org.mervolite.Mervolite.desktop")});
  EXPECT_EQ(desktop.Code, 0) << desktop.Output.toStdString();
  EXPECT_FALSE(desktop.Output.contains(QStringLiteral("error"))) << desktop.Output.toStdString();
  const TRunResult meta = RunTool(QStringLiteral("appstreamcli"),
                              {QStringLiteral("validate"), QStringLiteral("--no-net"),
                               FRoot + QStringLiteral("/usr/share/metainfo/org.mervolite.Mervolite.metainfo.xml")});
  EXPECT_EQ(meta.Code, 0) << meta.Output.toStdString();
}

TEST_F(PackageTest, LookupReadsTheInstalledDictionaryReadOnly) {
  SetAppDirForTesting(AppDir());
  EXPECT_FALSE(IsPortableLayout());
  {
    TSqlConnection con(ContentDbFileName());
    TZiDAL zi(con);
    const auto hao = zi.SearchTitle(QStringLiteral("好"));
    ASSERT_GE(hao->Count(), 1);
    EXPECT_EQ(hao->Items(0)->Title(), QStringLiteral("好"));
    EXPECT_TRUE(hao->Items(0)->Pinyin().contains(QStringLiteral("hao"))) << hao->Items(0)->Pinyin().toStdString();
    TCiDAL ci(con);
    const auto yinhang = ci.SearchTitle(QStringLiteral("银行"));
    ASSERT_GE(yinhang->Count(), 1);
    EXPECT_EQ(yinhang->Items(0)->Title(), QStringLiteral("银行"));
  }
  SetAppDirForTesting(QString());
}

// As dpkg leaves it, the folder keeps its owner's write bit (root may write there): the
// marker the install rules add makes it installed all the same.
TEST_F(PackageTest, TheUnpackedTreeIsInstalledAlsoForAUserWhoMayWriteIt) {
  ASSERT_EQ(RunTool(QStringLiteral("chmod"), {QStringLiteral("u+w"), AppDir()}).Code, 0);
  SetAppDirForTesting(AppDir());
  EXPECT_TRUE(IsPathWritable(AppDir()));
  EXPECT_FALSE(IsPortableLayout());
  EXPECT_FALSE(CanReplaceProgram());
  EXPECT_NE(UserDbFileName(), ContentDbFileName());
  SetAppDirForTesting(QString());
  RunTool(QStringLiteral("chmod"), {QStringLiteral("a-w"), AppDir()});
}

// One run of the unpacked program: started from usr/bin, stopped once `ADone` holds.
class ProgramRun {
 public:
  ProgramRun(const QString& AProgram, const QString& AHome, const QString& APrivate) {
    QProcessEnvironment env = ProgramEnvironment(APrivate);
    env.insert(QStringLiteral("HOME"), AHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), APrivate);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      env.remove(QString::fromLatin1(name));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(AProgram, {});
  }
  ~ProgramRun() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate();
      if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished();
      }
    }
  }
  QString Output() { return QString::fromLocal8Bit(FProcess.readAll()); }
  bool Running() const { return FProcess.state() == QProcess::Running; }

 private:
  QProcess FProcess;
};

TEST_F(PackageTest, UsersFilesGoToHomeAndSurviveARestart) {
  QTemporaryDir home;
  QTemporaryDir priv;
  ASSERT_TRUE(home.isValid() && priv.isValid());
  QFile::setPermissions(priv.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString config = home.path() + QStringLiteral("/.config/mervolite/set.ini");
  const QString userDb = home.path() + QStringLiteral("/.local/share/mervolite/user.db");

  TLoopbackServer server;
  QString current;  // the character this run's welcome page looks up
  std::mutex lock;
  server.SetHandler([&](const TLoopbackRequest& ARequest) {
    TLoopbackResponse response;
    if (ARequest.Path.endsWith(QStringLiteral("LoginLog.php"))) {
      response.Body = "OK";
    } else if (ARequest.Params.value(QStringLiteral("a")) == QStringLiteral("welcome")) {
      std::lock_guard<std::mutex> guard(lock);
      // Look the character up (a history entry); its page then puts it into the vocabulary
      // book, whose confirmation box stays open: bridge calls run one at a time, so the add
      // comes last. Retried until the bridge is there.
      response.Body = QStringLiteral(
          "<html><body>welcome<script>"
          "function go() {"
          "  if (!window.external || !window.external.DoViewZiTitle) { setTimeout(go, 200); return; }"
          "  window.external.DoViewZiTitle('%1');"
          "}"
          "window.addEventListener('load', function () { setTimeout(go, 300); });"
          "</script></body></html>").arg(current).toUtf8();
    } else if (ARequest.Params.value(QStringLiteral("a")) == QStringLiteral("zi_show")) {
      std::lock_guard<std::mutex> guard(lock);
      response.Body = QStringLiteral(
          "<html><body>entry<script>"
          "function go() {"
          "  if (!window.external || !window.external.DoViewZiInclude) { setTimeout(go, 200); return; }"
          "  window.external.DoViewZiInclude('%1', '%2', '%3');"
          "}"
          "window.addEventListener('load', function () { setTimeout(go, 300); });"
          "</script></body></html>").arg(current == QStringLiteral("好") ? QStringLiteral("1") : QStringLiteral("2"),
                                         current, current == QStringLiteral("好") ? QStringLiteral("hǎo") : QStringLiteral("le"))
                          .toUtf8();
    }
    return response;
  });
  const QString base = server.Base();
  QDir().mkpath(QFileInfo(config).path());
  WriteFile(config, QStringLiteral("[Server]\nContent=%1\nUpdate=%1\n").arg(base).toUtf8());

  const auto before = Snapshot(AppDir());
  const QString program = FRoot + QStringLiteral("/usr/bin/mervolite");
  const struct {
    QString Char;
    QString History;     // the character history after the run
    QString Vocabulary;  // the vocabulary book after the run
    QString UseCount;
  } runs[] = {
      // set.ini names no use count: the report counts from 1 and the program saves 2.
      {QStringLiteral("好"), QStringLiteral("好"), QStringLiteral("好"), QStringLiteral("UseCount=2")},
      // A restart: the history read back from the user database, the new entry appended.
      {QStringLiteral("了"), QStringLiteral("好|了"), QStringLiteral("好|了"), QStringLiteral("UseCount=3")},
  };
  for (const auto& run : runs) {
    {
      std::lock_guard<std::mutex> guard(lock);
      current = run.Char;
    }
    server.ClearRequests();
    ProgramRun process(program, home.path(), priv.path());
    const QString historySql = QStringLiteral("SELECT title FROM ZiHistory ORDER BY iid");
    const QString bookSql = QStringLiteral("SELECT Title AS title FROM ShengCiBen ORDER BY rowid");
    const bool done = WaitUntil(
        [&] { return Titles(userDb, historySql) == run.History && Titles(userDb, bookSql) == run.Vocabulary; },
        120000);
    EXPECT_TRUE(done) << run.Char.toStdString() << ": history " << Titles(userDb, historySql).toStdString()
                      << ", book " << Titles(userDb, bookSql).toStdString() << "\n"
                      << process.Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ReadAll(config).contains(run.UseCount.toUtf8()); }, 30000))
        << ReadAll(config).toStdString();
    EXPECT_TRUE(process.Running()) << process.Output().toStdString();
    // A program the package manager owns does not look for updates itself.
    for (const QString& target : server.Targets())
      EXPECT_FALSE(target.contains(QStringLiteral("UpdateFile"))) << target.toStdString();
  }
  // The settings kept what the user wrote.
  EXPECT_TRUE(ReadAll(config).contains(base.toUtf8()));
  EXPECT_EQ(Snapshot(AppDir()), before);
  EXPECT_FALSE(QFileInfo::exists(AppDir() + QStringLiteral("/set.ini")));
}

}  // namespace
