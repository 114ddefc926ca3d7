// 万花筒: a fresh draw of characters, words and idioms (common ones more often), polyphones
// with a word for each reading, characters that sound alike, and the dictionary's records.
#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <random>

#include "ContentDb.h"
#include "ContentHtml.h"
#include "ContentService.h"
#include "ContentText.h"
#include "ZiReadings.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

// How far down the frequency order each draw reaches.
constexpr int kCommonChars = 3500;
// These bounds set how many rows in id order each draw may pick from.
constexpr int kCommonWords = 20000;
constexpr int kCommonIdioms = 6000;
constexpr int kCommonPolyphones = 150;

// Picks positions below ACount, distinct, ASkew > 1 favouring the front (the common entries).
std::vector<int> Draw(std::mt19937& ARandom, int ACount, int AWanted, double ASkew) {
  std::vector<int> out;
  // Returns an empty result when there is nothing to draw from.
  if (ACount <= 0) return out;
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Stops at min(AWanted, ACount) distinct positions or after AWanted*20 tries, so repeated hits
  // can return fewer.
  for (int tries = 0; int(out.size()) < std::min(AWanted, ACount) && tries < AWanted * 20; ++tries) {
    // A uniform value raised to ASkew leans toward 0. With skew 2, u = 0.5 gives 0.25 × ACount,
    // which is position 250 of 1000. min keeps the result below ACount.
    const int at = std::min(ACount - 1, int(std::pow(u(ARandom), ASkew) * ACount));
    if (std::find(out.begin(), out.end(), at) == out.end()) out.push_back(at);
  }
  return out;
}

QString ToneLabel(int ATone) {
  static const QString kLabels[5] = {u"轻声"_s, u"阴平"_s, u"阳平"_s, u"上声"_s, u"去声"_s};
  // Tone 0 is the neutral tone, and out-of-range tones take the nearest label.
  return kLabels[std::clamp(ATone, 0, 4)];
}

}  // namespace

