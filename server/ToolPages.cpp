// 实用工具: pinyin over a text (汉字注音), simplified ↔ traditional (简繁转换) and stroke counts
// (笔画统计). GET forms to the same page; each keeps its input on the result page.
#include <QHash>
#include <algorithm>
#include <map>
#include <vector>

#include "ChineseConvert.h"
#include "ContentDb.h"
#include "ContentHtml.h"
#include "ContentService.h"
#include "ContentText.h"
#include "ZiReadings.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

// Longest text a tool takes, in characters; the address of a longer one would not fit the
// request anyway.
constexpr int kToolMaxChars = 3000;
// Longest word looked up when a text is split into words.
constexpr int kLongestWord = 12;

// A tool's value for the t parameter, its box title, its button label and its hint, all pointing
// at static UTF-16 literals.
struct TTool {
  const char16_t* Name;
  const char16_t* Title;
  const char16_t* Button;
  const char16_t* Hint;
};
// When no tool is chosen, the boxes appear in this order.
const TTool kTools[] = {
    {u"zhuyin", u"汉字注音", u"注音", u"在每个汉字上方标出拼音，多音字按所在词语的读音标注（如“银行”的“行”读 háng）。"},
    {u"jianfan", u"简繁转换", u"转换", u"按词语转换简体字和繁体字（如“头发”→“頭髮”，“发展”→“發展”）。"},
    {u"bihua", u"笔画统计", u"统计", u"列出每个汉字的笔画数和部首，并算出总笔画。"},
};

// Each pair is the value sent as conv and its label. ToolPage checks conv against
// ChineseConversions, not against this list.
const std::pair<const char16_t*, const char16_t*> kConversions[] = {
    {u"s2t", u"简体 → 繁体"}, {u"s2tw", u"简体 → 繁体（台湾）"}, {u"s2hk", u"简体 → 繁体（香港）"}, {u"t2s", u"繁体 → 简体"}};

// One code point as a QString; a character outside the BMP becomes two UTF-16 units.
QString Chars(char32_t ACodePoint) { return QString::fromUcs4(&ACodePoint, 1); }

// Text as element text, line breaks kept.
QString TextHtml(const QString& AText) {
  QString text = AText;
  // The CRLF pair is folded first so that it yields one <br /> rather than a break for each
  // character.
  text.replace(u"\r\n"_s, u"\n"_s);
  return Esc(text).replace(u'\n', u"<br />"_s);
}

// The reading of each character of AText: words by longest match over the word and idiom
// tables, so that a polyphone takes its word's reading; else the character's main reading.
// Empty for characters that get none.
class TZhuyin {
 public:
  explicit TZhuyin(TContentDb& ADb) : FDb(ADb) {}

  // Yields exactly one entry per code point: a non-Han point adds one, and a word adds as many
  // syllables as it has characters. ZhuyinResult indexes readings by the same positions.
  QStringList Readings(const QList<uint>& AText) {
    QStringList out;
    qsizetype i = 0;
    while (i < AText.size()) {
      if (!IsHanCodePoint(AText[i])) {
        out << QString();
        ++i;
        continue;
      }
      // Counts consecutive Han code points from i, capped at kLongestWord; for 银行卡。 at 银 the run
      // is 3.
      qsizetype run = 0;
      while (i + run < AText.size() && run < kLongestWord && IsHanCodePoint(AText[i + run])) ++run;
      const QStringList word = LongestWord(AText, i, run);
      if (!word.isEmpty()) {
        out += word;
        // The word's syllables match its characters one to one, so i moves past exactly the
        // characters that were read.
        i += word.size();
        continue;
      }
      out << MainReading(Chars(AText[i]));
      ++i;
    }
    return out;
  }

 private:
  // The syllables of the longest word at AFrom (at most ARun characters, at least two).
  QStringList LongestWord(const QList<uint>& AText, qsizetype AFrom, qsizetype ARun) {
    // A single character is no word; MainReading handles it.
    if (ARun < 2) return {};
    QVariantList candidates;
    QString marks;
    // Each prefix of length 2 to ARun becomes one candidate with one placeholder; a run of 3 gives
    // 银行, 银行卡 and the marks ?,?.
    for (qsizetype n = 2; n <= ARun; ++n) {
      QString w;
      for (qsizetype k = 0; k < n; ++k) w += Chars(AText[AFrom + k]);
      candidates << w;
      marks += n == 2 ? u"?"_s : u",?"_s;
    }
    // Sorted by descending length, so begin() is the longest word found.
    std::map<qsizetype, QStringList, std::greater<>> found;  // length → syllables
    const auto consider = [&](const QString& ATitle, const QString& APinyin) {
      const qsizetype n = ATitle.toUcs4().size();
      // The first row of a given length wins. Rows come in id order, and word rows are considered
      // before idiom rows.
      if (found.count(n)) return;
      const QStringList syllables = APinyin.split(u' ', Qt::SkipEmptyParts);
      // A pinyin whose syllable count differs from the character count is dropped, since it could
      // not be aligned.
      if (syllables.size() == n) found[n] = syllables;
    };
    for (const TContentRow& r :
         FDb.Select(u"SELECT a.title, b.jiben FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
                    "WHERE a.title IN ("_s + marks + u") ORDER BY a.id"_s,
                    candidates))
      consider(r.at(0).toString(), StripTags(FirstParagraph(r.at(1).toString())).simplified());
    // Idioms are looked up only when the run reaches four characters.
    if (ARun >= 4)
      for (const TContentRow& r : FDb.Select(
               u"SELECT a.title, b.jieshi FROM chengyuInfo a INNER JOIN chengyuInfo_Data b ON a.id = b.id "
               "WHERE a.title IN ("_s + marks + u") ORDER BY a.id"_s,
               candidates))
        consider(r.at(0).toString(), HeadwordPinyin(r.at(1).toString()).simplified());
    return found.empty() ? QStringList() : found.begin()->second;
  }

