// The character page controller: each view's page piece by piece, the rewrite of stored
// character HTML, and the character view history.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <optional>

#include "Dialogs.h"
#include "Errors.h"
#include "PagesTestSupport.h"
#include "SystemCtrl.h"
#include "UPageCommon.h"
#include "UZiFrame.h"

namespace {

// Shared start of every entry page up to the stylesheet address; EntryHeadFound and EntryHeadNone
// both append to it, so a change to the doctype or head markup is made here once for both the
// found and the no-result page.
const QString kEntryStart = QStringLiteral(
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><html "
    "xmlns=\"http://www.w3.org/1999/xhtml\"> <head> <meta http-equiv=\"Content-Type\" "
    "content=\"text/html; charset=utf-8\" /><link type=\"text/css\" rel=\"stylesheet\" href=\"");

// Builds a fresh TZiFrame for each test over the list, browser and connection of TPagesTest, so
// history and shown pages never carry over between tests.
class ZiFrameTest : public TPagesTest {
 protected:
  // The base class is constructed before FZi, so the addresses of FList and FBrowser and the
  // connection FCon are valid when the frame receives them.
  ZiFrameTest() : FZi(std::make_unique<TZiFrame>(nullptr, &FList, &FBrowser, FCon)) {
    // ViewPinyin throws EMervoliteError without these queries (see
    // PinyinViewNeedsThePinyinQueries), so every pinyin test depends on this call.
    FZi->SetPinyinDAL(FPinyinDAL.get());
    FZi->SetNamesPartnerUrl(QStringLiteral("http://names.example/?q=1"));
  }

  // Head used when the character is found: it already opens the outer box div that the found
  // pieces continue.
  QString EntryHeadFound() const {
    return kEntryStart + DataUrlOf(QStringLiteral("css/soft.css")) +
           QStringLiteral("\" ><title>无标题文档</title><style type=\"text/css\"> </style> </head> <body> <div class=\"box\">");
  }
  // Head used for the no-result page: it stops after the body tag because NoResultPieces opens its
  // own box div.
  QString EntryHeadNone() const {
    return kEntryStart + DataUrlOf(QStringLiteral("css/soft.css")) +
           QStringLiteral("\" ><title>无标题文档</title><style type=\"text/css\"> </style> </head> <body> ");
  }
  // The trailing "</div>" closes the box_title div, so the word links that follow sit outside the
  // title.
  static QString NamesLink() {
    return QStringLiteral(
        "\t<a target=\"_blank\" "
        "href=\"http://127.0.0.1:8770/go.php?url=http%3A%2F%2Fnames.example%2F%3Fq%3D1\"><b "
        "style=\"color:red ; font-size:12px; font-weight:normal;\">[查看该字在姓名中的意义 ]</b></a>   </div>");
  }
  // C is inserted unescaped, so this helper only suits characters that need no escaping;
  // LookedUpTextIsEscapedInEveryPlace writes its escaped variant out by hand.
  static QString WordLinks(const QString& C) {
    return QStringLiteral("<div class=\"box_more\"><a title=\"%1的词语\"  href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewCiInclude('%1')\">【%1的词语】</a> ")
               .arg(C) +
           QStringLiteral("<a title=\"%1的成语\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewChengyuInclude('%1')\">【%1的成语】</a>")
               .arg(C);
  }
  // AEscaped must already be HTML-escaped; the piece closes body and html itself, so a no-result
  // page never ends with kPageEnd.
  static QString NoResultPieces(const QString& AEscaped) {
    return QStringLiteral(" <div class=\"box\"> <div class=\"box_head\">  <div class=\"box_title\">") +
           QStringLiteral("<h2>汉字是<b>%1</b></h2></div>").arg(AEscaped) +
           QStringLiteral("<div class=\"box_more\"><a href=\"#\"></a></div> <div style=\"clear:both\"></div>") +
           QStringLiteral(" </div> <div class=\"box_content\"> <ul class=\"common2w\">") +
           QStringLiteral(" <h2><b>对不起，没有搜索到相关内容</b></h2>") +
           QStringLiteral(" <div style=\"clear:both;\"></div>  </ul>") +
           QStringLiteral("<div style=\"border-top:2px solid #E3F1FF;\"></div>") +
           QStringLiteral(" </div>  </div></body></html>");
  }
  // Address of the local picture folder; a stored "/images" prefix is rewritten to this.
  QString Images() const { return DataUrlOf(QStringLiteral("images")); }

