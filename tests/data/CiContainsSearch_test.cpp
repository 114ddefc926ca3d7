// The word contains-search against the plain LIKE scan, on the built dictionary: the same
// rows in the same order for texts cut from real titles, with wildcards and letter case mixed
// in. Also the scan's answer on a database whose index is missing or belongs to other rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include "DataTestUtil.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

QList<int> Ids(const TCiDictList& AList) {
  QList<int> ids;
  for (int i = 0; i < AList.Count(); ++i) ids << AList.Items(i)->ID();
  return ids;
}

// The rows of the scan, in the order it returns them. The columns are those the search reads:
// with fewer, SQLite may walk the title index instead and return another order.
QList<int> ScanIds(TSqlQuery& AQuery, const QString& AText) {
  AQuery.Open(QStringLiteral("SELECT a.id, a.title, a.pinyin, b.jiben, b.xiangxi FROM ciInfo a "
                             "INNER JOIN ciInfo_Data b ON a.id = b.id WHERE a.title LIKE ?"),
              {QStringLiteral("%") + AText + QStringLiteral("%")});
  QList<int> ids;
  for (; !AQuery.Eof(); AQuery.Next()) ids << AQuery.FieldByName(QStringLiteral("id")).AsInteger();
  AQuery.Close();
  return ids;
}

// Texts cut from titles picked with a fixed seed: pieces of one to four characters, the same
// with a character turned into _ or a % put inside, with letters in the other case, and
// pieces that match nothing.
QStringList PatternsFrom(const QStringList& ATitles, int ACount) {
  QRandomGenerator rng(20261214);
  QStringList out;
  QSet<QString> seen;
  const auto add = [&](const QString& p) {
    if (!p.isEmpty() && !seen.contains(p)) {
      seen.insert(p);
      out << p;
    }
  };
  while (out.size() < ACount) {
    const QList<uint> t = ATitles.at(rng.bounded(static_cast<int>(ATitles.size()))).toUcs4();
    if (t.isEmpty()) continue;
    const int from = rng.bounded(static_cast<int>(t.size()));
    const int len = 1 + rng.bounded(std::min<int>(4, static_cast<int>(t.size()) - from));
    QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(t.constData() + from), len);
    switch (rng.bounded(6)) {
      case 0:
      case 1: break;
      case 2:
        if (len > 1) piece[rng.bounded(static_cast<int>(piece.size()))] = u'_';
        break;
      case 3: piece.insert(rng.bounded(static_cast<int>(piece.size()) + 1), u'%'); break;
      case 4: piece = piece.toUpper(); break;
      case 5: piece += QStringLiteral("亖"); break;
    }
    add(piece);
  }
  return out;
}

