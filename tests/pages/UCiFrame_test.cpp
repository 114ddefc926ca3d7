// The word page controller: search list, detailed page, pinyin page, and the word history.
#include <gtest/gtest.h>

#include "PagesTestSupport.h"
#include "UCiFrame.h"

namespace {

class CiFrameTest : public TPagesTest {
 protected:
  // As in the idiom fixture, the frame gets the base fixture's list, browser and connection, and
  // then the pinyin DAL.
  CiFrameTest() : FCi(std::make_unique<TCiFrame>(nullptr, &FList, &FBrowser, FCon)) {
    FCi->SetPinyinDAL(FPinyinDAL.get());
  }
  // Expected head with a title parameter: 词解释 for the search and detail pages, 词拼音 for the pinyin
  // page.
  QString ListHead(const QString& ATitle) const {
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> <html "
               "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
               "content=\"text/html; charset=utf-8\" /><title>") +
           ATitle + QStringLiteral("</title><link type=\"text/css\" rel=\"stylesheet\" href=\"") +
           DataUrlOf(QStringLiteral("css/soft.css")) + QStringLiteral("\" ></head><body>");
  }
  // Whole expected no-result block. AHeading must include the closing </div> of box_title, as
  // every caller's heading does.
  static QString NoResult(const QString& AHeading) {
    return QStringLiteral("<div class=\"box\"> <div class=\"box_head\">  <div class=\"box_title\">") +
           AHeading +
           QStringLiteral("<div class=\"box_more\"><a href=\"#\"></a></div> <div style=\"clear:both\"></div> </div>"
                          " <div class=\"box_content\"> <ul class=\"common2w\">"
                          " <h2><b>对不起，没有搜索到相关内容</b></h2> <div style=\"clear:both;\"></div> </ul>"
                          "<div style=\"border-top:2px solid #E3F1FF;\"></div>"
                          " </div>  </div></body></html>");
  }
  // Separate arguments for the title attribute, the call argument and the link text, because the
  // call argument is escaped differently. The multi-argument arg fills all three in one pass, so a
  // value that itself holds a percent marker is not substituted again.
  static QString SearchItem(const QString& A, const QString& AJs, const QString& AText) {
    return QStringLiteral("<li><a title=\"%1\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewCiXiangxi('%2')\">%3</a></li>")
        .arg(A, AJs, AText);
  }

  std::unique_ptr<TCiFrame> FCi;
};

// 好 matches anywhere in a title, so 美好 and 好人好事 are listed as well, in the order 好人, 好事, 美好, 好人好事.
// The found heading reads 包含…词语 without 的, while the no-result heading has it.
TEST_F(CiFrameTest, SearchListsEveryWordContainingTheText) {
  FCi->ViewSearchTitle(QStringLiteral("好"));
  const QString expected =
      ListHead(QStringLiteral("词解释")) +
      QStringLiteral("<div class=\"box\">     <div class=\"box_head\">      <div class=\"box_title\">"
                     "<h2>包含<b>好</b>词语</h2></div> <div class=\"box_more\"><a href=\"#\"></a></div>"
                     " <div style=\"clear:both\"></div> </div> <div class=\"box_content\"> <ul class=\"common2w\">") +
      SearchItem(QStringLiteral("好人"), QStringLiteral("好人"), QStringLiteral("好人")) +
      SearchItem(QStringLiteral("好事"), QStringLiteral("好事"), QStringLiteral("好事")) +
      SearchItem(QStringLiteral("美好"), QStringLiteral("美好"), QStringLiteral("美好")) +
      SearchItem(QStringLiteral("好人好事"), QStringLiteral("好人好事"), QStringLiteral("好人好事")) +
      QStringLiteral(" <div style=\" Clear: both;\"></div></ul> <div style=\"border-top:2px solid #E3F1FF;\">"
                     " </div> </div> </div></body></html>");
  EXPECT_EQ(Page(), expected);
}

// In the heading text <, &, ' and " become entities, while the backslash and the line break pass
// through unchanged.
TEST_F(CiFrameTest, SearchWithoutMatchesGivesTheNoResultBlock) {
  FCi->ViewSearchTitle(QStringLiteral("<&'\"\\\n"));
  EXPECT_EQ(Page(), ListHead(QStringLiteral("词解释")) +
                        NoResult(QStringLiteral("<h2>包含<b>&lt;&amp;&#39;&quot;\\\n</b>的词语</h2></div>")));
}

