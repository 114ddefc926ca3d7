// The vocabulary book store on a fixture database in a temporary application directory.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTreeWidget>
#include <clocale>
#include <cmath>
#include <functional>

#include "DataTestUtil.h"
#include "DateTimeDays.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

// Builds a vocabulary item with the given ID, title, pinyin and kind; the default kind kShengciZi
// is stored as Type 1, as the rows below show.
std::unique_ptr<TShengciItem> Item(int AID, const QString& ATitle, const QString& APinyin = QString(),
                                   int AType = kShengciZi) {
  auto r = std::make_unique<TShengciItem>();
  r->SetID(AID);
  r->SetTitle(ATitle);
  r->SetPinyin(APinyin);
  r->SetItemType(AType);
  return r;
}

// Each test gets a fresh application directory and database, and a new store that SetUp does not
// load; tests call LoadFromDB or ShowItems themselves.
class ShengciBenTest : public ::testing::Test {
 protected:
  void SetUp() override { FDb = FDir.CreateDatabase(); }

  // Reads the table directly, in insertion order, with each row as "ID|Title|Pinyin|Type";
  // InsertTime is left out because it changes from run to run.
  QStringList Rows() const {
    return QueryRows(FDb, QStringLiteral("SELECT ID, Title, Pinyin, Type FROM ShengCiBen ORDER BY rowid"));
  }

  // Reads the in-memory list and not the table, so the tests can tell what the store holds apart
  // from what was written.
  QStringList Titles() const {
    QStringList out;
    for (int i = 0; i < FBook.Count(); ++i) out << FBook.Items(i)->Title();
    return out;
  }

  TTestAppDir FDir;
  QString FDb;
  TShengciBen FBook;
};

// An empty pointer makes Add return -1 without writing a row.
TEST_F(ShengciBenTest, AddOfNullReturnsMinusOne) {
  std::unique_ptr<TShengciItem> none;
  EXPECT_EQ(FBook.Add(none), -1);
  EXPECT_TRUE(Rows().isEmpty());
}

// Add returns the new list index and moves the item out of the caller's pointer, which becomes
// null; each item is written as a row with the default kind 1.
TEST_F(ShengciBenTest, AddAppendsStoresAndTakesOwnership) {
  FBook.LoadFromDB();
  ASSERT_EQ(FBook.Count(), 0);
  auto first = Item(1, QStringLiteral("好"), QStringLiteral("hao"));
  EXPECT_EQ(FBook.Add(first), 0);
  EXPECT_EQ(first, nullptr);
  auto second = Item(2, QStringLiteral("it's"), QStringLiteral("it"));
  EXPECT_EQ(FBook.Add(second), 1);
  EXPECT_EQ(Titles(), (QStringList{QStringLiteral("好"), QStringLiteral("it's")}));
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1|好|hao|1"), QStringLiteral("2|it's|it|1")}));
  // Date is set by the next load, not by Add.
  EXPECT_EQ(FBook.Items(0)->Date(), 0.0);
}

// The existence test uses only the ID: the stored ID 7 has kind 2, yet it still blocks an add of
// ID 7 with kind 1. The list was loaded with kind 1 only, so it has 0 entries both before and
// after.
TEST_F(ShengciBenTest, AddOfAStoredIdUnderAnyKindStoresNothing) {
  ExecSqlFile(FDb, QStringLiteral("INSERT INTO ShengCiBen VALUES (7, '银行', 'yin', 2, 45000.5)"));
  FBook.LoadFromDB();
  auto item = Item(7, QStringLiteral("好"));
  EXPECT_EQ(FBook.Add(item), -1);
  ASSERT_NE(item, nullptr);  // the caller keeps it
  EXPECT_EQ(item->Title(), QStringLiteral("好"));
  EXPECT_EQ(FBook.Count(), 0);
  EXPECT_EQ(Rows(), QStringList{QStringLiteral("7|银行|yin|2")});
}

// The item is stored before the list takes it: a failed insert adds nothing to the list (nor to
// any window that shows it), and the caller keeps the item.
TEST_F(ShengciBenTest, FailedInsertAddsNothingAndTheCallerKeepsTheItem) {
  // The trigger aborts every insert with its own message, which Add passes on in the
  // EDatabaseError it throws.
  ExecSqlFile(FDb, QStringLiteral("INSERT INTO ShengCiBen VALUES (1, '甲', 'jia', 1, 45000.5);"
                                  "CREATE TRIGGER boom BEFORE INSERT ON ShengCiBen "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"));
  FBook.LoadFromDB();
  auto item = Item(8, QStringLiteral("好"));
  try {
    FBook.Add(item);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("injected failure"));
  }
  ASSERT_NE(item, nullptr);  // the caller keeps it
  EXPECT_EQ(item->Title(), QStringLiteral("好"));
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("甲")});
  EXPECT_EQ(Rows(), QStringList{QStringLiteral("1|甲|jia|1")});
}