  std::unique_ptr<TZiFrame> FZi;
};

// Every found entry page places its body between kBodyStart and kPageEnd, so tests check a body
// with endsWith(kBodyStart + body + kPageEnd).
const QString kBodyStart = QStringLiteral("</div> <div class = \" article_detail \" >");
const QString kPageEnd = QStringLiteral("</DIV> </DIV>\t</BODY> </HTML>");

// With an empty partner address the link falls back to the content server's xingming page. The
// character is encoded twice: 好 is UTF-8 E5 A5 BD, giving q=%E5%A5%BD, and encoding the whole
// address again turns each % into %25.
TEST_F(ZiFrameTest, WithoutAPartnerTheNamesLinkLeadsToTheContentServersNamesPage) {
  FZi->SetNamesPartnerUrl(QString());
  FZi->ViewJibenChar(QStringLiteral("好"));
  EXPECT_TRUE(Page().contains(
      QStringLiteral("<a target=\"_blank\" href=\"http://127.0.0.1:8770/go.php?url="
                     "http%3A%2F%2F127.0.0.1%3A8770%2Fxingming%2F%3Fq%3D%25E5%25A5%25BD\">")))
      << Page().toStdString();
  // The detail view builds the same link; 长 is UTF-8 E9 95 BF, hence %25E9%2595%25BF.
  FZi->ViewXiangxiChar(QStringLiteral("长"));
  EXPECT_TRUE(Page().contains(QStringLiteral("xingming%2F%3Fq%3D%25E9%2595%25BF\">"))) << Page().toStdString();
}

// The base tab carries class cheadat. The detail tab is present because 好 has detail text. The
// vocabulary link passes the ziInfo id, title and pinyin ('1','好','hao'), and "/images" in the
// stored text becomes Images().
TEST_F(ZiFrameTest, JibenPageOfACharacterIsEveryPieceInOrder) {
  FZi->ViewJibenChar(QStringLiteral("好"));
  const QString expected =
      EntryHeadFound() + QStringLiteral("   <div class=\"box_head\"><div class=\"box_title\">") +
      QStringLiteral("\t<h2><b>好</b></h2>") + NamesLink() + WordLinks(QStringLiteral("好")) +
      QStringLiteral("\t\t</div>        </div>") + QStringLiteral(" <div class=\"box_content\">") +
      QStringLiteral(" <div class=\"content_head\">") +
      QStringLiteral("<a title=\"好的基本解释\" class=\"cheadat\" href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewZiTitle('好')\">基本解释</a>") +
      QStringLiteral(" <a title=\"好的详细解释\" href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewZiXiangxi('好')\">详细解释</a>\t") +
      kBodyStart +
      QStringLiteral("<p><a href=\"javascript:void(0);\" onclick=\"window.external.DoViewZiInclude('1','好','hao')\" "
                     "title='好' class=\"bwladd\">加入生词本</a></p><p><b>拼音</b>：hǎo　hào</p><p><img src=\"") +
      Images() + QStringLiteral("/zi/hao.png\"> 女子</p>") + kPageEnd;
  EXPECT_EQ(Page(), expected);
  // A found ViewJibenChar lookup is recorded, so the list now holds exactly one caption.
  EXPECT_EQ(Captions(FList), QStringList{QStringLiteral("好")});
}

// A history that cannot be written (a read-only database) does not stop the lookup: the page
// shows, the entry stays in the list, and the failure is reported once, not at every lookup.
TEST_F(ZiFrameTest, AHistoryThatCannotBeSavedStillShowsThePageAndIsReportedOnce) {
  // The trigger aborts every insert into ZiHistory while reads keep working, which behaves like a
  // read-only store for the history table alone.
  Sql(QStringLiteral("CREATE TRIGGER ro BEFORE INSERT ON ZiHistory "
                     "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END;"));
  // Collects every message box the frame raises during the two lookups.
  std::vector<TMessageBoxInfo> boxes;
  // The answerer returns Ok at once, so no dialog blocks the test.
  SetMessageBoxAnswererForTesting([&boxes](const TMessageBoxInfo& AInfo) {
    boxes.push_back(AInfo);
    return QMessageBox::Ok;
  });
  // Two different characters mean two inserts, so two failures are attempted.
  for (const QString& ch : {QStringLiteral("好"), QStringLiteral("长")}) {
    // A failed history write must not escape the view call as an exception.
    EXPECT_NO_THROW(FZi->ViewJibenChar(ch));
    EXPECT_TRUE(Page().contains(QStringLiteral("<h2><b>") + ch + QStringLiteral("</b></h2>")))
        << ch.toStdString();
  }
  // Runs the event loop so that any report queued for later is delivered before the boxes are
  // counted.
  Pump(200);
  // Cleared here because the lambda refers to boxes, which goes out of scope at the end of the
  // test.
  SetMessageBoxAnswererForTesting({});
  // The in-memory list keeps both entries even though neither reached the table.
  EXPECT_EQ(Captions(FList), (QStringList{QStringLiteral("好"), QStringLiteral("长")}));
  // Both inserts were aborted by the trigger, so nothing was stored.
  EXPECT_TRUE(StoredTitles(QStringLiteral("ZiHistory")).isEmpty());
  // Two failing writes must produce exactly one report.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("attempt to write a readonly database")))
      << boxes[0].Text.toStdString();
}

// 长 has no detail text, so the page has no detail tab, and its body is just the stored pinyin
// paragraph.
TEST_F(ZiFrameTest, JibenPageWithoutDetailHasNoDetailTab) {
  FZi->ViewJibenChar(QStringLiteral("长"));
  EXPECT_TRUE(InOrder(Page(), {QStringLiteral("<a title=\"长的基本解释\" class=\"cheadat\""),
                               QStringLiteral("基本解释</a>") + kBodyStart +
                                   QStringLiteral("<p><b>拼音</b>：cháng　zhǎng</p>") + kPageEnd}));
  EXPECT_FALSE(Page().contains(QStringLiteral("详细解释")));
}

TEST_F(ZiFrameTest, PictureCharacterShowsItsPictureAndStaysOutOfTheHistory) {
  // The header shows the e001.png picture instead of text, and the word links are left out; the
  // base tab's onclick passes ''.
  FZi->ViewJibenChar(QString());  // the picture character's title is empty
  const QString expected =
      EntryHeadFound() + QStringLiteral("   <div class=\"box_head\"><div class=\"box_title\">") +
      QStringLiteral("\t<h2><b><img width=\"25\" height=\"25\" border=\"0\" src=\"") +
      DataUrlOf(QStringLiteral("images/zi/e001.png")) + QStringLiteral("\"></b></h2>") + NamesLink() +
      QStringLiteral("       </div>") + QStringLiteral(" <div class=\"box_content\">") +
      QStringLiteral(" <div class=\"content_head\">") +
      QStringLiteral("<a title=\"的基本解释\" class=\"cheadat\" href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewZiTitle('')\">基本解释</a>") +
      kBodyStart + QStringLiteral("<p>图片字</p>") + kPageEnd;
  EXPECT_EQ(Page(), expected);
  // Empty text is never recorded (see TextOverloadsSkipEmptyTextAndCarryTheKey), so the picture
  // character stays out of both the history and the list.
  EXPECT_EQ(FZi->History().Count(), 0);
  EXPECT_EQ(FList.count(), 0);
}

TEST_F(ZiFrameTest, MissingCharacterGivesTheNoResultPageOnEveryEntryView) {
  // Text holding <, &, ', ", a backslash and a newline, with no matching row. HTML escaping gives
  // &lt; &amp; &#39; &quot;, while the backslash and the newline pass through unchanged.
  const QString text = QStringLiteral("<&'\"\\\n");
  const QString expected =
      EntryHeadNone() + NoResultPieces(QStringLiteral("&lt;&amp;&#39;&quot;\\\n"));
  // All three entry views must produce the identical no-result page for the same missing text.
  FZi->ViewJibenChar(text);
  EXPECT_EQ(Page(), expected);
  FZi->ViewXiangxiChar(text);
  EXPECT_EQ(Page(), expected);
  FZi->ViewKangxiChar(text);
  EXPECT_EQ(Page(), expected);
  // Lookups that find nothing are never recorded.
  EXPECT_EQ(FZi->History().Count(), 0);
}

// In the detail view cheadat moves to the detail tab. The base tab keeps the exact spacing
// title="..."href with no space in between, and this expectation fixes that spacing. The stored
// detail HTML forms the body.
TEST_F(ZiFrameTest, XiangxiPageMarksTheDetailTabAndShowsTheDetail) {
  FZi->ViewXiangxiChar(QStringLiteral("好"));
  const QString expected =
      EntryHeadFound() + QStringLiteral("   <div class=\"box_head\"><div class=\"box_title\">") +
      QStringLiteral("\t<h2><b>好</b></h2>") + NamesLink() + WordLinks(QStringLiteral("好")) +
      QStringLiteral("\t\t</div>        </div>") + QStringLiteral(" <div class=\"box_content\">") +
      QStringLiteral(" <div class=\"content_head\">") +
      QStringLiteral("<a title=\"好的基本解释\"href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewZiTitle('好')\">基本解释</a>") +
      QStringLiteral(" <a title=\"好的详细解释\"  class=\"cheadat\" href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewZiXiangxi('好')\">详细解释</a>\t") +
      kBodyStart +
      QStringLiteral("<h3>“好”的词语</h3><dl><dt><a title=\"好人\" href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewCiXiangxi('好人')\">好人</a> hǎo rén</dt><dd>品行好的人。</dd></dl>") +
      kPageEnd;
  EXPECT_EQ(Page(), expected);
  // ViewXiangxiChar does not record history; only ViewJibenChar does.
  EXPECT_EQ(FZi->History().Count(), 0);
}

// With no detail text the page ends right after the base tab, with an empty body between
// kBodyStart and kPageEnd.
TEST_F(ZiFrameTest, XiangxiPageWithoutDetailHasNoTabAndAnEmptyBody) {
  FZi->ViewXiangxiChar(QStringLiteral("长"));
  EXPECT_TRUE(Page().endsWith(QStringLiteral("onclick=\"window.external.DoViewZiTitle('长')\">基本解释</a>") +
                              kBodyStart + kPageEnd));
  EXPECT_FALSE(Page().contains(QStringLiteral("详细解释")));
}

// Both tabs are shown, neither is marked with cheadat, the body is empty, and nothing is recorded.
TEST_F(ZiFrameTest, KangxiPageMarksNoTabAndHasAnEmptyBody) {
  FZi->ViewKangxiChar(QStringLiteral("好"));
  EXPECT_TRUE(InOrder(Page(), {EntryHeadFound(), QStringLiteral("\t<h2><b>好</b></h2>"), NamesLink(),
                               WordLinks(QStringLiteral("好")),
                               QStringLiteral("<a title=\"好的基本解释\"href=\"javascript:void(0);\" "
                                              "onclick=\"window.external.DoViewZiTitle('好')\">基本解释</a>"
                                              " <a title=\"好的详细解释\"  href=\"javascript:void(0);\" "
                                              "onclick=\"window.external.DoViewZiXiangxi('好')\">详细解释</a>\t") +
                                   kBodyStart + kPageEnd}));
  EXPECT_TRUE(Page().endsWith(kBodyStart + kPageEnd));
  EXPECT_FALSE(Page().contains(QStringLiteral("cheadat")));
  EXPECT_EQ(FZi->History().Count(), 0);
}

// The first box lists the syllables that start with the query's first letter, and the second lists
// the characters with that pinyin. ha, hao, hai is not alphabetical, so the order comes from the
// query results and not from sorting.
TEST_F(ZiFrameTest, PinyinPageListsSyllablesThenCharactersInQueryOrder) {
  FZi->ViewPinyin(QStringLiteral("hao"));
  // A syllable link calls DoViewZiPinyins and is padded by two spaces on each side.
  const auto syllable = [](const QString& P) {
    return QStringLiteral("  <a title=\"%1\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewZiPinyins('%1')\">%1</a>  ")
        .arg(P);
  };
  // A character link has two spaces before ">". The picture character instead gets its own markup
  // with an image and the spacing " >".
  const auto zi = [](const QString& C) {
    return QStringLiteral("<a title=\"%1\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewZiTitle('%1')\"  >%1</a>")
        .arg(C);
  };
  // The pinyin page has its own head: the title comes before the stylesheet link, and the spacing
  // differs from kEntryStart.
  const QString expected =
      QStringLiteral(
          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> <html "
          "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
          "content=\"text/html; charset=utf-8\" /><title>无标题文档</title><link type=\"text/css\" "
          "rel=\"stylesheet\" href=\"") +
      DataUrlOf(QStringLiteral("css/soft.css")) + QStringLiteral("\" ></head><body>") +
      QStringLiteral("<div class=\"box\">    <div class=\"box_content\">         <div style=\"clear:both\">"
                     "\t\t<div class=\"box_head\">      <div class=\"box_title\"><h2>首字母是<b>h</b>的拼音</h2></div>"
                     "      </div>       <div class=\"article_detail\">"
                     "         <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">") +
      syllable(QStringLiteral("ha")) + syllable(QStringLiteral("hao")) + syllable(QStringLiteral("hai")) +
      QStringLiteral("  <div style=\"clear: both;\"></div>        </div></div>\t</div>    </div></div>") +
      QStringLiteral("    <div class=\"box\"><a name=\"a\"></a>   <div class=\"box_head\">"
                     "<div class=\"box_title\"><h2>拼音是<b>hao</b>的汉字</h2></div><div class=\"box_more\"></div>"
                     "      <div style=\"clear:both\"></div>      </div>    <div class=\"box_content\">"
                     "            <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">") +
      zi(QStringLiteral("好")) +
      QStringLiteral("<a title=\"\"  href=\"javascript:void(0);\" onclick=\"window.external.DoViewZiTitle('')\" >"
                     "<img height=\"25\" border=\"0\" width=\"25\" src=\"") +
      DataUrlOf(QStringLiteral("images/zi/e001.png")) + QStringLiteral("\"></a>") + zi(QStringLiteral("号")) +
      QStringLiteral("<div style=\"clear: both;\"></div>  </div>     </div>    </div> </body></html>");
  EXPECT_EQ(Page(), expected);
  EXPECT_EQ(FZi->History().Count(), 0);
}

// "ha" yields syllables but no characters, so the page ends with a no-result panel. Its spacing
// differs from NoResultPieces, which is why the expected text is written out in full here.
TEST_F(ZiFrameTest, PinyinPageWithoutCharactersEndsInTheNoResultPanel) {
  FZi->ViewPinyin(QStringLiteral("ha"));
  EXPECT_TRUE(InOrder(Page(), {QStringLiteral("首字母是<b>h</b>的拼音"), QStringLiteral("DoViewZiPinyins('hai')")}));
  EXPECT_TRUE(Page().endsWith(
      QStringLiteral("    </div></div>") +
      QStringLiteral(" <div class=\"box\"> <div class=\"box_head\"> <div class=\"box_title\">") +
      QStringLiteral("<h2>拼音是<b>ha</b>的汉字</h2></div>") +
      QStringLiteral(" <div class=\"box_more\"><a href=\"#\"></a></div>  <div style=\"clear:both\"></div>  </div>") +
      QStringLiteral("  <div class=\"box_content\">   <ul class=\"common2w\"> <h2><b>对不起，没有搜索到相关内容</b></h2>") +
      QStringLiteral("  <div style=\"clear:both;\"></div> </ul> <div style=\"border-top:2px solid #E3F1FF;\"></div>") +
      QStringLiteral("  </div>   </div></body></html>")));
}

// The headers echo the query as typed ("H", "HAO"), yet lowercase syllables and characters are
// still found.
TEST_F(ZiFrameTest, PinyinPageTakesUpperCaseAndAnInitialWithoutSyllables) {
  FZi->ViewPinyin(QStringLiteral("HAO"));
  EXPECT_TRUE(InOrder(Page(), {QStringLiteral("首字母是<b>H</b>的拼音"), QStringLiteral("DoViewZiPinyins('hai')"),
                               QStringLiteral("拼音是<b>HAO</b>的汉字"), QStringLiteral(">号</a>")}));
  // "x" yields no syllables: the syllable box is still emitted, empty, followed by the no-result
  // panel.
  FZi->ViewPinyin(QStringLiteral("x"));
  EXPECT_TRUE(InOrder(Page(), {QStringLiteral("padding: 10px;\">  <div style=\"clear: both;\"></div>"),
                               QStringLiteral("拼音是<b>x</b>的汉字"), QStringLiteral("对不起")}));
}

// Without pinyin queries the view throws instead of showing a page.
TEST_F(ZiFrameTest, PinyinViewNeedsThePinyinQueries) {
  FZi->SetPinyinDAL(nullptr);
  EXPECT_THROW(FZi->ViewPinyin(QStringLiteral("hao")), EMervoliteError);
}

// Row 9 is given the odd text as its title. SQL doubles the quote and char(10) supplies the
// newline, so the detail page is found and every place where the title appears can be checked.
TEST_F(ZiFrameTest, LookedUpTextIsEscapedInEveryPlace) {
  const QString odd = QStringLiteral("<b>&'\"\\\n");
  Sql(QStringLiteral("INSERT INTO ziInfo (id, title, pinyin, bihua) VALUES (9, '<b>&''\"\\' || char(10), 'x', '1');"
                     "INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES (9, 'j', 'x');"));
  FZi->ViewXiangxiChar(odd);
  // Escaping for HTML text and attributes.
  const QString text = QStringLiteral("&lt;b&gt;&amp;&#39;&quot;\\\n");
  // Escaping inside the single-quoted JavaScript of onclick: first escaped for JavaScript ('
  // becomes \', a backslash becomes \\, a newline becomes \n), then for HTML, so ' ends up as
  // \&#39;. The " needs no JavaScript escape and only becomes &quot;.
  const QString js = QStringLiteral("&lt;b&gt;&amp;\\&#39;&quot;\\\\\\n");
  EXPECT_TRUE(InOrder(Page(),
                      {QStringLiteral("\t<h2><b>%1</b></h2>").arg(text),
                       QStringLiteral("<a title=\"%1的词语\"  href=\"javascript:void(0);\" "
                                      "onclick=\"window.external.DoViewCiInclude('%2')\">【%1的词语】</a>")
                           .arg(text, js),
                       QStringLiteral("<a title=\"%1的成语\" href=\"javascript:void(0);\" "
                                      "onclick=\"window.external.DoViewChengyuInclude('%2')\">【%1的成语】</a>")
                           .arg(text, js),
                       QStringLiteral("<a title=\"%1的基本解释\"href=\"javascript:void(0);\" "
                                      "onclick=\"window.external.DoViewZiTitle('%2')\">")
                           .arg(text, js),
                       QStringLiteral(" <a title=\"%1的详细解释\"  class=\"cheadat\" href=\"javascript:void(0);\" "
                                      "onclick=\"window.external.DoViewZiXiangxi('%2')\">")
                           .arg(text, js)}));
}

// The basic page keeps the wait cursor up while its page loads; the other views do not.
TEST_F(ZiFrameTest, OnlyTheBasicPageShowsTheBusyCursorWhileLoading) {
  // Holds the cursor shape seen when the page finishes loading; it stays empty if no load
  // finishes.
  std::optional<Qt::CursorShape> seen;
  // The override cursor is read at the moment loadFinished fires, which is when the view either
  // still holds or has already released it.
  QObject::connect(&FBrowser, &QWebEngineView::loadFinished, &FBrowser, [&seen](bool) {
    const QCursor* c = QGuiApplication::overrideCursor();
    seen = c ? c->shape() : Qt::ArrowCursor;
  });
  // Each case calls one view through a member pointer and names the cursor expected during the
  // load.
  const struct {
    const char* Name;
    void (TZiFrame::*View)(const QString&);
    QString Text;
    Qt::CursorShape Expected;
  } cases[] = {
      {"jiben", &TZiFrame::ViewJibenChar, QStringLiteral("好"), Qt::WaitCursor},
      {"jiben_no_result", &TZiFrame::ViewJibenChar, QStringLiteral("无"), Qt::WaitCursor},
      {"xiangxi", &TZiFrame::ViewXiangxiChar, QStringLiteral("好"), Qt::ArrowCursor},
      {"kangxi", &TZiFrame::ViewKangxiChar, QStringLiteral("好"), Qt::ArrowCursor},
      {"pinyin", &TZiFrame::ViewPinyin, QStringLiteral("hao"), Qt::ArrowCursor},
  };
  // seen is reset for each case, so a value left over from the previous case cannot pass.
  for (const auto& c : cases) {
    // Labels any failure with the name of the case.
    SCOPED_TRACE(c.Name);
    seen.reset();
    (FZi.get()->*c.View)(c.Text);
    // No event loop runs after the call, so a value here shows that the view waits for
    // loadFinished before it returns.
    ASSERT_TRUE(seen.has_value());
    // Only the two ViewJibenChar cases, found and not found, expect the wait cursor.
    EXPECT_EQ(*seen, c.Expected);
    // Every view must remove its override cursor before returning.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// Dropping ziInfo_Data makes the queries of both views fail.
TEST_F(ZiFrameTest, FailingQueryPropagatesAndRestoresTheCursor) {
  Sql(QStringLiteral("DROP TABLE ziInfo_Data;"));
  // The database error propagates out of the view instead of being swallowed.
  EXPECT_THROW(FZi->ViewJibenChar(QStringLiteral("好")), EDatabaseError);
  // The override cursor is removed even when the view exits by throwing.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_THROW(FZi->ViewXiangxiChar(QStringLiteral("好")), EDatabaseError);
  // A failed lookup records nothing and shows no page.
  EXPECT_EQ(FZi->History().Count(), 0);
  EXPECT_TRUE(FBrowser.LastPage().isEmpty());
}

// ---- The rewrite of stored character HTML ------------------------------------------------

struct RewriteCase {
  // Used as the test name suffix, so it must be a valid gtest identifier.
  const char* Name;
  // Stored jiben HTML of row 7; its quotes are doubled before it goes into the SQL.
  QString Jiben;
  QString Expected;  // %IMG% stands for the local picture folder, as written in the page
};

// Runs the same lookup once for each RewriteCase below.
class ZiRewrite : public ZiFrameTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(ZiRewrite, StoredHtmlIsRewrittenForLocalDisplay) {
  const RewriteCase& c = GetParam();
  Sql(QStringLiteral("INSERT INTO ziInfo (id, title, pinyin, bihua) VALUES (7, 'R', 'r''1\\', '1');"
                     "INSERT INTO ziInfo_Data (id, jiben) VALUES (7, '%1');")
          .arg(QString(c.Jiben).replace(u'\'', QStringLiteral("''"))));
  FZi->ViewJibenChar(QStringLiteral("R"));
  QString expected = c.Expected;
  // Substituted at run time because the folder address depends on the application directory.
  expected.replace(QStringLiteral("%IMG%"), Images());
  EXPECT_TRUE(Page().endsWith(kBodyStart + expected + kPageEnd)) << Page().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZiRewrite,
    ::testing::Values(
        RewriteCase{"root_relative_picture", QStringLiteral("<img src=\"/images/zi/a.gif\">"),
                    QStringLiteral("<img src=\"%IMG%/zi/a.gif\">")},
        RewriteCase{"single_quoted_with_spaces", QStringLiteral("<img src='/ images/a.gif' alt=x>"),
                    QStringLiteral("<img src='%IMG%/a.gif' alt=x>")},
        RewriteCase{"every_picture", QStringLiteral("<img src=/images/1.gif><img src=\"/images/2.gif\">"),
                    QStringLiteral("<img src=%IMG%/1.gif><img src=\"%IMG%/2.gif\">")},
        RewriteCase{"src_without_images_untouched", QStringLiteral("<img src=\"pic/a.gif\"> 字"),
                    QStringLiteral("<img src=\"pic/a.gif\"> 字")},
        RewriteCase{"shortest_group_reaches_the_next_images",
                    QStringLiteral("<img src=\"a.gif\"><img src=\"/images/b.gif\">"),
                    QStringLiteral("<img src=\"a.gif\"><img src=\"%IMG%/b.gif\">")},
        RewriteCase{"case_sensitive", QStringLiteral("<img SRC=\"/images/a.gif\"><img src=\"/IMAGES/b.gif\">"),
                    QStringLiteral("<img SRC=\"/images/a.gif\"><img src=\"/IMAGES/b.gif\">")},
        RewriteCase{"vocabulary_link_keeps_its_title",
                    QStringLiteral("<a href=\"#\" onclick=\"old()\" title='加入“R”' class=\"bwladd\">加入生词本</a>"),
                    QStringLiteral("<a href=\"javascript:void(0);\" "
                                   "onclick=\"window.external.DoViewZiInclude('7','R','r\\&#39;1\\\\')\" "
                                   "title='加入“R”' class=\"bwladd\">加入生词本</a>")},
        RewriteCase{"every_vocabulary_link",
                    QStringLiteral("<a href=a title='1' class=\"bwladd\">x</a><a href=b title='2' class=\"bwladd\">y</a>"),
                    QStringLiteral("<a href=\"javascript:void(0);\" onclick=\"window.external.DoViewZiInclude('7','R','r\\&#39;1\\\\')\" title='1' class=\"bwladd\">x</a>"
                                   "<a href=\"javascript:void(0);\" onclick=\"window.external.DoViewZiInclude('7','R','r\\&#39;1\\\\')\" title='2' class=\"bwladd\">y</a>")},
        RewriteCase{"other_links_untouched", QStringLiteral("<a href=\"x\" title='t' class=\"other\">t</a>"),
                    QStringLiteral("<a href=\"x\" title='t' class=\"other\">t</a>")}),
    [](const ::testing::TestParamInfo<RewriteCase>& AInfo) { return std::string(AInfo.param.Name); });

// An application directory with characters that are syntax elsewhere stays as it is.
TEST(ZiRewriteOddDir, ApplicationDirectoryIsInsertedLiterally) {
  // The directory name contains &, ', a backslash, $1 and $&, characters with meaning in HTML,
  // URLs and replacement strings.
  TTestAppDir base;
  const QString odd = base.Path() + QStringLiteral("x&y'z\\1$1$&/");
  ASSERT_TRUE(QDir().mkpath(odd));
  // Makes the odd directory the application directory, so the stylesheet and picture addresses are
  // built from it.
  SetAppDirForTesting(odd);
  // The database goes into that directory under the name Mervolite.db.
  ExecSqlFile(odd + QStringLiteral("Mervolite.db"), SchemaSql() + FixtureSql());
  TSqlConnection con(odd + QStringLiteral("Mervolite.db"));
  QListWidget list;
  TWebBrowser browser;
  TZiFrame zi(nullptr, &list, &browser, con);
  zi.ViewJibenChar(QStringLiteral("好"));
  const QString page = QString::fromUtf8(browser.LastPage());
  // The base path may contain spaces, which the file address encodes as %20.
  const QString dir = QString(base.Path()).replace(u' ', QStringLiteral("%20"));
  // The path appears literally apart from URL and HTML escaping: & becomes &amp;, ' becomes &#39;,
  // the backslash becomes %5C, and $1$ stays as it is.
  EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"file://") + dir +
                            QStringLiteral("x&amp;y&#39;z%5C1$1$&amp;/Data/images/zi/hao.png\">")))
      << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"file://") + dir +
                            QStringLiteral("x&amp;y&#39;z%5C1$1$&amp;/Data/css/soft.css\" >")));
}

