// The pages a learner comes back for: 万花筒, 实用工具 (汉字注音, 简繁转换 with real OpenCC,
// 笔画统计), 在线课程, the radical index and the names page, on fixture dictionaries; links
// checked for the bridge methods they call, forms for empty, hostile and too long input.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <thread>
#include <vector>

#include "ChineseConvert.h"
#include "ContentService.h"
#include "PagesTestSupport.h"
#include "UPageCommon.h"

namespace {

// The base URL every service in this file is built with.
const QString kBase = QStringLiteral("http://127.0.0.1:8770");

// Words for the reading tests beside the page fixture: 行 read xíng, háng and héng, 银行 and
// 行走 in the word table, the characters of the test sentence, a polyphone group and the
// five-element table.
const char kMoreRows[] = R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) VALUES
  (20, '行', 'xing', '6', '行'), (21, '行', 'hang', '6', '行'), (22, '行', 'heng', '6', '行'),
  (23, '我', 'wo', '7', '戈'), (24, '在', 'zai', '6', '土'), (25, '银', 'yin', '11', '钅'),
  (26, '工', 'gong', '3', '工'), (27, '作', 'zuo', '7', '亻'), (28, '他', 'ta', '5', '亻'),
  (29, '走', 'zou', '7', '走'), (30, '很', 'hen', '9', '彳'), (31, '快', 'kuai', '7', '忄'),
  (32, '女', 'nv', '3', '女'), (33, '如', 'ru', '6', '女'), (34, '齉', 'nang', '36', '鼻'),
  (35, '鼻', 'bi', '14', '鼻'), (36, '奻', 'nuan', '6', '女');
UPDATE ziInfo_Data SET jiben = jiben || '<p>《通用规范汉字表》字</p>' WHERE id IN (1, 4);
INSERT INTO ziInfo_Data (id, jiben) VALUES
  (20, '<p><b>拼音</b>：<a>xíng</a>　<a>háng</a>　<a>héng</a></p><p>《通用规范汉字表》字</p>'),
  (21, '<p><b>拼音</b>：xíng　háng　héng</p>'), (22, '<p><b>拼音</b>：xíng　háng　héng</p>'),
  (23, '<p><b>拼音</b>：wǒ</p>'), (24, '<p><b>拼音</b>：zài</p>'), (25, '<p><b>拼音</b>：yín</p>'),
  (26, '<p><b>拼音</b>：gōng</p>'), (27, '<p><b>拼音</b>：zuò</p>'), (28, '<p><b>拼音</b>：tā</p>'),
  (29, '<p><b>拼音</b>：zǒu</p>'), (30, '<p><b>拼音</b>：hěn</p>'), (31, '<p><b>拼音</b>：kuài</p>'),
  (32, '<p><b>拼音</b>：nǚ</p><p>《通用规范汉字表》字</p>'), (33, '<p><b>拼音</b>：rú</p><p>《通用规范汉字表》字</p>'),
  (34, '<p><b>拼音</b>：nàng</p><p>《通用规范汉字表》字</p>'), (35, '<p><b>拼音</b>：bí</p>'), (36, '<p><b>拼音</b>：nuán</p>');
INSERT INTO ciInfo (id, title, pinyin) VALUES
  (20, '银行', 'yin'), (21, '行走', 'xing'), (22, '工作', 'gong'), (23, '行业', 'hang'), (24, '好女', 'hao');
INSERT INTO ciInfo_Data (id, jiben) VALUES
  (20, '<p>yín háng</p>'), (21, '<p>xíng zǒu</p>'), (22, '<p>gōng zuò</p>'), (23, '<p>háng yè</p>'),
  (24, '<p>hǎo nǚ</p>');
INSERT INTO ol_pinyins (id, pinyin, parentid) VALUES
  (700, 'b', 0), (701, 'ba', 700), (702, 'bi', 700), (800, 'n', 0), (801, 'nv', 800), (802, 'nang', 800),
  (900, 'j', 0), (901, 'ju', 900), (1000, 'y', 0), (1001, 'yi', 1000), (1002, 'you', 1000), (1003, 'yu', 1000);
)SQL";

// Five-element classes for four characters plus the word 好像. Only the page test loads them,
// through Sql, so other tests run without these rows.
const char kWuxing[] = R"SQL(
INSERT INTO ziWuxing VALUES ('好', '水'), ('女', '水'), ('人', '金'), ('像', '木');
INSERT INTO ciInfo (id, title, pinyin) VALUES (25, '好像', 'hao');
)SQL";