TEST(CiContainsSearch, SameRowsAndOrderAsTheScanOnTheBuiltDictionary) {
  const QString path = qEnvironmentVariable("MERVOLITE_APPDIR") + QStringLiteral("/Mervolite.db");
  ASSERT_TRUE(QFile::exists(path)) << "no built database at " << path.toStdString();
  TSqlConnection con(path);
  TSqlQuery q(con);
  q.Open(QStringLiteral("SELECT count(*) AS n FROM ciTitleGram"));
  ASSERT_GT(q.FieldByName(QStringLiteral("n")).AsInteger(), 0) << "the built dictionary has no index";
  q.Open(QStringLiteral("SELECT title FROM ciInfo ORDER BY id"));
  QStringList titles;
  for (; !q.Eof(); q.Next()) titles << q.FieldByName(QStringLiteral("title")).AsString();
  q.Close();
  ASSERT_GT(titles.size(), 100000);

  QStringList patterns = PatternsFrom(titles, 2000);
  // Latin letters in both cases, the wildcards and the quote on their own and in company.
  patterns << QStringLiteral("a") << QStringLiteral("Q") << QStringLiteral("ab") << QStringLiteral("_a")
           << QStringLiteral("行_") << QStringLiteral("_行") << QStringLiteral("银%行") << QStringLiteral("'")
           << QStringLiteral("%行%") << QStringLiteral("人民共和") << QStringLiteral("X光");
  TCiDAL dal(con);
  int nonEmpty = 0;
  for (const QString& p : patterns) {
    SCOPED_TRACE(p.toStdString());
    const QList<int> expected = ScanIds(q, p);
    const auto found = dal.SearchTitle2(p);
    ASSERT_EQ(Ids(*found), expected);
    if (!expected.isEmpty()) ++nonEmpty;
  }
  // The drawn texts mostly find something, so the equality above is not only of empty lists.
  EXPECT_GT(nonEmpty, patterns.size() / 2);

  // Every column of a record found through the index, as the scan reads it.
  const auto list = dal.SearchTitle2(QStringLiteral("银行"));
  ASSERT_GT(list->Count(), 0);
  q.Open(QStringLiteral("SELECT a.title, a.pinyin, b.jiben, b.xiangxi FROM ciInfo a "
                        "INNER JOIN ciInfo_Data b ON a.id = b.id WHERE a.id = ?"),
         {list->Items(0)->ID()});
  EXPECT_EQ(list->Items(0)->Title(), q.FieldByName(QStringLiteral("title")).AsString());
  EXPECT_EQ(list->Items(0)->Pinyin(), q.FieldByName(QStringLiteral("pinyin")).AsString());
  EXPECT_EQ(list->Items(0)->Jiben(), q.FieldByName(QStringLiteral("jiben")).AsString());
  EXPECT_EQ(list->Items(0)->Xiangxi(), q.FieldByName(QStringLiteral("xiangxi")).AsString());
}

// An index left over from other word rows (or an older file without one) is not trusted.
TEST(CiContainsSearch, IndexForOtherRowsFallsBackToTheScan) {
  TTestAppDir dir;
  const QString db = dir.CreateDatabase(QStringLiteral(
      "INSERT INTO ciInfo (id, title, pinyin) VALUES (1, '银行', 'yin'), (2, '行人', 'xing');"
      "INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES (1, 'j1', 'x1'), (2, 'j2', 'x2');"));
  TSqlConnection con(db);
  TCiDAL dal(con);
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("行"))), (QList<int>{1, 2}));

  // The index names only word 1 and ends at id 1; word 2 came later. (Posting lists: one
  // byte per small id.)
  ExecSqlFile(db, QStringLiteral(
                      "CREATE TABLE ciTitleGram (gram TEXT PRIMARY KEY, ids BLOB NOT NULL) WITHOUT ROWID;"
                      "INSERT INTO ciTitleGram VALUES ('银', X'01'), ('行', X'01'), ('银行', X'01'), ('', X'01');"));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("行"))), (QList<int>{1, 2}));

  // Once it ends at the last word it is used: a word it does not name is not found.
  ExecSqlFile(db, QStringLiteral("UPDATE ciTitleGram SET ids = X'02' WHERE gram = '';"));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("行"))), (QList<int>{1}));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("银行"))), (QList<int>{1}));
  // Texts with nothing to look up still scan.
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("%"))), (QList<int>{1, 2}));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QString())), (QList<int>{1, 2}));

  // A list that breaks off inside a number is not trusted: the scan answers.
  ExecSqlFile(db, QStringLiteral("UPDATE ciTitleGram SET ids = X'81' WHERE gram = '行';"));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("行"))), (QList<int>{1, 2}));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("银"))), (QList<int>{1}));
  // Nor is the older layout with a row per word.
  ExecSqlFile(db, QStringLiteral(
                      "DROP TABLE ciTitleGram;"
                      "CREATE TABLE ciTitleGram (gram TEXT NOT NULL, id INTEGER NOT NULL, "
                      "PRIMARY KEY (gram, id)) WITHOUT ROWID;"
                      "INSERT INTO ciTitleGram VALUES ('银', 1), ('行', 1), ('银行', 1), ('', 2);"));
  EXPECT_EQ(Ids(*dal.SearchTitle2(QStringLiteral("行"))), (QList<int>{1, 2}));
}

}  // namespace
