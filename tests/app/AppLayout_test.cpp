// The two layouts on a real temporary application directory: writable (portable) and made
// read-only (installed). Read-only means "mode without write bits", which the program honours
// even when the test runs as root, whom the kernel would let write anyway; a snapshot of the
// directory before and after shows that nothing was written there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "AppLayout.h"
#include "Errors.h"
#include "SqliteDb.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

// Every file below `ADir` with its size and content hash.
std::map<QString, QByteArray> Snapshot(const QString& ADir) {
  std::map<QString, QByteArray> files;
  QDirIterator it(ADir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex();
  }
  return files;
}

// Column names of `ATable` in the database file `ADb`, in order.
QStringList Columns(const QString& ADb, const QString& ATable) {
  TSqlConnection con(ADb);
  TSqlQuery q(con);
  q.Open(QStringLiteral("PRAGMA table_info(%1)").arg(ATable));
  QStringList names;
  for (; !q.Eof(); q.Next()) names << q.FieldByName(QStringLiteral("name")).AsString();
  return names;
}

QString JournalMode(const QString& ADb) {
  TSqlConnection con(ADb);
  con.SetReadOnly(true);
  TSqlQuery q(con);
  q.Open(QStringLiteral("PRAGMA journal_mode"));
  return q.FieldByName(QStringLiteral("journal_mode")).AsString();
}

int RowCount(const QString& ADb, const QString& ATable) {
  TSqlConnection con(ADb);
  TSqlQuery q(con);
  q.Open(QStringLiteral("SELECT count(*) AS n FROM %1").arg(ATable));
  return q.FieldByName(QStringLiteral("n")).AsInteger();
}

class AppLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FHome.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(DataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    FContentDb = FAppDir.CreateDatabase(QStringLiteral("INSERT INTO ZiHistory VALUES (0, 7, '旧', '', '');"));
  }
  void TearDown() override {
    // Writable again, so that the temporary directory can be removed.
    chmod(QFile::encodeName(FAppDir.Path()).constData(), 0755);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
  }
  void MakeAppDirReadOnly() {
    ASSERT_EQ(chmod(QFile::encodeName(FContentDb).constData(), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(FAppDir.Path()).constData(), 0555), 0);
  }
  QString DataHome() const { return FHome.path() + QStringLiteral("/data"); }
  QString ConfigHome() const { return FHome.path() + QStringLiteral("/config"); }
  QString UserDb() const { return DataHome() + QStringLiteral("/mervolite/user.db"); }

  TTestAppDir FAppDir;
  QTemporaryDir FHome;
  QString FContentDb;
};

TEST_F(AppLayoutTest, PathWritabilityFollowsModeBitsForEveryUser) {
  const QString dir = FHome.path() + QStringLiteral("/d");
  const QString file = FHome.path() + QStringLiteral("/f");
  ASSERT_TRUE(QDir().mkpath(dir));
  WriteFile(file, "x");
  const struct {
    QString Path;
    mode_t Mode;
    bool Writable;
  } cases[] = {
      {dir, 0755, true}, {dir, 0555, false}, {file, 0644, true}, {file, 0444, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(QFile::encodeName(c.Path).constData(), c.Mode), 0);
    EXPECT_EQ(IsPathWritable(c.Path), c.Writable) << c.Path.toStdString() << " mode " << std::oct << c.Mode;
  }
  chmod(QFile::encodeName(dir).constData(), 0755);
  EXPECT_FALSE(IsPathWritable(FHome.path() + QStringLiteral("/missing")));
}

TEST_F(AppLayoutTest, PortableLayoutKeepsEverythingBesideTheProgram) {
  ASSERT_TRUE(IsPortableLayout());
  EXPECT_EQ(ContentDbFileName(), FAppDir.File(QStringLiteral("Mervolite.db")));
  EXPECT_EQ(UserDbFileName(), ContentDbFileName());
  EXPECT_EQ(SettingsFileName(), FAppDir.File(QStringLiteral("set.ini")));
  PrepareUserData();
  // Nothing of the user's outside the application directory.
  EXPECT_FALSE(QFileInfo::exists(DataHome()));
  EXPECT_FALSE(QFileInfo::exists(ConfigHome()));
  EXPECT_TRUE(CanReplaceProgram());
}

