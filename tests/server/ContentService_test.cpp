// The content server's pages, called directly on fixture dictionaries: every action, missing
// entries, bad parameters, hostile texts (also in a real offscreen WebEngine page), paging,
// the redirect and concurrent requests.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <thread>
#include <vector>

#include "ContentService.h"
#include "ContentText.h"
#include "ContentUrl.h"
#include "PageText.h"
#include "PagesTestSupport.h"
#include "UPageCommon.h"

namespace {

// The service's own base address. Names-page links and the allowed redirect target are built on
// it, as the go.php test shows.
const QString kBase = QStringLiteral("http://127.0.0.1:8770");

// Rows beside the page fixture: a stroke list with radicals and standard-list characters,
// more syllables, and a character that makes 好士 sound like 好事.
const char kMoreRows[] = R"SQL(
UPDATE ziInfo_Data SET jiben = jiben || '<p><b>部首</b>：女　<b>总笔画</b>：6</p><p><b>统一码</b>：U+597D　《通用规范汉字表》字</p>' WHERE id = 1;
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) VALUES
  (10, '她', 'ta', '6', '女'), (11, '如', 'ru', '6', '女'), (12, '吃', 'chi', '6', '口'),
  (13, '女', 'nv', '3', '女'), (14, '口', 'kou', '3', '口'), (15, '士', 'shi', '3', '士'),
  (16, '一', 'yi', '1', '一'), (17, '丝', 'si', '5', '一');
INSERT INTO ziInfo_Data (id, jiben) VALUES
  (10, '<p>ta</p>'), (11, '<p>《通用规范汉字表》字</p>'), (12, '<p>《通用规范汉字表》字</p>'),
  (13, ''), (14, ''), (15, ''), (16, ''), (17, '');
INSERT INTO ol_pinyins (id, pinyin, parentid) VALUES
  (400, 'y', 0), (401, 'yi', 400), (500, 'k', 0), (501, 'kong', 500);
)SQL";

// Decodes "a=zi&q=..." the way the front end does: percent-decoded UTF-8 pairs, in order.
QList<QPair<QString, QString>> ParseQuery(const QString& AQuery) {
  QList<QPair<QString, QString>> out;
  for (const QString& pair : AQuery.split(u'&', Qt::SkipEmptyParts)) {
    // A pair without '=' becomes a name with an empty value. Only the first '=' splits, so a value
    // may itself contain '='.
    const qsizetype eq = pair.indexOf(u'=');
    const QString name = eq < 0 ? pair : pair.left(eq);
    const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
    // Decoding comes after splitting, so an encoded '&' (%26) stays inside its value, as the pager
    // test relies on.
    out.append({QUrl::fromPercentEncoding(name.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
  }
  return out;
}

// Each test gets a fresh app folder and database built from the shared page fixture plus
// kMoreRows, with a service opened on that database.
class ContentServiceTest : public ::testing::Test {
 protected:
  // FAppDir is declared before FDbPath and FService, so it is already constructed when
  // CreateDatabase runs in this initialiser list.
  ContentServiceTest()
      : FDbPath(FAppDir.CreateDatabase(FixtureSql() + QString::fromUtf8(kMoreRows))),
        FService(std::make_unique<TContentService>(FDbPath, kBase)) {}

  // index.php?m=content&c=soft& + AQuery (already percent-encoded where it needs to be).
  TServerResponse Get(const QString& AQuery, const QString& APath = QStringLiteral("/index.php")) {
    TServerRequest r;
    r.Path = APath;
    // Only /index.php gets the fixed m=content&c=soft prefix; go.php and the names page take the
    // query as given.
    r.Query = ParseQuery(APath == u"/index.php" ? QStringLiteral("m=content&c=soft&") + AQuery : AQuery);
    return FService->Handle(r);
  }
  // The same with the parameters as given, no encoding involved.
  TServerResponse GetRaw(const QList<QPair<QString, QString>>& AParams) {
    // The values are passed to Handle untouched, so texts with '&', '%' or NUL reach the service
    // exactly as written.
    TServerRequest r;
    r.Path = QStringLiteral("/index.php");
    r.Query = {{QStringLiteral("m"), QStringLiteral("content")}, {QStringLiteral("c"), QStringLiteral("soft")}};
    r.Query += AParams;
    return FService->Handle(r);
  }
  static QString Text(const TServerResponse& AResponse) { return QString::fromUtf8(AResponse.Body); }
  // Extra rows go into the same database file the service already has open, so they are visible to
  // later requests.
  void Sql(const QString& ASql) const { ExecSqlFile(FDbPath, ASql); }

  TTestAppDir FAppDir;
  QString FDbPath;
  std::unique_ptr<TContentService> FService;
};

// The arguments of every call of `AMethod` in a page's links, in page order.
QStringList CallArgs(const QString& APage, const QString& AMethod) {
  QStringList out;
  // Captures the first single-quoted argument of each call; for example DoViewCiTitle('好人') gives
  // 好人. AMethod goes into the pattern unescaped, so it must be a plain identifier.
  const QRegularExpression re(QStringLiteral("window\\.external\\.") + AMethod + QStringLiteral("\\('([^']*)'"));
  for (auto it = re.globalMatch(APage); it.hasNext();) out << it.next().captured(1);
  return out;
}

// ---- Every action --------------------------------------------------------------------------

struct TActionCase {
  const char16_t* Query;
  std::vector<const char16_t*> InOrder;  // pieces expected in this order
};

class EveryAction : public ContentServiceTest, public ::testing::WithParamInterface<TActionCase> {};

// Every action must give a 200 HTML page with the stylesheet link, the closing tags and no
// not-found text. Its opening and closing div and a tags must balance, and the listed pieces must
// appear in order.
TEST_P(EveryAction, AnswersWithTheExpectedEntries) {
  const TServerResponse r = Get(QString::fromUtf16(GetParam().Query));
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.ContentType, QByteArray("text/html; charset=utf-8"));
  const QString page = Text(r);
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"/Data/css/soft.css\""))) << "stylesheet";
  EXPECT_TRUE(page.endsWith(QStringLiteral("</body></html>")));
  EXPECT_FALSE(page.contains(QStringLiteral("没有找到")));
  // Only tags written as "<div" are counted, so this is a balance check rather than a full parse.
  EXPECT_EQ(page.count(QStringLiteral("<div")), page.count(QStringLiteral("</div>"))) << "every block closed";
  EXPECT_EQ(page.count(QStringLiteral("<a ")), page.count(QStringLiteral("</a>")));
  QStringList pieces;
  for (const char16_t* p : GetParam().InOrder) pieces << QString::fromUtf16(p);
  EXPECT_TRUE(InOrder(page, pieces)) << page.toStdString();
}

