// The idiom page controller: explanation and pinyin pages, and the idiom history's own rules.
#include <gtest/gtest.h>

#include "PagesTestSupport.h"
#include "UChengyuFrame.h"

namespace {

class ChengyuFrameTest : public TPagesTest {
 protected:
  // The frame is built over the base fixture's list, browser and database connection, and the
  // pinyin DAL is attached right after construction, so every test starts with an empty idiom
  // history.
  ChengyuFrameTest() : FCy(std::make_unique<TChengyuFrame>(nullptr, &FList, &FBrowser, FCon)) {
    FCy->SetPinyinDAL(FPinyinDAL.get());
  }
  // Expected head of every idiom page: the doctype, an XHTML head titled 词解释 with the stylesheet
  // address from DataUrlOf, then the opening body tag. Expected output is spelled out in full so
  // that any change in spacing fails the comparison.
  QString ListHead() const {
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> <html "
               "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
               "content=\"text/html; charset=utf-8\" /><title>词解释</title><link type=\"text/css\" "
               "rel=\"stylesheet\" href=\"") +
           DataUrlOf(QStringLiteral("css/soft.css")) + QStringLiteral("\" ></head><body>");
  }
  // Opening of the detail tab. AJs is inserted as given, so callers pass the argument already in
  // its escaped JavaScript form.
  static QString Tab(const QString& AJs) {
    return QStringLiteral("<div class=\"box\"><div class=\"content_head\"><a id=\"t_xiangxi\" class=\"cheadat\" "
                          "href=\"javascript:void(0);\" onclick=\"window.external.DoViewChengyuJieshi('%1')\">详细解释</a>")
        .arg(AJs);
  }
  // Closing part shared by both idiom no-result forms. It is a function-local static, so it is
  // built once and each caller gets a reference to the same string.
  static const QString& NoResultTail() {
    static const QString tail = QStringLiteral(
        " <h2><b>对不起，没有搜索到相关内容</b></h2> <div style=\"clear:both;\"></div> </ul>"
        "<div style=\"border-top:2px solid #E3F1FF;\"></div> </div>  </div></body></html>");
    return tail;
  }

  std::unique_ptr<TChengyuFrame> FCy;
};

// A found idiom gives the head, the tab, a closing div, then a box with the bold title, its pinyin
// and the stored explanation. The page ends in </html> with no </body>. The view is also recorded,
// and the entry carries the idiom's stored ID, 1 here.
TEST_F(ChengyuFrameTest, JieshiPageIsTheTabThenTheStoredExplanation) {
  FCy->ViewJieshi(QStringLiteral("好高骛远"));
  EXPECT_EQ(Page(), ListHead() + Tab(QStringLiteral("好高骛远")) +
                        QStringLiteral("</div><div class=\"box_content\"><h2><b>好高骛远</b> hào gāo wù yuǎn</h2>"
                                       "<p>比喻不切实际地追求过高过远的目标。</p></div></html>"));
  EXPECT_EQ(Captions(FList), QStringList{QStringLiteral("好高骛远")});
  EXPECT_EQ(FCy->History().Items(0)->ID(), 1);
}

// With an empty stored explanation, the page stops right after the tab link and leaves its div
// open. The view still reaches the stored ChengyuHistory list.
TEST_F(ChengyuFrameTest, EmptyExplanationEndsAfterTheTabAndIsStillRecorded) {
  FCy->ViewJieshi(QStringLiteral("空空如也"));
  EXPECT_EQ(Page(), ListHead() + Tab(QStringLiteral("空空如也")));
  EXPECT_EQ(StoredTitles(QStringLiteral("ChengyuHistory")), QStringList{QStringLiteral("空空如也")});
}

// The unknown text is echoed in the heading with its apostrophe as &#39;, and nothing is recorded,
// so a fresh history stays at zero.
TEST_F(ChengyuFrameTest, UnknownIdiomGivesTheNoResultBlockAndKeepsTheHistory) {
  FCy->ViewJieshi(QStringLiteral("');alert(1);//"));
  EXPECT_EQ(Page(), ListHead() +
                        QStringLiteral("<div class=\"box\"> <div class=\"box_head\">  <div class=\"box_title\">"
                                       "<h2>包含<b>&#39;);alert(1);//</b>的词语</h2></div>"
                                       "<div class=\"box_more\"><a href=\"#\"></a></div> <div style=\"clear:both\"></div> </div>"
                                       " <div class=\"box_content\"> <ul class=\"common2w\">") +
                        NoResultTail());
  EXPECT_EQ(FCy->History().Count(), 0);
}

// A view is dropped only when its ID equals the newest entry's ID. Trace with A = 好高骛远 (ID 1) and
// B = 一丝不苟: A gives [A], A again gives [A], B gives [A, B], A gives [A, B, A].
TEST_F(ChengyuFrameTest, HistoryComparesIdsOfTheNewestEntry) {
  FCy->ViewJieshi(QStringLiteral("好高骛远"));
  FCy->ViewJieshi(QStringLiteral("好高骛远"));
  EXPECT_EQ(FCy->History().Count(), 1);
  FCy->ViewJieshi(QStringLiteral("一丝不苟"));
  FCy->ViewJieshi(QStringLiteral("好高骛远"));
  const QStringList expected{QStringLiteral("好高骛远"), QStringLiteral("一丝不苟"), QStringLiteral("好高骛远")};
  EXPECT_EQ(Captions(FList), expected);
  EXPECT_EQ(StoredTitles(QStringLiteral("ChengyuHistory")), expected);
}