TServerResponse TContentService::WhPage(const TServerRequest& ARequest) {
  // The same seed gives the same page, so a page can be cached; without one the draw is new.
  const QString seedText = ARequest.Param(u"seed"_s);
  bool seeded = false;
  // Longer text is not parsed. Nine digits always fit in quint32, and a seed that is present but
  // unparsed gets a 400 below.
  quint32 seed = seedText.size() <= 9 ? seedText.toUInt(&seeded) : 0;
  if (ARequest.HasParam(u"seed"_s) && !seeded)
    return ErrorResponse(Head(u"请求有误"_s), 400, u"换一批的编号应是整数。"_s);
  // An unseeded draw stays below 10^9, the same range the next seed uses.
  if (!seeded) seed = QRandomGenerator::global()->bounded(1000000000u);
  std::mt19937 random(seed);
  // The next batch's seed follows from this one, so a seeded page is the same every time.
  const quint32 nextSeed = quint32((quint64(seed) * 1103515245u + 12345u) % 1000000000u);
  const QString next = u"<a class=\"sv_next\" href=\""_s + PageHref(u"&a=wh&seed="_s + QString::number(nextSeed)) +
                       u"\">换一批</a>"_s;

  // Characters: distinct titles in frequency order.
  const TContentRows chars = FDb->Select(
      u"SELECT title FROM (SELECT id, title FROM ziInfo WHERE title <> '' ORDER BY id LIMIT ?) "
      "GROUP BY title ORDER BY min(id)"_s,
      {kCommonChars + 800});
  // GROUP BY merges titles repeated across readings, so fewer rows than the LIMIT can come back.
  // min(id) keeps each title at its first position.
  QString charLinks;
  for (int at : Draw(random, int(chars.size()), 24, 1.6)) charLinks += ZiLink(chars[size_t(at)].at(0).toString());

  const auto entries = [&](const QString& ATable, int ACommon, int AWanted, double ASkew) {
    // n counts at most ACommon rows, so the draw stays within the first entries by id.
    const int n = ToInt(FDb->Value(u"SELECT count(*) FROM (SELECT id FROM "_s + ATable + u" LIMIT ?)"_s, {ACommon}));
    TContentRows rows;
    // Each drawn position is fetched separately with OFFSET in id order, and an empty result is
    // skipped.
    for (int at : Draw(random, n, AWanted, ASkew)) {
      TContentRows r = FDb->Select(u"SELECT a.title, b.* FROM "_s + ATable + u" a INNER JOIN "_s + ATable +
                                       u"_Data b ON a.id = b.id ORDER BY a.id LIMIT 1 OFFSET ?"_s,
                                   {at});
      if (!r.empty()) rows.push_back(r.front());
    }
    return rows;
  };
  QString words;
  // Column 2 is the second column of the _Data table. The word's pinyin is its first paragraph
  // with tags removed.
  for (const TContentRow& r : entries(u"ciInfo"_s, kCommonWords, 12, 2.0))
    words += Li(CiLink(r.at(0).toString()) + u" <span class=\"sv_py\">"_s +
                StripTags(FirstParagraph(r.at(2).toString())) + u"</span>"_s);
  QString idioms;
  for (const TContentRow& r : entries(u"chengyuInfo"_s, kCommonIdioms, 8, 2.0))
    idioms += Li(CyLink(r.at(0).toString()) + u" <span class=\"sv_py\">"_s + Esc(HeadwordPinyin(r.at(2).toString())) +
                 u"</span>"_s);

  // 多音字: a common polyphone, its readings and a word for each (words that begin with it,
  // whose first syllable is that reading).
  const TContentRows polyphones = FDb->Select(
      u"SELECT title FROM ziInfo WHERE title <> '' GROUP BY title HAVING count(*) > 1 ORDER BY min(id) LIMIT ?"_s,
      {kCommonPolyphones});
  QString poly;
  int shown = 0;
  // Ten candidates are drawn, but at most four groups are shown. A candidate that fails the
  // two-example rule uses up a pick.
  for (int at : Draw(random, int(polyphones.size()), 10, 1.5)) {
    if (shown == 4) break;
    const QString ch = polyphones[size_t(at)].at(0).toString();
    const QStringList readings = ZiReadings(*FDb, ch);
    QString upper = ch;
    // Appending U+FFFF makes an upper bound. Together with title > ch, the query selects words
    // that start with ch and excludes ch itself.
    upper.append(QChar(0xFFFF));
    const TContentRows words = FDb->Select(
        u"SELECT a.title, b.jiben FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
        "WHERE a.title > ? AND a.title < ? ORDER BY a.id LIMIT 400"_s,
        {ch, upper});
    QString items;
    int examples = 0;
    for (const QString& reading : readings) {
      QString example;
      for (const TContentRow& w : words) {
        const QStringList syllables = StripTags(FirstParagraph(w.at(1).toString())).split(u' ', Qt::SkipEmptyParts);
        // A word qualifies when its first syllable equals the reading and its syllable count
        // equals its character count. For "长城" read "cháng chéng", that is 2 and 2.
        if (syllables.value(0) == reading && syllables.size() == w.at(0).toString().toUcs4().size()) {
          example = CiLink(w.at(0).toString());
          ++examples;
          // Only the first matching word per reading is used, in id order.
          break;
        }
      }
      // The key is made the same way as the 同音字 keys below: PlainSyllable, then ü as v, then lower
      // case.
      const QString key = PlainSyllable(reading).replace(u'ü', u'v').toLower();
      items += u"<li><span class=\"sv_py\">"_s +
               ScriptLink(reading, u"DoViewZiPinyins('"_s + Js(key) + u"')"_s, Esc(reading)) +
               u"</span> "_s + (example.isEmpty() ? QString() : example) + u"</li>"_s;
    }
    // A group teaches something only when words tell its readings apart.
    if (examples < 2) continue;
    ++shown;
    poly += u"<div class=\"sv_poly\"><div class=\"sv_big\">"_s + ZiLink(ch) + u"</div><ul>"_s + items + u"</ul></div>"_s;
  }

  // 同音字: the common characters of a syllable, by tone.
  const TContentRows syllables = FDb->Select(
      u"SELECT pinyin FROM ziInfo WHERE title <> '' GROUP BY pinyin HAVING count(*) >= 2 ORDER BY min(id) LIMIT 150"_s);
  QString same;
  for (int at : Draw(random, int(syllables.size()), 2, 1.3)) {
    const QString key = syllables[size_t(at)].at(0).toString();
    std::map<int, QString> byTone;
    std::map<int, QString> marked;
    // Only characters whose explanation cites 《通用规范汉字表》 are read, at most 30 per syllable.
    for (const TContentRow& r : FDb->Select(
             u"SELECT a.title, b.jiben FROM ziInfo a INNER JOIN ziInfo_Data b ON a.id = b.id "
             "WHERE a.pinyin = ? AND a.title <> '' AND instr(b.jiben, '《通用规范汉字表》') > 0 "
             "ORDER BY a.id LIMIT 30"_s,
             {key})) {
      // Only the first reading whose plain key matches is used, so a character appears under one
      // tone only.
      for (const QString& reading : ReadingsOfJiben(r.at(1).toString())) {
        if (PlainSyllable(reading).replace(u'ü', u'v').toLower() != key) continue;
        byTone[ToneOf(reading)] += ZiLink(r.at(0).toString());
        // emplace keeps the first reading seen for each tone as that group's label.
        marked.emplace(ToneOf(reading), reading);
        break;
      }
    }
    // std::map orders the groups by tone number, with the neutral tone first.
    for (const auto& [tone, links] : byTone)
      same += u"<div class=\"sv_group\"><div class=\"sv_label\">"_s + Esc(marked[tone]) + u" <small>"_s +
              ToneLabel(tone) + u"</small></div>"_s + CharGrid(links) + u"</div>"_s;
  }

  // Records of the dictionary.
  QString records;
  const TContentRows most = FDb->Select(
      // Only the explanations of the characters with most strokes are read.
      u"SELECT z.title, z.bihua FROM (SELECT id, title, bihua FROM ziInfo WHERE title <> '' "
      "ORDER BY CAST(bihua AS INTEGER) DESC, id LIMIT 1000) z INNER JOIN ziInfo_Data d ON d.id = z.id "
      "WHERE instr(d.jiben, '《通用规范汉字表》') > 0 ORDER BY CAST(z.bihua AS INTEGER) DESC, z.id LIMIT 5"_s);
  QString items;
  // The stroke count is cast to integer, so the order is numeric, not textual.
  for (const TContentRow& r : most) items += ZiLink(r.at(0).toString()) + u"<small>%1画</small> "_s.arg(ToInt(r.at(1)));
  if (!items.isEmpty()) records += u"<h3>笔画最多的规范汉字</h3><div class=\"sv_records\">"_s + items + u"</div>"_s;
  items.clear();
  for (const TContentRow& r :
       FDb->Select(u"SELECT title FROM chengyuInfo ORDER BY length(title) DESC, id LIMIT 5"_s))
    items += u"<p>"_s + CyLink(r.at(0).toString()) + u" <small>%1字</small></p>"_s.arg(CodePointCount(r.at(0).toString()));
  if (!items.isEmpty()) records += u"<h3>字数最多的成语</h3>"_s + items;
  items.clear();
  for (const TContentRow& r : FDb->Select(
           u"SELECT title, count(*) AS n FROM ziInfo WHERE title <> '' GROUP BY title ORDER BY n DESC, min(id) LIMIT 5"_s))
    items += ZiLink(r.at(0).toString()) + u"<small>%1个读音</small> "_s.arg(ToInt(r.at(1)));
  if (!items.isEmpty()) records += u"<h3>读音最多的字</h3><div class=\"sv_records\">"_s + items + u"</div>"_s;

  // The same 换一批 link heads all three random boxes. The later boxes are added only when they have
  // content.
  QString page = Head(u"万花筒"_s) + Box(u"<b>随机汉字</b>"_s, next, CharGrid(charLinks)) +
                 Box(u"<b>随机词语</b>"_s, next, WordGrid(words, false)) +
                 Box(u"<b>随机成语</b>"_s, next, WordGrid(idioms, true));
  if (!poly.isEmpty())
    page += Box(u"<b>多音字</b>"_s, u"一个字，几种读音"_s, Detail(poly + u"<div style=\"clear:both\"></div>"_s));
  if (!same.isEmpty()) page += Box(u"<b>同音字</b>"_s, u"读音相同、声调相同的字"_s, Detail(same));
  if (!records.isEmpty()) page += Box(u"<b>词典之最</b>"_s, QString(), Detail(records));
  page += Box(u"<b>万花筒</b>"_s, QString(), Detail(u"<p>每次打开都是新的一批，常用的条目出现得多些。</p>"_s + StartLinks())) +
          kTail;
  return HtmlResponse(page, 200, seeded);
}