TEST_F(CiFrameTest, SearchEscapesTitlesThreeWays) {
  // The SQL doubled apostrophe is one apostrophe, so the stored title is a<'\"& followed by CR and
  // LF. The ciInfo_Data row gives the word a data entry as well.
  Sql(QStringLiteral("INSERT INTO ciInfo (id, title, pinyin) VALUES (20, 'a<''\\\"&' || char(13) || char(10), 'a');"
                     "INSERT INTO ciInfo_Data (id) VALUES (20);"));
  FCi->ViewSearchTitle(QStringLiteral("a<"));
  // The title and link text escape < ' " & and keep the raw CR LF. The call argument also doubles
  // the backslash, puts a backslash before &#39; and turns CR and LF into the two-character forms
  // \r and \n.
  EXPECT_TRUE(InOrder(Page(), {QStringLiteral("<h2>包含<b>a&lt;</b>词语</h2>"),
                               SearchItem(QStringLiteral("a&lt;&#39;\\&quot;&amp;\r\n"),
                                          QStringLiteral("a&lt;\\&#39;\\\\&quot;&amp;\\r\\n"),
                                          QStringLiteral("a&lt;&#39;\\&quot;&amp;\r\n"))}));
}

// The basic tab is unfocused and calls DoViewCiTitle, and the detail tab is marked cheadat. The
// content shows the title, the pinyin and each detail item as an ordered-list entry. The page ends
// in </html> with no </body>.
TEST_F(CiFrameTest, XiangxiShowsBothTabsWithTheDetailMarked) {
  FCi->ViewXiangxi(QStringLiteral("好人"));
  EXPECT_EQ(Page(),
            ListHead(QStringLiteral("词解释")) +
                QStringLiteral("<div class=\"box\"><div class=\"content_head\">"
                               "<a id=\"t_jiben\" class=\"unfocus\" href=\"javascript:void(0);\" "
                               "onclick=\"window.external.DoViewCiTitle('好人')\">基本解释</a>"
                               "<a id=\"t_xiangxi\" class=\"cheadat\" href=\"javascript:void(0);\" "
                               "onclick=\"window.external.DoViewCiXiangxi('好人')\">详细解释</a></div>"
                               "<div class=\"box_content\"><h2><b>好人</b> hǎo rén</h2><ol><li>品行好的人。</li>"
                               "<li>身体健康的人。</li></ol></div></html>"));
}

// A word with a basic explanation but no detail stops after the basic tab link, with content_head
// still open.
TEST_F(CiFrameTest, XiangxiOfAWordWithoutDetailEndsAfterTheBasicTab) {
  FCi->ViewXiangxi(QStringLiteral("好人好事"));
  EXPECT_EQ(Page(), ListHead(QStringLiteral("词解释")) +
                        QStringLiteral("<div class=\"box\"><div class=\"content_head\">"
                                       "<a id=\"t_jiben\" class=\"unfocus\" href=\"javascript:void(0);\" "
                                       "onclick=\"window.external.DoViewCiTitle('好人好事')\">基本解释</a>"));
  FCi->ViewXiangxi(QStringLiteral("长城"));  // neither explanation
  // With neither explanation, only the opening of content_head follows the head.
  EXPECT_EQ(Page(), ListHead(QStringLiteral("词解释")) +
                        QStringLiteral("<div class=\"box\"><div class=\"content_head\">"));
}

TEST_F(CiFrameTest, XiangxiOfAnUnknownWordGivesTheNoResultBlock) {
  // The no-result heading for the detail view uses the 包含…的词语 form.
  FCi->ViewXiangxi(QStringLiteral("好"));  // a word title must match exactly
  EXPECT_EQ(Page(), ListHead(QStringLiteral("词解释")) +
                        NoResult(QStringLiteral("<h2>包含<b>好</b>的词语</h2></div>")));
}