// Inside href attributes the pages escape '&' as &amp;, so those expectations use &amp;. The empty
// query is the start page.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryAction,
    ::testing::Values(
        TActionCase{u"", {u"list_zi&amp;zimu=H", u"a=zi&amp;bihua=17", u"DoViewZiMD5('好','597D')", u"DoViewZiMD5('长','957F')"}},
        TActionCase{u"a=welcome", {u"今日汉字", u"今日词语", u"今日成语", u"使用小窍门", u"list_zi&amp;zimu=Z"}},
        TActionCase{u"a=zi&q=%E5%A5%BD",
                    {u"<b>好</b>", u"/go.php?url=", u"DoViewCiInclude('好')", u"DoViewChengyuInclude('好')",
                     u"class=\"cheadat\"", u"DoViewZiXiangxi('好')", u"DoViewZiInclude('1','好','hao')",
                     u"品行好的人", u"DoViewCiFirst('好')", u"DoViewCiIncludePic('597D')", u"DoViewCyIncludePic('597D')"}},
        TActionCase{u"a=zi&q=hao", {u"拼音是<b>hao</b>的汉字", u"DoViewZiMD5('好'", u"DoViewZiMD5('号'"}},
        TActionCase{u"a=zi&q=%E5%A5%BD%E9%95%BF", {u"DoViewZiMD5('好'", u"DoViewZiMD5('长'"}},
        TActionCase{u"a=zi&bihua=6",
                    {u"《通用规范汉字表》中的字", u"口 部", u"'吃'", u"女 部", u"'好'", u"'如'", u"其他汉字", u"女 部",
                     u"'她'"}},
        TActionCase{u"a=zi_show&q=%E5%A5%BD&unicode=597D", {u"<b>好</b>", u"品行好的人"}},
        TActionCase{u"a=zi_show&q=&unicode=957F", {u"<b>长</b>", u"cháng"}},
        TActionCase{u"a=zi_show&q=%E9%95%BF&unicode=", {u"<b>长</b>"}},
        TActionCase{u"a=list_zi&zimu=H",
                    {u"DoViewZiPinyins('ha')", u"DoViewZiPinyins('hai')", u"DoViewZiPinyins('hao')",
                     u"<h3><a title=\"hao\"", u"'好'", u"'号'"}},
        TActionCase{u"a=list_zi&zimu=h", {u"首字母是<b>H</b>", u"'好'"}},
        TActionCase{u"a=whc", {u"list_ci&amp;zimu=H", u"DoViewCiTitle('好人')", u"DoViewCiTitle('长城')"}},
        TActionCase{u"a=ci&q=%E5%A5%BD%E4%BA%BA",
                    {u"词语 <b>好人</b>", u"DoViewZiMD5('好','597D')", u"class=\"cheadat\"", u"品行好的人",
                     u"身体健康的人", u"DoViewCiFirst('好')"}},
        TActionCase{u"a=ci&q=%E5%A5%BD",
                    {u"包含<b>好</b>的词语", u"'好人'", u"'好事'", u"'美好'", u"'好人好事'"}},
        TActionCase{u"a=list_ci&zimu=H",
                    {u"DoViewCipinyin('hao')", u"<h3><a title=\"hao\"", u"'好人'", u"'好事'", u"'好人好事'"}},
        TActionCase{u"a=ci_show&q=%E7%BE%8E%E5%A5%BD", {u"<b>美好</b>", u"令人满意"}},
        TActionCase{u"a=ci_show&q=%E9%95%BF%E5%9F%8E", {u"<b>长城</b>", u"这个词语还没有解释"}},
        TActionCase{u"a=indexci_show&q=%E5%A5%BD", {u"以<b>好</b>开头的词语", u"'好人'", u"'好事'", u"'好人好事'"}},
        TActionCase{u"a=ci_baohan&unicode=597D", {u"包含<b>好</b>的词语", u"'好人'", u"'美好'"}},
        TActionCase{u"a=ci_baohan&unicode=U%2B597d", {u"'美好'"}},
        TActionCase{u"a=whcy", {u"list_cy&amp;zimu=Y", u"DoViewChengyuJieshi('好高骛远')"}},
        TActionCase{u"a=chengyu&q=%E4%B8%80%E4%B8%9D%E4%B8%8D%E8%8B%9F",
                    {u"成语 <b>一丝不苟</b>", u"DoViewZiMD5('一','4E00')", u"形容办事认真", u"DoViewChengyuPinyin('yi')"}},
        TActionCase{u"a=chengyu&q=%20%E7%A9%BA%09", {u"包含<b>空</b>的成语", u"DoViewChengyuJieshi('空空如也')"}},
        TActionCase{u"a=list_cy&zimu=Y", {u"DoViewChengyuPinyin('yi')", u"DoViewChengyuJieshi('一丝不苟')"}},
        TActionCase{u"a=cy_show&q=%E5%A5%BD%E9%AB%98%E9%AA%9B%E8%BF%9C", {u"<b>好高骛远</b>", u"比喻不切实际"}},
        TActionCase{u"a=cy_show&q=%E7%A9%BA%E7%A9%BA%E5%A6%82%E4%B9%9F", {u"<b>空空如也</b>", u"这条成语还没有解释"}},
        TActionCase{u"a=cy_baohan&unicode=4E00", {u"包含<b>一</b>的成语", u"'一丝不苟'"}},
        TActionCase{u"a=wh", {u"万花筒", u"DoViewZi()", u"DoViewCi()", u"DoViewChengyu()"}},
        TActionCase{u"a=tool", {u"实用工具", u"DoViewZi()", u"list_zi&amp;zimu=H", u"a=zi&amp;bihua=1"}},
        TActionCase{u"a=online", {u"在线课程", u"DoViewZi()", u"DoViewChengyu()"}}));

