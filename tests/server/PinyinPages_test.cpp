// The content server's answers to the search box's new inputs, on a fixture dictionary: pinyin
// in every form (one syllable, several, ambiguous splits, tones, invalid letters), fuzzy pairs
// on and off, and traditional characters, words and idioms that find the simplified entries.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUrl>

#include "ContentService.h"
#include "PagesTestSupport.h"

namespace {

// Rows added after the shared fixture SQL. pinyinSearch holds one row per reading: kind 1, 2 and 3
// feed the 汉字, 词语 and 成语 results the tests expect, toneless is space-separated syllables, tones
// gives each syllable a digit tone, and rank orders the hits (好 at 2 before 号 at 3). 好 has two
// rows (hao3 and hao4) while 号 has only hao4, so a tone decides whether 号 is found.
const char kRows[] = R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) VALUES
  (20, '书', 'shu', '4', '乙'), (21, '書', 'shu', '10', '曰'), (22, '先', 'xian', '6', '儿'),
  (23, '乾', 'qian', '11', '乙'), (24, '干', 'gan', '3', '干');
INSERT INTO ziInfo_Data (id, jiben) VALUES
  (20, '<p>书的解释。《通用规范汉字表》</p>'), (21, '<p>書，同“书”。</p>'), (22, '<p>先的解释。</p>'),
  (23, '<p>乾的解释。《通用规范汉字表》</p>'), (24, '<p>干的解释。《通用规范汉字表》</p>');
INSERT INTO ciInfo (id, title, pinyin) VALUES (20, '学习', 'xue'), (21, '银行', 'yin'), (22, '西安', 'xi'),
  (23, '自己', 'zi'), (24, '知己', 'zhi');
INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES
  (20, '<p>xué xí</p>', '<div class="box_content"><h2><b>学习</b> xué xí</h2><p>学习的解释。</p></div>'),
  (21, '<p>yín háng</p>', '<div class="box_content"><h2><b>银行</b> yín háng</h2><p>银行的解释。</p></div>'),
  (22, '', ''), (23, '', ''), (24, '', '');
INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (20, '画蛇添足', 'hua', '画');
INSERT INTO chengyuInfo_Data (id, jieshi) VALUES
  (20, '<div class="box_content"><h2><b>画蛇添足</b> huà shé tiān zú</h2><p>画蛇添足的解释。</p></div>');
INSERT INTO pinyinSearch (kind, title, toneless, tones, rank) VALUES
  (1, '先', 'xian', 'xian1', 1), (1, '好', 'hao', 'hao3', 2), (1, '好', 'hao', 'hao4', 2), (1, '号', 'hao', 'hao4', 3),
  (2, '银行', 'yin hang', 'yin2 hang2', 1), (2, '西安', 'xi an', 'xi1 an1', 2), (2, '自己', 'zi ji', 'zi4 ji3', 3),
  (2, '知己', 'zhi ji', 'zhi1 ji3', 4), (3, '画蛇添足', 'hua she tian zu', 'hua4 she2 tian1 zu2', 1);
)SQL";

// Each test gets a fresh app directory and a database built from the fixture plus kRows, and
// queries one service bound to that file and a loopback base URL.
class PinyinPagesTest : public ::testing::Test {
 protected:
  // FDbPath is initialised from FAppDir, so FAppDir must stay declared before FDbPath and
  // FService; member order, not the order of this list, decides construction.
  PinyinPagesTest()
      : FDbPath(FAppDir.CreateDatabase(FixtureSql() + QString::fromUtf8(kRows))),
        FService(std::make_unique<TContentService>(FDbPath, QStringLiteral("http://127.0.0.1:8770"))) {}

