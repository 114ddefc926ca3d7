// The view history stores: states, round trips and the all-or-nothing save.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "DataTestUtil.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

// What differs between the three stores.
struct ZiKind {
  using Store = TZiHistory;
  using Record = TZiDict;
  // The table name used in the raw SQL of the tests.
  static constexpr char16_t Table[] = u"ZiHistory";
  // Sets the stored fields and puts "not stored" into pinyin and jiben, so a round trip can show
  // those two are dropped.
  static std::unique_ptr<Record> Make(int AID, const QString& ATitle) {
    auto r = std::make_unique<Record>();
    r->SetID(AID);
    r->SetTitle(ATitle);
    r->SetPic_Url(QStringLiteral("pic/%1.gif").arg(AID));
    r->SetUnicode(QStringLiteral("U%1").arg(AID));
    r->SetPinyin(QStringLiteral("not stored"));
    r->SetJiben(QStringLiteral("not stored"));
    return r;
  }
  // The stored fields of a record, and those that must come back empty.
  static QString Stored(const Record& R) {
    // Joins ID, Title, Pic_Url and Unicode with '|'; for example, Make(3, "t") gives
    // "3|t|pic/3.gif|U3".
    return QStringLiteral("%1|%2|%3|%4").arg(R.ID()).arg(R.Title(), R.Pic_Url(), R.Unicode());
  }
  static bool RestEmpty(const Record& R) {
    // An unstored bihua comes back as 0.
    return R.Pinyin().isEmpty() && R.Jiben().isEmpty() && R.Xiangxi().isEmpty() && R.Bihua() == 0;
  }
};

// The shared kind for ci and chengyu, which stores id, title and pinyin. if constexpr sets jiben
// on a TCiDict and jieshi otherwise, as the field that must be lost.
template <class TRecord, class TStore>
struct TitlePinyinKind {
  using Store = TStore;
  using Record = TRecord;
  static std::unique_ptr<Record> Make(int AID, const QString& ATitle) {
    auto r = std::make_unique<Record>();
    r->SetID(AID);
    r->SetTitle(ATitle);
    r->SetPinyin(QStringLiteral("py%1").arg(AID));
    if constexpr (std::is_same_v<Record, TCiDict>)
      r->SetJiben(QStringLiteral("not stored"));
    else
      r->SetJieshi(QStringLiteral("not stored"));
    return r;
  }
  static QString Stored(const Record& R) {
    // For example, Make(2, "t") renders as "2|t|py2".
    return QStringLiteral("%1|%2|%3").arg(R.ID()).arg(R.Title(), R.Pinyin());
  }
  static bool RestEmpty(const Record& R) {
    if constexpr (std::is_same_v<Record, TCiDict>)
      return R.Jiben().isEmpty() && R.Xiangxi().isEmpty();
    else
      return R.Jieshi().isEmpty() && R.FirstChar().isEmpty() && R.Xiangguan().isEmpty();
  }
};

struct CiKind : TitlePinyinKind<TCiDict, TCiHistory> {
  static constexpr char16_t Table[] = u"CiHistory";
};
struct ChengyuKind : TitlePinyinKind<TChengyuDict, TChengyuHistory> {
  static constexpr char16_t Table[] = u"ChengyuHistory";
};

// A typed fixture, so every test runs once per kind on a new database made by CreateDatabase.
template <class Kind>
class HistoryTest : public ::testing::Test {
 protected:
  using Store = typename Kind::Store;
  void SetUp() override { FDb = FDir.CreateDatabase(); }

  QString Table() const { return QString::fromUtf16(Kind::Table); }

  // Reads titles straight from the table in iid order, without going through a store.
  QStringList StoredTitles() const {
    return QueryRows(FDb, QStringLiteral("SELECT title FROM %1 ORDER BY iid").arg(Table()));
  }

  // Loads a separate store and renders each entry with Kind::Stored, showing what a later load
  // would see.
  QStringList Loaded() const {
    Store s;
    s.LoadFromFile(FDb);
    QStringList out;
    for (int i = 0; i < s.Count(); ++i) out << Kind::Stored(*s.Items(i));
    return out;
  }

  TTestAppDir FDir;
  QString FDb;
};

using Kinds = ::testing::Types<ZiKind, CiKind, ChengyuKind>;
TYPED_TEST_SUITE(HistoryTest, Kinds);

// A missing file is not created. The list stays as it was and the store stays detached, so
// SaveFile and Vacuum write nothing.
TYPED_TEST(HistoryTest, MissingFileLeavesTheStoreDetached) {
  typename TypeParam::Store store;
  store.Add(TypeParam::Make(1, QStringLiteral("kept")));
  store.LoadFromFile(this->FDir.File(QStringLiteral("absent.db")));
  EXPECT_FALSE(store.IsAttached());
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Items(0)->Title(), QStringLiteral("kept"));
  store.SaveFile();  // nothing to write to
  store.Vacuum();
  EXPECT_FALSE(QFileInfo::exists(this->FDir.File(QStringLiteral("absent.db"))));
  EXPECT_TRUE(this->StoredTitles().isEmpty());
}

