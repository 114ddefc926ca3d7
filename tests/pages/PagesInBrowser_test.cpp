// Composed pages in a real offscreen WebEngine page: text, styles, pictures, large pages, and
// looked-up texts that try to run script.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include "PagesTestSupport.h"
#include "SystemCtrl.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UPageCommon.h"
#include "UZiFrame.h"

namespace {

// Copies the shipped Data folder into the application directory and adds a picture for the
// fixture's picture character.
void InstallData(const QString& AAppDir) {
  // An unset MERVOLITE_SOURCE_DIR gives the path /assets/Data.
  const QString source = qEnvironmentVariable("MERVOLITE_SOURCE_DIR") + QStringLiteral("/assets/Data");
  CopyDataFolder(source, AAppDir);
  QDir().mkpath(AAppDir + QStringLiteral("Data/images/zi"));
  // One 25×25 picture is saved under two names: e001.png for the picture character and hao.png for
  // the root-relative img in 好's basic explanation. The tests check naturalWidth == 25 to tell
  // that these pictures, and not something else, were loaded.
  QImage picture(25, 25, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  picture.save(AAppDir + QStringLiteral("Data/images/zi/e001.png"));
  picture.save(AAppDir + QStringLiteral("Data/images/zi/hao.png"));
}

// Records what script dialogs a page tries to show instead of showing them.
class TRecordingPage : public TWebPage {
 public:
  using TWebPage::TWebPage;
  // Messages of alert, confirm and prompt, in the order the page asked. Confirm and prompt answer
  // false, so page script never gets a yes.
  QStringList Dialogs;

 protected:
  void javaScriptAlert(const QUrl&, const QString& AMsg) override { Dialogs << AMsg; }
  bool javaScriptConfirm(const QUrl&, const QString& AMsg) override {
    Dialogs << AMsg;
    return false;
  }
  bool javaScriptPrompt(const QUrl&, const QString& AMsg, const QString&, QString*) override {
    Dialogs << AMsg;
    return false;
  }
};

// In a browser without a host site, window.external is the engine's own and replaceable:
// this records the calls that links make.
const QString kRecorder = QStringLiteral(
    "window.__calls = []; window.external = new Proxy({}, { get: function (t, name) {"
    " return function () { window.__calls.push([name].concat(Array.from(arguments))); }; } }); true");

// Every test starts with the fixture database and the shipped Data folder copied into the
// directory GetAppDir() reports.
class PagesInBrowser : public TPagesTest {
 protected:
  PagesInBrowser() { InstallData(GetAppDir()); }
};

TEST_F(PagesInBrowser, CharacterPageShowsChineseTextWithTheStylesheetApplied) {
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  // The checks run right after the view call with no pumping, so they rely on the view having
  // finished loading the page.
  EXPECT_EQ(FBrowser.ReadyState(), 4);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.title")).toString(), QStringLiteral("无标题文档"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.box_title h2').textContent")).toString(),
            QStringLiteral("好"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.box_more a').textContent")).toString(),
            QStringLiteral("【好的词语】"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('a.cheadat').textContent")).toString(),
            QStringLiteral("基本解释"));
  // Stylesheet from the application directory: the marked tab's colours and the headword's size.
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("getComputedStyle(document.querySelector('a.cheadat')).backgroundColor"))
                .toString(),
            QStringLiteral("rgb(47, 109, 181)"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("getComputedStyle(document.querySelector('.box_title h2 b')).fontSize"))
                .toString(),
            QStringLiteral("42px"));
  // The rewritten picture path reaches the local picture.
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.article_detail img').naturalWidth")).toInt(),
            25);
}

TEST_F(PagesInBrowser, PictureCharacterAndCharacterRunShowTheirPictures) {
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  // An empty title selects the picture character, whose title is empty in the fixture.
  zi.ViewJibenChar(QString());
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.box_title img').naturalWidth")).toInt(), 25);
  zi.SetPinyinDAL(FPinyinDAL.get());
  zi.ViewPinyin(QStringLiteral("hao"));
  // The syllable hao holds ids 1, 3 and 4. A link with no text is the picture character, so its
  // picture's width stands in, giving "好,25,号".
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("Array.from(document.querySelectorAll('.box_content > .pyjs_c a'))"
                                            ".map(a => a.textContent || a.querySelector('img').naturalWidth).join(',')"))
                .toString(),
            QStringLiteral("好,25,号"));
}

