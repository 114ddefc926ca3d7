// The lookup queries on a small fixture database made from the shipped schema.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCursor>
#include <QGuiApplication>
#include <functional>

#include "DataTestUtil.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

// The rows are chosen for edge cases. ziInfo 3 has an empty title and a pic_url; 4 has an
// apostrophe and isimg 'yes'; 5 has a capital in its pinyin and isimg '1 ' with a trailing blank.
// ciInfo titles hold %, _, an apostrophe and capitals. In ol_pinyins, rows 1–3 are letter rows
// with parentid 0, and the rest are syllables under them.
const char kFixture[] = R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou, isimg, pic_url) VALUES
  (1, '好', 'hao', '6', '女', '0', ''),
  (2, '号', 'hao', '5', '口', '1', 'zi/2.gif'),
  (3, '', 'hao', '10', '', '', 'zi/3.gif'),
  (4, 'x''y', 'ceshi', '12', '', 'yes', ''),
  (5, '郝', 'Hao', '9', '阝', '1 ', '');
INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES
  (1, '<p>good</p>', '<p>detail of 好</p>'),
  (2, '<p>number</p>', ''),
  (3, '<p>picture</p>', ''),
  (4, '<p>quote</p>', '<p>q</p>'),
  (5, '<p>surname</p>', '');
INSERT INTO ciInfo (id, title, pinyin) VALUES
  (1, '银行', 'yin'), (2, '行人', 'xing'), (3, '100%纯', 'bai'), (4, 'a_b', 'a'),
  (5, 'axb', 'a'), (6, 'it''s', 'i'), (7, 'ABC', 'a'), (8, '银子', 'yin');
INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES
  (1, '<p>bank</p>', '<p>bank detail</p>'), (2, 'j2', 'x2'), (3, 'j3', 'x3'), (4, 'j4', 'x4'),
  (5, 'j5', 'x5'), (6, 'j6', 'x6'), (7, 'j7', 'x7'), (8, 'j8', 'x8');
INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES
  (1, '一心一意', 'yi', '一'), (2, '一帆风顺', 'yi', '一'), (3, 'a''b c d', 'a', 'a');
INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES
  (1, '<p>wholeheartedly</p>', '三心二意'), (2, '<p>plain sailing</p>', ''), (3, 'q', '');
INSERT INTO ol_pinyins (id, pinyin, parentid) VALUES
  (1, 'a', 0), (2, 'b', 0), (3, 'e', 0),
  (10, 'a', 1), (11, 'ai', 1), (12, 'an', 1), (20, 'ba', 2), (30, 'e', 3), (31, 'en', 3);
)SQL";

// FDb is the Mervolite.db path that CreateDatabase fills in SetUp.
class DalTest : public ::testing::Test {
 protected:
  void SetUp() override { FDb = FDir.CreateDatabase(QString::fromUtf8(kFixture)); }

  TTestAppDir FDir;
  QString FDb;
  // FCon is constructed before SetUp writes the file, so it must stay unopened until the first DAL
  // query.
  TSqlConnection FCon{FDir.File(QStringLiteral("Mervolite.db"))};
};

// Collects Title() from any list that offers Count() and Items(i), keeping list order.
template <class TList>
QStringList Titles(const TList& AList) {
  QStringList out;
  for (int i = 0; i < AList.Count(); ++i) out << AList.Items(i)->Title();
  return out;
}

// Collects ID() in the same way, for comparing row sets and their order.
template <class TList>
QList<int> Ids(const TList& AList) {
  QList<int> out;
  for (int i = 0; i < AList.Count(); ++i) out << AList.Items(i)->ID();
  return out;
}