  // Every request goes to /index.php with m=content and c=soft ahead of the test's own parameters.
  // The status is written only when AStatus is given, and the body is decoded as UTF-8 so Chinese
  // text can be compared.
  QString Page(const QList<QPair<QString, QString>>& AParams, int* AStatus = nullptr) {
    TServerRequest r;
    r.Path = QStringLiteral("/index.php");
    r.Query = {{QStringLiteral("m"), QStringLiteral("content")}, {QStringLiteral("c"), QStringLiteral("soft")}};
    r.Query += AParams;
    const TServerResponse response = FService->Handle(r);
    if (AStatus) *AStatus = response.Status;
    return QString::fromUtf8(response.Body);
  }
  // mohu is always sent. Left empty, it must mean no fuzzy pairs, which FuzzyPairsOnlyWhenAsked
  // checks through the default call.
  QString Pinyin(const QString& AText, const QString& AFuzzy = {}) {
    return Page({{QStringLiteral("a"), QStringLiteral("pinyin")}, {QStringLiteral("q"), AText},
                 {QStringLiteral("mohu"), AFuzzy}});
  }

  // Must come first among the members: the database path and the service are built from it.
  TTestAppDir FAppDir;
  QString FDbPath;
  std::unique_ptr<TContentService> FService;
};

// Each case lists pieces that must appear in the page in the given order. The heading shows the
// reading as typed, except that digit tones come back as marks (yin2hang2 is shown as yín háng).
// Only the run-together form also checks the word's own reading text from ciInfo_Data.
TEST_F(PinyinPagesTest, PinyinInEveryFormFindsTheWholeReading) {
  const struct {
    const char16_t* Input;
    std::initializer_list<const char16_t*> InOrder;
  } cases[] = {
      {u"yinhang", {u"拼音是<b>yin hang</b>的词语", u"DoViewCiTitle('银行')", u"yín háng"}},
      {u"yin hang", {u"拼音是<b>yin hang</b>的词语", u"DoViewCiTitle('银行')"}},
      {u"yín háng", {u"拼音是<b>yín háng</b>的词语", u"DoViewCiTitle('银行')"}},
      {u"yin2hang2", {u"拼音是<b>yín háng</b>的词语", u"DoViewCiTitle('银行')"}},
      {u"huasheitianzu", {u"没有找到"}},
      {u"hua she tian zu", {u"拼音是<b>hua she tian zu</b>的成语", u"DoViewChengyuJieshi('画蛇添足')"}},
      // A tone narrows the characters of a syllable: 号 is read hào only.
      {u"hǎo", {u"拼音是<b>hǎo</b>的汉字", u"DoViewZiMD5('好'"}},
      {u"hao4", {u"拼音是<b>hào</b>的汉字", u"DoViewZiMD5('好'", u"DoViewZiMD5('号'"}},
      // One toneless syllable: the character pinyin view.
      {u"hao", {u"拼音是<b>hao</b>的汉字", u"DoViewZiMD5('好'", u"DoViewZiMD5('号'"}},
  };
  // The input is streamed into a failed expectation so the report names the failing case.
  for (const auto& c : cases) {
    QStringList pieces;
    for (const char16_t* p : c.InOrder) pieces << QString::fromUtf16(p);
    EXPECT_TRUE(InOrder(Pinyin(QString::fromUtf16(c.Input)), pieces)) << QString::fromUtf16(c.Input).toStdString();
  }
  // With the third tone only the hao3 row matches, so 号, which is filed under hao4 alone, must be
  // absent.
  EXPECT_FALSE(Pinyin(u"hǎo"_qs).contains(u"DoViewZiMD5('号'"_qs));
}

