#include "PinyinSearch.h"

#include "PageText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <map>

#include "ChineseConvert.h"
#include "Errors.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Mandarin's syllables as toneless letters; m, n, ng, hm and hng are interjections and only
// count as a whole part of the input.
const char* const kSyllables[] = {
    "a", "ai", "an", "ang", "ao", "ba", "bai", "ban", "bang", "bao", "bei", "ben", "beng", "bi", "bian", "biao",
    "bie", "bin", "bing", "bo", "bu", "ca", "cai", "can", "cang", "cao", "ce", "cen", "ceng", "cha", "chai", "chan",
    "chang", "chao", "che", "chen", "cheng", "chi", "chong", "chou", "chu", "chua", "chuai", "chuan", "chuang",
    "chui", "chun", "chuo", "ci", "cong", "cou", "cu", "cuan", "cui", "cun", "cuo", "da", "dai", "dan", "dang",
    "dao", "de", "dei", "den", "deng", "di", "dia", "dian", "diao", "die", "ding", "diu", "dong", "dou", "du",
    "duan", "dui", "dun", "duo", "e", "ei", "en", "eng", "er", "fa", "fan", "fang", "fei", "fen", "feng", "fo",
    "fou", "fu", "ga", "gai", "gan", "gang", "gao", "ge", "gei", "gen", "geng", "gong", "gou", "gu", "gua", "guai",
    "guan", "guang", "gui", "gun", "guo", "ha", "hai", "han", "hang", "hao", "he", "hei", "hen", "heng", "hong",
    "hou", "hu", "hua", "huai", "huan", "huang", "hui", "hun", "huo", "ji", "jia", "jian", "jiang", "jiao", "jie",
    "jin", "jing", "jiong", "jiu", "ju", "juan", "jue", "jun", "ka", "kai", "kan", "kang", "kao", "ke", "kei",
    "ken", "keng", "kong", "kou", "ku", "kua", "kuai", "kuan", "kuang", "kui", "kun", "kuo", "la", "lai", "lan",
    "lang", "lao", "le", "lei", "leng", "li", "lia", "lian", "liang", "liao", "lie", "lin", "ling", "liu", "lo",
    "long", "lou", "lu", "luan", "lun", "luo", "lv", "lve", "ma", "mai", "man", "mang", "mao", "me", "mei", "men",
    "meng", "mi", "mian", "miao", "mie", "min", "ming", "miu", "mo", "mou", "mu", "na", "nai", "nan", "nang",
    "nao", "ne", "nei", "nen", "neng", "ni", "nian", "niang", "niao", "nie", "nin", "ning", "niu", "nong", "nou",
    "nu", "nuan", "nuo", "nv", "nve", "o", "ou", "pa", "pai", "pan", "pang", "pao", "pei", "pen", "peng", "pi",
    "pian", "piao", "pie", "pin", "ping", "po", "pou", "pu", "qi", "qia", "qian", "qiang", "qiao", "qie", "qin",
    "qing", "qiong", "qiu", "qu", "quan", "que", "qun", "ran", "rang", "rao", "re", "ren", "reng", "ri", "rong",
    "rou", "ru", "rua", "ruan", "rui", "run", "ruo", "sa", "sai", "san", "sang", "sao", "se", "sen", "seng", "sha",
    "shai", "shan", "shang", "shao", "she", "shei", "shen", "sheng", "shi", "shou", "shu", "shua", "shuai",
    "shuan", "shuang", "shui", "shun", "shuo", "si", "song", "sou", "su", "suan", "sui", "sun", "suo", "ta", "tai",
    "tan", "tang", "tao", "te", "tei", "teng", "ti", "tian", "tiao", "tie", "ting", "tong", "tou", "tu", "tuan",
    "tui", "tun", "tuo", "wa", "wai", "wan", "wang", "wei", "wen", "weng", "wo", "wu", "xi", "xia", "xian",
    "xiang", "xiao", "xie", "xin", "xing", "xiong", "xiu", "xu", "xuan", "xue", "xun", "ya", "yan", "yang", "yao",
    "ye", "yi", "yin", "ying", "yo", "yong", "you", "yu", "yuan", "yue", "yun", "za", "zai", "zan", "zang", "zao",
    "ze", "zei", "zen", "zeng", "zha", "zhai", "zhan", "zhang", "zhao", "zhe", "zhei", "zhen", "zheng", "zhi",
    "zhong", "zhou", "zhu", "zhua", "zhuai", "zhuan", "zhuang", "zhui", "zhun", "zhuo", "zi", "zong", "zou", "zu",
    "zuan", "zui", "zun", "zuo"};