// Lookup and list pages are marked cacheable; the welcome page and the 404 for an unknown action
// are not.
TEST_F(ContentServiceTest, PagesAreCacheableExceptTheDailyWelcome) {
  EXPECT_TRUE(Get(QStringLiteral("a=zi&q=%E5%A5%BD")).Cacheable);
  EXPECT_TRUE(Get(QStringLiteral("a=list_ci&zimu=H")).Cacheable);
  EXPECT_FALSE(Get(QStringLiteral("a=welcome")).Cacheable);
  EXPECT_FALSE(Get(QStringLiteral("a=nope")).Cacheable);
}

// An empty result is a normal 200 page that names the letter or stroke count, unlike a malformed
// parameter, which gets a 400.
TEST_F(ContentServiceTest, LetterWithoutSyllablesAndStrokeCountWithoutCharactersArePagesNotErrors) {
  const TServerResponse letter = Get(QStringLiteral("a=list_zi&zimu=X"));
  EXPECT_EQ(letter.Status, 200);
  EXPECT_TRUE(Text(letter).contains(QStringLiteral("没有找到首字母是 X 的汉字")));
  const TServerResponse missingLetter = Get(QStringLiteral("a=list_ci&zimu=I"));
  EXPECT_EQ(missingLetter.Status, 200);
  EXPECT_TRUE(Text(missingLetter).contains(QStringLiteral("没有以 I 开头的音节")));
  const TServerResponse strokes = Get(QStringLiteral("a=zi&bihua=17"));
  EXPECT_EQ(strokes.Status, 200);
  EXPECT_TRUE(Text(strokes).contains(QStringLiteral("没有 17 画的字")));
}

// Paths match whole: "/index.php/x" and "/xingming" without its trailing slash are refused, while
// "/" is accepted.
TEST_F(ContentServiceTest, AcceptsItsOwnPathsOnly) {
  TServerRequest r;
  for (const char* path : {"/index.php", "/go.php", "/xingming/", "/"}) {
    r.Path = QString::fromLatin1(path);
    EXPECT_TRUE(FService->Accepts(r)) << path;
  }
  for (const char* path : {"/LoginLog.php", "/UpdateFile/mervolite/Update.txt", "/Data/css/soft.css", "/index.php/x",
                           "/xingming"}) {
    r.Path = QString::fromLatin1(path);
    EXPECT_FALSE(FService->Accepts(r)) << path;
  }
  // Under a base path, pages and the stylesheet live below it.
  TContentService below(FDbPath, QStringLiteral("http://dict.example/mv/"));
  r.Path = QStringLiteral("/mv/index.php");
  EXPECT_TRUE(below.Accepts(r));
  r.Path = QStringLiteral("/index.php");
  EXPECT_FALSE(below.Accepts(r));
  r.Path = QStringLiteral("/mv/index.php");
  r.Query = ParseQuery(QStringLiteral("m=content&c=soft&a=zi&q=%E5%A5%BD"));
  EXPECT_TRUE(Text(below.Handle(r)).contains(QStringLiteral("href=\"/mv/Data/css/soft.css\"")));
}