// "xian" reads as one syllable (先, kind 1) or as xi + an (西安, kind 2). The page first lists the
// splits as links to anchors split0 and split1 with their hit counts, then gives each split's
// results under those anchors in the same order.
TEST_F(PinyinPagesTest, AmbiguousLettersOfferTheirSplits) {
  const QString page = Pinyin(u"xian"_qs);
  EXPECT_TRUE(InOrder(page, {u"有几种拆法"_qs, u"href=\"#split0\"><b>xian</b></a>（1 个汉字）"_qs,
                             u"href=\"#split1\"><b>xi an</b></a>（1 个词语）"_qs, u"name=\"split0\""_qs,
                             u"DoViewZiMD5('先'"_qs, u"name=\"split1\""_qs, u"DoViewCiTitle('西安')"_qs}))
      << page.toStdString();
  // An apostrophe fixes the split, so no choice is offered and only the two-syllable word is
  // found.
  const QString apostrophe = Pinyin(u"xi'an"_qs);
  EXPECT_FALSE(apostrophe.contains(u"有几种拆法"_qs));
  EXPECT_TRUE(apostrophe.contains(u"DoViewCiTitle('西安')"_qs));
}

// Cases cover letters that split into no syllables (xyz), a tone digit out of range (hao6), a
// leftover letter (yinhangq), a valid split with no entry under those tones (银行 is filed as yin2
// hang2), and a valid syllable absent from the fixture (zhuang). Each gets status 200 and a
// not-found page giving its reason.
TEST_F(PinyinPagesTest, InvalidOrUnmatchedPinyinIsAClearNotFoundPage) {
  const struct {
    const char16_t* Input;
    const char16_t* Why;
  } cases[] = {
      {u"xyz", u"不能拆成普通话的音节"},
      {u"hao6", u"不能拆成普通话的音节"},
      {u"yinhangq", u"不能拆成普通话的音节"},
      {u"yin2hang4", u"没有读作“yin2hang4”"},
      {u"zhuang", u"没有读作“zhuang”"},
      {u"<b>x</b>", u"&lt;b&gt;x&lt;/b&gt;"},
  };
  for (const auto& c : cases) {
    int status = 0;
    const QString page = Page({{u"a"_qs, u"pinyin"_qs}, {u"q"_qs, QString::fromUtf16(c.Input)}}, &status);
    EXPECT_EQ(status, 200) << QString::fromUtf16(c.Input).toStdString();
    EXPECT_TRUE(InOrder(page, {u"没有找到"_qs, QString::fromUtf16(c.Why)})) << page.toStdString();
    // The markup case is echoed escaped, as the expected &lt;b&gt; shows, and the raw tag must
    // never reach the page.
    EXPECT_FALSE(page.contains(u"<b>x</b>"_qs));
  }
  // A query of blanks only is refused with 400 instead of a not-found page.
  int status = 0;
  Page({{u"a"_qs, u"pinyin"_qs}, {u"q"_qs, u"  "_qs}}, &status);
  EXPECT_EQ(status, 400);
}

// Letters that split many ways but never completely, up to the server's length limit and past
// it: each request answers at once (the bound only tells a hang from an answer), with or without
// fuzzy pairs, so no request can hold a server thread.
TEST_F(PinyinPagesTest, HostilePinyinAnswersAtOnce) {
  // Each input is a run of groups that split at least two ways ("jia" as jia or ji a, "xian" as
  // xian or xi an), ended by a letter or digit that makes the whole string unsplittable. A search
  // that tried every combination would face about 2^26, roughly 67 million, paths for the first
  // input. The last input is one group longer than the first.
  const QString inputs[] = {u"jia"_qs.repeated(26) + u"q"_qs, u"jiǎ"_qs.repeated(26) + u"4"_qs,
                            u"xian"_qs.repeated(19) + u"q"_qs, u"jia"_qs.repeated(27) + u"q"_qs};
  for (const QString& input : inputs) {
    // Fuzzy pairs add more alternative syllables at each position, so every input is also tried
    // with the full set.
    for (const QString& fuzzy : {QString(), u"z-zh,c-ch,s-sh,l-n,f-h,an-ang,en-eng,in-ing"_qs}) {
      QElapsedTimer clock;
      clock.start();
      int status = 0;
      const QString page =
          Page({{u"a"_qs, u"pinyin"_qs}, {u"q"_qs, input}, {u"mohu"_qs, fuzzy}}, &status);
      // 5000 ms is far above a normal answer; it only tells a hang apart from a reply.
      EXPECT_LT(clock.elapsed(), 5000) << input.toStdString();
      EXPECT_EQ(status, 200) << input.toStdString();
      EXPECT_TRUE(InOrder(page, {u"没有找到"_qs, u"不能拆成普通话的音节"_qs})) << input.toStdString();
    }
  }
}