const char* const kInterjections[] = {"m", "n", "ng", "hm", "hng"};

const QSet<QString>& Syllables() {
  static const QSet<QString> set = [] {
    QSet<QString> s;
    for (const char* syllable : kSyllables) s.insert(QString::fromLatin1(syllable));
    return s;
  }();
  return set;
}

bool IsInterjection(const QString& ALetters) {
  for (const char* s : kInterjections)
    if (ALetters == QLatin1String(s)) return true;
  return false;
}

const char16_t* const kPairNames[] = {u"z-zh", u"c-ch", u"s-sh", u"l-n", u"f-h", u"an-ang", u"en-eng", u"in-ing"};

// A letter of the input after tone marks are taken off: its base letter and its tone (0 none).
struct TLetter {
  QChar Base;
  int Tone = 0;
};

int ToneOfMark(char16_t AMark) {
  switch (AMark) {
    case 0x0304: return 1;
    case 0x0301: return 2;
    case 0x030C: return 3;
    case 0x0300: return 4;
    default: return 0;
  }
}

// One run of letters between blanks, apostrophes and tone digits; ADigitTone is the tone a
// digit right after it gives its last syllable.
struct TChunk {
  QList<TLetter> Letters;
  int DigitTone = 0;
};

// The input as runs of letters; false when something in it is no pinyin.
bool Chunks(const QString& AText, QList<TChunk>& AChunks) {
  const QString text = AText.normalized(QString::NormalizationForm_D).toLower();
  TChunk current;
  const auto close = [&] {
    if (!current.Letters.isEmpty()) AChunks << current;
    current = TChunk();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c >= u'a' && c <= u'z') {
      current.Letters << TLetter{QChar(c), 0};
    } else if (c == 0x0308) {  // ü
      if (current.Letters.isEmpty() || current.Letters.last().Base != u'u') return false;
      current.Letters.last().Base = u'v';
    } else if (c == u':') {  // u:
      if (current.Letters.isEmpty() || current.Letters.last().Base != u'u') return false;
      current.Letters.last().Base = u'v';
    } else if (ToneOfMark(c) != 0) {
      if (current.Letters.isEmpty() || current.Letters.last().Tone != 0) return false;
      current.Letters.last().Tone = ToneOfMark(c);
    } else if (c >= u'1' && c <= u'5') {
      if (current.Letters.isEmpty()) return false;
      current.DigitTone = c - u'0';
      close();
    } else if (c == u' ' || c == u'\'' || c == 0x2019 || c == u'\t') {
      close();
    } else {
      return false;
    }
  }
  close();
  return !AChunks.isEmpty();
}

// ü after j, q, x and y is written u.
QString Spelled(QString ALetters) {
  if (ALetters.size() >= 2 && ALetters.at(1) == u'v' && QStringLiteral("jqxy").contains(ALetters.at(0)))
    ALetters[1] = u'u';
  if (ALetters == u"lue"_s) return u"lve"_s;
  if (ALetters == u"nue"_s) return u"nve"_s;
  return ALetters;
}

