// The search box of the whole program on a fixture dictionary: pinyin and traditional text on
// the program's own content server and, with the server unreachable, on the local pages; the
// fuzzy pairs of set.ini; the suggestion list driven by the keyboard and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "AppWindows.h"
#include "ContentUrl.h"
#include "EmbeddedServer.h"
#include "MainWindowTestSupport.h"
#include "PagesTestSupport.h"
#include "SuggestPopup.h"
#include "TestAppDir.h"
#include "UFrmMain.h"
#include "UIni.h"
#include "WebBrowser.h"

namespace {

// Fixture rows: entries 20 to 25, where only some words have pages, and pinyin rows where 好 has
// two tones. The suggestion rows key each entry both by its text and by its toneless pinyin, and
// the keyboard test expects yin to list ranks 1 to 3 in order.
const char kRows[] = R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) VALUES
  (20, '书', 'shu', '4', '乙'), (21, '先', 'xian', '6', '儿'), (22, '银', 'yin', '11', '钅');
INSERT INTO ziInfo_Data (id, jiben) VALUES
  (20, '<p>书的解释。《通用规范汉字表》</p>'), (21, '<p>先的解释。</p>'), (22, '<p>银的解释。</p>');
INSERT INTO ciInfo (id, title, pinyin) VALUES (20, '学习', 'xue'), (21, '银行', 'yin'), (22, '西安', 'xi'),
  (23, '自己', 'zi'), (24, '知己', 'zhi'), (25, '银杏', 'yin');
INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES
  (20, '<p>xué xí</p>', '<div class="box_content"><h2><b>学习</b> xué xí</h2><p>学习的解释。</p></div>'),
  (21, '<p>yín háng</p>', '<div class="box_content"><h2><b>银行</b> yín háng</h2><p>银行的解释。</p></div>'),
  (22, '', ''), (23, '', ''), (24, '', ''), (25, '', '');
INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (20, '画蛇添足', 'hua', '画');
INSERT INTO chengyuInfo_Data (id, jieshi) VALUES
  (20, '<div class="box_content"><h2><b>画蛇添足</b> huà shé tiān zú</h2><p>画蛇添足的解释。</p></div>');
INSERT INTO pinyinSearch (kind, title, toneless, tones, rank) VALUES
  (1, '先', 'xian', 'xian1', 1), (1, '好', 'hao', 'hao3', 2), (1, '好', 'hao', 'hao4', 2), (1, '号', 'hao', 'hao4', 3),
  (2, '银行', 'yin hang', 'yin2 hang2', 1), (2, '西安', 'xi an', 'xi1 an1', 2), (2, '自己', 'zi ji', 'zi4 ji3', 3),
  (2, '知己', 'zhi ji', 'zhi1 ji3', 4), (3, '画蛇添足', 'hua she tian zu', 'hua4 she2 tian1 zu2', 1);
INSERT INTO suggestEntry (rank, kind, title, pinyin) VALUES
  (1, 1, '银', 'yín'), (2, 2, '银行', 'yín háng'), (3, 2, '银杏', 'yín xìng'), (4, 1, '书', 'shū');
INSERT INTO suggestKey (key, rank) VALUES ('银', 1), ('yin', 1), ('银行', 2), ('yinhang', 2), ('银杏', 3),
  ('yinxing', 3), ('书', 4), ('shu', 4);
)SQL";

// FullyDecoded makes a Chinese q compare equal to the typed text; a missing item gives an empty
// string.
QString Param(const QUrl& AUrl, const char* AName) {
  return QUrlQuery(AUrl).queryItemValue(QString::fromLatin1(AName), QUrl::FullyDecoded);
}

// The markup of the page ABrowser shows once it holds APiece (what it held last otherwise).
QString WaitForMarkup(TWebBrowser* ABrowser, const QString& APiece) {
  // Polls the page through script and takes the markup only once readyState is complete, so a
  // half-loaded page is never matched. When WaitFor's default 20 second timeout runs out, the last
  // markup is returned, which lets callers print it on failure.
  QString html;
  WaitFor([&] {
    const QVariant v = EvalJs(*ABrowser, QStringLiteral("document.readyState == 'complete' ? "
                                                        "document.documentElement.outerHTML : ''"),
                              3000);
    html = v.toString();
    return html.contains(APiece);
  });
  return html;
}

