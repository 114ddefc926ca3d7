// 在线课程: a pinyin course. Initials, finals, whole-syllable readings, the tones and tone
// sandhi, and the table of all syllables; every syllable leads to its characters.
#include <QHash>
#include <QSet>
#include <iterator>
#include <utility>

#include "ContentDb.h"
#include "ContentHtml.h"
#include "ContentService.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

// Key of a syllable as the dictionary files it: lower case, ü as v.
QString KeyOf(const QString& ASyllable) {
  // Stored keys use v for ü, so "lü" becomes "lv". The case of the letters is left as it is.
  QString key = ASyllable;
  return key.replace(u'ü', u'v');
}

// A syllable that shows its characters; ALabel (tone-marked) defaults to the syllable.
QString SyllableLink(const QString& ASyllable, const QString& ALabel = {}) {
  const QString label = ALabel.isEmpty() ? ASyllable : ALabel;
  // The click key comes from ASyllable, not from the label. A tone-marked label such as "mǎ"
  // therefore still opens the characters of "ma".
  return ScriptLink(label, u"DoViewZiPinyins('"_s + Js(KeyOf(ASyllable)) + u"')"_s, Esc(label));
}

// One lesson row. All four fields are UTF-16 literals, converted with fromUtf16 when the row is
// rendered.
struct TExample {
  const char16_t* Part;      // the initial or final taught
  const char16_t* Syllable;  // a syllable with it
  const char16_t* Marked;    // that syllable with its tone
  const char16_t* Zi;        // a character read so
};

// There are 23 rows, the count the initials lesson states ("共 23 个（含 y、w）").
const TExample kInitials[] = {
    {u"b", u"ba", u"bā", u"八"},   {u"p", u"pa", u"pá", u"爬"},   {u"m", u"ma", u"mǎ", u"马"},   {u"f", u"fo", u"fó", u"佛"},
    {u"d", u"da", u"dà", u"大"},   {u"t", u"ta", u"tā", u"他"},   {u"n", u"na", u"ná", u"拿"},   {u"l", u"la", u"lā", u"拉"},
    {u"g", u"ge", u"gē", u"哥"},   {u"k", u"ke", u"kě", u"可"},   {u"h", u"he", u"hē", u"喝"},   {u"j", u"ji", u"jī", u"鸡"},
    {u"q", u"qi", u"qī", u"七"},   {u"x", u"xi", u"xī", u"西"},   {u"zh", u"zhi", u"zhī", u"知"}, {u"ch", u"chi", u"chī", u"吃"},
    {u"sh", u"shi", u"shī", u"诗"}, {u"r", u"ri", u"rì", u"日"},   {u"z", u"zi", u"zì", u"字"},   {u"c", u"ci", u"cì", u"刺"},
    {u"s", u"si", u"sī", u"丝"},   {u"y", u"yi", u"yī", u"衣"},   {u"w", u"wu", u"wū", u"乌"},
};

// Order matters. OnlinePage slices rows 0–6 as single finals, 6–15 as compound and 15 to the end
// as nasal, which gives the 6, 9 and 9 named in the lesson text. Inserting a row shifts all three
// groups.
const TExample kFinals[] = {
    // single
    {u"a", u"a", u"ā", u"啊"}, {u"o", u"o", u"ō", u"喔"}, {u"e", u"e", u"é", u"鹅"}, {u"i", u"yi", u"yī", u"一"},
    {u"u", u"wu", u"wǔ", u"五"}, {u"ü", u"yu", u"yú", u"鱼"},
    // compound
    {u"ai", u"ai", u"ài", u"爱"}, {u"ei", u"bei", u"bēi", u"杯"}, {u"ui", u"gui", u"guì", u"贵"},
    {u"ao", u"ao", u"ǎo", u"袄"}, {u"ou", u"ou", u"ǒu", u"藕"}, {u"iu", u"liu", u"liù", u"六"},
    {u"ie", u"ye", u"yè", u"叶"}, {u"üe", u"yue", u"yuè", u"月"}, {u"er", u"er", u"ěr", u"耳"},
    // nasal
    {u"an", u"an", u"ān", u"安"}, {u"en", u"en", u"ēn", u"恩"}, {u"in", u"yin", u"yīn", u"音"},
    {u"un", u"wen", u"wén", u"文"}, {u"ün", u"yun", u"yún", u"云"}, {u"ang", u"ang", u"áng", u"昂"},
    {u"eng", u"deng", u"dēng", u"灯"}, {u"ing", u"ying", u"yīng", u"鹰"}, {u"ong", u"hong", u"hóng", u"红"},
};