// ---- Missing entries, unknown actions, bad parameters ---------------------------------------

TEST_F(ContentServiceTest, MissingEntriesAnswerNotFoundWithWhatIsNear) {
  struct TCase {
    const char16_t* Query;
    std::initializer_list<const char16_t*> Near;
  };
  const TCase cases[] = {
      // 好士 reads hǎo shì like 好事.
      {u"a=ci_show&q=%E5%A5%BD%E5%A3%AB", {u"读音相同的词语", u"DoViewCiTitle('好事')"}},
      {u"a=ci&q=%E5%A5%BD%E5%A3%AB", {u"读音相同的词语", u"DoViewCiTitle('好事')"}},
      // An idiom that is only a word: the words containing it.
      {u"a=cy_show&q=%E5%A5%BD%E4%BA%BA", {u"包含“好人”的词语", u"DoViewCiTitle('好人')", u"DoViewCiTitle('好人好事')"}},
      {u"a=chengyu&q=%E5%A5%BD%E4%BA%BA", {u"包含“好人”的词语", u"DoViewCiTitle('好人好事')"}},
      // A character the dictionary lacks, a syllable typed in letters with no characters.
      {u"a=zi&q=%F0%A0%80%80", {u"没有找到汉字“𠀀”"}},
      {u"a=zi_show&q=%E9%BE%98&unicode=", {u"没有找到汉字“龘”"}},
      {u"a=zi&q=haoo", {u"没有找到相近的条目"}},
      {u"a=indexci_show&q=%E9%95%BF%E5%9F%8E%E5%A4%96", {u"没有找到词语"}},
      {u"a=ci_baohan&unicode=4E1D", {u"没有找到词语“丝”", u"包含“丝”的成语", u"一丝不苟"}},
      {u"a=cy_baohan&unicode=957F", {u"包含“长”的词语", u"DoViewCiTitle('长城')"}},
  };
  // Every case must show the not-found text first, then its near entries in order, and must still
  // offer the links back to the start pages.
  for (const TCase& c : cases) {
    const TServerResponse r = Get(QString::fromUtf16(c.Query));
    EXPECT_EQ(r.Status, 200) << QString::fromUtf16(c.Query).toStdString();
    QStringList pieces{QStringLiteral("没有找到")};
    for (const char16_t* p : c.Near) pieces << QString::fromUtf16(p);
    EXPECT_TRUE(InOrder(Text(r), pieces)) << QString::fromUtf16(c.Query).toStdString();
    EXPECT_TRUE(Text(r).contains(QStringLiteral("DoViewZi()"))) << "way back to the start pages";
  }
}

TEST_F(ContentServiceTest, UnknownActionsAndPathsAnswer404) {
  // Action names match exactly: a different case, a trailing NUL or a trailing space makes the
  // action unknown.
  for (const char* query : {"a=nope", "a=ZI&q=%E5%A5%BD", "a=zi%00&q=x", "a=list_zi%20"}) {
    const TServerResponse r = Get(QString::fromLatin1(query));
    EXPECT_EQ(r.Status, 404) << query;
    EXPECT_TRUE(Text(r).contains(QStringLiteral("页面不存在"))) << query;
  }
  // Without the fixed m and c keys the address is not a page either.
  TServerRequest r;
  r.Path = QStringLiteral("/index.php");
  // A wrong m, a missing c, or no parameters at all also make the address unknown.
  for (const char* query : {"m=other&c=soft&a=whc", "m=content&a=whc", ""}) {
    r.Query = ParseQuery(QString::fromLatin1(query));
    EXPECT_EQ(FService->Handle(r).Status, 404) << query;
  }
}

TEST_F(ContentServiceTest, BadParametersAnswer400) {
  // The rejected values show the accepted ranges. Stroke counts must be ASCII integers from 1 to
  // 64. Lookups need non-blank text. A unicode parameter must be one code point above 0, outside
  // the surrogates and at most 10FFFF. A letter must be one ASCII letter. Page must be a positive
  // integer within the result; with the fixture, H words fit on page 1, so page 2 is already too
  // far.
  const char* const queries[] = {
      "a=zi&bihua=0", "a=zi&bihua=65", "a=zi&bihua=x", "a=zi&bihua=", "a=zi&bihua=-1", "a=zi&bihua=6%20OR%201",
      "a=zi&bihua=%EF%BC%96",  // a full-width digit
      "a=zi&q=", "a=zi&q=%20%09", "a=ci&q=", "a=ci_show&q=", "a=indexci_show&q=", "a=chengyu&q=", "a=cy_show&q=",
      "a=zi_show&q=&unicode=", "a=zi_show&q=%E5%A5%BD&unicode=ZZZZ", "a=ci_baohan&unicode=", "a=ci_baohan&unicode=12",
      "a=ci_baohan&unicode=D800", "a=ci_baohan&unicode=110000", "a=cy_baohan&unicode=0000", "a=cy_baohan&unicode=597D597D",
      "a=cy_baohan", "a=list_zi&zimu=", "a=list_zi&zimu=1", "a=list_ci&zimu=AB", "a=list_cy&zimu=%E5%A5%BD",
      "a=list_ci&zimu=H&page=0", "a=list_ci&zimu=H&page=-1", "a=list_ci&zimu=H&page=abc", "a=list_ci&zimu=H&page=",
      "a=list_ci&zimu=H&page=2", "a=list_ci&zimu=H&page=9999999", "a=ci&q=%E5%A5%BD&page=1.5",
      "a=zi&bihua=6&page=3", "a=ci_baohan&unicode=597D&page=x",
  };
  for (const char* query : queries) {
    const TServerResponse r = Get(QString::fromLatin1(query));
    EXPECT_EQ(r.Status, 400) << query;
    EXPECT_TRUE(Text(r).contains(QStringLiteral("请求有误"))) << query;
  }
}

