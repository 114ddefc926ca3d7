// File, process and version utilities against real files and real running programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ProcessTestUtil.h"
#include "SystemCtrl.h"

#include "TestAppDir.h"

namespace {

mode_t ModeOf(const QString& APath) {
  struct stat st {};
  ::stat(QFile::encodeName(APath).constData(), &st);
  return st.st_mode & 07777;
}

// A copy of /bin/sleep, running for a while under `AName` in `ADir`.
class TBusyProgram {
 public:
  TBusyProgram(const QString& ADir, const QString& AName, const QString& ASeconds = "30")
      : FPath(ADir + u'/' + AName) {
    if (!CopyExecutable(QStringLiteral("/bin/sleep"), FPath)) return;
    FProcess.start(FPath, {ASeconds});
    FProcess.waitForStarted(5000);
  }
  ~TBusyProgram() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  bool Running() const { return FProcess.state() == QProcess::Running; }
  QString Path() const { return FPath; }

 private:
  QString FPath;
  QProcess FProcess;
};

}  // namespace

TEST(IsNewerVersion, ComparesPieceByPiece) {
  struct Case {
    const char* current;
    const char* candidate;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.0.1", "1.0.0.2", true},
      {"1.0.0.2", "1.0.0.2", false},
      {"1.0.0.2", "1.0.0.1", false},
      {"1.0", "1.0.0", false},          // different numbers of pieces
      {"1.0.0", "2.0", false},
      // The first field that differs decides, compared as numbers.
      {"2.0.0.0", "1.5.0.0", false},
      {"2.0.0.0", "1.0.0.1", false},
      {"1.0.0.1", "2.0.0.0", true},
      {"1.1.9.9", "1.2.0.0", true},
      {"1.2.0.0", "1.1.9.9", false},
      {"1.0.2.7", "1.0.2.10", true},    // numbers, not text
      {"1.0.2.10", "1.0.2.7", false},
      {"1.0.0.2", "1.0.0.02", false},
      {" 1 . 0 . 2 ", "1.0.3", true},   // pieces are trimmed
      // A text that is no version is never newer, and nothing is newer than it.
      {"1.x.0", "1.0.1", false},
      {"1.0.0", "1.x.0", false},
      {"1.0.0.1", "1.0.0.2x", false},
      {"1.0.0.1", "1.0.0.+2", false},
      {"1.0.0.1", "1.0.0.-2", false},
      {"1.0.0.1", "1.0..2", false},
      {"1.0.0.1", "1.0.0.4294967298", false},  // too long to be a field
      {"", "", false},
      {"1", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNewerVersion(QString::fromUtf8(c.current), QString::fromUtf8(c.candidate)), c.newer)
        << c.current << " -> " << c.candidate;
}

TEST(IsSameVersion, SameNumbersInEveryField) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"1.0.0.2", "1.0.0.2", true},  {"1.0.0.2", " 1.0.0.02 ", true}, {"1.0.0.2", "1.0.0.3", false},
      {"1.0.0.2", "1.0.0.2.0", false}, {"1.0.0.2", "1.0.0", false},    {"x", "x", false},
      {"", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSameVersion(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.same)
        << c.first << " / " << c.second;
}

TEST(SafeCopyFile, ReplacesTheDestinationAndKeepsItsMode) {
  QTemporaryDir dir;
  const QString src = dir.filePath("new.bin");
  const QString dst = dir.filePath("installed");
  WriteFile(src, QByteArray(300 * 1024, 'n'));
  WriteFile(dst, "old");
  ::chmod(QFile::encodeName(src).constData(), 0644);
  ::chmod(QFile::encodeName(dst).constData(), 0750);

  EXPECT_TRUE(SafeCopyFile(src, dst));
  EXPECT_EQ(ReadAll(dst), ReadAll(src));
  EXPECT_EQ(ModeOf(dst), 0750u);
  // Nothing but the two files is left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(SafeCopyFile, NewDestinationTakesTheSourceMode) {
  QTemporaryDir dir;
  const QString src = dir.filePath("a");
  WriteFile(src, "x");
  ::chmod(QFile::encodeName(src).constData(), 0755);
  EXPECT_TRUE(SafeCopyFile(src, dir.filePath("b")));
  EXPECT_EQ(ModeOf(dir.filePath("b")), 0755u);
}

TEST(SafeCopyFile, SameTextCopiesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x");
  WriteFile(path, "keep");
  EXPECT_TRUE(SafeCopyFile(path, path));
  EXPECT_EQ(ReadAll(path), "keep");
}

TEST(SafeCopyFile, NamesDifferingInCaseAreDifferentFiles) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("X.BIN"), "upper");
  WriteFile(dir.filePath("x.bin"), "lower");
  EXPECT_TRUE(SafeCopyFile(dir.filePath("X.BIN"), dir.filePath("x.bin")));
  EXPECT_EQ(ReadAll(dir.filePath("x.bin")), "upper");
}