// Like PinyinPagesTest: a fresh app directory, the fixture plus kMoreRows in a new database, and
// one service on it for the whole test.
class ServerExtraPagesTest : public ::testing::Test {
 protected:
  ServerExtraPagesTest()
      : FDbPath(FAppDir.CreateDatabase(FixtureSql() + QString::fromUtf8(kMoreRows))),
        FService(std::make_unique<TContentService>(FDbPath, kBase)) {}

  // Writes to the service's database file after the service exists. The page test depends on the
  // service seeing rows added this way.
  void Sql(const QString& ASql) const { ExecSqlFile(FDbPath, ASql); }
  // Only /index.php gets the m=content and c=soft pair; other paths such as /xingming/ receive
  // just the given parameters.
  TServerResponse Get(const QList<QPair<QString, QString>>& AParams, const QString& APath = QStringLiteral("/index.php")) {
    TServerRequest r;
    r.Path = APath;
    if (APath == u"/index.php")
      r.Query = {{QStringLiteral("m"), QStringLiteral("content")}, {QStringLiteral("c"), QStringLiteral("soft")}};
    r.Query += AParams;
    return FService->Handle(r);
  }
  // conv is added only when given, so the zhuyin and bihua tools and the empty-conversion cases
  // send no conv at all.
  TServerResponse Tool(const QString& ATool, const QString& AText, const QString& AConv = {}) {
    QList<QPair<QString, QString>> params{{QStringLiteral("a"), QStringLiteral("tool")},
                                          {QStringLiteral("t"), ATool}, {QStringLiteral("text"), AText}};
    if (!AConv.isEmpty()) params.append({QStringLiteral("conv"), AConv});
    return Get(params);
  }
  static QString Text(const TServerResponse& AResponse) { return QString::fromUtf8(AResponse.Body); }
  // The result block of a tool page.
  static QString Result(const TServerResponse& AResponse) {
    const QString page = Text(AResponse);
    const qsizetype at = page.indexOf(QStringLiteral("<div class=\"sv_result\">"));
    return at < 0 ? QString() : page.mid(at, page.indexOf(QStringLiteral("</form>"), at) - at);
  }

  TTestAppDir FAppDir;
  QString FDbPath;
  std::unique_ptr<TContentService> FService;
};

QList<QPair<QString, QString>> Action(const char* AAction) {
  return {{QStringLiteral("a"), QString::fromLatin1(AAction)}};
}

// window.external methods called by a page's links, once each, in page order.
QStringList BridgeMethods(const QString& APage) {
  QStringList out;
  static const QRegularExpression re(QStringLiteral("window\\.external\\.(\\w+)\\("));
  for (auto it = re.globalMatch(APage); it.hasNext();) {
    const QString m = it.next().captured(1);
    if (!out.contains(m)) out << m;
  }
  return out;
}

// Every piece of ruby text of a page: character and reading pairs as "银:yín".
QStringList Ruby(const QString& APage) {
  QStringList out;
  static const QRegularExpression re(QStringLiteral("<ruby>([^<]*)<rt>([^<]*)</rt></ruby>"));
  for (auto it = re.globalMatch(APage); it.hasNext();) {
    const auto m = it.next();
    out << m.captured(1) + u':' + m.captured(2);
  }
  return out;
}

// ---- Content and links of each page ------------------------------------------------------------

struct TPageCase {
  const char* Name;
  QList<QPair<QString, QString>> Params;
  QString Path;
  std::vector<const char16_t*> InOrder;
  QStringList Methods;  // bridge methods the links call, exactly
};