// The database path does not exist. The service must answer 500 and must not create the file while
// trying to open it.
TEST_F(ContentServiceTest, BrokenDatabaseAnswers500AndCreatesNothing) {
  const QString missing = FAppDir.File(QStringLiteral("none.db"));
  TContentService service(missing, kBase);
  TServerRequest r;
  r.Path = QStringLiteral("/index.php");
  r.Query = ParseQuery(QStringLiteral("m=content&c=soft&a=zi&q=%E5%A5%BD"));
  const TServerResponse response = service.Handle(r);
  EXPECT_EQ(response.Status, 500);
  EXPECT_TRUE(QString::fromUtf8(response.Body).contains(QStringLiteral("服务器出错")));
  EXPECT_FALSE(QFile::exists(missing));
}

// ---- Hostile texts ---------------------------------------------------------------------------

QList<QString> HostileTexts() {
  // The NUL case needs an explicit length of 6, because the literal contains a '\0'. The two long
  // texts check that the echoed text is shortened.
  return {QStringLiteral("<script>alert(1)</script>"), QStringLiteral("\"'><img src=x onerror=alert(1)>"),
          QStringLiteral("');alert(1);//"), QString::fromUtf16(u"a\u0000b<i>", 6), QString(10000, u'<'),
          QString(5000, u'好') + QStringLiteral("<b>")};
}

TEST_F(ContentServiceTest, HostileTextsShowEscapedOnEveryLookup) {
  for (const char* action : {"zi", "zi_show", "ci", "ci_show", "indexci_show", "chengyu", "cy_show"}) {
    for (const QString& text : HostileTexts()) {
      const TServerResponse r = GetRaw({{QStringLiteral("a"), QString::fromLatin1(action)}, {QStringLiteral("q"), text}});
      const std::string what = std::string(action) + " " + text.left(20).toStdString();
      EXPECT_EQ(r.Status, 200) << what;
      const QString page = Text(r);
      EXPECT_TRUE(page.contains(QStringLiteral("没有找到"))) << what;
      EXPECT_FALSE(page.contains(QStringLiteral("<script>alert"))) << what;
      EXPECT_FALSE(page.contains(QStringLiteral("<img src=x"))) << what;
      EXPECT_FALSE(page.contains(QStringLiteral("<i>"))) << what;
      EXPECT_FALSE(page.contains(QChar(0))) << what;
      EXPECT_FALSE(page.contains(QStringLiteral("<<"))) << what;
      // The page must contain the text shortened to 100 characters, with NUL replaced by U+FFFD
      // and then escaped, in that order.
      EXPECT_TRUE(page.contains(EscapeHtmlText(Shorten(text, 100).replace(QChar(0), QChar(0xFFFD))))) << what;
      // 10000 '<' characters, escaped in full, would far exceed this size, so the limit shows the
      // echo is cut.
      EXPECT_LT(r.Body.size(), 20000) << what << ": the page echoes a bounded part of the text";
    }
  }
}

// In a real page: the text is shown as text, nothing runs, links call only the start pages.
class HostileInBrowser : public TPagesTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(HostileInBrowser, NotFoundPageRunsNothing) {
  const QString text = QString::fromUtf16(GetParam());
  // This fixture is TPagesTest, which supplies FDbPath and a real browser, not ContentServiceTest.
  TContentService service(FDbPath, kBase);
  TServerRequest r;
  r.Path = QStringLiteral("/index.php");
  r.Query = {{QStringLiteral("m"), QStringLiteral("content")}, {QStringLiteral("c"), QStringLiteral("soft")},
             {QStringLiteral("a"), QStringLiteral("ci_show")}, {QStringLiteral("q"), text}};
  const TServerResponse response = service.Handle(r);
  ASSERT_EQ(response.Status, 200);
  LoadPageIntoBrowser(&FBrowser, response.Body);
  // Gives the page time to load and run anything it would run before the checks below.
  Pump(150);
  // The heading's textContent must equal the raw input, which shows the markup was escaped and not
  // parsed.
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.box_title b').textContent")).toString(), text);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.images.length + document.scripts.length")).toInt(), 0);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));
  // window.external is replaced by a Proxy that records each method name called on it, so clicking
  // links logs the calls instead of reaching the host.
  ASSERT_TRUE(EvalJs(FBrowser, QStringLiteral(
                                   "window.__calls = []; window.external = new Proxy({}, { get: function (t, name) {"
                                   " return function () { window.__calls.push(name); }; } }); true"))
                  .toBool());
  // Clicks every link that has an onclick handler.
  EvalJs(FBrowser, QStringLiteral("document.querySelectorAll('a[onclick]').forEach(a => a.click()); true"));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("window.__calls.join(',')")).toString(),
            QStringLiteral("DoViewZi,DoViewCi,DoViewChengyu"));
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileInBrowser,
                         ::testing::Values(u"<img src=x onerror=window.__pwned=1>", u"\"><script>window.__pwned=1</script>",
                                           u"');window.__pwned=1;//", u"</b><svg onload=window.__pwned=1>"));