  // Caches readings per object, so each character is queried once per request; an empty reading
  // (no rows, value(0)) is cached too.
  QString MainReading(const QString& AChar) {
    const auto it = FMain.constFind(AChar);
    if (it != FMain.constEnd()) return *it;
    const QString reading = ZiReadings(FDb, AChar).value(0);
    FMain.insert(AChar, reading);
    return reading;
  }

  TContentDb& FDb;
  QHash<QString, QString> FMain;
};

// Builds two renderings from the same readings: ruby over each character, and a plain pinyin line.
QString ZhuyinResult(TContentDb& ADb, const QString& AText) {
  const QList<uint> text = AText.toUcs4();
  const QStringList readings = TZhuyin(ADb).Readings(text);
  QString ruby;
  QString line;
  // Syllables apart from each other and from letters before them; punctuation keeps its place.
  const auto separate = [&line] {
    // A space is added only after a letter or digit. So 你好 gives nǐ hǎo, while ，你 gives ，nǐ with
    // no space.
    if (!line.isEmpty() && line.back().isLetterOrNumber()) line += u' ';
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QString ch = Chars(text[i]);
    // A lone \r is dropped; the \n of a CRLF pair makes the break. i still advances, so positions
    // stay aligned with readings.
    if (text[i] == u'\r') continue;
    if (text[i] == u'\n') {
      ruby += u"<br />"_s;
      line += u"<br />"_s;
    } else if (readings[i].isEmpty()) {
      ruby += Esc(ch);
      line += Esc(ch);
    } else {
      ruby += u"<ruby>"_s + Esc(ch) + u"<rt>"_s + Esc(readings[i]) + u"</rt></ruby>"_s;
      separate();
      line += Esc(readings[i]);
    }
  }
  return u"<div class=\"sv_ruby\">"_s + ruby + u"</div><h3>拼音</h3><p class=\"sv_pinyin_line\">"_s + line +
         u"</p>"_s;
}

// Caches each character's lookup in known, so a repeated character is queried once. A character
// with no row is stored as 0 strokes and an empty radical.
QString BihuaResult(TContentDb& ADb, const QString& AText) {
  QHash<QString, std::pair<int, QString>> known;
  QString rows;
  int total = 0;
  int chars = 0;
  int unknown = 0;
  for (uint cp : AText.toUcs4()) {
    if (!IsHanCodePoint(cp)) continue;
    const QString ch = Chars(cp);
    auto it = known.find(ch);
    if (it == known.end()) {
      const TContentRows r = ADb.Select(u"SELECT bihua, bushou FROM ziInfo WHERE title = ? ORDER BY id LIMIT 1"_s, {ch});
      // toInt gives 0 for a missing or non-numeric count, and such a character is treated as
      // unknown.
      it = known.insert(ch, r.empty() ? std::pair<int, QString>{0, QString()}
                                      : std::pair<int, QString>{r.front().at(0).toString().toInt(), r.front().at(1).toString()});
    }
    ++chars;
    const auto& [strokes, radical] = *it;
    total += strokes;
    // An unknown character is still counted and listed but adds 0. If 中 has 4 strokes and 国 has 8,
    // then 中国x中 gives 3 characters and 16 strokes, because x is skipped.
    if (strokes == 0) ++unknown;
    rows += u"<tr><td class=\"sv_zi\">"_s + (strokes > 0 ? ZiLink(ch) : Esc(ch)) + u"</td><td>"_s +
            (strokes > 0 ? QString::number(strokes) : u"—"_s) + u"</td><td>"_s +
            (radical.isEmpty() ? u"—"_s : Esc(radical)) + u"</td></tr>"_s;
  }
  // Reached only when the text has no Han code point.
  if (chars == 0) return u"<p class=\"sv_message\">这段文字里没有汉字。</p>"_s;
  QString sum = u"<p class=\"sv_total\">共 <b>%1</b> 个汉字，总笔画 <b>%2</b> 画。</p>"_s.arg(chars).arg(total);
  if (unknown > 0) sum += u"<p>有 %1 个字词典里没有笔画数据，没有计入。</p>"_s.arg(unknown);
  return sum + u"<table class=\"sv_table\"><tr><th>汉字</th><th>笔画</th><th>部首</th></tr>"_s + rows +
         u"</table>"_s;
}

}  // namespace

