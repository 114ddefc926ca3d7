// Words and idioms in the vocabulary book: the bridge method DoAddShengci (221) called from real
// pages, its duplicate rule on the real user database, and the 加入生词本 links that word and
// idiom pages carry in their stored explanation.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

#include "AppWindowsFixture.h"
#include "DataTestUtil.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UFrmMain.h"
#include "UFrmShengciBu.h"
#include "UMervoliteData.h"
#include "WebBrowser.h"

namespace {

const QString kAdded = QStringLiteral("添加成功！");

// As the dictionary build writes them: an empty link before the heading, for the page to fill.
QString WordFixtureSql() {
  return DictionaryFixtureSql() + QStringLiteral(
      "INSERT INTO ciInfo (id, title, pinyin) VALUES (7, '银行', 'yin');"
      "INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES (7, '<p>yín háng</p><p>bank</p>',"
      " '<div class=\"box_content\"><p><a class=\"bwladd\"></a></p><h2><b>银行</b> yín háng</h2>"
      "<ol><li>bank</li></ol></div>');"
      "INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (7, '守株待兔', 'shou', '守');"
      "INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES (7,"
      " '<div class=\"box_content\"><p><a class=\"bwladd\"></a></p><h2><b>守株待兔</b> shǒu zhū dài tù</h2>"
      "<p>比喻死守狭隘经验而不知变通。</p></div>', '');");
}

QStringList BookRows(const QString& ADb) {
  return QueryRows(ADb, QStringLiteral("SELECT ID, Title, Pinyin, Type FROM ShengCiBen ORDER BY rowid"));
}

}  // namespace

// IDs of words and idioms come from their own tables, so the same number may name a word, an
// idiom and a character: for words and idioms only the same ID under the same kind is "there".
TEST(ShengciWords, DoAddShengciStoresWordsAndIdiomsOncePerIdAndKind) {
  TAppWindows windows(DictionaryFixtureSql());
  TMessageBoxLog boxes;
  FrmMain->show();
  TWebBrowser& page = *FrmMain->wbzi;
  ASSERT_TRUE(ShowPageAndWait(page, QStringLiteral("<html><body>链接</body></html>")));

  struct TCase {
    const char* Call;
    const char* Result;  // "ok" or the start of "err:..."
    bool Added;
    QStringList Rows;  // the whole book afterwards
  };
  const QStringList word = {QStringLiteral("1|好人|hǎo rén|2")};
  const QStringList wordIdiom = word + QStringList{QStringLiteral("1|好学不倦|hào xué bú juàn|3")};
  const QStringList all = wordIdiom + QStringList{QStringLiteral("2|好处|hǎo chù|2")};
  const TCase cases[] = {
      {"DoAddShengci('1', '好人', 'hǎo rén', '2')", "ok", true, word},
      {"DoAddShengci('1', '好人', 'hǎo rén', '2')", "ok", false, word},  // there already
      {"DoAddShengci('1', '好学不倦', 'hào xué bú juàn', '3')", "ok", true, wordIdiom},  // same ID, other kind
      {"doaddshengci('1', '好学不倦', 'hào xué bú juàn', '3')", "ok", false, wordIdiom},
      // A character keeps its own rule: an ID stored under any kind is there.
      {"DoViewZiInclude('1', '好', 'hao')", "ok", false, wordIdiom},
      {"DoAddShengci('2', '好处', 'hǎo chù', '2')", "ok", true, all},
      {"DoAddShengci('x', '好处', 'hǎo chù', '2')", "err:'x' is not a valid integer value", false, all},
      {"DoAddShengci('3', '好', 'hao', '1')", "err:'1' is not a kind of word or idiom", false, all},
      {"DoAddShengci('3', '好', 'hao', '4')", "err:'4' is not a kind", false, all},
      {"DoAddShengci('3', '好', 'hao')", "err:Invalid number of parameters.", false, all},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Call);
    boxes.Clear();
    const QString result = CallFromLink(page, QStringLiteral("window.external.") + QString::fromUtf8(c.Call));
    EXPECT_TRUE(result.startsWith(QString::fromUtf8(c.Result))) << result.toStdString();
    if (c.Added) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].Text, kAdded);
      EXPECT_EQ(boxes.Boxes()[0].Caption, QStringLiteral("墨言通"));
      EXPECT_EQ(boxes.Boxes()[0].Icon, QMessageBox::Information);
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_EQ(BookRows(windows.DbPath()), c.Rows);
  }

  // The book window fills its kinds 生词 and 成语 from them.
  FrmShengciBu->show();
  const auto titles = [] {
    QStringList out;
    for (int i = 0; i < FrmShengciBu->lv1->topLevelItemCount(); ++i)
      out << FrmShengciBu->lv1->topLevelItem(i)->text(1) + u'|' + FrmShengciBu->lv1->topLevelItem(i)->text(2);
    return out;
  };
  EXPECT_TRUE(titles().isEmpty());  // no characters
  FrmShengciBu->cbbDisplay->setCurrentIndex(1);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("好处|hǎo chù"), QStringLiteral("好人|hǎo rén")}));
  FrmShengciBu->cbbDisplay->setCurrentIndex(2);
  EXPECT_EQ(titles(), QStringList{QStringLiteral("好学不倦|hào xué bú juàn")});
  FrmShengciBu->cbbDisplay->setCurrentIndex(0);
  FrmShengciBu->hide();
}