// ---- Paging ----------------------------------------------------------------------------------

TEST_F(ContentServiceTest, PagingReturnsEveryRowExactlyOnceMostFrequentFirst) {
  // 1,234 words under the syllable ce (ids give the frequency order), 257 characters of nine strokes.
  Sql(QStringLiteral(
      "INSERT INTO ol_pinyins (id, pinyin, parentid) VALUES (600, 'c', 0), (601, 'ce', 600);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
      "INSERT INTO ciInfo (id, title, pinyin) SELECT 3000 - i, '测' || i, 'ce' FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 256) "
      "INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) "
      "SELECT 5000 + i, char(19968 + 100 + i), 'ce', '9', char(19968 + i % 7) FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 256) "
      "INSERT INTO ziInfo_Data (id, jiben) SELECT 5000 + i, CASE WHEN i % 3 = 0 THEN '《通用规范汉字表》' ELSE '' END FROM n;"));
  // With 100 rows per page, 1234 words take 13 pages and 257 characters take 3, matching
  // (c.Expected + 99) / 100 below.
  FService->SetPageSize(100);

  struct TCase {
    QString Query;
    QString Method;
    int Expected;
  };
  const TCase cases[] = {
      {QStringLiteral("a=list_ci&zimu=C"), QStringLiteral("DoViewCiTitle"), 1234},
      {QStringLiteral("a=ci&q=%E6%B5%8B"), QStringLiteral("DoViewCiTitle"), 1234},
      {QStringLiteral("a=indexci_show&q=%E6%B5%8B"), QStringLiteral("DoViewCiTitle"), 1234},
      {QStringLiteral("a=ci_baohan&unicode=6D4B"), QStringLiteral("DoViewCiTitle"), 1234},
      {QStringLiteral("a=zi&bihua=9"), QStringLiteral("DoViewZiMD5"), 257},
      {QStringLiteral("a=list_zi&zimu=C"), QStringLiteral("DoViewZiMD5"), 257},
  };
  for (const TCase& c : cases) {
    QStringList all;
    int pages = 0;
    // Pages are fetched until one has no next link; the ASSERT_LT below stops a pager that never
    // ends.
    for (int page = 1;; ++page) {
      const TServerResponse r = Get(c.Query + QStringLiteral("&page=") + QString::number(page));
      ASSERT_EQ(r.Status, 200) << c.Query.toStdString() << " page " << page;
      const QString text = Text(r);
      const QStringList found = CallArgs(text, c.Method);
      EXPECT_LE(found.size(), 100);
      all += found;
      ++pages;
      // A previous link may appear only from page 2 on.
      EXPECT_EQ(text.contains(QStringLiteral("上一页")), page > 1);
      if (!text.contains(QStringLiteral("下一页"))) break;
      // The next link must point to page + 1.
      EXPECT_TRUE(text.contains(QStringLiteral("page=%1\"").arg(page + 1)));
      ASSERT_LT(page, 50);
    }
    EXPECT_EQ(pages, (c.Expected + 99) / 100) << c.Query.toStdString();
    EXPECT_EQ(all.size(), c.Expected) << c.Query.toStdString();
    // An equal count after putting the arguments into a set proves that no entry repeats across
    // pages.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), c.Expected) << c.Query.toStdString();
    // One page past the last is a bad parameter (400), not an empty page.
    EXPECT_EQ(Get(c.Query + QStringLiteral("&page=%1").arg(pages + 1)).Status, 400);
    if (c.Method == u"DoViewCiTitle") {
      // Most frequent (lowest id) first: 测1234 has the lowest id.
      EXPECT_EQ(all.first(), QStringLiteral("测1234")) << c.Query.toStdString();
      EXPECT_EQ(all.last(), QStringLiteral("测1")) << c.Query.toStdString();
    }
  }
}

TEST_F(ContentServiceTest, PagerLinksKeepTheQueryEncoded) {
  Sql(QStringLiteral(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
      "INSERT INTO ciInfo (id, title, pinyin) SELECT 100 + i, 'a&b\"' || i, 'a' FROM n;"));
  // Five matching titles with two per page guarantee a page 2 link. Its q must stay
  // percent-encoded as a%26b%22, with the separators escaped as &amp; in the href.
  FService->SetPageSize(2);
  const QString page = Text(Get(QStringLiteral("a=ci&q=a%26b%22")));
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"index.php?m=content&amp;c=soft&amp;a=ci&amp;q=a%26b%22&amp;page=2\"")))
      << page.toStdString();
}