// The text overload skips the duplicate check and stores ID 0. Two equal texts and an empty text
// therefore give three entries.
TEST_F(ChengyuFrameTest, TextOverloadAlwaysAppendsWithIdZero) {
  FCy->AddViewHistory(QStringLiteral("好高骛远"));
  FCy->AddViewHistory(QStringLiteral("好高骛远"));
  FCy->AddViewHistory(QString());
  EXPECT_EQ(FCy->History().Count(), 3);
  EXPECT_EQ(FCy->History().Items(0)->ID(), 0);
  // The same idiom viewed locally carries its real ID, so it is added once more.
  FCy->ViewJieshi(QStringLiteral("好高骛远"));
  EXPECT_EQ(FCy->History().Count(), 4);
  EXPECT_EQ(FCy->History().Items(3)->ID(), 1);
}

// No cap applies to the idiom history: 60 text entries plus one view give 61 entries, both in
// memory and in storage.
TEST_F(ChengyuFrameTest, HistoryHasNoLengthLimit) {
  for (int i = 0; i < 60; ++i) FCy->AddViewHistory(QStringLiteral("c%1").arg(i));
  FCy->ViewJieshi(QStringLiteral("一丝不苟"));
  EXPECT_EQ(FCy->History().Count(), 61);
  EXPECT_EQ(StoredTitles(QStringLiteral("ChengyuHistory")).size(), 61);
}

TEST_F(ChengyuFrameTest, ClearThenReloadFindsNothing) {
  FCy->ViewJieshi(QStringLiteral("好高骛远"));
  FCy->ClearViewHistory();
  EXPECT_EQ(FList.count(), 0);
  EXPECT_TRUE(StoredTitles(QStringLiteral("ChengyuHistory")).isEmpty());
  // The old frame is destroyed before the new one is made, so the new one can only see what
  // clearing left in storage.
  FCy.reset();
  FCy = std::make_unique<TChengyuFrame>(nullptr, &FList, &FBrowser, FCon);
  EXPECT_EQ(FCy->History().Count(), 0);
}

// The syllable panel is headed by the first letter, h, and lists ha, hao and hai in that order.
// The idiom box below lists the idioms whose pinyin is hao. Viewing by pinyin records nothing.
TEST_F(ChengyuFrameTest, PinyinPageListsSyllablesThenIdioms) {
  FCy->ViewPinyin(QStringLiteral("hao"));
  // The same syllable fills the title, the call argument and the link text.
  const auto syllable = [](const QString& P) {
    return QStringLiteral("<a title=\"%1\" href=\"javascript:void(0);\" "
                          "onclick=\"window.external.DoViewChengyuPinyin('%1')\">%1</a>")
        .arg(P);
  };
  const QString panel =
      ListHead() +
      QStringLiteral("<div class=\"box\"> <div class=\"box_content\">    <div style=\"clear:both\"> <div class=\"box_head\">"
                     "<div class=\"box_title\"><h2>成语首字母是<b>h</b>的拼音</h2></div>"
                     "   </div>   <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">") +
      syllable(QStringLiteral("ha")) + syllable(QStringLiteral("hao")) + syllable(QStringLiteral("hai")) +
      QStringLiteral("<div style=\"Clear:both;\"> </div></div> </div> </div> </div>"
                     "   <div class=\"box\"><a name=\"a\"></a><div class=\"box_head\">"
                     "<div class=\"box_title\"><h2>拼音是<b>hao</b>的成语</h2></div><div class=\"box_more\"></div>"
                     " <div style=\"clear:both\"></div> </div> <div class=\"box_content\">");
  EXPECT_EQ(Page(), panel +
                        QStringLiteral("   <ul class=\"common6\"><li><a title=\"好高骛远\" href=\"javascript:void(0);\" "
                                       "onclick=\"window.external.DoViewChengyuJieshi('好高骛远')\">好高骛远</a></li>"
                                       "<div style=\"Clear:both;\"> </div> </ul> </div> </div></body></html>"));
  EXPECT_EQ(FCy->History().Count(), 0);
}

// The fixture data has no idiom under hai. Here the common2w list opens directly inside
// box_content and is followed by the no-result tail.
TEST_F(ChengyuFrameTest, PinyinPageWithoutIdiomsEndsInTheMessage) {
  FCy->ViewPinyin(QStringLiteral("hai"));
  EXPECT_TRUE(Page().endsWith(
      QStringLiteral("<div class=\"box_title\"><h2>拼音是<b>hai</b>的成语</h2></div><div class=\"box_more\"></div>"
                     " <div style=\"clear:both\"></div> </div> <div class=\"box_content\"><ul class=\"common2w\">") +
      NoResultTail()));
}

}  // namespace