// PinyinIndex matches ziInfo by pinyin and fills jiben from the joined data table, but leaves
// xiangxi and unicode empty. The connection opens only when the query runs.
TEST_F(DalTest, ZiPinyinIndexReadsEveryColumnButXiangxi) {
  TZiDAL dal(FCon);
  EXPECT_FALSE(FCon.IsOpen());
  const auto list = dal.PinyinIndex(QStringLiteral("hao"));
  EXPECT_TRUE(FCon.IsOpen());
  ASSERT_EQ(Ids(*list), (QList<int>{1, 2, 3}));
  // Items(1) is id 2, the only row here whose isimg is exactly '1'.
  const TZiDict* r = list->Items(1);
  EXPECT_EQ(r->ID(), 2);
  EXPECT_TRUE(r->Isimg());
  EXPECT_EQ(r->Bushou(), QStringLiteral("口"));
  EXPECT_EQ(r->Pinyin(), QStringLiteral("hao"));
  EXPECT_EQ(r->Title(), QStringLiteral("号"));
  EXPECT_EQ(r->Pic_Url(), QStringLiteral("zi/2.gif"));
  EXPECT_EQ(r->Bihua(), 5);
  EXPECT_EQ(r->Jiben(), QStringLiteral("<p>number</p>"));
  for (int i = 0; i < list->Count(); ++i) {
    EXPECT_TRUE(list->Items(i)->Xiangxi().isEmpty());
    EXPECT_TRUE(list->Items(i)->Unicode().isEmpty());
  }
  // Row 3 is stored with '' as its title and comes back as an empty QString.
  EXPECT_EQ(list->Items(2)->Title(), QString());  // a picture-only character
  // No override cursor may be left behind once the call returns.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Only the argument is lowered before the exact comparison. "HAO" and "hAo" therefore find rows
// 1–3, while the stored 'Hao' of row 5 never matches any argument.
TEST_F(DalTest, ZiPinyinIndexLowersOnlyAsciiCapitals) {
  TZiDAL dal(FCon);
  EXPECT_EQ(Ids(*dal.PinyinIndex(QStringLiteral("HAO"))), (QList<int>{1, 2, 3}));
  EXPECT_EQ(Ids(*dal.PinyinIndex(QStringLiteral("hAo"))), (QList<int>{1, 2, 3}));
  // Stored 'Hao' is never found: the value is lowered, the column is compared exactly.
  EXPECT_FALSE(Ids(*dal.PinyinIndex(QStringLiteral("Hao"))).contains(5));
  EXPECT_EQ(dal.PinyinIndex(QStringLiteral("nope"))->Count(), 0);
}

// Each case makes one row the only match by setting its pinyin to 'probe', then moves it to 'done'
// so the next case again finds exactly one row. Only isimg '1' reads as true.
TEST_F(DalTest, IsimgIsTrueOnlyForTheTextOne) {
  struct Case {
    int id;
    bool isimg;
  };
  // "0", "1", "", "yes", "1 " (with a blank)
  const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, false}, {5, false}};
  TZiDAL dal(FCon);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ExecSqlFile(FDb, QStringLiteral("UPDATE ziInfo SET pinyin = 'probe' WHERE id = %1").arg(c.id));
    const auto list = dal.PinyinIndex(QStringLiteral("probe"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Items(0)->Isimg(), c.isimg);
    ExecSqlFile(FDb, QStringLiteral("UPDATE ziInfo SET pinyin = 'done' WHERE id = %1").arg(c.id));
  }
}

// SearchTitle also fills xiangxi. The title is bound as a parameter, so an apostrophe matches
// literally and a quote-injection string matches nothing.
TEST_F(DalTest, ZiSearchTitleReadsXiangxiAndMatchesApostrophesLiterally) {
  TZiDAL dal(FCon);
  const auto hao = dal.SearchTitle(QStringLiteral("好"));
  ASSERT_EQ(hao->Count(), 1);
  EXPECT_EQ(hao->Items(0)->Xiangxi(), QStringLiteral("<p>detail of 好</p>"));
  EXPECT_EQ(hao->Items(0)->Jiben(), QStringLiteral("<p>good</p>"));
  EXPECT_EQ(hao->Items(0)->Bihua(), 6);
  const auto quoted = dal.SearchTitle(QStringLiteral("x'y"));
  EXPECT_EQ(Ids(*quoted), (QList<int>{4}));
  EXPECT_EQ(dal.SearchTitle(QStringLiteral("' OR '1'='1"))->Count(), 0);
  EXPECT_EQ(dal.SearchTitle(QStringLiteral("无"))->Count(), 0);
}