// Each test gets a fresh database, data folder and set.ini, starts the embedded content server,
// then builds the windows and waits for the main window to be exposed. TearDown destroys the
// windows before the server and resets IniOptions so that no setting leaks into the next test.
// FBoxes answers every message box with Ok for the whole test.
class SearchBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IniOptions = TIniOptions();
    FDir.CreateDatabase(FixtureSql() + QString::fromUtf8(kRows));
    CopyDataFolder(QStringLiteral(MERVOLITE_DATA_DIR), FDir.Path());
    WriteFile(FDir.File("set.ini"), "[Update]\nUseCount=3\nParentID=8\n");
    FServer = StartEmbeddedServer();
    ASSERT_TRUE(FServer);
    FWindows = std::make_unique<TAppWindowSet>();
    ASSERT_TRUE(FrmMain);
    FrmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmMain));
  }
  void TearDown() override {
    FWindows.reset();
    FServer.reset();
    IniOptions = TIniOptions();
  }
  // Drives a search as a user would: the type, then the text, then a click on the search button.
  void Search(int AType, const QString& AText) {
    FrmMain->cbbSearchType->setCurrentIndex(AType);
    FrmMain->edtsearch->setText(AText);
    QTest::mouseClick(FrmMain->btnSearch, Qt::LeftButton);
  }
  // The content server stops answering: pages are composed locally.
  void GoOffline() { IniOptions.SetServerContent(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort())); }

  TTestAppDir FDir;
  TMessageBoxRecorder FBoxes;
  std::unique_ptr<TEmbeddedServer> FServer;
  std::unique_ptr<TAppWindowSet> FWindows;
};

// Pointers to members let one table name the browser and the tab sheet a case should show. Server
// and Local differ where the two paths build different pages, as they do for hao.
struct TPinyinCase {
  int Type;
  const char16_t* Input;
  TWebBrowser* TFrmMain::*Browser;
  QWidget* TFrmMain::*Sheet;
  const char16_t* Server;  // a piece of the server's page
  const char16_t* Local;   // a piece of the local page
};

// Cases cover a word with tone marks searched with type 0, an idiom, toneless and toned readings
// of 好 and 号, a reading with several splits, tones that no entry has, and input that cannot be
// split into syllables.
const TPinyinCase kPinyin[] = {
    {1, u"yinhang", &TFrmMain::wbCi, &TFrmMain::ts_ci, u"DoViewCiTitle('银行')", u"DoViewCiXiangxi('银行')"},
    {0, u"yín háng", &TFrmMain::wbCi, &TFrmMain::ts_ci, u"DoViewCiTitle('银行')", u"DoViewCiXiangxi('银行')"},
    {2, u"hua she tian zu", &TFrmMain::wbChengyu, &TFrmMain::ts_chengyu, u"DoViewChengyuJieshi('画蛇添足')",
     u"DoViewChengyuJieshi('画蛇添足')"},
    {1, u"hao", &TFrmMain::wbzi, &TFrmMain::ts_zi, u"拼音是<b>hao</b>的汉字", u"DoViewZiTitle('号')"},
    {0, u"hao4", &TFrmMain::wbzi, &TFrmMain::ts_zi, u"拼音是<b>hào</b>的汉字", u"DoViewZiXiangxi('号')"},
    {1, u"xian", &TFrmMain::wbzi, &TFrmMain::ts_zi, u"有几种拆法", u"有几种拆法"},
    {1, u"yin2hang4", &TFrmMain::wbCi, &TFrmMain::ts_ci, u"没有读作", u"没有读作"},
    {1, u"hao3q", &TFrmMain::wbCi, &TFrmMain::ts_ci, u"不能拆成普通话的音节", u"不能拆成普通话的音节"},
};