// ---- The character view history -----------------------------------------------------------

TEST_F(ZiFrameTest, SameCharacterTwiceInARowIsRecordedOnce) {
  // Viewing the same character twice must record it only once.
  FZi->ViewJibenChar(QStringLiteral("好"));
  FZi->ViewJibenChar(QStringLiteral("好"));
  EXPECT_EQ(Captions(FList), QStringList{QStringLiteral("好")});
  EXPECT_EQ(StoredTitles(QStringLiteral("ZiHistory")), QStringList{QStringLiteral("好")});
}

// Only the newest entry is compared with the new one, so 好, 长, 好 keeps the repeated 好.
TEST_F(ZiFrameTest, OnlyTheNewestEntryIsComparedSoABAIsThreeEntries) {
  FZi->ViewJibenChar(QStringLiteral("好"));
  FZi->ViewJibenChar(QStringLiteral("长"));
  FZi->ViewJibenChar(QStringLiteral("好"));
  const QStringList expected{QStringLiteral("好"), QStringLiteral("长"), QStringLiteral("好")};
  EXPECT_EQ(Captions(FList), expected);
  EXPECT_EQ(StoredTitles(QStringLiteral("ZiHistory")), expected);
  // ID holds the ziInfo id of the looked-up character: 好 is 1 and 长 is 2, the same id that the
  // vocabulary link passes.
  EXPECT_EQ(FZi->History().Items(0)->ID(), 1);
  EXPECT_EQ(FZi->History().Items(1)->ID(), 2);
}