// The ways one chunk splits into syllables. A text that never splits completely ("jiajia…q")
// would have a depth-first search try every split of its prefix, which grows exponentially
// with its length; so each position first learns, once, whether the end can be reached from
// it, and the search steps only onto such positions. Every step then leads to a split, and the
// work per call stays within AMax splits times the chunk's length.
class TChunkSplitter {
 public:
  explicit TChunkSplitter(const TChunk& AChunk) : FChunk(AChunk), FSteps(AChunk.Letters.size()) {
    const qsizetype n = AChunk.Letters.size();
    for (qsizetype at = 0; at < n; ++at) FindSteps(at);
    FReaches.assign(n + 1, false);
    FReaches[n] = true;
    for (qsizetype at = n - 1; at >= 0; --at)
      for (const TStep& step : FSteps[at])
        if (FReaches[at + step.Length]) {
          FReaches[at] = true;
          break;
        }
  }

  // Depth first, longest syllables first, at most AMax.
  QList<TPinyinSplit> Splits(int AMax) {
    QList<TPinyinSplit> out;
    TPinyinSplit path;
    if (FReaches[0]) Walk(0, path, out, AMax);
    return out;
  }

 private:
  // A syllable that can start at a position: its length in letters and what it reads as.
  struct TStep {
    qsizetype Length = 0;
    TPinyinSyllable Syllable;
  };

  void FindSteps(qsizetype AAt) {
    const qsizetype n = FChunk.Letters.size();
    for (qsizetype len = std::min<qsizetype>(6, n - AAt); len >= 1; --len) {
      QString letters;
      int tone = 0;
      bool clash = false;
      for (qsizetype k = AAt; k < AAt + len; ++k) {
        letters += FChunk.Letters.at(k).Base;
        const int t = FChunk.Letters.at(k).Tone;
        if (t != 0 && tone != 0) clash = true;
        if (t != 0) tone = t;
      }
      if (clash) continue;
      letters = Spelled(letters);
      const bool whole = AAt == 0 && len == n;
      if (!Syllables().contains(letters) && !(whole && IsInterjection(letters))) continue;
      // Inside a run of letters, o never stands alone and e never follows u or ü: hao is not
      // ha o, xue not xu e (where an apostrophe is typed, the run ends there anyway). The
      // syllable before ends in the letter before, u or v whichever way it is spelled.
      if (AAt > 0) {
        const QChar before = FChunk.Letters.at(AAt - 1).Base;
        if (letters == u"o"_s || (letters == u"e"_s && (before == u'u' || before == u'v'))) continue;
      }
      // A tone digit after the chunk gives its last syllable that tone, unless it has another.
      if (AAt + len == n && FChunk.DigitTone != 0) {
        if (tone != 0 && tone != FChunk.DigitTone) continue;
        tone = FChunk.DigitTone;
      }
      FSteps[AAt].push_back(TStep{len, TPinyinSyllable{letters, tone}});
    }
  }

  void Walk(qsizetype AAt, TPinyinSplit& APath, QList<TPinyinSplit>& AOut, int AMax) const {
    if (AOut.size() >= AMax) return;
    if (AAt == FChunk.Letters.size()) {
      AOut << APath;
      return;
    }
    for (const TStep& step : FSteps[AAt]) {
      if (!FReaches[AAt + step.Length]) continue;
      APath << step.Syllable;
      Walk(AAt + step.Length, APath, AOut, AMax);
      APath.removeLast();
      if (AOut.size() >= AMax) return;
    }
  }

  const TChunk& FChunk;
  std::vector<std::vector<TStep>> FSteps;  // per position, longest first
  std::vector<bool> FReaches;              // per position: the end can be reached from it
};

}  // namespace

// ---------------------------------------------------------------------------------------------

QString FuzzyPairsText(unsigned APairs) {
  QStringList names;
  for (int i = 0; i < 8; ++i)
    if (APairs & (1u << i)) names << QString::fromUtf16(kPairNames[i]);
  return names.join(u',');
}

unsigned FuzzyPairsFromText(const QString& AText) {
  unsigned pairs = 0;
  for (const QString& name : AText.split(u',', Qt::SkipEmptyParts))
    for (int i = 0; i < 8; ++i)
      if (name.trimmed() == QString::fromUtf16(kPairNames[i])) pairs |= 1u << i;
  return pairs;
}