// The five-element rows go in before any request, since the names case reads 水 for 好 from them.
TEST_F(ServerExtraPagesTest, EachPageHasItsContentAndCallsTheRightBridgeMethods) {
  Sql(QString::fromUtf8(kWuxing));
  const TPageCase cases[] = {
      {"wh", Action("wh"), QStringLiteral("/index.php"),
       {u"随机汉字", u"换一批", u"DoViewZiMD5(", u"随机词语", u"DoViewCiTitle(", u"随机成语", u"DoViewChengyuJieshi(",
        u"多音字", u"同音字", u"hǎo <small>上声", u"'好'", u"hào <small>去声", u"'号'", u"词典之最", u"笔画最多的规范汉字", u"齉", u"36画", u"字数最多的成语", u"读音最多的字",
        u"DoViewZiMD5('行','884C')", u"3个读音"},
       {QStringLiteral("DoViewZiMD5"), QStringLiteral("DoViewCiTitle"), QStringLiteral("DoViewChengyuJieshi"),
        QStringLiteral("DoViewZiPinyins"), QStringLiteral("DoViewZi"), QStringLiteral("DoViewCi"),
        QStringLiteral("DoViewChengyu")}},
      {"tool", Action("tool"), QStringLiteral("/index.php"),
       {u"汉字注音", u"name=\"t\" value=\"zhuyin\"", u"<textarea name=\"text\"", u"简繁转换", u"<option value=\"s2t\"",
        u"<option value=\"s2tw\"", u"<option value=\"s2hk\"", u"<option value=\"t2s\"", u"笔画统计", u"a=bushou"},
       {QStringLiteral("DoViewZi"), QStringLiteral("DoViewCi"), QStringLiteral("DoViewChengyu")}},
      {"online", Action("online"), QStringLiteral("/index.php"),
       {u"声母", u"DoViewZiPinyins('ba')", u"韵母", u"DoViewZiPinyins('yu')", u"整体认读音节", u"DoViewZiPinyins('zhi')",
        u"声调", u"mā", u"轻声", u"变调", u"DoViewCiTitle('一样')", u"yíyàng", u"不是", u"búshì", u"你好", u"níhǎo",
        u"音节表", u"<tr><th>b</th><td><a title=\"ba\"", u"DoViewZiPinyins('ju')"},
       {QStringLiteral("DoViewZiPinyins"), QStringLiteral("DoViewZiMD5"), QStringLiteral("DoViewCiTitle"),
        QStringLiteral("DoViewZi"), QStringLiteral("DoViewCi"), QStringLiteral("DoViewChengyu")}},
      {"bushou", Action("bushou"), QStringLiteral("/index.php"),
       {u"部首检字", u"3 画", u"a=bushou&amp;bs=%E5%A5%B3\">女</a>", u"6 画", u"bs=%E8%A1%8C", u"14 画", u"鼻"},
       {QStringLiteral("DoViewZi"), QStringLiteral("DoViewCi"), QStringLiteral("DoViewChengyu")}},
      {"bushou 女", {{QStringLiteral("a"), QStringLiteral("bushou")}, {QStringLiteral("bs"), QStringLiteral("女")}},
       QStringLiteral("/index.php"),
       {u"部首 <b>女</b>", u"3 画", u"《通用规范汉字表》中的字", u"+0 画", u"'女'", u"+3 画", u"'好'", u"'如'", u"其他汉字", u"+3 画", u"'奻'"},
       {QStringLiteral("DoViewZiMD5")}},
      {"names", {{QStringLiteral("q"), QStringLiteral("好")}}, QStringLiteral("/xingming/"),
       {u"<b>好</b> 字用于姓名", u"拼音", u"hǎo　hào", u"部首", u"女", u"笔画", u"共 6 画", u"五行", u"水", u"双字词（取名参考）",
        u"<li>好女</li>", u"五行属水"},
       {}},
  };
  // Each page must answer 200, show its pieces in order, link the shared stylesheet and call
  // exactly its listed bridge methods in that order.
  for (const TPageCase& c : cases) {
    const TServerResponse r = Get(c.Params, c.Path);
    ASSERT_EQ(r.Status, 200) << c.Name;
    const QString page = Text(r);
    QStringList pieces;
    for (const char16_t* p : c.InOrder) pieces << QString::fromUtf16(p);
    EXPECT_TRUE(InOrder(page, pieces)) << c.Name;
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"/Data/css/soft.css\""))) << c.Name;
    EXPECT_EQ(BridgeMethods(page), c.Methods) << c.Name;
  }
  // 好像 is a word with 好, but 像 is no name character beside another.
  const QString names = Text(Get({{QStringLiteral("q"), QStringLiteral("好")}}, QStringLiteral("/xingming/")));
  EXPECT_TRUE(names.contains(QStringLiteral("<li>好人</li>")));
  EXPECT_FALSE(names.contains(QStringLiteral("好像")));
}