TEST_F(AppLayoutTest, InstalledLayoutPutsTheUsersFilesUnderXdgFolders) {
  MakeAppDirReadOnly();
  ASSERT_FALSE(IsPortableLayout());
  EXPECT_EQ(ContentDbFileName(), FAppDir.File(QStringLiteral("Mervolite.db")));
  EXPECT_EQ(UserDbFileName(), UserDb());
  EXPECT_EQ(SettingsFileName(), ConfigHome() + QStringLiteral("/mervolite/set.ini"));
  // The update check needs to write beside the program.
  EXPECT_FALSE(CanReplaceProgram());
}

TEST_F(AppLayoutTest, FirstStartCreatesTheUserDatabaseWithTheContentDatabasesTables) {
  MakeAppDirReadOnly();
  const auto before = Snapshot(FAppDir.Path());
  PrepareUserData();
  EXPECT_TRUE(QFileInfo(ConfigHome() + QStringLiteral("/mervolite")).isDir());
  ASSERT_TRUE(QFileInfo::exists(UserDb()));
  for (const char* table : {"ZiHistory", "CiHistory", "ChengyuHistory", "ShengCiBen"}) {
    const QString name = QString::fromLatin1(table);
    EXPECT_EQ(Columns(UserDb(), name), Columns(FContentDb, name)) << table;
    EXPECT_EQ(RowCount(UserDb(), name), 0) << table;
  }
  EXPECT_EQ(Snapshot(FAppDir.Path()), before);
}

TEST_F(AppLayoutTest, AnEarlierUserDatabaseKeepsItsRowsAndGainsMissingTables) {
  MakeAppDirReadOnly();
  ASSERT_TRUE(QDir().mkpath(DataHome() + QStringLiteral("/mervolite")));
  ExecSqlFile(UserDb(), QStringLiteral(
      "CREATE TABLE ZiHistory (iid INTEGER NOT NULL, id INTEGER NOT NULL DEFAULT 0, title TEXT,"
      " Pic_Url TEXT, unicode TEXT);"
      "INSERT INTO ZiHistory VALUES (0, 1, '好', '', ''), (1, 2, '了', '', '');"));
  PrepareUserData();
  PrepareUserData();  // every start runs it
  EXPECT_EQ(RowCount(UserDb(), QStringLiteral("ZiHistory")), 2);
  EXPECT_EQ(RowCount(UserDb(), QStringLiteral("ShengCiBen")), 0);
  EXPECT_EQ(RowCount(UserDb(), QStringLiteral("ChengyuHistory")), 0);
}

TEST_F(AppLayoutTest, InstalledHistoryAndVocabularyLiveInTheUserDatabaseOnly) {
  MakeAppDirReadOnly();
  const auto before = Snapshot(FAppDir.Path());
  PrepareUserData();
  {
    TZiHistory history;
    history.LoadFromFile(UserDbFileName());
    // The content database's own history rows are not the user's.
    EXPECT_EQ(history.Count(), 0);
    auto zi = std::make_unique<TZiDict>();
    zi->SetID(1);
    zi->SetTitle(QStringLiteral("好"));
    history.Add(std::move(zi));
    history.SaveFile();

    TShengciBen book;
    auto item = std::make_unique<TShengciItem>();
    item->SetID(1);
    item->SetTitle(QStringLiteral("好"));
    item->SetPinyin(QStringLiteral("hǎo"));
    item->SetItemType(1);
    EXPECT_EQ(book.Add(item), 0);
  }
  // As after a restart: fresh stores read what was saved.
  TZiHistory history;
  history.LoadFromFile(UserDbFileName());
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.Items(0)->Title(), QStringLiteral("好"));
  TShengciBen book;
  book.SetShengciType(1);
  book.LoadFromDB();
  ASSERT_EQ(book.Count(), 1);
  EXPECT_EQ(book.Items(0)->Title(), QStringLiteral("好"));
  EXPECT_EQ(Snapshot(FAppDir.Path()), before);
  EXPECT_EQ(RowCount(FContentDb, QStringLiteral("ShengCiBen")), 0);
}

