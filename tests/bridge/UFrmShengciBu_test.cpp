// The vocabulary window on a fixture database, and 加入生词本 links of a local character page
// that store the character through the script bridge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QShowEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QTreeWidget>

#include "AppWindowsFixture.h"
#include "UFrmMain.h"
#include "UFrmShengciBu.h"
#include "SqliteDb.h"
#include "UMervoliteData.h"
#include "UZiFrame.h"
#include "WebBrowser.h"

namespace {

// Column texts of every row: "number|title|pinyin".
QStringList Rows(const QTreeWidget& AList) {
  QStringList rows;
  for (int i = 0; i < AList.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = AList.topLevelItem(i);
    rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
  }
  return rows;
}

}  // namespace

TEST(FrmShengciBu, DeletingTheSelectedRowKeepsNumbersUntilTheNextShowing) {
  TTestAppDir dir;
  dir.CreateDatabase(QStringLiteral(
      "INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) VALUES"
      " (10, '甲', 'jia', 1, 45000.25), (11, '乙', 'yi', 1, 45001.5), (12, '丙', 'bing', 1, 45002.75),"
      " (11, '乙词', 'yici', 2, 45003.0), (20, '好人', 'haoren', 2, 45004.0);"));
  TFrmShengciBu window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("生词簿"));
  window.show();
  ASSERT_EQ(Rows(*window.lv1), (QStringList{QStringLiteral("1|丙|bing"), QStringLiteral("2|乙|yi"),
                                            QStringLiteral("3|甲|jia")}));
  EXPECT_EQ(window.lv1->topLevelItem(0)->text(3), ShengciDateText(45002.75));

  // Nothing selected: the button does nothing.
  window.lv1->clearSelection();
  window.rzBtn1->click();
  EXPECT_EQ(window.lv1->topLevelItemCount(), 3);

  window.lv1->topLevelItem(1)->setSelected(true);
  window.rzBtn1->click();
  EXPECT_EQ(Rows(*window.lv1), (QStringList{QStringLiteral("1|丙|bing"), QStringLiteral("3|甲|jia")}));
  // Only the character 11 went; the word with the same ID stays.
  window.Shengcibu().SetShengciType(2);
  window.Shengcibu().LoadFromDB();
  ASSERT_EQ(window.Shengcibu().Count(), 2);
  EXPECT_EQ(window.Shengcibu().Items(1)->Title(), QStringLiteral("乙词"));
  window.Shengcibu().SetShengciType(1);

  // The window system showing it again (restored from the task bar) is no new showing.
  QShowEvent restored;
  QSpontaneKeyEvent::setSpontaneous(&restored);
  QApplication::instance()->notify(&window, &restored);
  EXPECT_EQ(Rows(*window.lv1), (QStringList{QStringLiteral("1|丙|bing"), QStringLiteral("3|甲|jia")}));

  window.hide();
  window.show();
  EXPECT_EQ(Rows(*window.lv1), (QStringList{QStringLiteral("1|丙|bing"), QStringLiteral("2|甲|jia")}));
}