// Rows inserted out of iid order load sorted by iid, with a NULL title as an empty string. The
// earlier entry "gone" is replaced, not kept.
TYPED_TEST(HistoryTest, LoadReplacesTheListInIidOrderWithNullsAsEmpty) {
  ExecSqlFile(this->FDb, QStringLiteral("INSERT INTO %1 (iid, id, title) VALUES (2, 30, 'c'), (0, 10, 'a'),"
                                        " (1, 20, NULL)")
                             .arg(this->Table()));
  typename TypeParam::Store store;
  store.Add(TypeParam::Make(99, QStringLiteral("gone")));
  store.LoadFromFile(this->FDb);
  EXPECT_TRUE(store.IsAttached());
  ASSERT_EQ(store.Count(), 3);
  EXPECT_EQ(store.Items(0)->ID(), 10);
  EXPECT_EQ(store.Items(1)->ID(), 20);
  EXPECT_EQ(store.Items(1)->Title(), QString());
  EXPECT_EQ(store.Items(2)->Title(), QStringLiteral("c"));
}

// Clearing and saving an attached store empties its table.
TYPED_TEST(HistoryTest, EmptyTableLoadsEmptyAndEmptyListSavesEmpty) {
  ExecSqlFile(this->FDb, QStringLiteral("INSERT INTO %1 (iid, id, title) VALUES (0, 1, 'x')").arg(this->Table()));
  typename TypeParam::Store store;
  store.LoadFromFile(this->FDb);
  store.Clear();
  store.SaveFile();
  EXPECT_TRUE(this->StoredTitles().isEmpty());
  EXPECT_TRUE(this->Loaded().isEmpty());
}

// SaveFile writes iid 0 to n-1 in list order. Titles with quotes, a doubled quote and an empty
// title come back unchanged, and unstored fields come back empty.
TYPED_TEST(HistoryTest, SaveThenLoadGivesTheSameEntries) {
  typename TypeParam::Store store;
  store.LoadFromFile(this->FDb);
  QStringList expected;
  const QString titles[] = {QStringLiteral("好"), QStringLiteral("it's"), QStringLiteral("a''b\"c"), QString()};
  for (int i = 0; i < 4; ++i) {
    auto r = TypeParam::Make(i, titles[i]);  // the first has id 0
    expected << TypeParam::Stored(*r);
    store.Add(std::move(r));
  }
  store.SaveFile();
  EXPECT_EQ(QueryRows(this->FDb, QStringLiteral("SELECT iid, id FROM %1 ORDER BY iid").arg(this->Table())),
            (QStringList{QStringLiteral("0|0"), QStringLiteral("1|1"), QStringLiteral("2|2"), QStringLiteral("3|3")}));
  EXPECT_EQ(this->Loaded(), expected);

  typename TypeParam::Store again;
  again.LoadFromFile(this->FDb);
  for (int i = 0; i < again.Count(); ++i) EXPECT_TRUE(TypeParam::RestEmpty(*again.Items(i)));
}

TYPED_TEST(HistoryTest, FiftyOneRowsRoundTrip) {
  typename TypeParam::Store store;
  store.LoadFromFile(this->FDb);
  for (int i = 0; i < 51; ++i) store.Add(TypeParam::Make(i + 1, QStringLiteral("t%1").arg(i)));
  store.SaveFile();
  const QStringList loaded = this->Loaded();
  ASSERT_EQ(loaded.size(), 51);
  EXPECT_EQ(loaded.front(), TypeParam::Stored(*store.Items(0)));
  EXPECT_EQ(loaded.back(), TypeParam::Stored(*store.Items(50)));
}

// The trigger aborts the insert of 'boom', the second new entry. The save is all-or-nothing: the
// table keeps only old1 and old2, without the 'new' row written just before, and the error carries
// the trigger's message.
TYPED_TEST(HistoryTest, FailedSaveLeavesTheStoredHistoryAsItWas) {
  ExecSqlFile(this->FDb, QStringLiteral("INSERT INTO %1 (iid, id, title) VALUES (0, 1, 'old1'), (1, 2, 'old2');"
                                        "CREATE TRIGGER boom BEFORE INSERT ON %1 WHEN NEW.title = 'boom' "
                                        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;")
                             .arg(this->Table()));
  typename TypeParam::Store store;
  store.LoadFromFile(this->FDb);
  store.Add(TypeParam::Make(3, QStringLiteral("new")));
  store.Add(TypeParam::Make(4, QStringLiteral("boom")));
  store.Add(TypeParam::Make(5, QStringLiteral("after")));
  try {
    store.SaveFile();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("injected failure"));
  }
  EXPECT_EQ(this->StoredTitles(), (QStringList{QStringLiteral("old1"), QStringLiteral("old2")}));
  EXPECT_EQ(store.Count(), 5);  // the list in memory is unchanged

  // No transaction is left open: the next save goes through.
  store.Delete(3).reset();
  store.SaveFile();
  EXPECT_EQ(this->StoredTitles(), (QStringList{QStringLiteral("old1"), QStringLiteral("old2"), QStringLiteral("new"),
                                               QStringLiteral("after")}));
}