// ---- go.php and the names page ------------------------------------------------------------------

TEST_F(ContentServiceTest, GoRedirectsToTheNamesPageOnly) {
  // The names-page address is the base, then /xingming/?q=, then the percent-encoded UTF-8
  // character.
  const QString names = FService->NamesPageUrl(QStringLiteral("好"));
  EXPECT_EQ(names, QStringLiteral("http://127.0.0.1:8770/xingming/?q=%E5%A5%BD"));
  // Both the encoded and the raw form of the address are accepted, and Location is always the
  // encoded form.
  for (const QString& url : {names, QStringLiteral("http://127.0.0.1:8770/xingming/?q=好")}) {
    TServerRequest r;
    r.Path = QStringLiteral("/go.php");
    r.Query = {{QStringLiteral("url"), url}};
    const TServerResponse response = FService->Handle(r);
    EXPECT_EQ(response.Status, 302) << url.toStdString();
    ASSERT_EQ(response.Headers.size(), 1);
    EXPECT_EQ(response.Headers[0], (QPair<QByteArray, QByteArray>{"Location", names.toUtf8()}));
  }
  // Each of these must be refused: empty, another host, a look-alike host suffix, a
  // scheme-relative address, javascript:, an empty q, CR LF in q, an extra parameter, a newline as
  // q, another path on the same host, and an uppercase scheme.
  const QString refused[] = {
      QString(),
      QStringLiteral("http://evil.example/"),
      QStringLiteral("http://127.0.0.1:8770.evil.example/xingming/?q=%E5%A5%BD"),
      QStringLiteral("//evil.example/xingming/?q=%E5%A5%BD"),
      QStringLiteral("javascript:alert(1)"),
      QStringLiteral("http://127.0.0.1:8770/xingming/?q="),
      QStringLiteral("http://127.0.0.1:8770/xingming/?q=%E5%A5%BD%0D%0ASet-Cookie:%20x=1"),
      QStringLiteral("http://127.0.0.1:8770/xingming/?q=%E5%A5%BD&next=http://evil.example/"),
      QStringLiteral("http://127.0.0.1:8770/xingming/?q=%0A"),
      QStringLiteral("http://127.0.0.1:8770/index.php?m=content&c=soft"),
      QStringLiteral("HTTP://127.0.0.1:8770/xingming/?q=%E5%A5%BD"),
  };
  for (const QString& url : refused) {
    TServerRequest r;
    r.Path = QStringLiteral("/go.php");
    r.Query = {{QStringLiteral("url"), url}};
    const TServerResponse response = FService->Handle(r);
    EXPECT_EQ(response.Status, 400) << url.toStdString();
    EXPECT_TRUE(response.Headers.isEmpty()) << url.toStdString();
  }
}

TEST_F(ContentServiceTest, GoAllowsConfiguredPartnersByWholePrefix) {
  FService->SetAllowedRedirects({QStringLiteral("https://names.example/"), QStringLiteral("https://nohost"),
                                 QStringLiteral("ftp://files.example/")});
  EXPECT_EQ(FService->AllowedRedirects(), QStringList{QStringLiteral("https://names.example/")});
  const auto status = [this](const QString& AUrl) {
    TServerRequest r;
    r.Path = QStringLiteral("/go.php");
    r.Query = {{QStringLiteral("url"), AUrl}};
    return FService->Handle(r).Status;
  };
  // The match is against the whole stored prefix including its slash, so names.example.evil is
  // refused. CR LF or a space in the address is refused as well.
  EXPECT_EQ(status(QStringLiteral("https://names.example/zi?q=%E5%A5%BD")), 302);
  EXPECT_EQ(status(QStringLiteral("https://names.example.evil/")), 400);
  EXPECT_EQ(status(QStringLiteral("https://names.example/\r\nSet-Cookie: x")), 400);
  EXPECT_EQ(status(QStringLiteral("https://names.example/a b")), 400);
  EXPECT_EQ(status(QStringLiteral("https://nohost/")), 400);
}