// Without fuzzy pairs, "ziji" finds only 自己. The z-zh pair also reaches zhi ji and so 知己, marking
// the results as including fuzzy sounds. Pairs that do not touch z (c-ch, l-n) must not bring 知己
// in.
TEST_F(PinyinPagesTest, FuzzyPairsOnlyWhenAsked) {
  const QString off = Pinyin(u"ziji"_qs);
  EXPECT_TRUE(off.contains(u"DoViewCiTitle('自己')"_qs));
  EXPECT_FALSE(off.contains(u"DoViewCiTitle('知己')"_qs));
  const QString on = Pinyin(u"ziji"_qs, u"z-zh"_qs);
  EXPECT_TRUE(InOrder(on, {u"（含模糊音）"_qs, u"DoViewCiTitle('自己')"_qs, u"DoViewCiTitle('知己')"_qs}));
  EXPECT_FALSE(Pinyin(u"ziji"_qs, u"c-ch,l-n"_qs).contains(u"DoViewCiTitle('知己')"_qs));
}

// Each case names the action (zi, ci, chengyu), the text typed and pieces that must appear in
// order. Traditional input shows the simplified entry under a note naming both forms. A character
// from the standard list (乾, whose jiben holds the 《通用规范汉字表》 marker) is looked up as itself.
// Simplified input gets no note.
TEST_F(PinyinPagesTest, TraditionalTextFindsTheSimplifiedEntryAndShowsTheFormTyped) {
  const struct {
    const char16_t* Action;
    const char16_t* Typed;
    std::initializer_list<const char16_t*> InOrder;
  } cases[] = {
      {u"zi", u"書", {u"<h2><b>书</b></h2>", u"您输入的是繁体“<b>書</b>”，下面是简体“书”的解释。", u"书的解释。"}},
      {u"ci", u"學習", {u"词语 <b>学习</b>", u"您输入的是繁体“<b>學習</b>”，下面是简体“学习”的解释。", u"学习的解释。"}},
      {u"chengyu", u"畫蛇添足", {u"成语 <b>画蛇添足</b>", u"您输入的是繁体“<b>畫蛇添足</b>”", u"画蛇添足的解释。"}},
      // A character of the standard list stays itself though OpenCC makes it 干.
      {u"zi", u"乾", {u"<h2><b>乾</b></h2>", u"乾的解释。"}},
      // Simplified text as it is; a standard character that OpenCC would change too.
      {u"ci", u"学习", {u"词语 <b>学习</b>", u"学习的解释。"}},
      {u"ci", u"乾", {u"没有找到词语“乾”"}},
  };
  // Cases with at most two expected pieces are the ones with no traditional note; a new case that
  // expects the note must list three or more pieces, or the check at the end of the loop will
  // reject it.
  for (const auto& c : cases) {
    const QString page = Page({{u"a"_qs, QString::fromUtf16(c.Action)}, {u"q"_qs, QString::fromUtf16(c.Typed)}});
    QStringList pieces;
    for (const char16_t* p : c.InOrder) pieces << QString::fromUtf16(p);
    EXPECT_TRUE(InOrder(page, pieces)) << QString::fromUtf16(c.Typed).toStdString();
    if (c.InOrder.size() <= 2) {
      EXPECT_FALSE(page.contains(u"您输入的是繁体"_qs));
    }
  }
}

}  // namespace
