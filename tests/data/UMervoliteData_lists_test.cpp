// Entry records, the owning typed lists with their lock, and ShowItms.
#include <gtest/gtest.h>

#include <QListWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "UMervoliteData.h"

namespace {

// Counts live instances, so tests see which records a list freed.
struct TCountedZi : TZiDict {
  // Alive is static and shared by every test in this binary, so each test that uses TCountedZi
  // must finish with it back at zero or later counts start off by the leftover.
  TCountedZi() { ++Alive; }
  ~TCountedZi() override { --Alive; }
  static inline int Alive = 0;
};

// Builds a character record with only the title and Unicode set; with no Unicode argument the
// field stays a null QString, which ShowItms turns into an item with no sub-item data.
std::unique_ptr<TZiDict> Zi(const QString& ATitle, const QString& AUnicode = QString()) {
  auto r = std::make_unique<TZiDict>();
  r->SetTitle(ATitle);
  r->SetUnicode(AUnicode);
  return r;
}

// Default-constructed records start with zero numbers, a zero date and empty strings, so a record
// that is read before it is filled gives no stale data.
TEST(RecordTest, FieldsStartEmpty) {
  const TZiDict z;
  EXPECT_EQ(z.ID(), 0);
  EXPECT_FALSE(z.Isimg());
  EXPECT_EQ(z.Bihua(), 0);
  EXPECT_TRUE(z.Title().isEmpty() && z.Jiben().isEmpty() && z.Xiangxi().isEmpty());
  const TShengciItem s;
  EXPECT_EQ(s.ID(), 0);
  EXPECT_EQ(s.ItemType(), 0);
  EXPECT_EQ(s.Date(), 0.0);
}

// Every setter is called with a value that differs from the default, so any field that Assign
// fails to copy makes one of the expectations below fail.
TEST(RecordTest, AssignCopiesEveryField) {
  TZiDict z;
  z.SetID(7);
  z.SetIsimg(true);
  z.SetBushou(QStringLiteral("女"));
  z.SetPinyin(QStringLiteral("hao"));
  z.SetTitle(QStringLiteral("好"));
  z.SetUnicode(QStringLiteral("597D"));
  z.SetPic_Url(QStringLiteral("p.gif"));
  z.SetXiangxi(QStringLiteral("<p>x</p>"));
  z.SetBihua(6);
  z.SetJiben(QStringLiteral("<p>j</p>"));
  TZiDict zc;
  zc.Assign(z);
  EXPECT_EQ(zc.ID(), 7);
  EXPECT_TRUE(zc.Isimg());
  EXPECT_EQ(zc.Bushou(), z.Bushou());
  EXPECT_EQ(zc.Pinyin(), z.Pinyin());
  EXPECT_EQ(zc.Title(), z.Title());
  EXPECT_EQ(zc.Unicode(), z.Unicode());
  EXPECT_EQ(zc.Pic_Url(), z.Pic_Url());
  EXPECT_EQ(zc.Xiangxi(), z.Xiangxi());
  EXPECT_EQ(zc.Bihua(), 6);
  EXPECT_EQ(zc.Jiben(), z.Jiben());

  TCiDict c;
  c.SetID(3);
  c.SetTitle(QStringLiteral("银行"));
  c.SetPinyin(QStringLiteral("yin"));
  c.SetJiben(QStringLiteral("j"));
  c.SetXiangxi(QStringLiteral("x"));
  TCiDict cc;
  cc.Assign(c);
  EXPECT_EQ(cc.ID(), 3);
  EXPECT_EQ(cc.Title(), c.Title());
  EXPECT_EQ(cc.Pinyin(), c.Pinyin());
  EXPECT_EQ(cc.Jiben(), c.Jiben());
  EXPECT_EQ(cc.Xiangxi(), c.Xiangxi());

  TChengyuDict y;
  y.SetID(9);
  y.SetFirstChar(QStringLiteral("一"));
  y.SetPinyin(QStringLiteral("yi"));
  y.SetTitle(QStringLiteral("一心一意"));
  y.SetJieshi(QStringLiteral("j"));
  y.SetXiangguan(QStringLiteral("x"));
  TChengyuDict yc;
  yc.Assign(y);
  EXPECT_EQ(yc.ID(), 9);
  EXPECT_EQ(yc.FirstChar(), y.FirstChar());
  EXPECT_EQ(yc.Pinyin(), y.Pinyin());
  EXPECT_EQ(yc.Title(), y.Title());
  EXPECT_EQ(yc.Jieshi(), y.Jieshi());
  EXPECT_EQ(yc.Xiangguan(), y.Xiangguan());
}

// Items answers a null pointer rather than throwing for any index below 0 or at or past Count; Add
// returns the index of the new entry, 0 for the first and 1 for the second.
TEST(TypedListTest, ItemsOutOfRangeIsNull) {
  TZiDictList list;
  EXPECT_EQ(list.Items(0), nullptr);
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Add(Zi(QStringLiteral("a"))), 0);
  EXPECT_EQ(list.Add(Zi(QStringLiteral("b"))), 1);
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Items(list.Count()), nullptr);
  ASSERT_NE(list.Items(1), nullptr);
  EXPECT_EQ(list.Items(1)->Title(), QStringLiteral("b"));
}

// Both calls throw and leave the list untouched, so Count stays 0.
TEST(TypedListTest, AddOfNullAndDeleteOutOfRangeRaise) {
  TCiDictList list;
  EXPECT_THROW(list.Add(nullptr), EMervoliteError);
  EXPECT_THROW(list.Delete(0), EMervoliteError);
  EXPECT_EQ(list.Count(), 0);
}