TEST_F(SearchBoxTest, PinyinOnTheServerAndOnTheLocalPages) {
  const QString base = FServer->BaseUrl();
  // The browser URL's q must equal this case's input before the markup is read, so the page left
  // by the previous case is never matched.
  for (const TPinyinCase& c : kPinyin) {
    const QString input = QString::fromUtf16(c.Input);
    Search(c.Type, input);
    TWebBrowser* browser = FrmMain->*c.Browser;
    EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->*c.Sheet) << input.toStdString();
    // The type box keeps the chosen type even when the result lands on another sheet, as it does
    // for yín háng with type 0.
    EXPECT_EQ(FrmMain->cbbSearchType->currentIndex(), c.Type);
    EXPECT_TRUE(WaitFor([&] { return Param(browser->url(), "q") == input; })) << input.toStdString();
    const QString page = WaitForMarkup(browser, QString::fromUtf16(c.Server));
    EXPECT_TRUE(page.contains(QString::fromUtf16(c.Server))) << input.toStdString() << "\n" << page.toStdString();
    EXPECT_TRUE(browser->url().toString().startsWith(base));
    EXPECT_EQ(Param(browser->url(), "a"), QStringLiteral("pinyin"));
    EXPECT_EQ(Param(browser->url(), "q"), input);
  }
  GoOffline();
  // Offline there is no URL to check; LastPage holds the bytes of the page built locally.
  for (const TPinyinCase& c : kPinyin) {
    const QString input = QString::fromUtf16(c.Input);
    Search(c.Type, input);
    TWebBrowser* browser = FrmMain->*c.Browser;
    EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->*c.Sheet) << input.toStdString();
    EXPECT_TRUE(browser->LastPage().contains(QString::fromUtf16(c.Local).toUtf8()))
        << input.toStdString() << "\n" << browser->LastPage().toStdString();
  }
  // The streamed message is evaluated only on failure, so front() is reached only when the list is
  // non-empty. No box may appear, offline included.
  EXPECT_TRUE(FBoxes.Boxes().empty()) << FBoxes.Boxes().front().Text.toStdString();
}

TEST_F(SearchBoxTest, FuzzyPairsOfTheSettingsReachBothPaths) {
  Search(1, QStringLiteral("ziji"));
  EXPECT_TRUE(WaitForMarkup(FrmMain->wbCi, QStringLiteral("自己")).contains(QStringLiteral("自己")));
  EXPECT_FALSE(WaitForMarkup(FrmMain->wbCi, QStringLiteral("自己")).contains(QStringLiteral("知己")));
  // Bit 0 is the z/zh pair; on the server path it shows up as mohu=z-zh in the URL.
  IniOptions.SetFuzzyPinyin(1u << 0);  // z/zh
  Search(1, QStringLiteral("ziji"));
  EXPECT_TRUE(WaitFor([&] { return Param(FrmMain->wbCi->url(), "mohu") == QStringLiteral("z-zh"); }));
  EXPECT_TRUE(WaitForMarkup(FrmMain->wbCi, QStringLiteral("知己")).contains(QStringLiteral("知己")));
  EXPECT_EQ(Param(FrmMain->wbCi->url(), "mohu"), QStringLiteral("z-zh"));
  GoOffline();
  Search(1, QStringLiteral("ziji"));
  // Offline, the local page honours the same pair, and clearing the bits removes 知己 again.
  EXPECT_TRUE(FrmMain->wbCi->LastPage().contains("DoViewCiXiangxi('知己')"));
  IniOptions.SetFuzzyPinyin(0);
  Search(1, QStringLiteral("ziji"));
  EXPECT_FALSE(FrmMain->wbCi->LastPage().contains("知己"));
}

TEST_F(SearchBoxTest, TraditionalTextFindsTheSimplifiedEntryOnBothPaths) {
  const struct {
    int Type;
    const char16_t* Typed;
    TWebBrowser* TFrmMain::*Browser;
    const char16_t* Entry;
  } cases[] = {
      {0, u"書", &TFrmMain::wbzi, u"书的解释。"},
      {1, u"學習", &TFrmMain::wbCi, u"学习"},
      {2, u"畫蛇添足", &TFrmMain::wbChengyu, u"画蛇添足的解释。"},
  };
  for (const auto& c : cases) {
    // The page's note echoes the traditional form as typed, in bold; Entry is the simplified
    // entry's text, which must appear alongside it.
    const QString note = u"您输入的是繁体“<b>"_qs + QString::fromUtf16(c.Typed) + u"</b>”"_qs;
    Search(c.Type, QString::fromUtf16(c.Typed));
    EXPECT_TRUE(WaitFor([&] { return Param((FrmMain->*c.Browser)->url(), "q") == QString::fromUtf16(c.Typed); }));
    const QString page = WaitForMarkup(FrmMain->*c.Browser, note);
    EXPECT_TRUE(page.contains(note)) << page.toStdString();
    EXPECT_TRUE(page.contains(QString::fromUtf16(c.Entry)));
  }
  GoOffline();
  for (const auto& c : cases) {
    const QString note = u"您输入的是繁体“<b>"_qs + QString::fromUtf16(c.Typed) + u"</b>”"_qs;
    Search(c.Type, QString::fromUtf16(c.Typed));
    const QString page = QString::fromUtf8((FrmMain->*c.Browser)->LastPage());
    EXPECT_TRUE(page.contains(note)) << page.toStdString();
    EXPECT_TRUE(page.contains(QString::fromUtf16(c.Entry)));
  }
  // The search box keeps the form typed.
  EXPECT_EQ(FrmMain->edtsearch->text(), QStringLiteral("畫蛇添足"));
}