TEST_F(ServerExtraPagesTest, StartPageLinksTheRadicalIndex) {
  EXPECT_TRUE(InOrder(Text(Get({})), {QStringLiteral("按<b>部首</b>查字"), QStringLiteral("href=\"index.php?m=content&amp;c=soft&amp;a=bushou\"")}));
}

// Expects 12 linked syllables, and the page's own count must agree with that number. nv is linked
// under its spelling but shown as nü.
TEST_F(ServerExtraPagesTest, SyllableTableHasOnlyTheSyllablesTheDictionaryFiles) {
  const QString page = Text(Get(Action("online")));
  const qsizetype table = page.indexOf(QStringLiteral("sv_syllable_table"));
  ASSERT_GT(table, 0);
  const QString cells = page.mid(table);
  // Fixture syllables that the spelling rules reach: ba bi (b), nv nang (n), ju (j + ü),
  // yi you yu (no initial), ha hao hai (h), zhang (zh).
  QStringList linked;
  static const QRegularExpression re(QStringLiteral("DoViewZiPinyins\\('([a-z]+)'\\)"));
  for (auto it = re.globalMatch(cells); it.hasNext();) linked << it.next().captured(1);
  linked.sort();
  EXPECT_EQ(linked, (QStringList{QStringLiteral("ba"), QStringLiteral("bi"), QStringLiteral("ha"), QStringLiteral("hai"),
                                 QStringLiteral("hao"), QStringLiteral("ju"), QStringLiteral("nang"), QStringLiteral("nv"),
                                 QStringLiteral("yi"), QStringLiteral("you"), QStringLiteral("yu"), QStringLiteral("zhang")}));
  EXPECT_TRUE(cells.contains(QStringLiteral(">nü</a>")));
  EXPECT_TRUE(page.contains(QStringLiteral("共 12 个音节")));
}

// A given seed makes the discovery page cacheable and repeatable byte for byte; without a seed the
// page is marked not cacheable.
TEST_F(ServerExtraPagesTest, DiscoveryDrawIsFixedBySeedAndNewWithout) {
  const auto page = [this](const QString& ASeed) {
    QList<QPair<QString, QString>> params = Action("wh");
    if (!ASeed.isNull()) params.append({QStringLiteral("seed"), ASeed});
    return Get(params);
  };
  const TServerResponse a = page(QStringLiteral("42"));
  EXPECT_TRUE(a.Cacheable);
  EXPECT_EQ(a.Body, page(QStringLiteral("42")).Body);
  EXPECT_FALSE(page(QString()).Cacheable);
  // 换一批 leads to another seed.
  const QRegularExpression next(QStringLiteral("href=\"index.php\\?m=content&amp;c=soft&amp;a=wh&amp;seed=(\\d+)\">换一批"));
  const QRegularExpressionMatch m = next.match(Text(a));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_NE(m.captured(1), QStringLiteral("42"));
  EXPECT_EQ(page(m.captured(1)).Status, 200);
  // Letters, a negative number, a value beyond 32 bits and exponent notation are each refused with
  // 400.
  for (const char* bad : {"x", "-1", "99999999999", "1e3"}) EXPECT_EQ(page(QString::fromLatin1(bad)).Status, 400) << bad;
}

// Tries seeds 1 to 59 until one page shows the 行 group, then cuts that group up to its closing
// </ul>. In kMoreRows, 行走 carries xíng and 行业 carries háng, while héng has no word, so only its
// reading link is checked.
TEST_F(ServerExtraPagesTest, PolyphoneGroupsGiveAWordForEachReading) {
  // With one polyphone in the fixture besides 长 and 好, some seed shows 行; each of its
  // readings is listed and xíng and háng carry their words.
  QString group;
  for (int seed = 1; seed < 60 && group.isEmpty(); ++seed) {
    const QString page = Text(Get({{QStringLiteral("a"), QStringLiteral("wh")}, {QStringLiteral("seed"), QString::number(seed)}}));
    const qsizetype at = page.indexOf(QStringLiteral("<div class=\"sv_big\"><a title=\"行\""));
    if (at >= 0) group = page.mid(at, page.indexOf(QStringLiteral("</ul>"), at) - at);
  }
  ASSERT_FALSE(group.isEmpty());
  EXPECT_TRUE(InOrder(group, {QStringLiteral("DoViewZiPinyins('xing')\">xíng</a>"), QStringLiteral("DoViewCiTitle('行走')"),
                              QStringLiteral("DoViewZiPinyins('hang')\">háng</a>"), QStringLiteral("DoViewCiTitle('行业')"),
                              QStringLiteral("DoViewZiPinyins('heng')\">héng</a>")}));
}