// With the table dropped, each of the four calls throws with SQLite's message, the item stays with
// the caller, and the control keeps its old row. The Add message spells the table "Shengciben"
// because that is how its statement names it.
TEST_F(ShengciBenTest, DatabaseErrorsCarrySqliteMessage) {
  ExecSqlFile(FDb, QStringLiteral("DROP TABLE ShengCiBen"));
  QTreeWidget view;
  view.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("old")}));
  auto item = Item(1, QStringLiteral("好"));
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* message;  // SQLite names the table as the statement spells it
  };
  const Case cases[] = {
      {"Add", [&] { FBook.Add(item); }, "no such table: Shengciben"},
      {"Delete", [&] { FBook.Delete(1, kShengciZi); }, "no such table: ShengCiBen"},
      {"LoadFromDB", [&] { FBook.LoadFromDB(); }, "no such table: ShengCiBen"},
      {"ShowItems", [&] { FBook.ShowItems(&view); }, "no such table: ShengCiBen"},
  };
  // ADD_FAILURE rather than FAIL keeps the loop going, so every case is reported; SCOPED_TRACE
  // labels each failure with its case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
  EXPECT_NE(item, nullptr);  // a failed existence test leaves the item with the caller
  EXPECT_EQ(view.topLevelItemCount(), 1);  // a failed reload leaves the control alone
}

// Delete matches the ID and the kind together: (5, 1) removes only row 'a' and keeps the kind-2
// row with ID 5, while (9, 1) matches nothing and raises no error. The list loaded with the two
// kind-1 rows still counts 2 because Delete changes only the table.
TEST_F(ShengciBenTest, DeleteNeedsBothIdAndKind) {
  ExecSqlFile(FDb, QStringLiteral("INSERT INTO ShengCiBen VALUES (5, 'a', 'a', 1, 1.0), (5, 'b', 'b', 2, 2.0),"
                                  " (6, 'c', 'c', 1, 3.0)"));
  FBook.LoadFromDB();
  FBook.Delete(5, 1);
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("5|b|b|2"), QStringLiteral("6|c|c|1")}));
  EXPECT_EQ(FBook.Count(), 2);  // the list is not reloaded
  FBook.Delete(9, 1);
  EXPECT_EQ(Rows().size(), 2);
}

// With the default kind only Types 1 load. By date, 安 is 45003.0, 好 is 45002.5 and 中 is 45001.25,
// so newest first gives 安 好 中. By pinyin, an, hao and zhong sort the same way, and sorts 2 and 4
// reverse them.
TEST_F(ShengciBenTest, LoadFromDbFiltersByKindInTheChosenOrder) {
  ExecSqlFile(FDb, QStringLiteral("INSERT INTO ShengCiBen VALUES"
                                  " (1, '中', 'zhong', 1, 45001.25), (2, '安', 'an', 1, 45003.0),"
                                  " (3, '好', 'hao', 1, 45002.5), (4, '银行', 'yin', 2, 45004.0)"));
  struct Case {
    int sort;
    QStringList titles;
  };
  const Case cases[] = {
      {1, {"安", "好", "中"}},  // newest first
      {2, {"中", "好", "安"}},  // oldest first
      {3, {"安", "好", "中"}},  // pinyin A-Z
      {4, {"中", "好", "安"}},  // pinyin Z-A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    FBook.SetSortType(c.sort);
    FBook.LoadFromDB();
    EXPECT_EQ(Titles(), c.titles);
  }
  // Sort 2 puts ID 1 first, and every column is read back from its row, the date as the exact
  // stored double.
  FBook.SetSortType(2);
  FBook.LoadFromDB();
  const TShengciItem* first = FBook.Items(0);
  EXPECT_EQ(first->ID(), 1);
  EXPECT_EQ(first->Pinyin(), QStringLiteral("zhong"));
  EXPECT_EQ(first->ItemType(), 1);
  EXPECT_DOUBLE_EQ(first->Date(), 45001.25);

  FBook.SetShengciType(kShengciCi);
  FBook.LoadFromDB();
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("银行")});
  FBook.SetShengciType(kShengciChengyu);
  FBook.LoadFromDB();
  EXPECT_EQ(FBook.Count(), 0);
}

// NULL Title and Pinyin load as empty strings rather than throwing.
TEST_F(ShengciBenTest, NullColumnsReadAsEmpty) {
  ExecSqlFile(FDb, QStringLiteral("INSERT INTO ShengCiBen VALUES (3, NULL, NULL, 1, 1.5)"));
  FBook.LoadFromDB();
  ASSERT_EQ(FBook.Count(), 1);
  EXPECT_TRUE(FBook.Items(0)->Title().isEmpty());
  EXPECT_TRUE(FBook.Items(0)->Pinyin().isEmpty());
}