// These are the 16 whole-read syllables the third lesson counts. Each is shown untoned, and each
// is linked by its own key.
const char16_t* const kWhole[] = {u"zhi", u"chi", u"shi", u"ri", u"zi", u"ci", u"si", u"yi",
                                  u"wu", u"yu", u"ye", u"yue", u"yuan", u"yin", u"yun", u"ying"};

// Takes the half-open range [AFirst, ALast). Each item shows the part in bold, the tone-marked
// syllable link and the character link. A clearing div follows so that later content starts below
// the list.
QString ExampleList(const TExample* AFirst, const TExample* ALast) {
  QString html = u"<ul class=\"sv_lesson\">"_s;
  for (const TExample* e = AFirst; e != ALast; ++e)
    html += u"<li><b>"_s + Esc(QString::fromUtf16(e->Part)) + u"</b> "_s +
            SyllableLink(QString::fromUtf16(e->Syllable), QString::fromUtf16(e->Marked)) + u" "_s +
            ZiLink(QString::fromUtf16(e->Zi)) + u"</li>"_s;
  return html + u"</ul><div style=\"clear:both\"></div>"_s;
}

// The rows and columns of the syllable table: initials (the first empty) and finals in their
// textbook form; the spelling rules below turn a pair into the written syllable.
const char16_t* const kTableInitials[] = {u"", u"b", u"p", u"m", u"f", u"d", u"t", u"n", u"l", u"g", u"k", u"h",
                                          u"j", u"q", u"x", u"zh", u"ch", u"sh", u"r", u"z", u"c", u"s"};
// There are 37 columns. OnlinePage cuts them at 14 and 24: indices 0–13 run from a to ong, 14–23
// from i to iong, and 24–36 from u to ün.
const char16_t* const kTableFinals[] = {u"a",  u"o",   u"e",   u"-i",   u"er",  u"ai",  u"ei",  u"ao",   u"ou",
                                        u"an", u"en",  u"ang", u"eng",  u"ong", u"i",   u"ia",  u"ie",   u"iao",
                                        u"iou", u"ian", u"in",  u"iang", u"ing", u"iong", u"u",  u"ua",  u"uo",
                                        u"uai", u"uei", u"uan", u"uen",  u"uang", u"ueng", u"ü", u"üe", u"üan", u"ün"};