TEST(SafeCopyFile, FailuresLeaveTheDestinationAlone) {
  QTemporaryDir dir;
  const QString dst = dir.filePath("installed");
  WriteFile(dst, "old");
  EXPECT_FALSE(SafeCopyFile(dir.filePath("missing"), dst));
  EXPECT_FALSE(SafeCopyFile(dir.path(), dst));  // a folder is no file to copy
  EXPECT_FALSE(SafeCopyFile(dst, dir.filePath("no/such/folder/file")));
  EXPECT_EQ(ReadAll(dst), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST(SafeCopyFile, ReplacesARunningExecutable) {
  // The replacement run's situation once the old program has gone, and the reason for the
  // rename: writing into a running executable fails (ETXTBSY), replacing it does not.
  QTemporaryDir dir;
  TBusyProgram busy(dir.path(), "mervolite");
  ASSERT_TRUE(busy.Running());
  const QString src = dir.filePath("Mervolite.bak");
  WriteFile(src, "new program");
  EXPECT_TRUE(SafeCopyFile(src, busy.Path()));
  EXPECT_EQ(ReadAll(busy.Path()), "new program");
}

TEST(GetFileVersionText, ReadsTheBuiltProgramsVersion) {
  EXPECT_EQ(GetFileVersionText(BuiltProgram()), QStringLiteral(MERVOLITE_PROJECT_VERSION));
  // A copy elsewhere carries the same version: it is read from the file, not the process.
  QTemporaryDir dir;
  ASSERT_TRUE(CopyExecutable(BuiltProgram(), dir.filePath("Mervolite.bak")));
  EXPECT_EQ(GetFileVersionText(dir.filePath("Mervolite.bak")), QStringLiteral(MERVOLITE_PROJECT_VERSION));
}

TEST(GetFileVersionText, EmptyWithoutAVersion) {
  EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sleep")), QString());
  EXPECT_EQ(GetFileVersionText(QStringLiteral("/no/such/file")), QString());
}

TEST(IsFileInUse, RunningMissingAndFreeFiles) {
  QTemporaryDir dir;
  TBusyProgram busy(dir.path(), "mervolite");
  ASSERT_TRUE(busy.Running());
  EXPECT_TRUE(IsFileInUse(busy.Path()));
  EXPECT_TRUE(IsFileInUse(dir.filePath("missing")));
  const QString free = dir.filePath("free");
  WriteFile(free, "data");
  EXPECT_FALSE(IsFileInUse(free));
  EXPECT_EQ(ReadAll(free), "data");  // the test opens without truncating
  // An executable that is not running is free.
  ASSERT_TRUE(CopyExecutable(QStringLiteral("/bin/sleep"), dir.filePath("idle")));
  EXPECT_FALSE(IsFileInUse(dir.filePath("idle")));
}

TEST(WaitFileFree, FreeFileReturnsAtOnce) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("free"), "x");
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(WaitFileFree(dir.filePath("free"), 6000));
  EXPECT_LT(t.elapsed(), 90);  // less than one pause
}

TEST(WaitFileFree, FileInUseGivesUpAfterTheLimit) {
  QTemporaryDir dir;
  TBusyProgram busy(dir.path(), "mervolite");
  ASSERT_TRUE(busy.Running());
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(WaitFileFree(busy.Path(), 700));
  EXPECT_GE(t.elapsed(), 690);
  EXPECT_LT(t.elapsed(), 3000);

  // A limit below one step still pauses once, as the loop tests only before pausing.
  t.restart();
  EXPECT_FALSE(WaitFileFree(dir.filePath("missing"), 1));
  EXPECT_GE(t.elapsed(), 95);
}

TEST(WaitFileFree, ReturnsOnceTheProgramEnds) {
  QTemporaryDir dir;
  TBusyProgram busy(dir.path(), "mervolite", "0.6");
  ASSERT_TRUE(busy.Running());
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(WaitFileFree(busy.Path(), 6000));
  EXPECT_LT(t.elapsed(), 4000);
}

TEST(RunExe, StartsTheProgramInItsOwnFolder) {
  QTemporaryDir dir;
  const QString script = dir.filePath("prog");
  WriteFile(script, "#!/bin/sh\npwd > started.txt\n");
  ::chmod(QFile::encodeName(script).constData(), 0755);
  ASSERT_NE(QDir::currentPath(), dir.path());
  RunExe(script);
  EXPECT_TRUE(WaitUntil([&] { return ReadAll(dir.filePath("started.txt")).trimmed() == dir.path().toUtf8(); }, 10000))
      << ReadAll(dir.filePath("started.txt")).constData();
}

TEST(RunExe, MissingFileDoesNothing) {
  QTemporaryDir dir;
  RunExe(dir.filePath("missing"));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(GetAppDir, IsTheProgramsFolderWithSeparator) {
  const QString dir = GetAppDir();
  EXPECT_TRUE(dir.endsWith(u'/'));
  EXPECT_EQ(dir, QFileInfo(GetAppExeName()).absolutePath() + u'/');
  EXPECT_TRUE(QFileInfo(GetAppExeName()).isExecutable());
  SetAppDirForTesting(QStringLiteral("/tmp/some"));
  EXPECT_EQ(GetAppDir(), QStringLiteral("/tmp/some/"));
  SetAppDirForTesting(QString());
  EXPECT_EQ(GetAppDir(), dir);
}