// Load reports SQLite's message, and a later save on the same store also raises.
TYPED_TEST(HistoryTest, MissingTableRaisesSqliteMessage) {
  ExecSqlFile(this->FDb, QStringLiteral("DROP TABLE %1").arg(this->Table()));
  typename TypeParam::Store store;
  try {
    store.LoadFromFile(this->FDb);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("no such table: %1").arg(this->Table()));
  }
  EXPECT_THROW(store.SaveFile(), EDatabaseError);
}

// Saving 200 entries of 2000 characters and then clearing leaves free pages. Vacuum on an attached
// store brings freelist_count to 0.
TYPED_TEST(HistoryTest, VacuumGivesBackFreePagesWhileAttached) {
  typename TypeParam::Store store;
  store.LoadFromFile(this->FDb);
  const QString big(2000, u'x');
  for (int i = 0; i < 200; ++i) store.Add(TypeParam::Make(i, big));
  store.SaveFile();
  store.Clear();
  store.SaveFile();
  EXPECT_GT(QueryRows(this->FDb, QStringLiteral("PRAGMA freelist_count")).value(0).toInt(), 0);
  store.Vacuum();
  EXPECT_EQ(QueryRows(this->FDb, QStringLiteral("PRAGMA freelist_count")), QStringList{QStringLiteral("0")});
}

// Clearing gives the space back without a rewrite of the whole file on the caller's thread:
// in place on a file made for it, by one background rebuild on an older file. Either way the
// history is empty and every other row is as it was.
TYPED_TEST(HistoryTest, ClearedHistoryIsCompactedAndOtherRowsStayIntact) {
  // Runs twice: once on the file as CreateDatabase makes it, with auto_vacuum 2, and once after
  // switching to NONE and rebuilding, which gives 0.
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older file" : "incremental file");
    TTestAppDir dir;
    const QString db = dir.CreateDatabase(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO ciInfo (id, title, pinyin) SELECT i, 'w' || i, 'p' FROM n;"
        "INSERT INTO ciInfo_Data (id, jiben, xiangxi) SELECT id, printf('%.500c', 'j'), 'x' FROM ciInfo;"));
    if (older) ExecSqlFile(db, QStringLiteral("PRAGMA auto_vacuum = NONE; VACUUM;"));
    ASSERT_EQ(QueryRows(db, QStringLiteral("PRAGMA auto_vacuum")).value(0), older ? "0" : "2");
    // The count, total jiben length and joined titles of every word fingerprint ciInfo, so any
    // change from compaction shows up.
    const QString words = QStringLiteral("SELECT count(*), sum(length(b.jiben)), group_concat(a.title) "
                                         "FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id");
    const QStringList before = QueryRows(db, words);

    typename TypeParam::Store store;
    store.LoadFromFile(db);
    const QString big(2000, u'x');
    for (int i = 0; i < 200; ++i) store.Add(TypeParam::Make(i, big));
    store.SaveFile();
    store.Clear();
    store.SaveFile();
    ASSERT_GT(QueryRows(db, QStringLiteral("PRAGMA freelist_count")).value(0).toInt(), 0);
    store.Vacuum();
    // On an older file the rebuild runs in the background, so checks must wait for it to finish.
    WaitForBackgroundCompactions();

    EXPECT_EQ(QueryRows(db, QStringLiteral("PRAGMA freelist_count")), QStringList{QStringLiteral("0")});
    // An older file compacts in place from now on.
    EXPECT_EQ(QueryRows(db, QStringLiteral("PRAGMA auto_vacuum")), QStringList{QStringLiteral("2")});
    typename TypeParam::Store cleared;
    cleared.LoadFromFile(db);
    EXPECT_EQ(cleared.Count(), 0);
    EXPECT_TRUE(QueryRows(db, QStringLiteral("SELECT * FROM %1").arg(this->Table())).isEmpty());
    EXPECT_EQ(QueryRows(db, words), before);
    // The rebuilt file must pass SQLite's own consistency check.
    EXPECT_EQ(QueryRows(db, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});

    // The store keeps working on the rebuilt file.
    store.Add(TypeParam::Make(7, QStringLiteral("after")));
    store.SaveFile();
    typename TypeParam::Store reread;
    reread.LoadFromFile(db);
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.Items(0)->Title(), QStringLiteral("after"));
  }
}

}  // namespace
