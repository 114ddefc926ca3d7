#pragma once
// Pinyin in the search box and suggestions while typing.
//
// Reading the input: toneless (hao), tone numbers (hao3), tone marks (hǎo), ü written as v, ü
// or u:, several syllables with or without blanks or apostrophes (yinhang, yin hang, xi'an).
// Letters that the syllable table splits in more than one way give every split, fewest
// syllables first; letters that no split covers give none.
//
// Fuzzy pairs (z/zh, c/ch, s/sh, l/n, f/h, an/ang, en/eng, in/ing) widen each syllable to the
// syllables it may be confused with.
//
// The queries read the search tables of Mervolite.db (pinyinSearch, suggestEntry, suggestKey,
// suggestTop) through a row reader, so the content server (TContentDb) and the program's own
// connections share them. Pure functions apart from the reader; safe on any thread that owns
// its reader. Database errors of the reader pass through.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>
#include "EntryText.h"  // kinds of entries

// The fuzzy pairs, one bit each.
enum TFuzzyPair : unsigned {
  kFuzzyZZh = 1u << 0,
  kFuzzyCCh = 1u << 1,
  kFuzzySSh = 1u << 2,
  kFuzzyLN = 1u << 3,
  kFuzzyFH = 1u << 4,
  kFuzzyAnAng = 1u << 5,
  kFuzzyEnEng = 1u << 6,
  kFuzzyInIng = 1u << 7,
};
inline constexpr unsigned kFuzzyAll = 0xFFu;

// The pairs as their names, comma-separated in bit order ("zh,l-n,ang"), and back; unknown
// names are ignored.
QString FuzzyPairsText(unsigned APairs);
unsigned FuzzyPairsFromText(const QString& AText);

struct TPinyinSyllable {
  QString Letters;  // toneless, lower case, v for ü ("lv", "ju")
  int Tone = 0;     // 1 to 4, 5 neutral, 0 when not given
  bool operator==(const TPinyinSyllable&) const = default;
};
using TPinyinSplit = QList<TPinyinSyllable>;

// True for a syllable of Mandarin as toneless letters ("zhuang", "lv", "n").
bool IsPinyinSyllable(const QString& ALetters);
// True when AText is written in pinyin's letters only: Latin letters (tone-marked vowels and ü
// included), tone digits 1 to 5, blanks, apostrophes and "u:"; at least one letter.
bool LooksLikePinyin(const QString& AText);
// Longest text read as pinyin, in UTF-16 units; and most splits any call gives.
inline constexpr qsizetype kLongestPinyinText = 120;
inline constexpr int kMaxPinyinSplits = 64;
// Every way of reading AText as syllables, fewest syllables first; at most AMax (and at most
// kMaxPinyinSplits). Empty when AText is no pinyin, longer than kLongestPinyinText, or some
// part of it is no syllable. Time grows with the length and AMax, never with the number of
// ways a text could split.
QList<TPinyinSplit> PinyinSplits(const QString& AText, int AMax = 16);
// The toneless keys of a split joined by one blank ("yin hang").
QString SplitKey(const TPinyinSplit& ASplit);
// A split for showing: tone marks where tones were given ("yín hang").
QString SplitText(const TPinyinSplit& ASplit);
// The syllable itself, then the syllables the fuzzy pairs confuse it with.
QStringList FuzzyVariants(const QString& ALetters, unsigned APairs);
// Every toneless key a split stands for under the fuzzy pairs ("zi ji", "zhi ji", ...), the
// split's own first; at most AMax.
QStringList SplitKeys(const TPinyinSplit& ASplit, unsigned APairs, int AMax = 256);
// True when the stored tones ("yin2 hang2") agree with every tone the split gives.
bool TonesMatch(const TPinyinSplit& ASplit, const QString& ATones);
// Tone numbers to tone marks: "yin2 hang2" -> "yín háng", "lv4" -> "lǜ", "ma5" -> "ma".
QString MarkedPinyin(const QString& ATones);

// Rows of one statement with its values bound in order; columns as QString / qlonglong.
using TRowReader = std::function<std::vector<QVariantList>(const QString& ASql, const QVariantList& AParams)>;


struct TPinyinMatch {
  int Kind = 0;
  QString Title;
  QString Pinyin;  // tone-marked
};

struct TPinyinSplitResult {
  TPinyinSplit Syllables;
  QList<TPinyinMatch> Matches;  // characters, words, idioms; common first within each kind
  int Count(int AKind) const;
};

struct TPinyinSearchResult {
  QString Input;
  unsigned Pairs = 0;
  bool Parsed = false;                // some split of the letters exists
  QList<TPinyinSplitResult> Splits;   // only the splits that found something
  // One syllable without a tone and without fuzzy pairs: the character pinyin view fits.
  bool PlainSyllable() const;
};

// Most matches read per split.
inline constexpr int kMaxPinyinMatches = 2000;

// Looks AText up as pinyin with the fuzzy pairs APairs.
TPinyinSearchResult SearchPinyin(const TRowReader& AReader, const QString& AText, unsigned APairs);

struct TSuggestion {
  int Kind = 0;
  QString Title;
  QString Pinyin;  // tone-marked
  bool operator==(const TSuggestion&) const = default;
};

// What the suggestion tables are searched with: Chinese text as it is, pinyin as its letters
// only (tones, blanks and apostrophes dropped, ü as v); empty for anything else.
QString SuggestKey(const QString& AText);
// At most AMax entries whose title or pinyin letters begin with AText (or with AOther, the
// simplified form of a traditional text, when given), most frequent first.
QList<TSuggestion> Suggest(const TRowReader& AReader, const QString& AText, const QString& AOther = {},
                           int AMax = 10);

// Traditional characters typed in the search box: the simplified text to look up instead of
// AText (OpenCC t2s with its phrase tables), or empty when AText is to be looked up as typed.
// Only text with a traditional character counts: one that OpenCC changes and that is not on
// the standard list itself (書 is, 乾 is not). A character is replaced when its simplified form
// is in the dictionary (書 -> 书); a word or idiom when the dictionary has no entry of the title
// typed (學習 -> 学习, 畫蛇添足 -> 画蛇添足).
QString SimplifiedLookup(const TRowReader& AReader, int AKind, const QString& AText);

// "汉字", "词语" or "成语".
QString PinyinKindNoun(int AKind);
// The items (<li>…</li>) of the page part that lists the ways the letters split, each a link to
// its own part (#splitN) with what it finds; text escaped.
QString PinyinSplitItems(const TPinyinSearchResult& AResult);