// 51 entries are kept, but once a 52nd arrives while the count is 51, t1..t11 are dropped: the 40
// entries t12..t51 plus new gives 41.
TEST_F(ZiFrameTest, FiftyPlusOneKeepsAllAndFiftyOnePlusOneCutsToFortyOne) {
  for (int i = 1; i <= 50; ++i) FZi->AddViewHistory(QStringLiteral("t%1").arg(i));
  ASSERT_EQ(FZi->History().Count(), 50);
  FZi->AddViewHistory(QStringLiteral("t51"));
  EXPECT_EQ(FZi->History().Count(), 51);
  FZi->AddViewHistory(QStringLiteral("new"));
  ASSERT_EQ(FZi->History().Count(), 41);
  EXPECT_EQ(FZi->History().Items(0)->Title(), QStringLiteral("t12"));
  EXPECT_EQ(FZi->History().Items(40)->Title(), QStringLiteral("new"));
  // The list and the stored table are cut in step with the in-memory history.
  EXPECT_EQ(FList.count(), 41);
  EXPECT_EQ(StoredTitles(QStringLiteral("ZiHistory")).size(), 41);
  EXPECT_EQ(StoredTitles(QStringLiteral("ZiHistory")).first(), QStringLiteral("t12"));
}

// Both overloads ignore empty text, whether or not a key is given.
TEST_F(ZiFrameTest, TextOverloadsSkipEmptyTextAndCarryTheKey) {
  FZi->AddViewHistory(QString());
  FZi->AddViewHistory(QString(), QStringLiteral("md5"));
  EXPECT_EQ(FZi->History().Count(), 0);
  FZi->AddViewHistory(QStringLiteral("好"), QStringLiteral("597D"));
  // This repeats the newest title without a key and is not added; the key of the entry already
  // stored survives.
  FZi->AddViewHistory(QStringLiteral("好"));  // same title as the newest
  ASSERT_EQ(FZi->History().Count(), 1);
  // The text overloads record ID 0, not a ziInfo id.
  EXPECT_EQ(FZi->History().Items(0)->ID(), 0);
  EXPECT_EQ(FZi->History().Items(0)->Unicode(), QStringLiteral("597D"));
  // The key is the entry's Unicode and is also placed on the list item under kSubItemRole.
  EXPECT_EQ(FList.item(0)->data(kSubItemRole).toString(), QStringLiteral("597D"));
}