bool IsPinyinSyllable(const QString& ALetters) {
  return Syllables().contains(ALetters) || IsInterjection(ALetters);
}

bool LooksLikePinyin(const QString& AText) {
  QList<TChunk> chunks;
  return Chunks(AText, chunks);
}

QList<TPinyinSplit> PinyinSplits(const QString& AText, int AMax) {
  QList<TChunk> chunks;
  AMax = std::min(AMax, kMaxPinyinSplits);
  if (AMax < 1 || AText.size() > kLongestPinyinText || !Chunks(AText, chunks)) return {};
  // Every chunk must split before any combination is made.
  QList<QList<TPinyinSplit>> perChunk;
  for (const TChunk& chunk : chunks) {
    perChunk << TChunkSplitter(chunk).Splits(AMax);
    if (perChunk.last().isEmpty()) return {};
  }
  const qsizetype most = qsizetype(AMax) * 4;
  QList<TPinyinSplit> all{TPinyinSplit()};
  for (const QList<TPinyinSplit>& own : perChunk) {
    QList<TPinyinSplit> next;
    for (const TPinyinSplit& head : all) {
      for (const TPinyinSplit& tail : own) {
        if (next.size() >= most) break;
        next << head + tail;
      }
      if (next.size() >= most) break;
    }
    all = next;
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const TPinyinSplit& A, const TPinyinSplit& B) { return A.size() < B.size(); });
  if (all.size() > AMax) all.resize(AMax);
  return all;
}

QString SplitKey(const TPinyinSplit& ASplit) {
  QStringList keys;
  for (const TPinyinSyllable& s : ASplit) keys << s.Letters;
  return keys.join(u' ');
}

QString SplitText(const TPinyinSplit& ASplit) {
  QStringList parts;
  for (const TPinyinSyllable& s : ASplit)
    parts << (s.Tone == 0 ? QString(s.Letters).replace(u'v', u'ü') : MarkedPinyin(s.Letters + QString::number(s.Tone)));
  return parts.join(u' ');
}

QStringList FuzzyVariants(const QString& ALetters, unsigned APairs) {
  if (APairs == 0) return {ALetters};
  // Each thread keeps the variants of the pairs it last used: a long split asks for the same
  // few syllables again and again. At most one entry per syllable.
  thread_local unsigned cachedPairs = 0;
  thread_local QHash<QString, QStringList> cache;
  if (cachedPairs != APairs) {
    cache.clear();
    cachedPairs = APairs;
  }
  if (const auto found = cache.constFind(ALetters); found != cache.constEnd()) return *found;
  QStringList out{ALetters};
  // Initial and final.
  QString initial;
  for (const char* i : {"zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "r",
                        "z", "c", "s", "y", "w"})
    if (ALetters.startsWith(QLatin1String(i)) && ALetters.size() > qsizetype(qstrlen(i))) {
      initial = QLatin1String(i);
      break;
    }
  const QString final = ALetters.mid(initial.size());
  QStringList initials{initial};
  const std::pair<const char*, const char*> initialPairs[] = {{"z", "zh"}, {"c", "ch"}, {"s", "sh"}, {"l", "n"},
                                                              {"f", "h"}};
  for (int i = 0; i < 5; ++i) {
    if (!(APairs & (1u << i))) continue;
    const auto [a, b] = initialPairs[i];
    if (initial == QLatin1String(a)) initials << QLatin1String(b);
    if (initial == QLatin1String(b)) initials << QLatin1String(a);
  }
  QStringList finals{final};
  const std::pair<const char*, const char*> finalPairs[] = {{"an", "ang"}, {"en", "eng"}, {"in", "ing"}};
  for (int i = 0; i < 3; ++i) {
    if (!(APairs & (1u << (5 + i)))) continue;
    const QLatin1String shortForm(finalPairs[i].first);
    const QLatin1String longForm(finalPairs[i].second);
    if (final.endsWith(longForm))
      finals << final.left(final.size() - 1);
    else if (final.endsWith(shortForm))
      finals << final + u'g';
  }
  for (const QString& i : initials)
    for (const QString& f : finals) {
      const QString s = i + f;
      if (!out.contains(s) && Syllables().contains(s)) out << s;
    }
  if (IsPinyinSyllable(ALetters)) cache.insert(ALetters, out);
  return out;
}