// The ownership trace: three records give Alive 3; Delete(1) hands one back as a unique_ptr, so
// Alive stays 3; Clear frees the other two, giving 1; two more give 3; leaving the scope frees
// those two, giving 1.
TEST(TypedListTest, ClearAndDestructionFreeRecordsDeleteHandsThemBack) {
  std::unique_ptr<TZiDict> kept;
  {
    TZiDictList list;
    for (int i = 0; i < 3; ++i) list.Add(std::make_unique<TCountedZi>());
    ASSERT_EQ(TCountedZi::Alive, 3);
    kept = list.Delete(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(TCountedZi::Alive, 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(TCountedZi::Alive, 1);
    for (int i = 0; i < 2; ++i) list.Add(std::make_unique<TCountedZi>());
    EXPECT_EQ(TCountedZi::Alive, 3);
  }
  // Destruction freed the two in the list; the deleted one belongs to whoever removed it.
  EXPECT_EQ(TCountedZi::Alive, 1);
  // Freeing the record that Delete handed back brings the shared count back to zero for the tests
  // that follow.
  kept.reset();
  EXPECT_EQ(TCountedZi::Alive, 0);
}

// The history store owns its entries just as the plain lists do: two records live inside the scope
// and none after it.
TEST(TypedListTest, DestroyingAHistoryStoreFreesItsEntries) {
  {
    TZiHistory history;
    history.Add(std::make_unique<TCountedZi>());
    history.Add(std::make_unique<TCountedZi>());
    EXPECT_EQ(TCountedZi::Alive, 2);
  }
  EXPECT_EQ(TCountedZi::Alive, 0);
}

// This thread takes the lock twice, and the other thread's Add must wait until both holds are
// released; the sleeps give that thread time to reach the lock.
TEST(TypedListTest, LockIsRecursiveAndExcludesOtherThreads) {
  TPinyinList list;
  list.LockList();
  list.LockList();  // re-entrant: would deadlock otherwise
  std::atomic<bool> added{false};
  std::thread other([&] {
    list.Add(std::make_unique<TPinyins>());  // Add takes the lock
    added = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(added.load());
  // One unlock of two still leaves the lock held by this thread, so the Add stays blocked.
  list.UnlockList();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(added.load());
  list.UnlockList();
  // Joining before the last checks makes sure the Add has finished.
  other.join();
  EXPECT_TRUE(added.load());
  EXPECT_EQ(list.Count(), 1);
}

// Even an empty list clears the control, so each list type is given a fresh "old" item first.
TEST(ShowItmsTest, EmptyListEmptiesTheControl) {
  QListWidget view;
  view.addItem(QStringLiteral("old"));
  TZiDictList().ShowItms(&view);
  EXPECT_EQ(view.count(), 0);
  view.addItem(QStringLiteral("old"));
  TCiDictList().ShowItms(&view);
  EXPECT_EQ(view.count(), 0);
  view.addItem(QStringLiteral("old"));
  TChengyuDictList().ShowItms(&view);
  EXPECT_EQ(view.count(), 0);
}

// A non-empty Unicode is stored under kSubItemRole, and an empty one leaves the role with no data
// at all rather than an empty string. An empty title still yields an item, and updates stay
// enabled afterwards.
TEST(ShowItmsTest, CharacterItemsCarryUnicodeOnlyWhenSet) {
  QListWidget view;
  view.addItem(QStringLiteral("old"));
  view.setUpdatesEnabled(true);
  TZiDictList list;
  list.Add(Zi(QStringLiteral("好"), QStringLiteral("597D")));
  list.Add(Zi(QStringLiteral("号")));
  list.Add(Zi(QString(), QStringLiteral("E001")));
  list.ShowItms(&view);
  ASSERT_EQ(view.count(), 3);
  EXPECT_TRUE(view.updatesEnabled());
  EXPECT_EQ(view.item(0)->text(), QStringLiteral("好"));
  EXPECT_EQ(view.item(0)->data(kSubItemRole).toString(), QStringLiteral("597D"));
  EXPECT_EQ(view.item(1)->text(), QStringLiteral("号"));
  EXPECT_FALSE(view.item(1)->data(kSubItemRole).isValid());
  EXPECT_EQ(view.item(2)->text(), QString());
  EXPECT_EQ(view.item(2)->data(kSubItemRole).toString(), QStringLiteral("E001"));
  // The items keep no link to the records.
  list.Clear();
  EXPECT_EQ(view.item(0)->text(), QStringLiteral("好"));
}

// Word titles appear in list order unchanged, including an apostrophe and an empty title.
TEST(ShowItmsTest, WordAndIdiomItemsAreTheTitlesInOrder) {
  QListWidget view;
  TCiDictList words;
  for (const char* t : {"银行", "it's", ""}) {
    auto r = std::make_unique<TCiDict>();
    r->SetTitle(QString::fromUtf8(t));
    words.Add(std::move(r));
  }
  words.ShowItms(&view);
  ASSERT_EQ(view.count(), 3);
  EXPECT_EQ(view.item(0)->text(), QStringLiteral("银行"));
  EXPECT_EQ(view.item(1)->text(), QStringLiteral("it's"));
  EXPECT_EQ(view.item(2)->text(), QString());

  TChengyuDictList idioms;
  auto r = std::make_unique<TChengyuDict>();
  r->SetTitle(QStringLiteral("一心一意"));
  idioms.Add(std::move(r));
  // Showing the idioms on the same view replaces the three word items with a single one that
  // carries no sub-item data.
  idioms.ShowItms(&view);
  ASSERT_EQ(view.count(), 1);
  EXPECT_EQ(view.item(0)->text(), QStringLiteral("一心一意"));
  EXPECT_FALSE(view.item(0)->data(kSubItemRole).isValid());
}

}  // namespace