TEST_F(ContentServiceTest, CharacterPageNamesLinkLeadsThroughGoToTheNamesPage) {
  const QString page = Text(Get(QStringLiteral("a=zi_show&q=%E5%A5%BD&unicode=597D")));
  const QRegularExpression re(QStringLiteral("<a target=\"_blank\" href=\"([^\"]*)\""));
  const QRegularExpressionMatch m = re.match(page);
  ASSERT_TRUE(m.hasMatch());
  // The href is read from the HTML, so &amp; is turned back into '&' before it is compared and
  // parsed.
  const QString href = m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  // The same address the program's local character pages use.
  EXPECT_EQ(href, kBase + QStringLiteral("/go.php?url=") + EncodeUrlValue(FillNamesPageUrl(kBase, QStringLiteral("好"))));
  const QUrl link(href);

  // The link is followed the way a browser would: go.php answers 302, and the Location's path and
  // encoded query become the names-page request.
  TServerRequest go;
  go.Path = link.path();
  go.Query = ParseQuery(link.query(QUrl::FullyEncoded));
  const TServerResponse redirect = FService->Handle(go);
  ASSERT_EQ(redirect.Status, 302);
  const QUrl target(QString::fromUtf8(redirect.Headers.value(0).second));
  TServerRequest names;
  names.Path = target.path();
  names.Query = ParseQuery(target.query(QUrl::FullyEncoded));
  ASSERT_TRUE(FService->Accepts(names));
  const TServerResponse namesPage = FService->Handle(names);
  EXPECT_EQ(namesPage.Status, 200);
  EXPECT_TRUE(InOrder(QString::fromUtf8(namesPage.Body),
                      {QStringLiteral("<b>好</b> 字用于姓名"), QStringLiteral("拼音"), QStringLiteral("hǎo"),
                       QStringLiteral("部首"), QStringLiteral("女"), QStringLiteral("共 6 画")}));
  // The names page makes no calls to the host program.
  EXPECT_FALSE(QString::fromUtf8(namesPage.Body).contains(QStringLiteral("window.external")));

  // The names page takes a single character; two characters are a bad request.
  names.Query = {{QStringLiteral("q"), QStringLiteral("好人")}};
  EXPECT_EQ(FService->Handle(names).Status, 400);
}

// ---- Threads -----------------------------------------------------------------------------------

TEST_F(ContentServiceTest, ConcurrentRequestsGetTheSamePagesAsOneAtATime) {
  const QStringList queries{QStringLiteral("a=zi&q=%E5%A5%BD"), QStringLiteral("a=list_ci&zimu=H"),
                            QStringLiteral("a=zi&bihua=6"), QStringLiteral("a=ci_show&q=%E5%A5%BD%E5%A3%AB"),
                            QStringLiteral("a=cy_baohan&unicode=4E00")};
  // The expected bodies are fetched one at a time before any thread starts.
  QList<QByteArray> expected;
  for (const QString& q : queries) expected << Get(q).Body;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  // Six threads make 40 requests each on the one shared FService. Each starts at a different
  // query, (t + i) % 5, so different pages run at the same time.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        const int k = (t + i) % queries.size();
        TServerRequest r;
        r.Path = QStringLiteral("/index.php");
        r.Query = ParseQuery(QStringLiteral("m=content&c=soft&") + queries[k]);
        const TServerResponse response = FService->Handle(r);
        // Mismatches are counted in an atomic and checked once all threads are joined.
        if (response.Status != 200 || response.Body != expected[k]) ++mismatches;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace

namespace {

// The word and idiom pages fill the empty link that the dictionary build leaves at the top of
// the stored explanation with the entry's own DoAddShengci call; without the slot none is shown.
TEST_F(ContentServiceTest, WordAndIdiomPagesFillTheirVocabularyLink) {
  // The word and idiom explanations are stored with an empty bwladd link at the top, which the
  // pages are expected to fill in.
  Sql(QStringLiteral(
      "INSERT INTO ciInfo (id, title, pinyin) VALUES (9626, '银行', 'yin');"
      "INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES (9626, '<p>yín háng</p><p>bank</p>',"
      " '<div class=\"box_content\"><p><a class=\"bwladd\"></a></p><h2><b>银行</b> yín háng</h2><ol><li>bank</li></ol></div>');"
      "INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (9095, '守株待兔', 'shou', '守');"
      "INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES (9095, '<div class=\"box_content\"><p><a "
      "class=\"bwladd\"></a></p><h2><b>守株待兔</b> shǒu zhū dài tù</h2><p>比喻死守狭隘经验。</p></div>', '');"));
  struct TCase {
    const char* Query;
    QString Link;
  };
  // The expected call carries the entry's id, title and toned reading, then '2' on the word page
  // and '3' on the idiom page.
  const TCase cases[] = {
      {"a=ci_show&q=%E9%93%B6%E8%A1%8C",
       QStringLiteral("<p><a href=\"javascript:void(0);\" onclick=\"window.external.DoAddShengci('9626','银行',"
                      "'yín háng','2')\" title=\"银行\" class=\"bwladd\">加入生词本</a></p><h2><b>银行</b>")},
      {"a=cy_show&q=%E5%AE%88%E6%A0%AA%E5%BE%85%E5%85%94",
       QStringLiteral("<p><a href=\"javascript:void(0);\" onclick=\"window.external.DoAddShengci('9095','守株待兔',"
                      "'shǒu zhū dài tù','3')\" title=\"守株待兔\" class=\"bwladd\">加入生词本</a></p><h2>")},
      {"a=ci_show&q=%E7%BE%8E%E5%A5%BD", QString()},  // stored without a slot
  };
  for (const TCase& c : cases) {
    const QString page = Text(Get(QString::fromLatin1(c.Query)));
    if (c.Link.isEmpty()) {
      EXPECT_FALSE(page.contains(QStringLiteral("DoAddShengci"))) << c.Query;
    } else {
      EXPECT_TRUE(page.contains(c.Link)) << c.Query << "\n" << page.toStdString();
      // The empty link is filled where it stands, not added a second time, so bwladd occurs
      // exactly once.
      EXPECT_EQ(page.count(QStringLiteral("bwladd")), 1) << c.Query;
    }
  }
}

}  // namespace