TEST_F(SearchBoxTest, SuggestionsFollowTheKeyboard) {
  TSuggestPopup* popup = FrmMain->Suggestions();
  ASSERT_TRUE(popup);
  QLineEdit* edit = FrmMain->edtsearch;
  edit->setFocus();
  ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
  // Typing yin opens the list with three entries in rank order, each shown as the title, an
  // ideographic space and the pinyin.
  QTest::keyClicks(edit, QStringLiteral("yin"));
  ASSERT_TRUE(popup->IsShown());
  QStringList titles;
  for (const TSuggestion& s : popup->Items()) titles << s.Title;
  EXPECT_EQ(titles, (QStringList{"银", "银行", "银杏"}));
  EXPECT_TRUE(popup->List()->item(1)->text().startsWith(QStringLiteral("银行　yín háng")));
  // The list lies under the search box.
  EXPECT_GE(popup->List()->geometry().top(), edit->mapTo(FrmMain, QPoint(0, edit->height())).y());

  // Esc closes it; typing opens it again.
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(popup->IsShown());
  // yinh narrows the list to one entry, and Backspace brings all three back.
  QTest::keyClick(edit, Qt::Key_H);
  ASSERT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->Items().size(), 1);
  QTest::keyClick(edit, Qt::Key_Backspace);
  ASSERT_EQ(popup->Items().size(), 3);

  // Down twice, Up once, Enter: the second entry, looked up as a word.
  FrmMain->cbbSearchType->setCurrentIndex(0);
  // The type is set to 0 first, so taking a word entry shows that it switches the type to 1 and
  // opens the word sheet.
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(popup->List()->currentRow(), 1);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(popup->IsShown());
  EXPECT_EQ(edit->text(), QStringLiteral("银行"));
  EXPECT_EQ(FrmMain->cbbSearchType->currentIndex(), 1);
  EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->ts_ci);
  EXPECT_TRUE(WaitForMarkup(FrmMain->wbCi, QStringLiteral("银行的解释。")).contains(QStringLiteral("银行的解释。")));

  // Traditional text suggests its simplified entries; a click takes one, as a character.
  edit->clear();
  // Typed text that is no key of the keyboard, as an input method hands it over.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("書"));
  // An event carrying only text and Key_unknown reaches the edit the way input-method text does; 書
  // has no key of its own, yet it lists one simplified entry.
  QApplication::sendEvent(edit, &typed);
  ASSERT_EQ(edit->text(), QStringLiteral("書"));
  ASSERT_TRUE(popup->IsShown());
  ASSERT_EQ(popup->Items().size(), 1);
  QListWidget* list = popup->List();
  // A click on the item's centre takes it the way Enter does: the character entry sets type 0,
  // opens the character sheet and puts the simplified 书 in the box.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  EXPECT_FALSE(popup->IsShown());
  EXPECT_EQ(edit->text(), QStringLiteral("书"));
  EXPECT_EQ(FrmMain->cbbSearchType->currentIndex(), 0);
  EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->ts_zi);

  // Enter with nothing marked searches what was typed; nothing found lists nothing.
  edit->clear();
  // zzz has no suggestions, so the list stays closed.
  QTest::keyClicks(edit, QStringLiteral("zzz"));
  EXPECT_FALSE(popup->IsShown());
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("yinhang"));
  ASSERT_TRUE(popup->IsShown());
  // With no row marked, Enter keeps the typed yinhang and runs a pinyin search, shown by a=pinyin
  // in the word browser's URL.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(popup->IsShown());
  EXPECT_EQ(edit->text(), QStringLiteral("yinhang"));
  EXPECT_TRUE(WaitFor([] { return Param(FrmMain->wbCi->url(), "a") == QStringLiteral("pinyin"); }));
  EXPECT_TRUE(FBoxes.Boxes().empty());
}

}  // namespace