QStringList SplitKeys(const TPinyinSplit& ASplit, unsigned APairs, int AMax) {
  // The keys in the order of a counter whose digits are the syllables' variants, the last
  // syllable turning fastest: the first AMax are made whole, and nothing else is built (a long
  // split with every pair on would otherwise build and drop keys at every syllable).
  std::vector<QStringList> variants;
  qsizetype count = 1;
  for (const TPinyinSyllable& s : ASplit) {
    variants.push_back(FuzzyVariants(s.Letters, APairs));
    count = std::min<qsizetype>(count * variants.back().size(), std::max(AMax, 0));
  }
  // Consecutive keys differ only from the syllable whose digit turned: the part before it is
  // kept.
  const size_t n = variants.size();
  qsizetype longest = qsizetype(n);
  for (const QStringList& v : variants) {
    qsizetype most = 0;
    for (const QString& letters : v) most = std::max(most, letters.size());
    longest += most;
  }
  QStringList keys;
  keys.reserve(count);
  std::vector<qsizetype> digit(n, 0);
  std::vector<qsizetype> start(n, 0);  // where each syllable, with its blank, begins in the key
  QString key;
  size_t from = 0;
  for (qsizetype i = 0; i < count; ++i) {
    QString next;
    next.reserve(longest);
    next.append(QStringView(key).left(from < n ? start[from] : key.size()));
    key = next;
    for (size_t j = from; j < n; ++j) {
      start[j] = key.size();
      if (j > 0) key += u' ';
      key += variants[j].at(digit[j]);
    }
    keys << key;
    for (size_t j = n; j-- > 0;) {
      if (++digit[j] < variants[j].size()) {
        from = j;
        break;
      }
      digit[j] = 0;
    }
  }
  return keys;
}

bool TonesMatch(const TPinyinSplit& ASplit, const QString& ATones) {
  const QStringList tones = ATones.split(u' ', Qt::SkipEmptyParts);
  if (tones.size() != ASplit.size()) return false;
  for (qsizetype i = 0; i < tones.size(); ++i) {
    const int want = ASplit.at(i).Tone;
    if (want == 0) continue;
    const QChar last = tones.at(i).isEmpty() ? QChar() : tones.at(i).back();
    if (last.digitValue() != want) return false;
  }
  return true;
}

QString MarkedPinyin(const QString& ATones) {
  QStringList out;
  for (const QString& token : ATones.split(u' ', Qt::SkipEmptyParts)) {
    QString s = token;
    int tone = 0;
    if (!s.isEmpty() && s.back().isDigit()) {
      tone = s.back().digitValue();
      s.chop(1);
    }
    s.replace(u'v', u'ü');
    static const char16_t kMarks[] = {0, 0x0304, 0x0301, 0x030C, 0x0300};
    if (tone >= 1 && tone <= 4) {
      qsizetype at = s.indexOf(u'a');
      if (at < 0) at = s.indexOf(u'e');
      if (at < 0 && s.contains(u"ou"_s)) at = s.indexOf(u'o');
      if (at < 0)
        for (qsizetype i = s.size() - 1; i >= 0; --i)
          if (QStringLiteral("aeiouü").contains(s.at(i))) {
            at = i;
            break;
          }
      if (at < 0) at = std::max(s.indexOf(u'n'), s.indexOf(u'm'));
      if (at >= 0) s.insert(at + 1, QChar(kMarks[tone]));
    }
    out << s.normalized(QString::NormalizationForm_C);
  }
  return out.join(u' ');
}

// ---------------------------------------------------------------------------------------------

