// Server addresses: every template, the encoding of values, the base addresses from the
// settings, and values reaching a real server intact.
#include <gtest/gtest.h>

#include "ContentUrl.h"
#include "HttpClient.h"
#include "LoopbackServer.h"
#include "UIni.h"

namespace {

// Puts the settings' server addresses back when a test ends.
class ContentUrlTest : public ::testing::Test {
 protected:
  // IniOptions and the embedded base are process-wide, so each test restores both to keep later
  // tests unaffected.
  void TearDown() override {
    IniOptions = TIniOptions();
    SetEmbeddedContentBase(QString());
  }
};

TEST_F(ContentUrlTest, EveryPageHasItsTemplate) {
  struct TCase {
    TContentPage Page;
    QStringList Values;
    const char* Expected;
  };
  // Each page is paired with its values and the query that must result. In the Pinyin case, the
  // apostrophe becomes %27 and the comma becomes %2C.
  const TCase cases[] = {
      {TContentPage::Start, {}, "index.php?m=content&c=soft"},
      {TContentPage::Welcome, {}, "index.php?m=content&c=soft&a=welcome"},
      {TContentPage::Zi, {"A"}, "index.php?m=content&c=soft&a=zi&q=A"},
      {TContentPage::ZiBihua, {"17"}, "index.php?m=content&c=soft&a=zi&bihua=17"},
      {TContentPage::ListZi, {"B"}, "index.php?m=content&c=soft&a=list_zi&zimu=B"},
      {TContentPage::ZiShow, {"x", "597D"}, "index.php?m=content&c=soft&a=zi_show&q=x&unicode=597D"},
      {TContentPage::Whc, {}, "index.php?m=content&c=soft&a=whc"},
      {TContentPage::Ci, {"w"}, "index.php?m=content&c=soft&a=ci&q=w"},
      {TContentPage::ListCi, {"C"}, "index.php?m=content&c=soft&a=list_ci&zimu=C"},
      {TContentPage::CiShow, {"w"}, "index.php?m=content&c=soft&a=ci_show&q=w"},
      {TContentPage::IndexCiShow, {"w"}, "index.php?m=content&c=soft&a=indexci_show&q=w"},
      {TContentPage::CiBaohan, {"597D"}, "index.php?m=content&c=soft&a=ci_baohan&unicode=597D"},
      {TContentPage::Whcy, {}, "index.php?m=content&c=soft&a=whcy"},
      {TContentPage::Chengyu, {"y"}, "index.php?m=content&c=soft&a=chengyu&q=y"},
      {TContentPage::ListCy, {"Z"}, "index.php?m=content&c=soft&a=list_cy&zimu=Z"},
      {TContentPage::CyShow, {"y"}, "index.php?m=content&c=soft&a=cy_show&q=y"},
      {TContentPage::CyBaohan, {"597D"}, "index.php?m=content&c=soft&a=cy_baohan&unicode=597D"},
      {TContentPage::Wh, {}, "index.php?m=content&c=soft&a=wh"},
      {TContentPage::Tool, {}, "index.php?m=content&c=soft&a=tool"},
      {TContentPage::Online, {}, "index.php?m=content&c=soft&a=online"},
      {TContentPage::Pinyin, {"xi'an", "z-zh,l-n"}, "index.php?m=content&c=soft&a=pinyin&q=xi%27an&mohu=z-zh%2Cl-n"},
  };
  for (const TCase& c : cases) {
    // Also checks that ContentValueCount agrees with the number of values each template takes.
    EXPECT_EQ(FillContentUrl("http://h", c.Page, c.Values), QStringLiteral("http://h/") + c.Expected);
    EXPECT_EQ(ContentValueCount(c.Page), c.Values.size()) << c.Expected;
  }
}

TEST_F(ContentUrlTest, ValuesArePercentEncodedAsUtf8) {
  struct TCase {
    QString Value;
    const char* Encoded;
  };
  // Unreserved characters pass through unchanged. Everything else is encoded byte by byte in
  // UTF-8, so U+20000 becomes four escapes.
  const TCase cases[] = {
      {QStringLiteral("好"), "%E5%A5%BD"},
      {QStringLiteral("a&b=c"), "a%26b%3Dc"},
      {QStringLiteral("#top"), "%23top"},
      {QStringLiteral("100%"), "100%25"},
      {QStringLiteral("一 心"), "%E4%B8%80%20%E5%BF%83"},
      {QStringLiteral("%s"), "%25s"},
      {QString::fromUtf16(u"\U00020000"), "%F0%A0%80%80"},
      {QStringLiteral("AZaz09-._~"), "AZaz09-._~"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FillContentUrl("http://h", TContentPage::Ci, {c.Value}),
              QStringLiteral("http://h/index.php?m=content&c=soft&a=ci&q=") + c.Encoded);
  // A value is never searched for markers; missing values are empty.
  EXPECT_EQ(FillContentUrl("http://h", TContentPage::ZiShow, {"%s"}),
            "http://h/index.php?m=content&c=soft&a=zi_show&q=%25s&unicode=");
}

TEST_F(ContentUrlTest, BaseAddressesComeFromTheSettings) {
  // No settings and no embedded server: mervolite-server's default address; no update server.
  EXPECT_EQ(ContentUrl(TContentPage::Whc), "http://127.0.0.1:8770/index.php?m=content&c=soft&a=whc");
  EXPECT_EQ(ContentHomeUrl(), "http://127.0.0.1:8770/");
  // With no update server set, both update addresses are empty.
  EXPECT_EQ(UsageReportUrl(41, 8), QString());
  EXPECT_EQ(UpdateFolderUrl(), QString());
  // The embedded server stands in when the settings name no content server.
  SetEmbeddedContentBase("http://127.0.0.1:40123");
  EXPECT_EQ(ContentUrl(TContentPage::Whc), "http://127.0.0.1:40123/index.php?m=content&c=soft&a=whc");
  // The target address is encoded whole, including its scheme's colon and slashes.
  EXPECT_EQ(ContentGoUrl("http://p/"), "http://127.0.0.1:40123/go.php?url=http%3A%2F%2Fp%2F");
  EXPECT_EQ(UpdateServerBase(), QString());
  IniOptions.SetServerContent("http://content.example:81/dict/");
  IniOptions.SetServerUpdate("http://update.example");
  // A configured content server replaces the embedded one. Its path prefix "/dict/" is kept in
  // front of index.php.
  EXPECT_EQ(ContentUrl(TContentPage::Ci, QStringLiteral("好")),
            "http://content.example:81/dict/index.php?m=content&c=soft&a=ci&q=%E5%A5%BD");
  EXPECT_EQ(ContentHomeUrl(), "http://content.example:81/dict/");
  EXPECT_EQ(ContentGoUrl("http://partner/x?a=1&b=2"),
            "http://content.example:81/dict/go.php?url=http%3A%2F%2Fpartner%2Fx%3Fa%3D1%26b%3D2");
  // The two numbers go into LoginCount and ParentID, in that order.
  EXPECT_EQ(UsageReportUrl(41, 8), "http://update.example/LoginLog.php?Type=0&LoginCount=41&ParentID=8");
  EXPECT_EQ(UpdateFolderUrl(), "http://update.example/UpdateFile/mervolite/");
  // The names link goes through the content server's redirect to its own names page.
  EXPECT_EQ(FillNamesPageUrl("http://127.0.0.1:8770/", QStringLiteral("好")),
            "http://127.0.0.1:8770/xingming/?q=%E5%A5%BD");
  // The names address is encoded twice. FillNamesPageUrl turns 好 into %E5%A5%BD, and go.php's url
  // value then encodes each % as %25.
  EXPECT_EQ(ContentNamesLink(QStringLiteral("好")),
            "http://content.example:81/dict/go.php?url="
            "http%3A%2F%2Fcontent.example%3A81%2Fdict%2Fxingming%2F%3Fq%3D%25E5%25A5%25BD");
}

// Sends values containing &, =, #, % and a character outside the BMP through a real HTTP request.
// If encoding failed, they would split or cut the query.
TEST_F(ContentUrlTest, ValuesReachTheServerIntact) {
  TLoopbackServer server;
  IniOptions.SetServerContent(server.Base());
  THttpClient client;
  const QStringList values = {QStringLiteral("a&q=evil#frag"), QStringLiteral("100% 好 \U0002A6A5")};
  client.Get(ContentUrl(TContentPage::ZiShow, values));
  ASSERT_EQ(server.Requests().size(), 1u);
  const TLoopbackRequest r = server.Requests().front();
  EXPECT_EQ(r.Path, "/index.php");
  EXPECT_EQ(r.Params.value("q"), values[0]);
  EXPECT_EQ(r.Params.value("unicode"), values[1]);
  EXPECT_EQ(r.Params.value("a"), "zi_show");
  // Five parameters: m, c, a, q and unicode. An extra one would mean a value broke the query
  // apart.
  EXPECT_EQ(r.Params.size(), 5);
}

}  // namespace