// The second view must replace the first page entirely. No .article_detail of the character page
// is left, and the list holds the four words whose title contains 好, while 长城 is left out.
TEST_F(PagesInBrowser, TwoViewsInARowShowOnlyTheSecondPage) {
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  TCiFrame ci(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  ci.ViewSearchTitle(QStringLiteral("好"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelectorAll('.article_detail').length")).toInt(), 0);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("Array.from(document.querySelectorAll('ul.common2w li')).map(l => l.textContent).join(',')"))
                .toString(),
            QStringLiteral("好人,好事,美好,好人好事"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.box_title b').textContent")).toString(),
            QStringLiteral("好"));
}

TEST_F(PagesInBrowser, WordSearchPageLargerThanTwoMegabytesLoads) {
  // The recursive query yields x = 1 to 20000, so ids 1001 to 21000 are added, each with a data
  // row. With the 4 fixture words that contain 好, the list should hold 20004 items, the last being
  // number 20000.
  Sql(QStringLiteral(
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
      "INSERT INTO ciInfo (id, title, pinyin) SELECT 1000 + x, '好词语条目' || x, 'hao' FROM n;"
      "INSERT INTO ciInfo_Data (id) SELECT id FROM ciInfo WHERE id > 1000;"));
  TCiFrame ci(nullptr, &FList, &FBrowser, FCon);
  ci.ViewSearchTitle(QStringLiteral("好"));
  // An ASSERT, because a smaller page would not test the size limit at all.
  ASSERT_GT(FBrowser.LastPage().size(), 2 * 1024 * 1024);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelectorAll('ul.common2w li').length")).toInt(), 20004);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('ul.common2w li:last-of-type').textContent")).toString(),
            QStringLiteral("好词语条目20000"));
}

TEST_F(PagesInBrowser, OddApplicationDirectoryStillReachesStylesheetAndPictures) {
  // The directory name holds &, a quote, a space, a backslash, $1, # and a Chinese character. The
  // addresses the page holds for its stylesheet and pictures must still reach the files under it.
  const QString odd = FAppDir.Path() + QStringLiteral("a&b'c d\\1$1#墨/");
  ASSERT_TRUE(QDir().mkpath(odd));
  SetAppDirForTesting(odd);
  InstallData(odd);
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("getComputedStyle(document.querySelector('a.cheadat')).backgroundColor"))
                .toString(),
            QStringLiteral("rgb(47, 109, 181)"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.article_detail img').naturalWidth")).toInt(), 25);
}

// ---- Looked-up texts that try to run script -------------------------------------------------

class HostileText : public PagesInBrowser, public ::testing::WithParamInterface<const char16_t*> {
 protected:
  // What the document holds for a text: HTML turns every line break into a line feed.
  static QString InDocument(const QString& AText) {
    // CR LF is replaced before a lone CR, so "a\r\nb\rc" becomes "a\nb\nc"; the other order would
    // turn CR LF into two line feeds.
    return QString(AText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  }
  // Shows the composed page of FBrowser in a browser that records dialogs and external calls.
  void ShowRecorded(TWebBrowser& AView) {
    // The page composed by FBrowser is loaded again into AView, whose page records dialogs, so
    // FBrowser itself is never checked for them.
    LoadPageIntoBrowser(&AView, FBrowser.LastPage());
    Pump(150);  // let failing pictures fire their error handlers
    // The recorder is installed after the load, so only calls from later clicks are recorded. It
    // ends in true, so an invalid QVariant on timeout fails the assertion.
    ASSERT_TRUE(EvalJs(AView, kRecorder).toBool());
  }
  // Clicks every script link of the page and returns the recorded calls.
  static QVariantList ClickAll(TWebBrowser& AView) {
    // The forEach is followed by true so the script yields a value. Each recorded call is a list
    // of the method name followed by its arguments.
    EvalJs(AView, QStringLiteral("document.querySelectorAll('a[onclick]').forEach(a => a.click()); true"));
    return EvalJs(AView, QStringLiteral("window.__calls")).toList();
  }
};

// The text becomes the title of word 50, the only word it can match. Its quotes are doubled for
// the SQL literal, so "');alert(1);//" is stored as written.
TEST_P(HostileText, WordSearchShowsItLiterallyAndPassesItBackUnchanged) {
  const QString text = QString::fromUtf16(GetParam());
  Sql(QStringLiteral("INSERT INTO ciInfo (id, title, pinyin) VALUES (50, '%1', 'x'); INSERT INTO ciInfo_Data (id) VALUES (50);")
          .arg(QString(text).replace(u'\'', QStringLiteral("''"))));
  TCiFrame ci(nullptr, &FList, &FBrowser, FCon);
  ci.ViewSearchTitle(text);

  auto* page = new TRecordingPage();
  TWebBrowser view(nullptr, page);
  ShowRecorded(view);
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.querySelector('.box_title b').textContent")).toString(), InDocument(text));
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.querySelector('ul.common2w a').textContent")).toString(),
            InDocument(text));
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.querySelector('ul.common2w a').getAttribute('title')")).toString(),
            InDocument(text));
  // No img or script element may come out of the text.
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.images.length + document.scripts.length")).toInt(), 0);
  const QVariantList calls = ClickAll(view);
  ASSERT_EQ(calls.size(), 1);
  // The call's argument is compared with the raw text, not InDocument(text): what passes through
  // the onclick string keeps its CR LF.
  EXPECT_EQ(calls[0].toList(), (QVariantList{QStringLiteral("DoViewCiXiangxi"), text}));
  EXPECT_TRUE(page->Dialogs.isEmpty()) << page->Dialogs.join(u',').toStdString();
}