// The local word and idiom pages fill the link of the stored explanation; it adds the entry.
TEST(ShengciWords, TheLinkOfALocalWordOrIdiomPageAddsItOnce) {
  TAppWindows windows(WordFixtureSql());
  TMessageBoxLog boxes;
  FrmMain->show();
  struct TCase {
    const char* What;
    std::function<void()> View;
    TWebBrowser* Browser;
    QString Row;
  };
  const TCase cases[] = {
      {"word", [] { FrmMain->Ci()->ViewXiangxi(QStringLiteral("银行")); }, FrmMain->wbCi,
       QStringLiteral("7|银行|yín háng|2")},
      {"idiom", [] { FrmMain->Chengyu()->ViewJieshi(QStringLiteral("守株待兔")); }, FrmMain->wbChengyu,
       QStringLiteral("7|守株待兔|shǒu zhū dài tù|3")},
  };
  QStringList expected;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    boxes.Clear();
    c.View();
    ASSERT_TRUE(WaitUntil([&] { return c.Browser->ReadyState() == TWebBrowser::kReadyStateComplete; }, 15000));
    ASSERT_TRUE(ClickElement(*c.Browser, QStringLiteral("a.bwladd")));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes().empty(); }, 15000));
    EXPECT_EQ(boxes.Boxes()[0].Text, kAdded);
    expected << c.Row;
    EXPECT_EQ(BookRows(windows.DbPath()), expected);

    // A second click adds nothing; a failing call after it marks the end of its turn.
    ASSERT_TRUE(ClickElement(*c.Browser, QStringLiteral("a.bwladd")));
    EXPECT_TRUE(CallFromLink(*c.Browser, QStringLiteral("window.external.DoAddShengci('x', '', '', '2')"))
                    .startsWith(u"err:"));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(BookRows(windows.DbPath()), expected);
  }
}

// The book window's export and import, on the files the buttons' dialogs would name.
TEST(ShengciWords, TheBookWindowExportsAndImportsBackWhatItHolds) {
  TTestAppDir dir;
  const QString db = dir.CreateDatabase(WordFixtureSql() + QStringLiteral(
      "INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) VALUES"
      " (1, '好', 'hao', 1, 46000.5), (7, '银行', 'yín háng', 2, 46001.25), (7, '守株待兔', 'shǒu zhū dài tù', 3, 46002.0);"));
  TFrmShengciBu window;
  window.show();
  window.cbbDisplay->setCurrentIndex(2);
  ASSERT_EQ(window.lv1->topLevelItemCount(), 1);
  // The reading of an idiom is shown whole.
  EXPECT_GE(window.lv1->columnWidth(2), window.lv1->fontMetrics().horizontalAdvance(QStringLiteral("shǒu zhū dài tù")));

  const QString csv = dir.File(QStringLiteral("book.csv"));
  const QString anki = dir.File(QStringLiteral("book.txt"));
  EXPECT_EQ(window.ExportTo(csv, TFrmShengciBu::TExportFormat::Csv), 3);
  EXPECT_EQ(window.ExportTo(anki, TFrmShengciBu::TExportFormat::Anki), 3);
  EXPECT_TRUE(ReadAll(csv).startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(anki)).contains(QStringLiteral("银行\tyín háng<br>bank\n")));
  const QStringList before = BookRows(db);

  ExecSqlFile(db, QStringLiteral("DELETE FROM ShengCiBen"));
  const TFrmShengciBu::TImportCounts counts = window.ImportFrom(csv);
  EXPECT_EQ(counts.Added, 3);
  EXPECT_EQ(BookRows(db), before);
  ASSERT_EQ(window.lv1->topLevelItemCount(), 1);  // shown again, in the kind chosen
  EXPECT_EQ(window.lv1->topLevelItem(0)->text(1), QStringLiteral("守株待兔"));

  // A file that cannot be written or read leaves the book as it is and says why.
  EXPECT_THROW(window.ExportTo(dir.File(QStringLiteral("no/such/folder/x.csv")), TFrmShengciBu::TExportFormat::Csv),
               EMervoliteError);
  EXPECT_THROW(window.ImportFrom(dir.File(QStringLiteral("missing.csv"))), EMervoliteError);
  EXPECT_EQ(BookRows(db), before);
}