// Under a decimal-comma locale the insert time must still be stored as a real number of days, not
// as text. Both locales are restored before the first assertion, so an early return from ASSERT_EQ
// cannot leave them changed.
TEST_F(ShengciBenTest, InsertTimeIsARealDayCountUnderACommaLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be missing; Qt's default is set either way
  const double before_add = NowAsDays();
  auto item = Item(11, QStringLiteral("好"));
  const int index = FBook.Add(item);
  const double after_add = NowAsDays();
  std::setlocale(LC_NUMERIC, oldNumeric.c_str());
  QLocale::setDefault(before);
  EXPECT_EQ(index, 0);
  const QStringList row = QueryRows(FDb, QStringLiteral("SELECT typeof(InsertTime), InsertTime FROM ShengCiBen"));
  ASSERT_EQ(row.size(), 1);
  const QStringList cols = row.front().split(u'|');
  EXPECT_EQ(cols.at(0), QStringLiteral("real"));
  const double stored = cols.at(1).toDouble();
  // A tolerance of 1e-6 days is about 0.09 seconds on either side of the time window that
  // NowAsDays measured around the Add.
  EXPECT_GE(stored, before_add - 1e-6);
  EXPECT_LE(stored, after_add + 1e-6);
  FBook.LoadFromDB();
  EXPECT_NEAR(FBook.Items(0)->Date(), stored, 1e-9);
}

// The store was never loaded, so ShowItems reloads it from the database and replaces the old row.
// Row 42 has kind 2 and is left out; oldest first puts ID 40 (2.5) before 41 (3.0). Column 0 holds
// the 1-based row number and the ID goes in kShengciIdRole.
TEST_F(ShengciBenTest, ShowItemsReloadsAndNumbersTheRows) {
  ExecSqlFile(FDb, QStringLiteral("INSERT INTO ShengCiBen VALUES (40, 'it''s', 'its', 1, 2.5),"
                                  " (41, '好', 'hao', 1, 3.0), (42, '行', 'xing', 2, 4.0)"));
  QTreeWidget view;
  view.setColumnCount(4);
  view.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("old")}));
  FBook.SetSortType(2);
  FBook.ShowItems(&view);
  ASSERT_EQ(view.topLevelItemCount(), 2);
  const QTreeWidgetItem* row = view.topLevelItem(0);
  EXPECT_EQ(row->text(0), QStringLiteral("1"));
  EXPECT_EQ(row->text(1), QStringLiteral("it's"));
  EXPECT_EQ(row->text(2), QStringLiteral("its"));
  EXPECT_EQ(row->text(3), ShengciDateText(2.5));
  EXPECT_EQ(row->data(0, kShengciIdRole).toInt(), 40);
  EXPECT_EQ(view.topLevelItem(1)->text(0), QStringLiteral("2"));
  EXPECT_EQ(view.topLevelItem(1)->data(0, kShengciIdRole).toInt(), 41);
  EXPECT_TRUE(view.updatesEnabled());
}

// Day 2.5 reads as 1 January 1900 at noon in the German case, so day 0 is 30 December 1899. The
// text is the locale's short date followed by its long time format with the zone dropped.
TEST(ShengciDateTextTest, ShortDateAndLongTimeWithoutZone) {
  struct Case {
    QLocale::Language language;
    QLocale::Territory territory;
    double days;
    const char* text;
  };
  const Case cases[] = {
      {QLocale::German, QLocale::Germany, 2.5, "01.01.00 12:00:00"},
      {QLocale::English, QLocale::UnitedStates, 45853.75, "7/15/25 6:00:00 PM"},
      {QLocale::Chinese, QLocale::China, 45853.75, "2025/7/15 18:00:00"},  // zone leads: "t HH:mm:ss"
      // "Bh:mm:ss [t]": no empty brackets, no literal B with a 24-hour hour
      {QLocale::Chinese, QLocale::Taiwan, 45853.75, "2025/7/15 下午6:00:00"},
      {QLocale::Persian, QLocale::Iran, 45853.75, "۲۰۲۵/۷/۱۵ ۱۸:۰۰:۰۰"},  // "H:mm:ss (t)"
  };
  const QLocale before;
  // The default locale is restored right after each call, so a failing case cannot leave the next
  // case or test in another locale.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QLocale::setDefault(QLocale(c.language, c.territory));
    const QString text = ShengciDateText(c.days);
    QLocale::setDefault(before);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
}

}  // namespace