TEST_P(HostileText, CharacterPagesShowItLiterallyAndPassItBackUnchanged) {
  const QString text = QString::fromUtf16(GetParam());
  // The stored basic explanation has a vocabulary link with href="#" and no onclick.
  Sql(QStringLiteral("INSERT INTO ziInfo (id, title, pinyin, bihua) VALUES (50, '%1', 'x', '1');"
                     "INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES (50, "
                     "'<a href=\"#\" title=''v'' class=\"bwladd\">加入生词本</a>', 'x');")
          .arg(QString(text).replace(u'\'', QStringLiteral("''"))));
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(text);

  auto* page = new TRecordingPage();
  TWebBrowser view(nullptr, page);
  ShowRecorded(view);
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.querySelector('.box_title h2').textContent")).toString(),
            InDocument(text));
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.querySelector('a.cheadat').getAttribute('title')")).toString(),
            InDocument(text) + QStringLiteral("的基本解释"));
  const QVariantList calls = ClickAll(view);
  QStringList seen;
  for (const QVariant& call : calls) seen << call.toList().constFirst().toString();
  // Five script links, in page order. DoViewZiInclude is clicked even though the stored link had
  // no onclick, so the frame writes that link itself from the row.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("DoViewCiInclude"), QStringLiteral("DoViewChengyuInclude"),
                               QStringLiteral("DoViewZiTitle"), QStringLiteral("DoViewZiXiangxi"),
                               QStringLiteral("DoViewZiInclude")}));
  // The bound on calls.size() keeps a short list from reading past its end; the mismatch is
  // reported by the EXPECT above.
  for (int i = 0; i < 4 && i < calls.size(); ++i) EXPECT_EQ(calls[i].toList().value(1).toString(), text);
  // The rebuilt link carries the row's id, title and pinyin; value(4) gives an empty list when
  // there are fewer calls.
  EXPECT_EQ(calls.value(4).toList(), (QVariantList{QStringLiteral("DoViewZiInclude"), QStringLiteral("50"), text,
                                                   QStringLiteral("x")}));
  EXPECT_TRUE(page->Dialogs.isEmpty()) << page->Dialogs.join(u',').toStdString();
}

// No idiom has this title, so the page for no result must show the text as the heading and nothing
// else from it.
TEST_P(HostileText, NoResultPageShowsItLiterally) {
  const QString text = QString::fromUtf16(GetParam());
  TChengyuFrame cy(nullptr, &FList, &FBrowser, FCon);
  cy.ViewJieshi(text);
  auto* page = new TRecordingPage();
  TWebBrowser view(nullptr, page);
  ShowRecorded(view);
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.querySelector('.box_title b').textContent")).toString(),
            InDocument(text));
  EXPECT_EQ(EvalJs(view, QStringLiteral("document.images.length + document.scripts.length")).toInt(), 0);
  EXPECT_TRUE(page->Dialogs.isEmpty());
}

// Five texts: an img with an error handler, quote-closing strings with and without a leading
// backslash, a tag-closing script, and one mixing an entity, a backslash-n, a quote, CR LF, a
// double quote and a closing tag.
INSTANTIATE_TEST_SUITE_P(Texts, HostileText,
                         ::testing::Values(u"<img src=x onerror=alert(1)>", u"');alert(1);//",
                                           u"\\');alert(1);//", u"\"><script>alert(1)</script>",
                                           u"a&amp;b\\n'\r\n\"</b>"));

}  // namespace
