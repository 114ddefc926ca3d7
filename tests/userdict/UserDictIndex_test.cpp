// The headword index: built once per file into a real SQLite file in a temporary cache
// folder, current until the file's size or time changes, replaced only when complete.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "TestAppDir.h"
#include "UserDictIndex.h"
#include "UserDictTestUtil.h"
#include "UserDictWriters.h"

namespace {

QStringList FoundHtml(TUserDictIndex& AIndex, IUserDict& ADict, const QString& AHeadword) {
  QStringList html;
  for (const auto& [word, ref] : AIndex.Find(AHeadword)) html << ADict.Entry(word, ref).Html;
  return html;
}

TEST(UserDictIndex, AnIndexedLookupReadsTheSameEntriesAsTheReader) {
  TTestAppDir dir;
  TStarDictOptions options;
  options.Synonyms = {{"hao3", 2}};  // headword order: Apple apple 好 银行
  const QString ifo =
      WriteStarDict(dir.Path(), "d", {{"Apple", "company"}, {"好", "good"}, {"apple", "fruit"}, {"银行", "bank"}}, options);
  const std::unique_ptr<IUserDict> dict = OpenUserDict(ifo);
  TUserDictIndex index(dir.Path() + "cache/dicts", ifo);
  EXPECT_FALSE(index.IsCurrent());
  EXPECT_TRUE(index.Find("好").empty());
  EXPECT_EQ(index.Count(), 0);
  std::vector<qint64> progress;
  index.Build(*dict, [&](qint64 ACount) { progress.push_back(ACount); });
  EXPECT_EQ(progress, std::vector<qint64>{5});
  EXPECT_TRUE(index.IsCurrent());
  EXPECT_EQ(index.Count(), 5);
  EXPECT_TRUE(QFileInfo(index.IndexFile()).absolutePath().endsWith("cache/dicts"));
  const struct {
    const char* Headword;
    QStringList Html;
  } cases[] = {
      {"好", {"good"}}, {"hao3", {"good"}}, {"银行", {"bank"}}, {"APPLE", {"company", "fruit"}}, {"pear", {}}, {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FoundHtml(index, *dict, QString::fromUtf8(c.Headword)), c.Html) << c.Headword;
  // A second index object on the same file finds the first one's work.
  TUserDictIndex again(dir.Path() + "cache/dicts", ifo);
  EXPECT_TRUE(again.IsCurrent());
  EXPECT_EQ(FoundHtml(again, *dict, "银行"), QStringList{"bank"});
}

TEST(UserDictIndex, AChangedFileOrADamagedIndexIsNoLongerCurrent) {
  TTestAppDir dir;
  const QString path = dir.File("notes.txt");
  WriteFile(path, "好\tgood\n");
  TUserDictIndex index(dir.Path() + "cache", path);
  index.Build(*OpenUserDict(path));
  ASSERT_TRUE(index.IsCurrent());

  // Same size, other time.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_FALSE(index.IsCurrent());
  EXPECT_TRUE(index.Find("好").empty());
  index.Build(*OpenUserDict(path));
  EXPECT_TRUE(index.IsCurrent());

  // Other size.
  WriteFile(path, "好\tgood\n坏\tbad\n");
  EXPECT_FALSE(index.IsCurrent());
  const std::unique_ptr<IUserDict> changed = OpenUserDict(path);
  index.Build(*changed);
  EXPECT_EQ(FoundHtml(index, *changed, "坏"), QStringList{"bad"});

  // A cache file that is not an index.
  TUserDictIndex other(dir.Path() + "cache", path);
  WriteFile(other.IndexFile(), "not a database");
  EXPECT_FALSE(other.IsCurrent());
  other.Build(*changed);
  EXPECT_TRUE(other.IsCurrent());
  EXPECT_EQ(other.Count(), 2);
}

TEST(UserDictIndex, AFailedBuildLeavesTheOldIndexAndNoPartialFile) {
  TTestAppDir dir;
  const QString path = dir.File("d.mdx");
  TMdxOptions options;
  options.KeysPerBlock = 1;
  options.Compression = 0;  // so the test can find the last key block
  WriteFile(path, MdxBytes({{"a", "1"}, {"b", "2"}, {"c", "3"}}, options));
  TUserDictIndex index(dir.Path() + "cache", path);
  index.Build(*OpenUserDict(path));
  ASSERT_EQ(index.Count(), 3);
  const QByteArray before = ReadAll(index.IndexFile());

  // The last key block (offset 4, key "c") changed: its checksum no longer fits, so the walk
  // fails after the first keys while the tables still read.
  QByteArray bytes = ReadAll(path);
  const qsizetype at = bytes.indexOf(QByteArray("\0\0\0\0\0\0\0\x04" "c\0", 10));
  ASSERT_GT(at, 0);
  bytes[at + 8] = 'x';
  WriteFile(path, bytes);
  const std::unique_ptr<IUserDict> reopened = OpenUserDict(path);
  EXPECT_TRUE(FailsNaming([&] { index.Build(*reopened); }, "d.mdx"));
  EXPECT_EQ(ReadAll(index.IndexFile()), before);
  EXPECT_FALSE(QFile::exists(index.IndexFile() + ".new"));
}

}  // namespace