TEST(FrmShengciBu, TheDropDownListsChooseKindAndOrder) {
  TTestAppDir dir;
  dir.CreateDatabase(QStringLiteral(
      "INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) VALUES"
      " (10, '甲', 'jia', 1, 45000.25), (11, '乙词', 'yici', 2, 45003.0), (20, '好人', 'haoren', 2, 45004.0),"
      " (30, '一心一意', 'yixinyiyi', 3, 45001.0);"));
  TFrmShengciBu window;
  window.show();
  EXPECT_EQ(window.lv1->headerItem()->text(1), QStringLiteral("生字"));

  struct TCase {
    int Display;
    int Sort;
    QString Caption;
    QStringList Titles;
  };
  const TCase cases[] = {
      {1, 0, QStringLiteral("生词"), {QStringLiteral("好人"), QStringLiteral("乙词")}},
      {1, 1, QStringLiteral("生词"), {QStringLiteral("乙词"), QStringLiteral("好人")}},
      {1, 2, QStringLiteral("生词"), {QStringLiteral("好人"), QStringLiteral("乙词")}},
      {1, 3, QStringLiteral("生词"), {QStringLiteral("乙词"), QStringLiteral("好人")}},
      {2, 3, QStringLiteral("成语"), {QStringLiteral("一心一意")}},
      {0, 3, QStringLiteral("生字"), {QStringLiteral("甲")}},
  };
  for (const TCase& c : cases) {
    window.cbbDisplay->setCurrentIndex(c.Display);
    window.cbbSort->setCurrentIndex(c.Sort);
    EXPECT_EQ(window.lv1->headerItem()->text(1), c.Caption);
    QStringList titles;
    for (int i = 0; i < window.lv1->topLevelItemCount(); ++i) titles.append(window.lv1->topLevelItem(i)->text(1));
    EXPECT_EQ(titles, c.Titles) << c.Display << "/" << c.Sort;
    EXPECT_EQ(window.lv1->topLevelItem(0)->text(0), QStringLiteral("1"));
  }
}

// The column caption names the kind shown: a reload that fails keeps the rows and the caption
// of the kind still shown.
TEST(FrmShengciBu, AFailedReloadKeepsTheCaptionOfTheKindShown) {
  TTestAppDir dir;
  const QString db = dir.CreateDatabase(QStringLiteral(
      "INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) VALUES (10, '甲', 'jia', 1, 45000.25);"));
  TFrmShengciBu window;
  window.show();
  ASSERT_EQ(Rows(*window.lv1), QStringList{QStringLiteral("1|甲|jia")});
  // Another connection takes the table away.
  {
    TSqlConnection con;
    con.SetDatabase(db);
    TSqlQuery query(con);
    query.ExecSql(QStringLiteral("DROP TABLE ShengCiBen"));
  }
  EXPECT_THROW(window.cbbDisplay->setCurrentIndex(1), EDatabaseError);
  EXPECT_EQ(window.lv1->headerItem()->text(1), QStringLiteral("生字"));
}

TEST(FrmShengciBu, ABwladdLinkOfALocalCharacterPageAddsTheCharacterOnce) {
  TAppWindows windows(DictionaryFixtureSql());
  TMessageBoxLog boxes;
  FrmMain->show();
  FrmMain->Zi()->ViewJibenChar(QStringLiteral("好"));
  TWebBrowser& wbzi = *FrmMain->wbzi;
  ASSERT_TRUE(WaitUntil([&] { return wbzi.ReadyState() == TWebBrowser::kReadyStateComplete; }, 15000));
  ASSERT_TRUE(QString::fromUtf8(wbzi.LastPage()).contains(QStringLiteral("DoViewZiInclude(")));

  ASSERT_TRUE(ClickElement(wbzi, QStringLiteral("a.bwladd")));
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes().empty(); }, 15000));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, QStringLiteral("添加成功！"));
  EXPECT_EQ(boxes.Boxes()[0].Caption, QStringLiteral("墨言通"));
  EXPECT_EQ(boxes.Boxes()[0].Icon, QMessageBox::Information);

  // The second click: the ID is stored, so nothing is added and nothing shown. A later call
  // that fails marks the end of the click's call (calls run in order).
  ASSERT_TRUE(ClickElement(wbzi, QStringLiteral("a.bwladd")));
  EXPECT_TRUE(CallFromLink(wbzi, QStringLiteral("window.external.DoViewZiInclude('x', '', '')")).startsWith(u"err:"));
  EXPECT_EQ(boxes.Boxes().size(), 1u);

  FrmShengciBu->show();
  EXPECT_EQ(Rows(*FrmShengciBu->lv1), QStringList{QStringLiteral("1|好|hao")});
  FrmShengciBu->hide();
  TShengciBen& book = FrmShengciBu->Shengcibu();
  book.LoadFromDB();
  ASSERT_EQ(book.Count(), 1);
  EXPECT_EQ(book.Items(0)->ID(), 1);
  EXPECT_EQ(book.Items(0)->ItemType(), 1);
}