// ---- Tools ------------------------------------------------------------------------------------------

TEST_F(ServerExtraPagesTest, ZhuyinReadsPolyphonesByTheirWords) {
  // The same character is read háng inside 银行 and xíng inside 行走, so each reading comes from the
  // word the character stands in.
  const TServerResponse r = Tool(QStringLiteral("zhuyin"), QStringLiteral("我在银行工作，他行走很快。"));
  ASSERT_EQ(r.Status, 200);
  EXPECT_EQ(Ruby(Text(r)),
            (QStringList{QStringLiteral("我:wǒ"), QStringLiteral("在:zài"), QStringLiteral("银:yín"), QStringLiteral("行:háng"),
                         QStringLiteral("工:gōng"), QStringLiteral("作:zuò"), QStringLiteral("他:tā"), QStringLiteral("行:xíng"),
                         QStringLiteral("走:zǒu"), QStringLiteral("很:hěn"), QStringLiteral("快:kuài")}));
  const QString result = Result(r);
  // Punctuation passes through; the pinyin line follows the text.
  EXPECT_TRUE(InOrder(result, {QStringLiteral("zuò</rt></ruby>，<ruby>他"), QStringLiteral("kuài</rt></ruby>。"),
                               QStringLiteral("<p class=\"sv_pinyin_line\">wǒ zài yín háng gōng zuò，tā xíng zǒu hěn kuài。</p>")}))
      << result.toStdString();
  // The input stays in its box.
  EXPECT_TRUE(Text(r).contains(QStringLiteral(">我在银行工作，他行走很快。</textarea>")));
}

// The newline becomes <br />, ASCII text passes through unchanged, 城 (absent from the dictionary)
// gets no ruby, and the tag that follows is escaped.
TEST_F(ServerExtraPagesTest, ZhuyinKeepsOtherTextAndMainReadingsOutsideWords) {
  const TServerResponse r = Tool(QStringLiteral("zhuyin"), QStringLiteral("行 OK 2\n长城<b>"));
  const QString page = Text(r);
  // A lone 行 takes its main reading; 长城 has no reading in the word table, so each
  // character its own; a character the dictionary lacks has no ruby.
  EXPECT_EQ(Ruby(page), (QStringList{QStringLiteral("行:xíng"), QStringLiteral("长:cháng")}));
  EXPECT_TRUE(Result(r).contains(QStringLiteral("</ruby> OK 2<br /><ruby>长")));
  EXPECT_TRUE(Result(r).contains(QStringLiteral("城&lt;b&gt;")));
}

// 发 turns into 髮 in 头发 and into 發 in 发展, so a result is right only if phrases, not single
// characters, are converted. The selected option must match the conversion asked for.
TEST_F(ServerExtraPagesTest, JianfanConvertsWithPhraseTables) {
  struct TCase {
    const char* Conv;
    QString In;
    QString Out;
  };
  const TCase cases[] = {
      {"s2t", QStringLiteral("头发"), QStringLiteral("頭髮")},
      {"s2t", QStringLiteral("发展"), QStringLiteral("發展")},
      {"s2t", QStringLiteral("我的头发，发展。"), QStringLiteral("我的頭髮，發展。")},
      {"t2s", QStringLiteral("頭髮和發展"), QStringLiteral("头发和发展")},
      {"s2tw", QStringLiteral("头发"), QStringLiteral("頭髮")},
      {"s2hk", QStringLiteral("发展"), QStringLiteral("發展")},
  };
  for (const TCase& c : cases) {
    const TServerResponse r = Tool(QStringLiteral("jianfan"), c.In, QString::fromLatin1(c.Conv));
    ASSERT_EQ(r.Status, 200) << c.Conv;
    EXPECT_TRUE(Result(r).contains(QStringLiteral("<div class=\"sv_converted\">") + c.Out + QStringLiteral("</div>")))
        << c.Conv << " " << Result(r).toStdString();
    EXPECT_TRUE(Text(r).contains(QStringLiteral("<option value=\"%1\" selected=\"selected\">").arg(QString::fromLatin1(c.Conv))));
  }
  // Calls the converter directly, without the page, as a second check of the same phrase.
  EXPECT_EQ(ConvertChinese(QStringLiteral("s2t"), QStringLiteral("头发")), QStringLiteral("頭髮"));
  // Both an unknown conversion name and one shaped like a file path are refused with 400.
  EXPECT_EQ(Tool(QStringLiteral("jianfan"), QStringLiteral("头发"), QStringLiteral("s2x")).Status, 400);
  EXPECT_EQ(Tool(QStringLiteral("jianfan"), QStringLiteral("头发"), QStringLiteral("../../etc/passwd")).Status, 400);
}