// The pinyin page is titled 词拼音. Syllable links call DoViewCiPinyins and are padded with two
// spaces on each side. Word links call DoViewCiTitle, unlike search items, which call
// DoViewCiXiangxi.
TEST_F(CiFrameTest, PinyinPageListsSyllablesThenWords) {
  FCi->ViewPinyin(QStringLiteral("hao"));
  const auto syllable = [](const QString& P) {
    return QStringLiteral("  <a title=\"%1\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewCiPinyins('%1')\">%1</a>  ")
        .arg(P);
  };
  const auto word = [](const QString& W) {
    return QStringLiteral(" <li><a title=\"%1\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewCiTitle('%1')\">%1</a></li>")
        .arg(W);
  };
  EXPECT_EQ(Page(),
            ListHead(QStringLiteral("词拼音")) +
                QStringLiteral("<div class=\"box\">    <div class=\"box_content\">         <div style=\"clear:both\">"
                               "\t\t<div class=\"box_head\">      <div class=\"box_title\"><h2>首字母是<b>h</b>的拼音</h2></div>"
                               "      </div>       <div class=\"article_detail\">"
                               "         <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">") +
                syllable(QStringLiteral("ha")) + syllable(QStringLiteral("hao")) + syllable(QStringLiteral("hai")) +
                QStringLiteral("</div> <div style=\"clear: both;\"> </div> </div></div></div></div>"
                               "<div class=\"box\"><div class=\"box_head\"> <div class = \" box_title \"> "
                               "<h2>拼音是<b>hao</b> 的词语 </h2> </div> "
                               "    <div class=\"box_more\"><a href=\"#\"></a></div>   <div style=\"clear:both\"></div>"
                               "   </div><div class=\"box_content\">  <ul class=\"common6\">") +
                word(QStringLiteral("好人")) + word(QStringLiteral("好事")) + word(QStringLiteral("好人好事")) +
                QStringLiteral("<div style=\"clear:both;\"></div></ul></div></div></body> </html>"));
}

// When no word has the pinyin, the syllable panel still closes with its four divs and the
// no-result block follows with a 拼音包含 heading. InOrder confirms the ha and hai links come before
// that heading.
TEST_F(CiFrameTest, PinyinPageWithoutWordsEndsInTheNoResultBlock) {
  FCi->ViewPinyin(QStringLiteral("hai"));
  EXPECT_TRUE(Page().endsWith(QStringLiteral("</div></div></div></div>") +
                              NoResult(QStringLiteral("<h2>拼音包含<b>hai</b>的词语</h2></div>"))));
  EXPECT_TRUE(InOrder(Page(), {QStringLiteral("DoViewCiPinyins('ha')"), QStringLiteral("DoViewCiPinyins('hai')"),
                               QStringLiteral("拼音包含<b>hai</b>的词语")}));
}

// None of the three word views adds to the history, its list or its stored CiHistory titles.
TEST_F(CiFrameTest, ViewsNeverChangeTheWordHistory) {
  FCi->ViewSearchTitle(QStringLiteral("好"));
  FCi->ViewXiangxi(QStringLiteral("好人"));
  FCi->ViewPinyin(QStringLiteral("hao"));
  EXPECT_EQ(FCi->History().Count(), 0);
  EXPECT_EQ(FList.count(), 0);
  EXPECT_TRUE(StoredTitles(QStringLiteral("CiHistory")).isEmpty());
}

// An entry is dropped only when its title equals the newest entry's title. Trace: empty, empty
// gives [""]. Then 好人, 好人 gives ["", 好人], 美好 gives ["", 好人, 美好], and 好人 gives ["", 好人, 美好, 好人].
TEST_F(CiFrameTest, HistoryTakesEmptyTitlesButNotTwiceInARow) {
  FCi->AddViewHistory(QString());
  FCi->AddViewHistory(QString());
  EXPECT_EQ(StoredTitles(QStringLiteral("CiHistory")), QStringList{QString()});
  FCi->AddViewHistory(QStringLiteral("好人"));
  FCi->AddViewHistory(QStringLiteral("好人"));
  FCi->AddViewHistory(QStringLiteral("美好"));
  FCi->AddViewHistory(QStringLiteral("好人"));
  const QStringList expected{QString(), QStringLiteral("好人"), QStringLiteral("美好"), QStringLiteral("好人")};
  EXPECT_EQ(Captions(FList), expected);
  EXPECT_EQ(StoredTitles(QStringLiteral("CiHistory")), expected);
}

// Fifty-one entries are kept untouched. The next append trims from the front: w1 to w11 go, which
// leaves w12 to w51 (40 entries) plus last, for 41.
TEST_F(CiFrameTest, HistoryOfFiftyOneCutsToFortyOneOnTheNextAppend) {
  for (int i = 1; i <= 51; ++i) FCi->AddViewHistory(QStringLiteral("w%1").arg(i));
  EXPECT_EQ(FCi->History().Count(), 51);
  FCi->AddViewHistory(QStringLiteral("last"));
  // ASSERT here stops the test before Items(0) is read if the count is wrong.
  ASSERT_EQ(FCi->History().Count(), 41);
  EXPECT_EQ(FCi->History().Items(0)->Title(), QStringLiteral("w12"));
  EXPECT_EQ(Captions(FList).last(), QStringLiteral("last"));
}

TEST_F(CiFrameTest, ClearThenReloadFindsNothing) {
  // Clearing must empty both the list and storage, so a frame built afterwards loads no entries.
  FCi->AddViewHistory(QStringLiteral("好人"));
  FCi->ClearViewHistory();
  EXPECT_EQ(FList.count(), 0);
  FCi.reset();
  FCi = std::make_unique<TCiFrame>(nullptr, &FList, &FBrowser, FCon);
  EXPECT_EQ(FCi->History().Count(), 0);
}

}  // namespace