// A non-decimal bihua on a single row makes the whole call raise EConvertError. No partial list is
// returned and the cursor is restored. By contrast, '-0' reads as 0 and the integer 17 reads as
// 17.
TEST_F(DalTest, BihuaThatIsNotADecimalIntegerFailsTheWholeQuery) {
  TZiDAL dal(FCon);
  for (const char* bad : {"", "abc", "1.5", " 6", "6 "}) {
    SCOPED_TRACE(bad);
    ExecSqlFile(FDb, QStringLiteral("UPDATE ziInfo SET bihua = '%1' WHERE id = 2").arg(QString::fromUtf8(bad)));
    std::unique_ptr<TZiDictList> result;
    EXPECT_THROW(result = dal.PinyinIndex(QStringLiteral("hao")), EConvertError);
    // The assignment never runs when PinyinIndex throws, so result stays null.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_THROW(dal.SearchTitle(QStringLiteral("号")), EConvertError);
  }
  // After the loop, row 2 still holds the last bad value; these updates replace it.
  ExecSqlFile(FDb, QStringLiteral("UPDATE ziInfo SET bihua = '-0' WHERE id = 2"));
  EXPECT_EQ(dal.SearchTitle(QStringLiteral("号"))->Items(0)->Bihua(), 0);
  ExecSqlFile(FDb, QStringLiteral("UPDATE ziInfo SET bihua = 17 WHERE id = 2"));  // stored as integer
  EXPECT_EQ(dal.SearchTitle(QStringLiteral("号"))->Items(0)->Bihua(), 17);
}