// The written syllable of an initial and a final, or empty when the pair is no syllable by rule.
QString Spell(const QString& AInitial, const QString& AFinal) {
  // kFlat holds the initials that take only the "-i" column, and kPalatal the ones that take only
  // i- and ü-finals.
  static const QStringList kFlat{u"zh"_s, u"ch"_s, u"sh"_s, u"r"_s, u"z"_s, u"c"_s, u"s"_s};
  static const QStringList kPalatal{u"j"_s, u"q"_s, u"x"_s};
  const bool iFinal = AFinal.startsWith(u'i');
  const bool uFinal = AFinal.startsWith(u'u');
  const bool vFinal = AFinal.startsWith(u'ü');
  // "-i" exists only after a flat initial: zh with -i gives "zhi", and b with -i gives empty.
  if (AFinal == u"-i"_s) return kFlat.contains(AInitial) ? AInitial + u'i' : QString();
  if (kFlat.contains(AInitial) && iFinal) return {};
  // j, q and x never take a, o, e or u finals, so j with a gives empty.
  if (kPalatal.contains(AInitial) && !iFinal && !vFinal) return {};
  // ü-finals are spelled only with no initial, with j, q or x, or with n or l.
  if (vFinal && !AInitial.isEmpty() && !kPalatal.contains(AInitial) && AInitial != u"n"_s && AInitial != u"l"_s)
    return {};
  if (AInitial.isEmpty()) {
    if (AFinal == u"ong"_s) return {};
    if (iFinal) {
      // i-finals without an initial either come from this table or replace the i with y. "ian"
      // becomes "yan", "ia" becomes "ya", and "iou" becomes "you".
      static const QHash<QString, QString> kY{{u"i"_s, u"yi"_s}, {u"in"_s, u"yin"_s}, {u"ing"_s, u"ying"_s}, {u"iou"_s, u"you"_s}};
      return kY.value(AFinal, u'y' + AFinal.mid(1));
    }
    // "u" becomes "wu", and other u-finals replace the u with w, so "uai" becomes "wai". Without
    // an initial, "üan" becomes "yuan".
    if (uFinal) return AFinal == u"u"_s ? u"wu"_s : u'w' + AFinal.mid(1);
    if (vFinal) return u"yu"_s + AFinal.mid(1);
    return AFinal;
  }
  // "er" forms a syllable only without an initial, and that case returned above.
  if (AFinal == u"er"_s) return {};
  QString final = AFinal;
  // After an initial the long forms contract, so l with iou becomes "liu" and g with uei becomes
  // "gui".
  if (final == u"iou"_s) final = u"iu"_s;
  if (final == u"uei"_s) final = u"ui"_s;
  if (final == u"uen"_s) final = u"un"_s;
  // j, q and x drop the dots: j with üe becomes "jue". n and l keep them, so n with üe stays
  // "nüe".
  if (vFinal && kPalatal.contains(AInitial)) final = u'u' + final.mid(1);
  return AInitial + final;
}

}  // namespace