TEST_F(ServerExtraPagesTest, BihuaCountsEachCharacterAndTheTotal) {
  // Worked numbers: the text has four Han characters (the letter a is not counted), 好 has 6
  // strokes and 行 has 6, so the total is 12. 人 and 𠀀 have no stroke data, which makes two missing.
  const TServerResponse r = Tool(QStringLiteral("bihua"), QStringLiteral("好人a行𠀀"));
  const QString result = Result(r);
  // 好 6 + 行 6; 人 and 𠀀 are not in the fixture.
  EXPECT_TRUE(InOrder(result, {QStringLiteral("共 <b>4</b> 个汉字，总笔画 <b>12</b> 画"), QStringLiteral("有 2 个字词典里没有笔画数据"),
                               QStringLiteral("DoViewZiMD5('好','597D')"), QStringLiteral("<td>6</td><td>女</td>"),
                               QStringLiteral("人</td><td>—</td><td>—</td>"), QStringLiteral("DoViewZiMD5('行','884C')"),
                               QStringLiteral("<td>6</td><td>行</td>"), QStringLiteral("𠀀</td>")}))
      << result.toStdString();
  // Text with no Han character gets a no-characters message instead of a table.
  EXPECT_TRUE(Result(Tool(QStringLiteral("bihua"), QStringLiteral("abc"))).contains(QStringLiteral("没有汉字")));
}

// Each tool must answer empty or blank text, text over the limit and markup with status 200 and a
// clear message, never with a partial result.
TEST_F(ServerExtraPagesTest, FormsAnswerEmptyTooLongAndHostileInputClearly) {
  for (const char* tool : {"zhuyin", "jianfan", "bihua"}) {
    const QString name = QString::fromLatin1(tool);
    for (const QString& empty : {QString(), QStringLiteral("  \n ")}) {
      const TServerResponse r = Tool(name, empty);
      EXPECT_EQ(r.Status, 200) << tool;
      EXPECT_TRUE(Result(r).contains(QStringLiteral("请先在上面的框里输入文字"))) << tool;
    }
    // 3000 characters are taken; one more is refused with the count, not cut.
    EXPECT_FALSE(Result(Tool(name, QString(3000, u'好'))).contains(QStringLiteral("上限"))) << tool;
    // At 3001 characters the result gives the count and the limit, and none of the three tools'
    // outputs (ruby, converted text, stroke table) appears.
    const TServerResponse longer = Tool(name, QString(3001, u'好'));
    EXPECT_EQ(longer.Status, 200);
    EXPECT_TRUE(Result(longer).contains(QStringLiteral("输入的文字有 3001 字，超过了 3000 字的上限"))) << tool;
    EXPECT_FALSE(Result(longer).contains(QStringLiteral("<ruby>"))) << tool;
    EXPECT_FALSE(Result(longer).contains(QStringLiteral("sv_converted"))) << tool;
    EXPECT_FALSE(Result(longer).contains(QStringLiteral("<table"))) << tool;
    // Characters outside the basic plane count once.
    EXPECT_FALSE(Result(Tool(name, QString(3000, u'x').replace(0, 2, QStringLiteral("𠀀")))).contains(QStringLiteral("上限")));

    const QString hostile = QStringLiteral("</textarea><script>alert(1)</script>\"'><img src=x onerror=alert(1)>');//");
    const QString page = Text(Tool(name, hostile));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>"))) << tool;
    EXPECT_FALSE(page.contains(QStringLiteral("<img src=x"))) << tool;
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;"))) << tool;
    // The page's own three textareas give exactly three closing tags; the escaped input adds none.
    EXPECT_EQ(page.count(QStringLiteral("</textarea>")), 3) << tool;
  }
  // A tool name the server does not know is refused with 400.
  EXPECT_EQ(Get({{QStringLiteral("a"), QStringLiteral("tool")}, {QStringLiteral("t"), QStringLiteral("nope")}}).Status, 400);
}