TEST_F(ZiFrameTest, ClearEmptiesListAndStoreAndTheNextStartLoadsNothing) {
  FZi->ViewJibenChar(QStringLiteral("好"));
  FZi->ViewJibenChar(QStringLiteral("长"));
  // Clears the in-memory history, the list and the ZiHistory table together.
  FZi->ClearViewHistory();
  EXPECT_EQ(FZi->History().Count(), 0);
  EXPECT_EQ(FList.count(), 0);
  EXPECT_TRUE(StoredTitles(QStringLiteral("ZiHistory")).isEmpty());
  // Destroys the frame first so that a new one is built from the now empty table.
  FZi.reset();
  // A leftover item shows that construction clears the list rather than appending to it.
  FList.addItem(QStringLiteral("stale"));
  FZi = std::make_unique<TZiFrame>(nullptr, &FList, &FBrowser, FCon);
  EXPECT_EQ(FZi->History().Count(), 0);
  EXPECT_EQ(FList.count(), 0);
}

// History stored before construction is loaded into the list.
TEST_F(ZiFrameTest, ConstructionLoadsTheStoredHistoryIntoTheList) {
  FZi.reset();
  // The rows are inserted with iid 1 before iid 0, yet the list shows 好 then 长, so the load
  // follows iid and not insertion order.
  Sql(QStringLiteral("INSERT INTO ZiHistory (iid, id, title, Pic_Url, unicode) VALUES "
                     "(1, 2, '长', '', ''), (0, 1, '好', '', 'k');"));
  FZi = std::make_unique<TZiFrame>(nullptr, &FList, &FBrowser, FCon);
  EXPECT_EQ(Captions(FList), (QStringList{QStringLiteral("好"), QStringLiteral("长")}));
  // The unicode column ends up on the list item under kSubItemRole.
  EXPECT_EQ(FList.item(0)->data(kSubItemRole).toString(), QStringLiteral("k"));
  EXPECT_TRUE(FBrowser.LastPage().isEmpty());  // construction does not navigate
  // Ready state 0 confirms that the browser was never asked to load anything.
  EXPECT_EQ(FBrowser.ReadyState(), 0);
}

// The connection uses other.db, and the test expects no Mervolite.db to be created in the
// directory; history then lives in memory only.
TEST(ZiFrameNoDatabase, HistoryStartsEmptyAndIsKeptInMemoryOnly) {
  TTestAppDir dir;
  const QString elsewhere = dir.File(QStringLiteral("other.db"));
  ExecSqlFile(elsewhere, SchemaSql() + FixtureSql());
  TSqlConnection con(elsewhere);
  QListWidget list;
  list.addItem(QStringLiteral("stale"));
  TWebBrowser browser;
  TZiFrame zi(nullptr, &list, &browser, con);
  // Construction still clears the stale item even though nothing is loaded.
  EXPECT_EQ(list.count(), 0);
  zi.ViewJibenChar(QStringLiteral("好"));
  EXPECT_EQ(zi.History().Count(), 1);
  EXPECT_EQ(list.count(), 1);
  // Recording the lookup did not create a Mervolite.db file.
  EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("Mervolite.db"))));
}

}  // namespace