TServerResponse TContentService::OnlinePage(const TServerRequest&) {
  QSet<QString> present;
  // These keys decide which table cells appear. Only rows with a nonzero parentid are read.
  for (const TContentRow& r : FDb->Select(u"SELECT pinyin FROM ol_pinyins WHERE parentid <> 0"_s))
    present.insert(r.at(0).toString());

  const QString initials =
      u"<p>声母是音节开头的辅音，共 23 个（含 y、w）。读声母时要读得短而轻，后面的元音只是为了便于发音。"
      "点拼音看这个音节的字，点汉字看它的解释。</p>"_s +
      ExampleList(std::begin(kInitials), std::end(kInitials)) +
      u"<p>容易混淆的声母：平舌音 z c s 和翘舌音 zh ch sh；鼻音 n 和边音 l；唇齿音 f 和舌根音 h。</p>"_s;
  // The three ExampleList calls depend on the kFinals order (6, 9 and 9 rows).
  const QString finals =
      u"<p>韵母是音节里声母后面的部分。单韵母 6 个，复韵母 9 个，鼻韵母 9 个。</p>"_s +
      u"<h3>单韵母</h3>"_s + ExampleList(kFinals, kFinals + 6) + u"<h3>复韵母</h3>"_s +
      ExampleList(kFinals + 6, kFinals + 15) + u"<h3>鼻韵母（前鼻音 an en in un ün，后鼻音 ang eng ing ong）</h3>"_s +
      ExampleList(kFinals + 15, std::end(kFinals)) +
      u"<p>ü 的写法：与 j、q、x、y 相拼时去掉两点（ju、qu、xu、yu），与 n、l 相拼时保留（nü、lü）。"
      "iou、uei、uen 前面有声母时写成 iu、ui、un（如 liù、guì、lùn）。</p>"_s;
  QString whole = u"<p>整体认读音节不拆开拼读，直接读出整个音节，共 16 个：</p><p class=\"sv_syllables\">"_s;
  // Each whole-read syllable is linked under its own plain spelling.
  for (const char16_t* s : kWhole) whole += SyllableLink(QString::fromUtf16(s)) + u' ';
  whole += u"</p>"_s;

  // All five tone rows link the key "ma" and differ only in the label, so each opens the same
  // syllable list.
  const QString tones =
      u"<p>普通话有四个声调，另有轻声。声调不同，意思就不同：</p>"
      "<table class=\"sv_table\"><tr><th>声调</th><th>调号</th><th>调值</th><th>例字</th></tr>"_s +
      u"<tr><td>第一声 阴平</td><td>ˉ</td><td>55 高而平</td><td>"_s + SyllableLink(u"ma"_s, u"mā"_s) + u" "_s + ZiLink(u"妈"_s) + u"</td></tr>"_s +
      u"<tr><td>第二声 阳平</td><td>ˊ</td><td>35 由中到高</td><td>"_s + SyllableLink(u"ma"_s, u"má"_s) + u" "_s + ZiLink(u"麻"_s) + u"</td></tr>"_s +
      u"<tr><td>第三声 上声</td><td>ˇ</td><td>214 先降后升</td><td>"_s + SyllableLink(u"ma"_s, u"mǎ"_s) + u" "_s + ZiLink(u"马"_s) + u"</td></tr>"_s +
      u"<tr><td>第四声 去声</td><td>ˋ</td><td>51 由高到低</td><td>"_s + SyllableLink(u"ma"_s, u"mà"_s) + u" "_s + ZiLink(u"骂"_s) + u"</td></tr>"_s +
      u"<tr><td>轻声</td><td>不标</td><td>又短又轻</td><td>"_s + SyllableLink(u"ma"_s, u"ma"_s) + u" "_s + ZiLink(u"吗"_s) + u"</td></tr></table>"_s +
      u"<p>调号标在主要元音上：有 a 不放过，没 a 找 o、e，i、u 并列标在后（如 liú、guì）。"
      "轻声常见于助词（的、了、吗）和一些双音节词的后一个字，如 "_s +
      CiLink(u"妈妈"_s) + u" māma、"_s + CiLink(u"东西"_s) + u" dōngxi（物品）。</p>"_s;

  // The sandhi lesson links only words. The changed readings are written inline as text.
  const QString sandhi =
      u"<h3>“一”的变调</h3><p>单念、在词句末尾或表示序数时读 yī，如 "_s + CiLink(u"第一"_s) +
      u"；在第四声前读 yí，如 "_s + CiLink(u"一样"_s) + u" yíyàng、"_s + CiLink(u"一定"_s) +
      u" yídìng；在第一、二、三声前读 yì，如 "_s + CiLink(u"一天"_s) + u" yìtiān、"_s + CiLink(u"一年"_s) +
      u" yìnián、"_s + CiLink(u"一起"_s) + u" yìqǐ。</p>"
      "<h3>“不”的变调</h3><p>“不”本读 bù，在第四声前读 bú，如 "_s +
      CiLink(u"不是"_s) + u" búshì、"_s + CiLink(u"不要"_s) + u" búyào；其他时候仍读 bù，如 "_s + CiLink(u"不好"_s) +
      u" bùhǎo。</p><h3>上声的变调（3-3）</h3><p>两个第三声相连，前一个读得像第二声："_s + CiLink(u"你好"_s) +
      u" nǐhǎo 读作 níhǎo，"_s + CiLink(u"水果"_s) + u" shuǐguǒ 读作 shuíguǒ。三个上声相连时按词语分组变调。"
      "词典里的拼音标的是本调，读的时候要变调。</p>"_s;

  // The syllable table: rows by initial, columns by final, in three parts (finals with a, o, e;
  // with i; with u and ü) so that each fits the page; a cell exists when the dictionary files
  // characters under it, a row only when it has a cell.
  const std::pair<int, int> parts[] = {{0, 14}, {14, 24}, {24, int(std::size(kTableFinals))}};
  // table collects one HTML table per part of the finals and skips parts with no rows.
  QString table;
  // cells counts linked cells across all three parts and is shown in the sixth box's header.
  int cells = 0;
  for (const auto& [from, to] : parts) {
    QString rows;
    // The empty initial is the zero-initial row, headed "—".
    for (const char16_t* i : kTableInitials) {
      const QString initial = QString::fromUtf16(i);
      QString row;
      bool any = false;
      for (int f = from; f < to; ++f) {
        const QString syllable = Spell(initial, QString::fromUtf16(kTableFinals[f]));
        // A cell is linked only when Spell gives a syllable and its key is present. Spell gives
        // "bong" for b with ong, so this check is what leaves such cells empty.
        if (!syllable.isEmpty() && present.contains(KeyOf(syllable))) {
          row += u"<td>"_s + SyllableLink(syllable) + u"</td>"_s;
          ++cells;
          any = true;
        } else {
          row += u"<td></td>"_s;
        }
      }
      // A row is written only when at least one of its cells in this part is linked.
      if (any) rows += u"<tr><th>"_s + (initial.isEmpty() ? u"—"_s : Esc(initial)) + u"</th>"_s + row + u"</tr>"_s;
    }
    // A part with no rows produces no table at all, header included.
    if (rows.isEmpty()) continue;
    table += u"<table class=\"sv_table sv_syllable_table\"><tr><th></th>"_s;
    for (int f = from; f < to; ++f) table += u"<th>"_s + Esc(QString::fromUtf16(kTableFinals[f])) + u"</th>"_s;
    table += u"</tr>"_s + rows + u"</table>"_s;
  }

  // The six boxes carry the anchors the table of contents links to. The last box also holds the
  // start links before kTail.
  return HtmlResponse(
      Head(u"在线课程"_s) +
      Box(u"<b>拼音课程</b>"_s, QString(),
          Detail(u"<p>汉语拼音由声母、韵母和声调组成。下面六课从声母学起，最后是全部音节的拼音表；"
                 "每个拼音都可以点，点了就列出读这个音的字。</p><ol class=\"sv_toc\">"
                 "<li><a href=\"#shengmu\">第一课 声母</a></li><li><a href=\"#yunmu\">第二课 韵母</a></li>"
                 "<li><a href=\"#zhengti\">第三课 整体认读音节</a></li><li><a href=\"#shengdiao\">第四课 声调和轻声</a></li>"
                 "<li><a href=\"#biandiao\">第五课 变调</a></li><li><a href=\"#yinjie\">第六课 音节表</a></li></ol>"_s)) +
      Box(u"<a name=\"shengmu\"></a>第一课 <b>声母</b>"_s, QString(), Detail(initials)) +
      Box(u"<a name=\"yunmu\"></a>第二课 <b>韵母</b>"_s, QString(), Detail(finals)) +
      Box(u"<a name=\"zhengti\"></a>第三课 <b>整体认读音节</b>"_s, QString(), Detail(whole)) +
      Box(u"<a name=\"shengdiao\"></a>第四课 <b>声调和轻声</b>"_s, QString(), Detail(tones)) +
      Box(u"<a name=\"biandiao\"></a>第五课 <b>变调</b>"_s, QString(), Detail(sandhi)) +
      Box(u"<a name=\"yinjie\"></a>第六课 <b>音节表</b>"_s, u"共 %1 个音节"_s.arg(cells),
          Detail(u"<p>横行是声母，竖列是韵母，格子里是它们拼成的音节（按拼写规则写出）。空格表示没有这个音节。</p>"_s + table +
                 StartLinks())) +
      kTail);
}
