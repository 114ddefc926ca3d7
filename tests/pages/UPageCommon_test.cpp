// The shared page pieces: escaping per context, Data folder addresses, heads, no-result block.
#include <gtest/gtest.h>

#include <QDir>

#include "PagesTestSupport.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "UPageCommon.h"

namespace {

// One input with its expected forms. Name becomes the test name suffix, so it must stay a valid
// identifier.
struct EscapeCase {
  const char* Name;
  QString In;
  QString Text;  // EscapeHtmlText and EscapeHtmlAttr
  QString Js;    // EscapeJsStringAttr
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

// Every case also proves that text escaping and attribute escaping give identical output.
TEST_P(Escaping, EachContextGetsItsOwnForm) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(EscapeHtmlText(c.In), c.Text);
  EXPECT_EQ(EscapeHtmlAttr(c.In), c.Text);
  EXPECT_EQ(EscapeJsStringAttr(c.In), c.Js);
}

// Worked forms: an existing &amp; is escaped again to &amp;amp;. In the JS form, a\' becomes
// a\\\&#39;, because the backslash is doubled and the apostrophe entity gets its own backslash. LF
// and CR pass through the HTML forms but become \n and \r in the JS form.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    ::testing::Values(
        EscapeCase{"plain_chinese", QStringLiteral("好高骛远"), QStringLiteral("好高骛远"),
                   QStringLiteral("好高骛远")},
        EscapeCase{"less_than", QStringLiteral("a<b>"), QStringLiteral("a&lt;b&gt;"),
                   QStringLiteral("a&lt;b&gt;")},
        EscapeCase{"ampersand", QStringLiteral("&amp;"), QStringLiteral("&amp;amp;"),
                   QStringLiteral("&amp;amp;")},
        EscapeCase{"apostrophe", QStringLiteral("');alert(1);//"),
                   QStringLiteral("&#39;);alert(1);//"), QStringLiteral("\\&#39;);alert(1);//")},
        EscapeCase{"quote", QStringLiteral("\"x\""), QStringLiteral("&quot;x&quot;"),
                   QStringLiteral("&quot;x&quot;")},
        EscapeCase{"backslash", QStringLiteral("a\\'"), QStringLiteral("a\\&#39;"),
                   QStringLiteral("a\\\\\\&#39;")},
        EscapeCase{"line_breaks", QStringLiteral("a\nb\rc"), QStringLiteral("a\nb\rc"),
                   QStringLiteral("a\\nb\\rc")},
        EscapeCase{"image_tag", QStringLiteral("<img src=x onerror=alert(1)>"),
                   QStringLiteral("&lt;img src=x onerror=alert(1)&gt;"),
                   QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")}),
    [](const ::testing::TestParamInfo<EscapeCase>& AInfo) { return std::string(AInfo.param.Name); });

// Each %s takes the next value in order. An inserted value of %s is not filled again, a % not
// followed by s (97%;) is left alone, and a marker without a value becomes empty.
TEST(FormatPiece, FillsMarkersInOrderWithoutRescanningValues) {
  EXPECT_EQ(FormatPiece(QStringLiteral("<b>%s</b>(%s)"), {QStringLiteral("%s"), QStringLiteral("x")}),
            QStringLiteral("<b>%s</b>(x)"));
  EXPECT_EQ(FormatPiece(QStringLiteral("width: 97%; %s"), {QStringLiteral("a")}),
            QStringLiteral("width: 97%; a"));
  EXPECT_EQ(FormatPiece(QStringLiteral("%s-%s"), {QStringLiteral("a")}), QStringLiteral("a-"));
}

TEST(PageHeads, ListHeadIsTheDoctypeHtmlHeadAndBodyPieces) {
  // The stylesheet address is the fully encoded file URL of Data/css/soft.css under the test
  // directory's path.
  TTestAppDir dir;
  const QString css = QUrl::fromLocalFile(dir.Path() + QStringLiteral("Data/css/soft.css"))
                          .toString(QUrl::FullyEncoded);
  EXPECT_EQ(ListHead(QStringLiteral("词解释")),
            QStringLiteral(
                "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> <html "
                "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
                "content=\"text/html; charset=utf-8\" /><title>词解释</title><link type=\"text/css\" "
                "rel=\"stylesheet\" href=\"") +
                css + QStringLiteral("\" ></head><body>"));
}

// Unlike ListHead, the title comes after the stylesheet link and spacing differs. The true form
// ends by opening a box div, and the false form ends right after the opening body tag.
TEST(PageHeads, EntryHeadHasItsFoundAndNoResultForms) {
  TTestAppDir dir;
  const QString start = QStringLiteral(
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><html "
      "xmlns=\"http://www.w3.org/1999/xhtml\"> <head> <meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=utf-8\" /><link type=\"text/css\" rel=\"stylesheet\" href=\"");
  const QString css = QUrl::fromLocalFile(dir.Path() + QStringLiteral("Data/css/soft.css"))
                          .toString(QUrl::FullyEncoded);
  EXPECT_EQ(EntryHead(true), start + css +
                                 QStringLiteral("\" ><title>无标题文档</title><style type=\"text/css\"> "
                                                "</style> </head> <body> <div class=\"box\">"));
  EXPECT_EQ(EntryHead(false), start + css +
                                  QStringLiteral("\" ><title>无标题文档</title><style "
                                                 "type=\"text/css\"> </style> </head> <body> "));
}

TEST(PageHeads, NoResultBlockIsTheSevenPieces) {
  // The heading piece carries its own closing </div>, which sits between the box_title opening and
  // box_more.
  EXPECT_EQ(NoResultBlock(QStringLiteral("<h2>包含<b>x</b>的词语</h2></div>")),
            QStringLiteral(
                "<div class=\"box\"> <div class=\"box_head\">  <div class=\"box_title\">"
                "<h2>包含<b>x</b>的词语</h2></div>"
                "<div class=\"box_more\"><a href=\"#\"></a></div> <div style=\"clear:both\"></div> </div>"
                " <div class=\"box_content\"> <ul class=\"common2w\">"
                " <h2><b>对不起，没有搜索到相关内容</b></h2> <div style=\"clear:both;\"></div> </ul>"
                "<div style=\"border-top:2px solid #E3F1FF;\"></div>"
                " </div>  </div></body></html>"));
}

// Application directories whose names hold characters that mean something in URLs, HTML or
// replacement syntax still give exact, attribute-safe addresses.
TEST(DataAddresses, OddApplicationDirectoriesAreEncodedAndEscaped) {
  TTestAppDir base;
  // The name mixes &, ', a space, a backslash, $, #, % and a Chinese character.
  const QString odd = base.Path() + QStringLiteral("a&b'c d\\1$2#%墨/");
  ASSERT_TRUE(QDir().mkpath(odd));
  SetAppDirForTesting(odd);
  // Expected file URL: the space becomes %20, the backslash %5C, # %23 and % %25, and the Chinese
  // character becomes its UTF-8 percent escapes, while &, ' and $ stay literal. Spaces in the base
  // path are encoded the same way.
  const QString url = QStringLiteral("file://") + QString(base.Path()).replace(u' ', QStringLiteral("%20")) +
                      QStringLiteral("a&b'c%20d%5C1$2%23%25%E5%A2%A8/Data/");
  EXPECT_EQ(DataFileUrl(QStringLiteral("css/soft.css")), url + QStringLiteral("css/soft.css"));
  // The href is the same URL, attribute-escaped, so & becomes &amp; and ' becomes &#39;.
  EXPECT_EQ(StylesheetHref(), EscapeHtmlAttr(url) + QStringLiteral("css/soft.css"));
  EXPECT_TRUE(StylesheetHref().contains(QStringLiteral("a&amp;b&#39;c%20d%5C1$2")));
  // Stored picture paths may use backslashes between their parts.
  EXPECT_EQ(PictureSrc(QStringLiteral("images\\zi\\e001.png")),
            EscapeHtmlAttr(url) + QStringLiteral("images/zi/e001.png"));
  // The link tag wraps exactly the escaped href.
  EXPECT_EQ(StylesheetLink(), QStringLiteral("<link type=\"text/css\" rel=\"stylesheet\" href=\"") +
                                  StylesheetHref() + QStringLiteral("\" >"));
}

}  // namespace