// Rejects an unknown t, and an unknown conv for jianfan, with 400. It then renders every tool's
// form, and the result only under the chosen one.
TServerResponse TContentService::ToolPage(const TServerRequest& ARequest) {
  const QString tool = ARequest.Param(u"t"_s);
  const QString text = ARequest.Param(u"text"_s);
  const QString conv = ARequest.Param(u"conv"_s, u"s2t"_s);
  // An empty t is accepted and shows all the forms with no result.
  const bool known = tool.isEmpty() || std::any_of(std::begin(kTools), std::end(kTools),
                                                    [&](const TTool& t) { return tool == QStringView(t.Name); });
  if (!known) return ErrorResponse(Head(u"请求有误"_s), 400, u"没有这个工具。"_s);
  // conv defaults to s2t and is checked only when jianfan is the tool.
  if (tool == u"jianfan"_s && !ChineseConversions().contains(conv))
    return ErrorResponse(Head(u"请求有误"_s), 400, u"没有这种转换方式。"_s);

  QString page = Head(u"实用工具"_s);
  // The tool just used comes first, with its answer under its form.
  std::vector<const TTool*> order;
  // The chosen tool moves to the front; the others keep the order of kTools.
  for (const TTool& t : kTools)
    if (tool == QStringView(t.Name)) order.insert(order.begin(), &t);
    else order.push_back(&t);
  for (const TTool* tp : order) {
    const TTool& t = *tp;
    const QString name = QString::fromUtf16(t.Name);
    // For an empty t no tool is current, so no textarea is refilled and no result is built.
    const bool current = tool == name;
    QString form = u"<form class=\"sv_form\" method=\"get\" action=\"index.php\">"
                   "<input type=\"hidden\" name=\"m\" value=\"content\" />"
                   "<input type=\"hidden\" name=\"c\" value=\"soft\" />"
                   "<input type=\"hidden\" name=\"a\" value=\"tool\" />"
                   "<input type=\"hidden\" name=\"t\" value=\""_s +
                   name + u"\" /><p>"_s + QString::fromUtf16(t.Hint) + u"</p><textarea name=\"text\" rows=\"4\">"_s +
                   (current ? Esc(text) : QString()) + u"</textarea><div class=\"sv_buttons\">"_s;
    if (name == u"jianfan"_s) {
      form += u"<select name=\"conv\">"_s;
      for (const auto& [value, label] : kConversions)
        form += u"<option value=\""_s + QString::fromUtf16(value) + u'"' +
                (current && conv == QStringView(value) ? u" selected=\"selected\""_s : QString()) + u'>' +
                QString::fromUtf16(label) + u"</option>"_s;
      form += u"</select> "_s;
    }
    form += u"<input type=\"submit\" value=\""_s + QString::fromUtf16(t.Button) + u"\" /> <span class=\"sv_limit\">最多 %1 字</span></div></form>"_s.arg(kToolMaxChars);
    QString result;
    if (current) {
      // Length is counted in code points, the same unit as kToolMaxChars. The check comes before
      // any lookup, so an oversize text is never processed.
      const int length = CodePointCount(text);
      if (text.trimmed().isEmpty())
        result = u"<p class=\"sv_message\">请先在上面的框里输入文字。</p>"_s;
      else if (length > kToolMaxChars)
        result = u"<p class=\"sv_message\">输入的文字有 %1 字，超过了 %2 字的上限。请分成几段，每段不超过 %2 字。</p>"_s
                     .arg(length)
                     .arg(kToolMaxChars);
      else if (name == u"zhuyin"_s)
        result = ZhuyinResult(*FDb, text);
      else if (name == u"jianfan"_s)
        result = u"<div class=\"sv_converted\">"_s + TextHtml(ConvertChinese(conv, text)) + u"</div>"_s;
      else
        result = BihuaResult(*FDb, text);
      // Wraps every outcome of the current tool, messages included, under the result anchor.
      result = u"<div class=\"sv_result\"><a name=\"result\"></a>"_s + result + u"</div>"_s;
    }
    page += Box(u"<b>"_s + QString::fromUtf16(t.Title) + u"</b>"_s, QString(), Detail(form + result));
  }
  page += Box(u"查字"_s, QString(),
              Detail(StartLinks() + u"<p>按拼音字母：</p>"_s + LetterGrid(u"list_zi"_s) + u"<p>按笔画：</p>"_s +
                     StrokeGrid() + u"<p><a href=\""_s + PageHref(u"&a=bushou"_s) + u"\">按部首查字</a></p>"_s)) +
          kTail;
  return HtmlResponse(page);
}