int TPinyinSplitResult::Count(int AKind) const {
  return static_cast<int>(
      std::count_if(Matches.begin(), Matches.end(), [AKind](const TPinyinMatch& m) { return m.Kind == AKind; }));
}

bool TPinyinSearchResult::PlainSyllable() const {
  if (Splits.size() != 1 || Splits.front().Syllables.size() != 1) return false;
  const TPinyinSyllable& s = Splits.front().Syllables.front();
  return s.Tone == 0 && FuzzyVariants(s.Letters, Pairs).size() == 1;
}

TPinyinSearchResult SearchPinyin(const TRowReader& AReader, const QString& AText, unsigned APairs) {
  TPinyinSearchResult result;
  result.Input = AText;
  result.Pairs = APairs;
  const QList<TPinyinSplit> splits = PinyinSplits(AText);
  result.Parsed = !splits.isEmpty();
  for (const TPinyinSplit& split : splits) {
    const QStringList keys = SplitKeys(split, APairs);
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
    const std::vector<QVariantList> rows = AReader(
        u"SELECT kind, title, tones, rank FROM pinyinSearch WHERE toneless IN (SELECT value FROM json_each(?)) "
        "ORDER BY kind, rank LIMIT ?"_s,
        {json, qlonglong(kMaxPinyinMatches * 4)});
    TPinyinSplitResult found;
    found.Syllables = split;
    QSet<QString> seen;
    for (const QVariantList& r : rows) {
      if (r.size() < 3 || !TonesMatch(split, r.at(2).toString())) continue;
      const int kind = r.at(0).toInt();
      const QString title = r.at(1).toString();
      const QString id = QString::number(kind) + title;
      if (seen.contains(id)) continue;
      seen.insert(id);
      found.Matches << TPinyinMatch{kind, title, MarkedPinyin(r.at(2).toString())};
      if (found.Matches.size() >= kMaxPinyinMatches) break;
    }
    if (!found.Matches.isEmpty()) result.Splits << found;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------

QString SuggestKey(const QString& AText) {
  const QString text = AText.trimmed();
  if (text.isEmpty()) return {};
  bool latin = false;
  bool other = false;
  for (const QChar c : text) {
    if (c.unicode() < 0x80 || (c.unicode() >= 0x00C0 && c.unicode() < 0x0250))
      latin = true;
    else
      other = true;
  }
  if (!latin) return text;
  if (other) return {};
  QList<TChunk> chunks;
  if (!Chunks(text, chunks)) return {};
  QString key;
  for (const TChunk& chunk : chunks)
    for (const TLetter& l : chunk.Letters) key += l.Base;
  // ü after j, q, x and y is stored as u.
  for (qsizetype i = 1; i < key.size(); ++i)
    if (key.at(i) == u'v' && QStringLiteral("jqxy").contains(key.at(i - 1))) key[i] = u'u';
  return key;
}

namespace {

// Ranks of the keys beginning with AKey, most frequent first, at most AMax.
QList<qlonglong> SuggestRanks(const TRowReader& AReader, const QString& AKey, int AMax) {
  QList<qlonglong> ranks;
  if (AKey.isEmpty()) return ranks;
  for (const QVariantList& r :
       AReader(u"SELECT rank FROM suggestTop WHERE prefix = ? ORDER BY ord LIMIT ?"_s, {AKey, qlonglong(AMax)}))
    ranks << r.at(0).toLongLong();
  if (!ranks.isEmpty()) return ranks;
  // Not crowded: the few keys of the range, sorted here.
  const QString end = AKey + QString::fromUcs4(U"\U0010FFFF", 1);
  QSet<qlonglong> seen;
  for (const QVariantList& r : AReader(u"SELECT rank FROM suggestKey WHERE key >= ? AND key < ?"_s, {AKey, end}))
    seen.insert(r.at(0).toLongLong());
  ranks = QList<qlonglong>(seen.begin(), seen.end());
  std::sort(ranks.begin(), ranks.end());
  if (ranks.size() > AMax) ranks.resize(AMax);
  return ranks;
}

}  // namespace

QList<TSuggestion> Suggest(const TRowReader& AReader, const QString& AText, const QString& AOther, int AMax) {
  QList<TSuggestion> out;
  if (AMax < 1) return out;
  const QString key = SuggestKey(AText);
  QList<qlonglong> ranks = SuggestRanks(AReader, key, AMax);
  const QString other = SuggestKey(AOther);
  if (!other.isEmpty() && other != key) {
    for (qlonglong r : SuggestRanks(AReader, other, AMax))
      if (!ranks.contains(r)) ranks << r;
    std::sort(ranks.begin(), ranks.end());
    if (ranks.size() > AMax) ranks.resize(AMax);
  }
  if (ranks.isEmpty()) return out;
  QJsonArray list;
  for (qlonglong r : ranks) list.append(r);
  const std::vector<QVariantList> rows =
      AReader(u"SELECT kind, title, pinyin FROM suggestEntry WHERE rank IN (SELECT value FROM json_each(?)) "
              "ORDER BY rank"_s,
              {QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
  for (const QVariantList& r : rows) out << TSuggestion{r.at(0).toInt(), r.at(1).toString(), r.at(2).toString()};
  return out;
}

// ---------------------------------------------------------------------------------------------

QString SimplifiedLookup(const TRowReader& AReader, int AKind, const QString& AText) {
  if (AText.isEmpty() || AText.size() > 40 || LooksLikePinyin(AText)) return {};
  QString simplified;
  try {
    simplified = ConvertChinese(u"t2s"_s, AText);
    if (simplified.isEmpty() || simplified == AText) return {};
    // Traditional only when some character is: one that OpenCC changes and that is not on the
    // standard list itself (乾 is, and 乾坤 stays as typed).
    bool traditional = false;
    for (uint cp : AText.toUcs4()) {
      const char32_t value = cp;
      const QString ch = QString::fromUcs4(&value, 1);
      if (ConvertChinese(u"t2s"_s, ch) == ch) continue;
      const bool standard = !AReader(
          u"SELECT 1 FROM ziInfo a INNER JOIN ziInfo_Data b ON a.id = b.id "
          "WHERE a.title = ? AND instr(b.jiben, '《通用规范汉字表》') > 0 LIMIT 1"_s,
          {ch}).empty();
      if (!standard) {
        traditional = true;
        break;
      }
    }
    if (!traditional) return {};
  } catch (const EConvertError&) {
    return {};  // without OpenCC's data the text is looked up as typed
  }
  const auto exists = [&](const QString& ASql, const QString& AValue) { return !AReader(ASql, {AValue}).empty(); };
  if (AKind == kEntryZi) return exists(u"SELECT 1 FROM ziInfo WHERE title = ? LIMIT 1"_s, simplified) ? simplified : QString();
  const QString table = AKind == kEntryChengyu ? u"chengyuInfo"_s : u"ciInfo"_s;
  if (exists(u"SELECT 1 FROM "_s + table + u" WHERE title = ? LIMIT 1"_s, AText)) return {};
  return simplified;
}

QString PinyinKindNoun(int AKind) {
  return AKind == kEntryZi ? u"汉字"_s : AKind == kEntryCi ? u"词语"_s : u"成语"_s;
}

QString PinyinSplitItems(const TPinyinSearchResult& AResult) {
  QString ways;
  for (int i = 0; i < AResult.Splits.size(); ++i) {
    const TPinyinSplitResult& split = AResult.Splits.at(i);
    QStringList counts;
    for (int kind : {kEntryZi, kEntryCi, kEntryChengyu})
      if (split.Count(kind) > 0) counts << u"%1 个"_s.arg(split.Count(kind)) + PinyinKindNoun(kind);
    ways += u"<li><a href=\"#split%1\"><b>"_s.arg(i) + EscapeHtmlText(SplitText(split.Syllables)) + u"</b></a>（"_s +
            counts.join(u"、"_s) + u"）</li>"_s;
  }
  return ways;
}