// An installed tree as a package leaves it: folder 0755 and dictionary 0644, owned by whoever
// runs this test. Root may write there (and a user who installed into a prefix of their own
// may too), yet the marker makes it installed: nothing in it changes.
TEST_F(AppLayoutTest, TheInstalledMarkerKeepsTheTreeUnwrittenForUsersWhoMayWriteIt) {
  WriteFile(FAppDir.File(QString::fromUtf16(kInstalledMarkerName)), "installed\n");
  ASSERT_TRUE(IsPathWritable(FAppDir.Path()));
  ASSERT_TRUE(IsPathWritable(FContentDb));
  EXPECT_FALSE(IsPortableLayout());
  EXPECT_EQ(UserDbFileName(), UserDb());
  EXPECT_EQ(SettingsFileName(), ConfigHome() + QStringLiteral("/mervolite/set.ini"));
  EXPECT_FALSE(CanReplaceProgram());

  const auto before = Snapshot(FAppDir.Path());
  PrepareUserData();
  {
    TZiHistory history;
    history.LoadFromFile(UserDbFileName());
    auto zi = std::make_unique<TZiDict>();
    zi->SetID(1);
    zi->SetTitle(QStringLiteral("好"));
    history.Add(std::move(zi));
    history.SaveFile();
    TShengciBen book;
    auto item = std::make_unique<TShengciItem>();
    item->SetID(1);
    item->SetTitle(QStringLiteral("好"));
    item->SetItemType(1);
    EXPECT_EQ(book.Add(item), 0);
  }
  EXPECT_EQ(RowCount(UserDb(), QStringLiteral("ZiHistory")), 1);
  EXPECT_EQ(Snapshot(FAppDir.Path()), before);
  EXPECT_EQ(JournalMode(FContentDb), QStringLiteral("delete"));
}

// The dictionary keeps its journal mode whoever writes what: in the portable layout the
// histories are saved into it (they live there) without switching it to a write-ahead log,
// whose side files a reader who may not write beside it could not make.
TEST_F(AppLayoutTest, HistoriesSavedIntoThePortableDictionaryLeaveItsJournalMode) {
  ASSERT_TRUE(IsPortableLayout());
  TZiHistory history;
  history.LoadFromFile(UserDbFileName());
  auto zi = std::make_unique<TZiDict>();
  zi->SetID(2);
  zi->SetTitle(QStringLiteral("了"));
  history.Add(std::move(zi));
  history.SaveFile();
  EXPECT_EQ(RowCount(FContentDb, QStringLiteral("ZiHistory")), 2);
  EXPECT_EQ(JournalMode(FContentDb), QStringLiteral("delete"));
  EXPECT_FALSE(QFileInfo::exists(FContentDb + QStringLiteral("-wal")));
}

// A lookup connection is opened read-only: nothing sent over it changes the file.
TEST_F(AppLayoutTest, ALookupConnectionCannotChangeTheDictionary) {
  const QByteArray before = ReadAll(FContentDb);
  const char* statements[] = {
      "PRAGMA journal_mode = WAL",
      "INSERT INTO ZiHistory VALUES (1, 8, '坏', '', '')",
      "CREATE TABLE Planted (x)",
      "PRAGMA user_version = 7",
  };
  for (const char* statement : statements) {
    TSqlConnection con(FContentDb);
    con.SetReadOnly(true);
    try {
      con.ExecSql(QString::fromUtf8(statement));
    } catch (const EDatabaseError&) {
      // Refused, as it should be; the file below tells.
    }
    con.Close();
    EXPECT_TRUE(ReadAll(FContentDb) == before) << statement;
    EXPECT_EQ(JournalMode(FContentDb), QStringLiteral("delete")) << statement;
  }
  EXPECT_EQ(RowCount(FContentDb, QStringLiteral("ZiHistory")), 1);
}

}  // namespace