// Dropping tables makes the queries fail. The error text comes from SQLite, and the override
// cursor is cleared on the failure path too.
TEST_F(DalTest, FailingQueryRestoresTheCursorAndCarriesSqliteMessage) {
  TZiDAL zi(FCon);
  TCiDAL ci(FCon);
  ExecSqlFile(FDb, QStringLiteral("DROP TABLE ziInfo_Data; DROP TABLE ciInfo;"));
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  try {
    zi.SearchTitle(QStringLiteral("好"));
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("no such table: ziInfo_Data"));
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_THROW(ci.SearchTitle2(QStringLiteral("行")), EDatabaseError);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Records the override cursor while SQLite reads rows: the dictionary tables become views whose
// filter calls cursor_probe() on the DAL's own connection.
Qt::CursorShape gSeenCursor = Qt::ArrowCursor;
// This flag lets a case tell whether the probe ran at all, apart from which shape it saw.
bool gProbed = false;
// An SQL function with no arguments. It records the current override cursor shape, or the arrow
// when there is none, and returns 1 so the view's filter keeps every row.
void CursorProbe(sqlite3_context* AContext, int, sqlite3_value**) {
  const QCursor* c = QGuiApplication::overrideCursor();
  gSeenCursor = c ? c->shape() : Qt::ArrowCursor;
  gProbed = true;
  sqlite3_result_int(AContext, 1);
}

// Each table is renamed and replaced by a same-named view whose WHERE calls cursor_probe(), so
// reading rows runs CursorProbe in the middle of the query. Entry lookups must show the wait
// cursor; the syllable lookup must not.
TEST_F(DalTest, BusyCursorShowsWhileEntryQueriesRunButNotForSyllables) {
  for (const char* table : {"ziInfo", "ciInfo", "chengyuInfo", "ol_pinyins"})
    ExecSqlFile(FDb, QStringLiteral("ALTER TABLE %1 RENAME TO %1_real;"
                                    "CREATE VIEW %1 AS SELECT * FROM %1_real WHERE cursor_probe();")
                         .arg(QString::fromUtf8(table)));
  TPinyinDAL pinyins;
  // TPinyinDAL uses its own connection. Both connections are opened first because
  // sqlite3_create_function needs a live handle.
  for (TSqlConnection* con : {&FCon, &pinyins.Con()}) {
    con->Open();
    ASSERT_EQ(sqlite3_create_function(con->Handle(), "cursor_probe", 0, SQLITE_UTF8, nullptr, CursorProbe,
                                      nullptr, nullptr),
              SQLITE_OK);
  }
  TZiDAL zi(FCon);
  TCiDAL ci(FCon);
  TChengyuDAL cy(FCon);
  struct Case {
    const char* name;
    std::function<int()> run;  // the number of rows found
    int rows;
    Qt::CursorShape cursor;
  };
  const Case cases[] = {
      {"TZiDAL.PinyinIndex", [&] { return zi.PinyinIndex(QStringLiteral("hao"))->Count(); }, 3, Qt::WaitCursor},
      {"TZiDAL.SearchTitle", [&] { return zi.SearchTitle(QStringLiteral("好"))->Count(); }, 1, Qt::WaitCursor},
      {"TCiDAL.PinyinIndex", [&] { return ci.PinyinIndex(QStringLiteral("yin"))->Count(); }, 2, Qt::WaitCursor},
      {"TCiDAL.SearchTitle", [&] { return ci.SearchTitle(QStringLiteral("银行"))->Count(); }, 1, Qt::WaitCursor},
      {"TCiDAL.SearchTitle2", [&] { return ci.SearchTitle2(QStringLiteral("行"))->Count(); }, 2, Qt::WaitCursor},
      {"TChengyuDAL.PinyinIndex", [&] { return cy.PinyinIndex(QStringLiteral("yi"))->Count(); }, 2,
       Qt::WaitCursor},
      {"TChengyuDAL.TitleIndex", [&] { return cy.TitleIndex(QStringLiteral("一心一意"))->Count(); }, 1,
       Qt::WaitCursor},
      {"TPinyinDAL.PinyinsIndex", [&] { return pinyins.PinyinsIndex(QStringLiteral("a"))->Count(); }, 3,
       Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gProbed = false;
    // Starting from the shape opposite to the expected one means a probe that never updates the
    // variable cannot pass by accident.
    gSeenCursor = c.cursor == Qt::WaitCursor ? Qt::ArrowCursor : Qt::WaitCursor;
    EXPECT_EQ(c.run(), c.rows);
    EXPECT_TRUE(gProbed);
    EXPECT_EQ(gSeenCursor, c.cursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// Ci lookups fill id, title, pinyin, jiben and xiangxi. SearchTitle needs the whole title, so "银"
// alone finds nothing.
TEST_F(DalTest, CiQueriesReadEveryColumn) {
  TCiDAL dal(FCon);
  const auto byPinyin = dal.PinyinIndex(QStringLiteral("yin"));
  EXPECT_EQ(Titles(*byPinyin), (QStringList{QStringLiteral("银行"), QStringLiteral("银子")}));
  const auto bank = dal.SearchTitle(QStringLiteral("银行"));
  ASSERT_EQ(bank->Count(), 1);
  const TCiDict* r = bank->Items(0);
  EXPECT_EQ(r->ID(), 1);
  EXPECT_EQ(r->Pinyin(), QStringLiteral("yin"));
  EXPECT_EQ(r->Jiben(), QStringLiteral("<p>bank</p>"));
  EXPECT_EQ(r->Xiangxi(), QStringLiteral("<p>bank detail</p>"));
  EXPECT_EQ(Ids(*dal.SearchTitle(QStringLiteral("it's"))), (QList<int>{6}));
  EXPECT_EQ(dal.SearchTitle(QStringLiteral("银"))->Count(), 0);
}

// Unlike TZiDAL, these two PinyinIndex calls do not lower the argument.
TEST_F(DalTest, CiAndChengyuPinyinIndexCompareExactly) {
  TCiDAL ci(FCon);
  TChengyuDAL cy(FCon);
  EXPECT_EQ(ci.PinyinIndex(QStringLiteral("YIN"))->Count(), 0);
  EXPECT_EQ(ci.PinyinIndex(QStringLiteral("yin"))->Count(), 2);
  EXPECT_EQ(cy.PinyinIndex(QStringLiteral("YI"))->Count(), 0);
  EXPECT_EQ(cy.PinyinIndex(QStringLiteral("yi"))->Count(), 2);
}

// SearchTitle2 finds titles that contain the text, with SQLite LIKE rules. A typed % or _ acts as
// a wildcard, ASCII letters match regardless of case, and empty text matches every row; for
// example, "1%纯" matches '100%纯'.
TEST_F(DalTest, ContainsSearch) {
  TCiDAL dal(FCon);
  struct Case {
    const char* text;
    QList<int> ids;
  };
  const Case cases[] = {
      {"行", {1, 2}},
      {"", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"%", {1, 2, 3, 4, 5, 6, 7, 8}},  // a typed % is a wildcard
      {"a_b", {4, 5}},                   // so is _
      {"1%纯", {3}},
      {"abc", {7}},                      // ASCII letters match regardless of case
      {"'", {6}},
      {"无此词", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Ids(*dal.SearchTitle2(QString::fromUtf8(c.text))), c.ids);
  }
}

// Inserts ids 100 to 399, which is 300 words with matching data rows. Both queries must return all
// of them.
TEST_F(DalTest, ManyRowsAreReturnedWhole) {
  ExecSqlFile(FDb, QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
                       "INSERT INTO ciInfo (id, title, pinyin) SELECT i, '多' || i, 'duo' FROM n;"
                       "INSERT INTO ciInfo_Data (id, jiben) SELECT id, 'j' FROM ciInfo WHERE id >= 100;"));
  TCiDAL dal(FCon);
  EXPECT_EQ(dal.PinyinIndex(QStringLiteral("duo"))->Count(), 300);
  EXPECT_EQ(dal.SearchTitle2(QStringLiteral("多"))->Count(), 300);
}

// Chengyu rows carry firstchar, jieshi and xiangguan. TitleIndex needs the whole title, so "一心"
// finds nothing.
TEST_F(DalTest, ChengyuQueriesReadEveryColumn) {
  TChengyuDAL dal(FCon);
  const auto list = dal.PinyinIndex(QStringLiteral("yi"));
  ASSERT_EQ(Ids(*list), (QList<int>{1, 2}));
  const TChengyuDict* r = list->Items(0);
  EXPECT_EQ(r->FirstChar(), QStringLiteral("一"));
  EXPECT_EQ(r->Pinyin(), QStringLiteral("yi"));
  EXPECT_EQ(r->Title(), QStringLiteral("一心一意"));
  EXPECT_EQ(r->Jieshi(), QStringLiteral("<p>wholeheartedly</p>"));
  EXPECT_EQ(r->Xiangguan(), QStringLiteral("三心二意"));
  EXPECT_EQ(Ids(*dal.TitleIndex(QStringLiteral("a'b c d"))), (QList<int>{3}));
  EXPECT_EQ(dal.TitleIndex(QStringLiteral("一心"))->Count(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// TPinyinDAL opens its own connection on the same file and lists the syllables whose parent is the
// given letter's row. Letter case is ignored, and an unknown letter or a whole syllable gives an
// empty list.
TEST_F(DalTest, PinyinsIndexListsTheSyllablesOfALetter) {
  TPinyinDAL dal;  // its own connection on GetAppDir() + "Mervolite.db"
  EXPECT_FALSE(dal.Con().IsOpen());
  EXPECT_EQ(dal.Con().Database(), FDb);
  struct Case {
    const char* letter;
    QStringList syllables;
  };
  const Case cases[] = {
      {"a", {"a", "ai", "an"}},  // the letter row, not the syllable a, is the parent
      {"A", {"a", "ai", "an"}},
      {"E", {"e", "en"}},
      {"b", {"ba"}},
      {"x", {}},
      {"ai", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const auto list = dal.PinyinsIndex(QString::fromUtf8(c.letter));
    QStringList got;
    for (int i = 0; i < list->Count(); ++i) got << list->Items(i)->Pinyin();
    EXPECT_EQ(got, c.syllables);
  }
  const auto a = dal.PinyinsIndex(QStringLiteral("a"));
  // In the list for "a", Items(1) is 'ai': id 11 under letter row 1.
  EXPECT_EQ(a->Items(1)->ID(), 11);
  EXPECT_EQ(a->Items(1)->ParentID(), 1);
}

}  // namespace
