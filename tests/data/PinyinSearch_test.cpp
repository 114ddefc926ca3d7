// Pinyin in the search box and suggestions: reading the input (every form, ambiguous splits,
// invalid syllables), fuzzy pairs on and off, the queries on a small real database and on the
// built Mervolite.db.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include "PinyinSearch.h"
#include "SqliteDb.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"

namespace {

// A split as text: toneless keys, a tone number after each syllable that has one.
QString Shown(const TPinyinSplit& ASplit) {
  QStringList parts;
  for (const TPinyinSyllable& s : ASplit) parts << s.Letters + (s.Tone ? QString::number(s.Tone) : QString());
  return parts.join(u' ');
}

QStringList SplitsOf(const QString& AText) {
  QStringList out;
  for (const TPinyinSplit& s : PinyinSplits(AText)) out << Shown(s);
  return out;
}

// Each case must give exactly one split. Case, spaces around the text, tone marks, and the
// spellings ü, u: and v all lead to the same toneless keys with tone digits, so "lu:4", "lü4" and
// "lǜ" all show as "lv4". After j the v is written u, so "jvzi" becomes "ju zi".
TEST(PinyinSplits, EveryFormOfInput) {
  const struct {
    const char16_t* Input;
    QStringList Want;
  } cases[] = {
      {u"hao", {"hao"}},
      {u"HAO", {"hao"}},
      {u"hao3", {"hao3"}},
      {u"hǎo", {"hao3"}},
      {u" hǎo ", {"hao3"}},
      {u"lv4", {"lv4"}},
      {u"lü4", {"lv4"}},
      {u"lu:4", {"lv4"}},
      {u"lǜ", {"lv4"}},
      {u"lue4", {"lve4"}},
      {u"nüè", {"nve4"}},
      {u"jvzi", {"ju zi"}},
      {u"xüe2", {"xue2"}},
      {u"yinhang", {"yin hang"}},
      {u"yin hang", {"yin hang"}},
      {u"yín háng", {"yin2 hang2"}},
      {u"yin2hang2", {"yin2 hang2"}},
      {u"yinhang2", {"yin hang2"}},
      {u"YinHang", {"yin hang"}},
      {u"shou zhu dai tu", {"shou zhu dai tu"}},
      {u"shǒuzhūdàitù", {"shou3 zhu1 dai4 tu4"}},
      {u"de5", {"de5"}},
      {u"n", {"n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitsOf(QString::fromUtf16(c.Input)), c.Want) << QString::fromUtf16(c.Input).toStdString();
}

// When the letters can be read more than one way, every reading comes back, the one with fewest
// syllables first; "xian" gives "xian" before "xi an". A straight or curly apostrophe forbids a
// syllable from running across it. "fangan" has no one-syllable reading, and the test fixes "fang
// an" ahead of "fan gan".
TEST(PinyinSplits, AmbiguousLettersGiveEverySplitFewestSyllablesFirst) {
  const struct {
    const char16_t* Input;
    QStringList Want;
  } cases[] = {
      {u"xian", {"xian", "xi an"}},
      {u"xi'an", {"xi an"}},
      {u"xi’an", {"xi an"}},
      {u"tian", {"tian", "ti an"}},
      {u"fangan", {"fang an", "fan gan"}},
      {u"xian1", {"xian1", "xi an1"}},
      // A tone mark counts for the syllable it stands in, wherever in it.
      {u"xīan", {"xian1", "xi1 an"}},
      {u"jie", {"jie", "ji e"}},
      {u"nver", {"nv er"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitsOf(QString::fromUtf16(c.Input)), c.Want) << QString::fromUtf16(c.Input).toStdString();
}

// None of these may split: empty or blank text, letters that form no syllable, tones outside 1 to
// 5, two tone marks in one syllable, a leading digit, Han characters, punctuation, or a hyphen.
// LooksLikePinyin is looser: "xyz" passes it without splitting, while Han text and digits fail it.
TEST(PinyinSplits, InvalidInputGivesNoSplit) {
  for (const char16_t* input : {u"", u"   ", u"xyz", u"hao6", u"hao0", u"q", u"yinhangq", u"hǎǒ", u"3hao",
                                u"好hao", u"hao!", u"bng", u"yin-hang"}) {
    EXPECT_TRUE(PinyinSplits(QString::fromUtf16(input)).isEmpty()) << QString::fromUtf16(input).toStdString();
  }
  EXPECT_TRUE(LooksLikePinyin(u"xyz"_qs));
  EXPECT_FALSE(LooksLikePinyin(u"好"_qs));
  EXPECT_FALSE(LooksLikePinyin(u"T恤"_qs));
  EXPECT_FALSE(LooksLikePinyin(u"123"_qs));
}

// Eight "xian", each read two ways, make 2^8 = 256 splits. The limit of 16 keeps 16 of them, and
// the first is the all-whole-syllable reading with eight syllables.
TEST(PinyinSplits, TooManySplitsAreCut) {
  // Every "xian" splits in two: 2^8 ways, cut at the limit.
  EXPECT_EQ(PinyinSplits(u"xianxianxianxianxianxianxianxian"_qs, 16).size(), 16);
  EXPECT_EQ(Shown(PinyinSplits(u"xianxianxianxianxianxianxianxian"_qs, 16).front()),
            u"xian xian xian xian xian xian xian xian"_qs);
}

// Letters that almost split, many ways, and never completely: a search that tries every split
// takes exponential time on them (seconds at 55 letters, hours at 118). Each must answer at
// once; the bound only tells a hang from an answer.
struct THostilePinyin {
  // Built by repeating a short chunk, so its length reaches well past where an exhaustive search
  // stalls.
  QString Input;
  // 0 means the input must not parse at all; a positive count means it parses and is cut or
  // narrowed to that many splits.
  int Splits;  // how many splits PinyinSplits gives
};

// Shared by both hostile tests, so the splitter and the search see the same inputs.
QList<THostilePinyin> HostilePinyin() {
  const auto times = [](const QString& AText, int ACount) { return AText.repeated(ACount); };
  return {
      {times(u"jia"_qs, 18) + u"q"_qs, 0},
      {times(u"jia"_qs, 22) + u"q"_qs, 0},
      {times(u"jia"_qs, 39) + u"q"_qs, 0},
      {times(u"jia"_qs, 40), 16},                      // 2^40 splits, cut
      {times(u"xian"_qs, 29) + u"q"_qs, 0},
      {times(u"jiǎ"_qs, 39) + u"4"_qs, 0},             // every split clashes with the tone digit
      {times(u"xīan"_qs, 29) + u"4"_qs, 16},           // only splits that put the digit on "an"
      {times(u"lu:e"_qs, 29) + u"q"_qs, 0},
      {times(u"jia "_qs, 29) + u"q"_qs, 0},            // many chunks, the last one fails
      {times(u"xi'an"_qs, 23), 1},
      {times(u"xian "_qs, 23), 16},                    // 2^23 combinations, cut
      {times(u"a"_qs, 119) + u"q"_qs, 0},
      {times(u"ng"_qs, 59) + u"q"_qs, 0},
      {times(u"jia"_qs, 400) + u"q"_qs, 0},            // over the length limit
  };
}

// 2000 ms is far above a normal answer and only catches a runaway search. Besides the timing, each
// input is checked for its count of splits, for how a limit of 1 behaves, and for the order of the
// splits.
TEST(PinyinSplits, HostileInputsAnswerAtOnce) {
  for (const THostilePinyin& c : HostilePinyin()) {
    QElapsedTimer clock;
    clock.start();
    const QList<TPinyinSplit> splits = PinyinSplits(c.Input);
    EXPECT_LT(clock.elapsed(), 2000) << c.Input.toStdString();
    EXPECT_EQ(splits.size(), c.Splits) << c.Input.toStdString();
    // Even with a limit of 1, an input that can parse must still give a split, so cutting never
    // turns a valid input into a failed one.
    EXPECT_EQ(PinyinSplits(c.Input, 1).isEmpty(), c.Splits == 0) << c.Input.toStdString();
    // Syllable counts may only stay equal or grow down the list; the cut keeps the front of that
    // order.
    for (qsizetype i = 1; i < splits.size(); ++i) EXPECT_LE(splits[i - 1].size(), splits[i].size());
  }
  // The cut keeps the fewest syllables first.
  EXPECT_EQ(Shown(PinyinSplits(u"jia"_qs.repeated(40)).front()), QStringList(40, u"jia"_qs).join(u' '));
  // The trailing "4" can only belong to a separate "an", so the last "xīan" must split. Its mark
  // stays on "xi", giving 28 × "xian1" followed by "xi1 an4".
  EXPECT_EQ(Shown(PinyinSplits(u"xīan"_qs.repeated(29) + u"4"_qs).front()),
            (QStringList(28, u"xian1"_qs) << u"xi1 an4"_qs).join(u' '));
  // No caller gets more than the limit, whatever it asks for.
  EXPECT_EQ(PinyinSplits(u"jia"_qs.repeated(40), 1000000).size(), kMaxPinyinSplits);
}

// The syllable itself comes first, then its variants. A pair that does not touch the syllable adds
// nothing ("zhi" under c-ch and s-sh), and variants that are not Mandarin syllables are dropped
// ("hua" gives no "fua"). With an initial pair and a final pair both on, the initial varies
// slowest: lan, lang, nan, nang.
TEST(FuzzyPinyin, EachPairOnAndOff) {
  const struct {
    const char* Syllable;
    unsigned Pairs;
    QStringList Want;
  } cases[] = {
      {"zi", 0, {"zi"}},
      {"zi", kFuzzyZZh, {"zi", "zhi"}},
      {"zhi", kFuzzyZZh, {"zhi", "zi"}},
      {"zhi", kFuzzyCCh | kFuzzySSh, {"zhi"}},
      {"ci", kFuzzyCCh, {"ci", "chi"}},
      {"shan", kFuzzySSh, {"shan", "san"}},
      {"lan", kFuzzyLN, {"lan", "nan"}},
      {"nv", kFuzzyLN, {"nv", "lv"}},
      {"fei", kFuzzyFH, {"fei", "hei"}},
      {"hu", kFuzzyFH, {"hu", "fu"}},
      {"hua", kFuzzyFH, {"hua"}},  // no fua in Mandarin
      {"fan", kFuzzyAnAng, {"fan", "fang"}},
      {"xiang", kFuzzyAnAng, {"xiang", "xian"}},
      {"chen", kFuzzyEnEng, {"chen", "cheng"}},
      {"xin", kFuzzyInIng, {"xin", "xing"}},
      {"ying", kFuzzyInIng, {"ying", "yin"}},
      {"ying", kFuzzyEnEng | kFuzzyAnAng, {"ying"}},
      {"lan", kFuzzyLN | kFuzzyAnAng, {"lan", "lang", "nan", "nang"}},
      {"zhen", kFuzzyAll, {"zhen", "zheng", "zen", "zeng"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FuzzyVariants(QString::fromLatin1(c.Syllable), c.Pairs), c.Want) << c.Syllable << " " << c.Pairs;
}

// The text form joins pair names with commas in a fixed order. Parsing skips unknown names, spaces
// and empty items, so "bogus, s-sh ," gives s-sh alone. In SplitKeys only "zi" has a z-zh variant,
// so "ziji" yields two keys.
TEST(FuzzyPinyin, PairNamesRoundTrip) {
  EXPECT_EQ(FuzzyPairsText(0), QString());
  EXPECT_EQ(FuzzyPairsText(kFuzzyZZh | kFuzzyLN | kFuzzyInIng), u"z-zh,l-n,in-ing"_qs);
  EXPECT_EQ(FuzzyPairsFromText(u"z-zh,l-n,in-ing"_qs), kFuzzyZZh | kFuzzyLN | kFuzzyInIng);
  EXPECT_EQ(FuzzyPairsFromText(FuzzyPairsText(kFuzzyAll)), kFuzzyAll);
  EXPECT_EQ(FuzzyPairsFromText(u"bogus, s-sh ,"_qs), kFuzzySSh);
  EXPECT_EQ(SplitKeys(PinyinSplits(u"ziji"_qs).front(), kFuzzyZZh), (QStringList{"zi ji", "zhi ji"}));
}

// The last syllable varies fastest: zhen lan, zhen nan, then zen lan. With every pair on, zhen and
// lan have four forms each, so 4 × 4 = 16 keys. A limit of 0 gives no keys.
TEST(FuzzyPinyin, KeysInOrderAndCut) {
  const TPinyinSplit split = PinyinSplits(u"zhenlan"_qs).front();
  EXPECT_EQ(SplitKeys(split, kFuzzyZZh | kFuzzyLN),
            (QStringList{"zhen lan", "zhen nan", "zen lan", "zen nan"}));
  EXPECT_EQ(SplitKeys(split, kFuzzyZZh | kFuzzyLN, 3), (QStringList{"zhen lan", "zhen nan", "zen lan"}));
  EXPECT_EQ(SplitKeys(split, kFuzzyAll).size(), 16);
  EXPECT_EQ(SplitKeys(split, kFuzzyAll, 0), QStringList());
  // A long split with every pair on: the first 256 keys, the split's own first.
  const TPinyinSplit longSplit = PinyinSplits(u"zhen"_qs.repeated(30)).front();
  const QStringList keys = SplitKeys(longSplit, kFuzzyAll);
  ASSERT_EQ(keys.size(), 256);
  EXPECT_EQ(keys.front(), SplitKey(longSplit));
  EXPECT_EQ(keys.at(1), QStringList(29, u"zhen"_qs).join(u' ') + u" zheng"_qs);
  EXPECT_EQ(keys.back(), QStringList(26, u"zhen"_qs).join(u' ') + u" zeng zeng zeng zeng"_qs);
}

// A digit becomes a mark on the syllable's vowel; 5 drops to no mark, and "hng" takes its mark on
// the n. In TonesMatch a toneless syllable of the split accepts any tone and a toned one must be
// equal. The syllable counts must also be equal, so "yin2" alone fails against two syllables.
TEST(PinyinText, TonesAndMarks) {
  EXPECT_EQ(MarkedPinyin(u"yin2 hang2"_qs), u"yín háng"_qs);
  EXPECT_EQ(MarkedPinyin(u"lv4 shi1"_qs), u"lǜ shī"_qs);
  EXPECT_EQ(MarkedPinyin(u"dou4 gui3 ma5"_qs), u"dòu guǐ ma"_qs);
  EXPECT_EQ(MarkedPinyin(u"hng2"_qs), u"hńg"_qs);
  EXPECT_EQ(SplitText(PinyinSplits(u"yin2hang"_qs).front()), u"yín hang"_qs);
  const TPinyinSplit split = PinyinSplits(u"yin2hang"_qs).front();
  EXPECT_TRUE(TonesMatch(split, u"yin2 hang2"_qs));
  EXPECT_TRUE(TonesMatch(split, u"yin2 hang4"_qs));
  EXPECT_FALSE(TonesMatch(split, u"yin3 hang2"_qs));
  EXPECT_FALSE(TonesMatch(split, u"yin2"_qs));
}

// ---- Queries on a small database ------------------------------------------------------------

class PinyinQuery : public ::testing::Test {
 protected:
  // Kind 1 rows are single characters, 2 words, 3 idioms, as the kEntryCi and kEntryChengyu checks
  // below confirm. 好 is stored under two tones so tone filtering can be seen, and rank gives the
  // order of matches.
  void SetUp() override {
    FDb = FDir.CreateDatabase(QStringLiteral(
        "INSERT INTO pinyinSearch (kind, title, toneless, tones, rank) VALUES "
        "(1,'好','hao','hao3',1),(1,'好','hao','hao4',1),(1,'号','hao','hao4',2),(1,'先','xian','xian1',3),"
        "(1,'现','xian','xian4',4),(1,'银','yin','yin2',5),"
        "(2,'银行','yin hang','yin2 hang2',1),(2,'西安','xi an','xi1 an1',2),(2,'自己','zi ji','zi4 ji3',3),"
        "(2,'知己','zhi ji','zhi1 ji3',4),(2,'提案','ti an','ti2 an4',5),(2,'天','tian','tian1',6),"
        "(3,'守株待兔','shou zhu dai tu','shou3 zhu1 dai4 tu4',1),(2,'银杏','yin xing','yin2 xing4',7);"));
    FCon.SetDatabase(FDb);
  }
  // APairs 0 means no fuzzy pairs.
  TPinyinSearchResult Search(const QString& AText, unsigned APairs = 0) {
    return SearchPinyin(SqlRowReader(FCon), AText, APairs);
  }
  // Titles in the order the search ranked them.
  static QStringList Titles(const TPinyinSplitResult& ASplit) {
    QStringList out;
    for (const TPinyinMatch& m : ASplit.Matches) out << m.Title;
    return out;
  }

  // Declared first, so it is built before the connection and destroyed after it; the connection
  // closes while the directory still exists.
  TTestAppDir FDir;
  QString FDb;
  TSqlConnection FCon;
};

// A toneless syllable matches every stored tone. "hao" and "hào" both reach the two 好 rows yet
// list 好 only once, before 号 by rank. A given tone filters: "hao3" leaves only 好.
TEST_F(PinyinQuery, WholeReadingsTonesHonouredWhenGiven) {
  const struct {
    const char16_t* Input;
    QStringList Titles;  // of the first split
  } cases[] = {
      {u"yinhang", {"银行"}},
      {u"yin hang", {"银行"}},
      {u"yín háng", {"银行"}},
      {u"yin2hang2", {"银行"}},
      {u"YINHANG", {"银行"}},
      {u"hao", {"好", "号"}},
      {u"hao3", {"好"}},
      {u"hào", {"好", "号"}},
      {u"shouzhudaitu", {"守株待兔"}},
      {u"shou3 zhu1 dai4 tu4", {"守株待兔"}},
  };
  for (const auto& c : cases) {
    const TPinyinSearchResult r = Search(QString::fromUtf16(c.Input));
    ASSERT_EQ(r.Splits.size(), 1) << QString::fromUtf16(c.Input).toStdString();
    EXPECT_EQ(Titles(r.Splits.front()), c.Titles) << QString::fromUtf16(c.Input).toStdString();
  }
  const TPinyinSearchResult r = Search(u"yinhang"_qs);
  // The match's reading is the marked form built from the stored tones.
  EXPECT_EQ(r.Splits.front().Matches.front().Pinyin, u"yín háng"_qs);
  EXPECT_EQ(r.Splits.front().Matches.front().Kind, kEntryCi);
  EXPECT_EQ(Search(u"shouzhudaitu"_qs).Splits.front().Matches.front().Kind, kEntryChengyu);
}

// A split is kept only when it finds at least one row, and the result then holds two splits. With
// two splits, "xian" does not count as a plain syllable.
TEST_F(PinyinQuery, AmbiguousLettersOfferOnlySplitsThatFindSomething) {
  const TPinyinSearchResult xian = Search(u"xian"_qs);
  ASSERT_EQ(xian.Splits.size(), 2);
  EXPECT_EQ(SplitKey(xian.Splits.at(0).Syllables), u"xian"_qs);
  EXPECT_EQ(Titles(xian.Splits.at(0)), (QStringList{"先", "现"}));
  EXPECT_EQ(SplitKey(xian.Splits.at(1).Syllables), u"xi an"_qs);
  EXPECT_EQ(Titles(xian.Splits.at(1)), (QStringList{"西安"}));
  EXPECT_FALSE(xian.PlainSyllable());
  // tian: 天 (the fixture lists it as a word) and 提案.
  EXPECT_EQ(Search(u"tian"_qs).Splits.size(), 2);
  // With an apostrophe only one split is left.
  EXPECT_EQ(Search(u"xi'an"_qs).Splits.size(), 1);
}

// Parsed tells "valid pinyin, nothing found" apart from "not pinyin". "yin2hang4" parses, but the
// stored reading is hang2; "zhuang" parses and has no row.
TEST_F(PinyinQuery, NothingFoundAndInvalid) {
  const TPinyinSearchResult wrongTone = Search(u"yin2hang4"_qs);
  EXPECT_TRUE(wrongTone.Parsed);
  EXPECT_TRUE(wrongTone.Splits.isEmpty());
  const TPinyinSearchResult noWord = Search(u"zhuang"_qs);
  EXPECT_TRUE(noWord.Parsed);
  EXPECT_TRUE(noWord.Splits.isEmpty());
  for (const char16_t* input : {u"xyz", u"hao6", u"qqq", u"yinhangq"}) {
    const TPinyinSearchResult r = Search(QString::fromUtf16(input));
    EXPECT_FALSE(r.Parsed) << QString::fromUtf16(input).toStdString();
    EXPECT_TRUE(r.Splits.isEmpty());
  }
}

// "ziji" under z-zh also finds 知己 (zhi ji). Every other pair is on for "zhiji" but z-zh is off, so
// 自己 stays out. in-ing lets "yinxin" reach 银杏 (yin xing). Tones still filter: zi1 rules out 自己
// (zi4) and keeps 知己 (zhi1 ji3).
TEST_F(PinyinQuery, FuzzyPairsWidenOnlyWhenOn) {
  EXPECT_EQ(Titles(Search(u"ziji"_qs).Splits.front()), (QStringList{"自己"}));
  EXPECT_EQ(Titles(Search(u"ziji"_qs, kFuzzyZZh).Splits.front()), (QStringList{"自己", "知己"}));
  EXPECT_EQ(Titles(Search(u"zhiji"_qs, kFuzzyZZh).Splits.front()), (QStringList{"自己", "知己"}));
  EXPECT_EQ(Titles(Search(u"zhiji"_qs, kFuzzyAll & ~kFuzzyZZh).Splits.front()), (QStringList{"知己"}));
  EXPECT_EQ(Titles(Search(u"yinxin"_qs, kFuzzyInIng).Splits.front()), (QStringList{"银杏"}));
  EXPECT_TRUE(Search(u"yinxin"_qs).Splits.isEmpty());
  // Tones still count under fuzzy pairs.
  EXPECT_TRUE(Search(u"zi1ji3"_qs, kFuzzyZZh).Splits.front().Matches.size() == 1);
}

// True only for one syllable with no tone and no fuzzy variant. "hao" has no variant even with
// every pair on, while in-ing gives "yin" the variant "ying".
TEST_F(PinyinQuery, PlainSyllableOnlyWithoutToneAndFuzzyPairs) {
  EXPECT_TRUE(Search(u"hao"_qs).PlainSyllable());
  EXPECT_FALSE(Search(u"hao3"_qs).PlainSyllable());
  EXPECT_FALSE(Search(u"yinhang"_qs).PlainSyllable());
  EXPECT_TRUE(Search(u"hao"_qs, kFuzzyAll).PlainSyllable());  // nothing to confuse hao with (no fao)
  EXPECT_TRUE(Search(u"yin"_qs).PlainSyllable());
  EXPECT_FALSE(Search(u"yin"_qs, kFuzzyInIng).PlainSyllable());  // yin and ying
}

TEST_F(PinyinQuery, HostileInputsAnswerAtOnceWithAndWithoutFuzzyPairs) {
  QList<THostilePinyin> inputs = HostilePinyin();
  // These inputs parse with one split each, but with every pair on each syllable has four forms,
  // so the key generation has to stay bounded too.
  inputs << THostilePinyin{u"zhang"_qs.repeated(23), 1} << THostilePinyin{u"zhen "_qs.repeated(23), 1};
  for (const THostilePinyin& c : inputs) {
    for (unsigned pairs : {0u, unsigned(kFuzzyAll)}) {
      QElapsedTimer clock;
      clock.start();
      const TPinyinSearchResult r = Search(c.Input, pairs);
      EXPECT_LT(clock.elapsed(), 5000) << c.Input.toStdString() << " " << pairs;
      // Parsed follows the splitter alone, and none of these inputs match a fixture row, so Splits
      // stays empty either way.
      EXPECT_EQ(r.Parsed, c.Splits > 0) << c.Input.toStdString();
      EXPECT_TRUE(r.Splits.isEmpty()) << c.Input.toStdString();  // the fixture has no such words
    }
  }
}

// ---- Suggestions on a small database ---------------------------------------------------------

class SuggestQuery : public PinyinQuery {
 protected:
  // Runs the base fixture first, so pinyinSearch and the shared connection are ready before the
  // suggestion rows go in.
  void SetUp() override {
    PinyinQuery::SetUp();
    // Twelve entries under yin..., ranked 1..12; the crowded prefix "y" has its top rows.
    QString sql;
    const QStringList titles = {"银", "银行", "音乐", "引起", "印象", "因为", "饮料", "隐私", "英雄", "应该",
                                "银杏", "营养"};
    const QStringList keys = {"yin", "yinhang", "yinyue", "yinqi", "yinxiang", "yinwei", "yinliao", "yinsi",
                              "yingxiong", "yinggai", "yinxing", "yingyang"};
    // Entry i+1 gets its title and its toneless letters as keys; only the first entry is kind 1,
    // the rest kind 2.
    for (int i = 0; i < titles.size(); ++i) {
      sql += QStringLiteral("INSERT INTO suggestEntry VALUES (%1, %2, '%3', '');").arg(i + 1).arg(i == 0 ? 1 : 2).arg(titles[i]);
      sql += QStringLiteral("INSERT INTO suggestKey VALUES ('%1', %2), ('%3', %2);").arg(titles[i]).arg(i + 1).arg(keys[i]);
    }
    // 书 and 书包 carry marked readings, so a full TSuggestion can be compared. The stored top rows
    // for "y" point at entries 1 and 3 only.
    sql += QStringLiteral("INSERT INTO suggestEntry VALUES (13, 1, '书', 'shū'), (14, 2, '书包', 'shū bāo');"
                          "INSERT INTO suggestKey VALUES ('书', 13), ('shu', 13), ('书包', 14), ('shubao', 14);"
                          "INSERT INTO suggestTop VALUES ('y', 0, 1), ('y', 1, 3);");
    ExecSqlFile(FDb, sql);
  }
  // AMax defaults to 10, the same cap the prefix test expects.
  QStringList Titles(const QString& AText, const QString& AOther = {}, int AMax = 10) {
    QStringList out;
    for (const TSuggestion& s : Suggest(SqlRowReader(FCon), AText, AOther, AMax)) out << s.Title;
    return out;
  }
};

// Prefixes ignore spaces and tone marks, so "yin x" and "yín h" act as "yinx" and "yinh", and a
// Han prefix matches titles that start with it. "y" answers only from its stored rows (银, 音乐), not
// from the twelve entries. The traditional 書 has no keys, so the simplified form passed as AOther
// is searched instead.
TEST_F(SuggestQuery, PrefixesMostFrequentFirstAndAtMostTen) {
  EXPECT_EQ(Titles(u"yin"_qs), (QStringList{"银", "银行", "音乐", "引起", "印象", "因为", "饮料", "隐私", "英雄", "应该"}));
  EXPECT_EQ(Titles(u"yin"_qs, {}, 3), (QStringList{"银", "银行", "音乐"}));
  EXPECT_EQ(Titles(u"ying"_qs), (QStringList{"英雄", "应该", "营养"}));
  EXPECT_EQ(Titles(u"yinx"_qs), (QStringList{"印象", "银杏"}));
  EXPECT_EQ(Titles(u"yin x"_qs), (QStringList{"印象", "银杏"}));
  EXPECT_EQ(Titles(u"yín h"_qs), (QStringList{"银行"}));
  EXPECT_EQ(Titles(u"银"_qs), (QStringList{"银", "银行", "银杏"}));
  EXPECT_EQ(Titles(u"银行"_qs), (QStringList{"银行"}));
  // A crowded prefix answers from its stored top rows.
  EXPECT_EQ(Titles(u"y"_qs), (QStringList{"银", "音乐"}));
  // The simplified form of traditional text.
  EXPECT_EQ(Titles(u"書"_qs, u"书"_qs), (QStringList{"书", "书包"}));
  for (const char16_t* none : {u"", u"zzz", u"好y", u"yin!"}) EXPECT_TRUE(Titles(QString::fromUtf16(none)).isEmpty());
  const QList<TSuggestion> one = Suggest(SqlRowReader(FCon), u"shub"_qs, {}, 10);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one.front(), (TSuggestion{2, u"书包"_qs, u"shū bāo"_qs}));
}

// ---- The built dictionary --------------------------------------------------------------------

class BuiltDictionary : public ::testing::Test {
 protected:
  // A fatal failure in SetUp stops the test before its body runs, so a missing built database
  // reports the path and nothing else.
  void SetUp() override {
    const QString path = qEnvironmentVariable("MERVOLITE_APPDIR") + QStringLiteral("/Mervolite.db");
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    FCon.SetDatabase(path);
  }
  TSqlConnection FCon;
};

// The built data holds many homophones, so each case only asks that the title appears somewhere in
// the first split.
TEST_F(BuiltDictionary, PinyinFindsEverydayEntries) {
  const struct {
    const char16_t* Input;
    const char16_t* Title;
  } cases[] = {
      {u"yinhang", u"银行"}, {u"yín háng", u"银行"}, {u"yin2 hang2", u"银行"}, {u"xihuan", u"喜欢"},
      {u"shouzhudaitu", u"守株待兔"}, {u"hǎo", u"好"}, {u"le", u"了"}, {u"lvshi", u"律师"}, {u"lüshi", u"律师"},
      {u"xi'an", u"西安"},
  };
  for (const auto& c : cases) {
    const TPinyinSearchResult r = SearchPinyin(SqlRowReader(FCon), QString::fromUtf16(c.Input), 0);
    ASSERT_FALSE(r.Splits.isEmpty()) << QString::fromUtf16(c.Input).toStdString();
    QStringList titles;
    for (const TPinyinMatch& m : r.Splits.front().Matches) titles << m.Title;
    EXPECT_TRUE(titles.contains(QString::fromUtf16(c.Title))) << QString::fromUtf16(c.Input).toStdString();
  }
  // xian: the characters read xian, and 西安 among the words read xi an.
  const TPinyinSearchResult xian = SearchPinyin(SqlRowReader(FCon), u"xian"_qs, 0);
  ASSERT_GE(xian.Splits.size(), 2);
  EXPECT_EQ(SplitKey(xian.Splits.at(0).Syllables), u"xian"_qs);
  EXPECT_EQ(SplitKey(xian.Splits.at(1).Syllables), u"xi an"_qs);
  // 好 is read hǎo and hào; 号 hào but not hǎo.
  QStringList hao3;
  const TPinyinSearchResult hao = SearchPinyin(SqlRowReader(FCon), u"hao3"_qs, 0);
  ASSERT_FALSE(hao.Splits.isEmpty());
  for (const TPinyinMatch& m : hao.Splits.front().Matches) hao3 << m.Title;
  EXPECT_TRUE(hao3.contains(u"好"_qs));
  EXPECT_FALSE(hao3.contains(u"号"_qs));
}

TEST_F(BuiltDictionary, SuggestionsOfEverydayPrefixes) {
  const auto titles = [this](const QString& AText, const QString& AOther = {}) {
    QStringList out;
    for (const TSuggestion& s : Suggest(SqlRowReader(FCon), AText, AOther)) out << s.Title;
    return out;
  };
  // Ten at most, in the order of the stored frequency ranks.
  for (const char16_t* prefix : {u"y", u"yi", u"sh", u"银", u"一", u"不"}) {
    const QList<TSuggestion> list = Suggest(SqlRowReader(FCon), QString::fromUtf16(prefix));
    EXPECT_EQ(list.size(), 10) << QString::fromUtf16(prefix).toStdString();
    // Starts at 0, so each rank must be at least 1 and strictly higher than the one before.
    qlonglong last = 0;
    for (const TSuggestion& s : list) {
      TSqlQuery q(FCon);
      q.Open(u"SELECT rank FROM suggestEntry WHERE kind = ? AND title = ?"_qs, {s.Kind, s.Title});
      const qlonglong rank = q.FieldByName(u"rank"_qs).AsInteger();
      EXPECT_GT(rank, last) << s.Title.toStdString();
      last = rank;
    }
  }
  EXPECT_TRUE(titles(u"银"_qs).contains(u"银"_qs));
  EXPECT_TRUE(titles(u"银"_qs).contains(u"银行"_qs));
  EXPECT_TRUE(titles(u"yinhang"_qs).contains(u"银行"_qs));
  EXPECT_TRUE(titles(u"守株"_qs).contains(u"守株待兔"_qs));
  EXPECT_TRUE(titles(u"xih"_qs).contains(u"喜欢"_qs));
  // Traditional text finds nothing itself; the simplified form given alongside it ranks 学习 first.
  EXPECT_EQ(titles(u"學習"_qs, u"学习"_qs).front(), u"学习"_qs);
}

}  // namespace