// In a real page the hostile input stays text inside its box and nothing runs.
class ToolInBrowser : public TPagesTest {};

// Builds its own service on the TPagesTest database and loads each tool page into a real browser.
// The textarea must hold the hostile text exactly, the document must contain no images or scripts
// at all, the marker variable must stay undefined, and there must still be three textareas.
TEST_F(ToolInBrowser, HostileInputStaysInItsBoxAndRunsNothing) {
  TContentService service(FDbPath, kBase);
  const QString hostile = QStringLiteral("</textarea><img src=x onerror=window.__pwned=1><script>window.__pwned=2</script>");
  for (const char* tool : {"zhuyin", "jianfan", "bihua"}) {
    TServerRequest r;
    r.Path = QStringLiteral("/index.php");
    r.Query = {{QStringLiteral("m"), QStringLiteral("content")}, {QStringLiteral("c"), QStringLiteral("soft")},
               {QStringLiteral("a"), QStringLiteral("tool")}, {QStringLiteral("t"), QString::fromLatin1(tool)},
               {QStringLiteral("text"), hostile}};
    LoadPageIntoBrowser(&FBrowser, service.Handle(r).Body);
    // Gives any handler the page might run its chance to run before the checks.
    Pump(150);
    EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('textarea').value")).toString(), hostile) << tool;
    EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.images.length + document.scripts.length")).toInt(), 0) << tool;
    EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined")) << tool;
    EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelectorAll('textarea').length")).toInt(), 3) << tool;
  }
}

// ---- Radical index and names page -------------------------------------------------------------------

TEST_F(ServerExtraPagesTest, RadicalIndexRefusesNonCharactersAndSaysWhenNothingIsFiled) {
  for (const QString& bad : {QString(), QStringLiteral("女子"), QStringLiteral(" ")})
    EXPECT_EQ(Get({{QStringLiteral("a"), QStringLiteral("bushou")}, {QStringLiteral("bs"), bad}}).Status, 400);
  const TServerResponse none = Get({{QStringLiteral("a"), QStringLiteral("bushou")}, {QStringLiteral("bs"), QStringLiteral("<")}});
  EXPECT_EQ(none.Status, 200);
  EXPECT_TRUE(Text(none).contains(QStringLiteral("没有部首是“&lt;”的字")));
}

// The names page for 行 still lists its three readings and strokes, and shows 暂无资料 for the
// five-element class that is absent. It must contain no bridge calls.
TEST_F(ServerExtraPagesTest, NamesPageWithoutFiveElementDataStillShowsTheCharacter) {
  // A character without a five-element class: marked as missing.
  const QString page = Text(Get({{QStringLiteral("q"), QStringLiteral("行")}}, QStringLiteral("/xingming/")));
  EXPECT_TRUE(InOrder(page, {QStringLiteral("xíng　háng　héng"), QStringLiteral("共 6 画"), QStringLiteral("五行"),
                             QStringLiteral("暂无资料")}));
  EXPECT_FALSE(page.contains(QStringLiteral("window.external")));
}

// ---- Threads -----------------------------------------------------------------------------------------

TEST_F(ServerExtraPagesTest, ConcurrentToolRequestsShareTheConverters) {
  const QStringList convs = ChineseConversions();
  // Failures are counted here instead of asserted inside the threads, and the count is checked
  // once all threads have joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        const QString conv = convs[(t + i) % convs.size()];
        const QString out = ConvertChinese(conv, conv == u"t2s" ? QStringLiteral("頭髮發展") : QStringLiteral("头发发展"));
        if (out != (conv == u"t2s" ? QStringLiteral("头发发展") : QStringLiteral("頭髮發展"))) ++wrong;
        TServerRequest r;
        r.Path = QStringLiteral("/index.php");
        r.Query = {{QStringLiteral("m"), QStringLiteral("content")}, {QStringLiteral("c"), QStringLiteral("soft")},
                   {QStringLiteral("a"), QStringLiteral("tool")}, {QStringLiteral("t"), QStringLiteral("zhuyin")},
                   {QStringLiteral("text"), QStringLiteral("银行行走")}};
        if (!Ruby(QString::fromUtf8(FService->Handle(r).Body)).contains(QStringLiteral("行:háng"))) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
