// The names page of a character (behind go.php): its readings, strokes, radical, five-element
// class and two-character words with it that suit a given name. It opens outside the
// program's browser, so it links nothing through window.external.
#include "ContentDb.h"
#include "ContentHtml.h"
#include "ContentService.h"
#include "ContentText.h"
#include "ZiReadings.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

constexpr int kNameWords = 24;
// Characters that do not go into a given name beside another: particles, pronouns, function
// words and words of ill omen.
const QString kNotInNames =
    u"的了么吗呢吧啊呀哦嘛也只还最更很太就都又才再已曾将要会能可该应须必别莫勿非无未否不没这那哪谁怎何某"
    "每各另此其之乎者矣焉哉于以而且或与及但却若则即便虽然因为所被把给让叫使得地着过们个些是有在和搞弄干像象"
    "似你我他她它咱您吃喝拉撒死病坏丑恶凶毒贼鬼盗奸骗杀害苦痛哭衰败亡丧灾祸难穷贫脏臭傻笨蠢懒贱假歪斜怪疯狂"
    "骂打偷抢赌屁屎尿歹讨多少点些次"_s;

}  // namespace

TServerResponse TContentService::NamesPage(const TServerRequest& ARequest) {
  const QString ch = ARequest.Param(u"q"_s).trimmed();
  if (!IsEntryChar(ch)) return ErrorResponse(Head(u"请求有误"_s), 400, u"请给出一个汉字。"_s);
  const TContentRows rows = FDb->Select(
      u"SELECT a.bihua, a.bushou, b.jiben FROM ziInfo a INNER JOIN ziInfo_Data b ON a.id = b.id "
      "WHERE a.title = ? ORDER BY a.id LIMIT 1"_s,
      {ch});
  if (rows.empty()) return NotFound(kZi, ch);
  const TContentRow& row = rows.front();
  const QString jiben = row.at(2).toString();
  const int bihua = row.at(0).toString().toInt();
  const bool hasWuxing = !FDb->Select(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ziWuxing'"_s).empty();
  const QString wuxing =
      hasWuxing ? FDb->Value(u"SELECT wuxing FROM ziWuxing WHERE zi = ?"_s, {ch}).toString() : QString();

  QString facts = u"<table class=\"sv_table sv_facts\">"_s;
  const auto fact = [&](const QString& AName, const QString& AValueHtml) {
    facts += u"<tr><th>"_s + AName + u"</th><td>"_s + AValueHtml + u"</td></tr>"_s;
  };
  const QStringList readings = ZiReadings(*FDb, ch);
  fact(u"拼音"_s, readings.isEmpty() ? u"—"_s : Esc(readings.join(u"　"_s)));
  fact(u"部首"_s, row.at(1).toString().isEmpty() ? u"—"_s : Esc(row.at(1).toString()));
  fact(u"笔画"_s, bihua > 0 ? u"共 %1 画"_s.arg(bihua) : u"—"_s);
  fact(u"五行"_s, wuxing.isEmpty() ? u"暂无资料"_s : u"<b class=\"sv_wuxing\">"_s + Esc(wuxing) + u"</b>"_s);
  for (const QString& marker : {u"结构"_s, u"繁体"_s, u"简体"_s}) {
    const QString p = StripTags(ParagraphWith(jiben, marker));
    if (!p.isEmpty()) {
      const qsizetype colon = p.indexOf(u'：');
      fact(marker, colon < 0 ? p : p.mid(colon + 1));
    }
  }
  facts += u"</table>"_s;

  // Words of two characters with it, the other character also one that names use (it has a
  // five-element class and is no particle or word of ill omen), most frequent first.
  const TContentRows words = FDb->Select(
      hasWuxing ? u"SELECT a.title FROM ciInfo a WHERE length(a.title) = 2 AND instr(a.title, ?1) > 0 "
                  "AND EXISTS (SELECT 1 FROM ziWuxing w WHERE w.zi = replace(a.title, ?1, '')) "
                  "AND instr(?3, replace(a.title, ?1, '')) = 0 "
                  "ORDER BY a.id LIMIT ?2"_s
                : u"SELECT a.title FROM ciInfo a WHERE length(a.title) = 2 AND instr(a.title, ?1) > 0 "
                  "AND instr(?3, replace(a.title, ?1, '')) = 0 ORDER BY a.id LIMIT ?2"_s,
      {ch, kNameWords, kNotInNames});
  QString wordList;
  for (const TContentRow& r : words) wordList += u"<li>"_s + Esc(r.at(0).toString()) + u"</li>"_s;

  QString body = facts;
  if (!wordList.isEmpty())
    body += u"<h3>含“"_s + Esc(ch) + u"”的双字词（取名参考）</h3><ul class=\"common6\">"_s + wordList +
            u"</ul><div style=\"clear:both\"></div>"_s;
  body += u"<p class=\"sv_note\">取名用字，宜读音响亮、字义美好、笔画适中。“%1”共 %2 画"_s.arg(Esc(ch)).arg(bihua) +
          (wuxing.isEmpty() ? QString() : u"，五行属"_s + Esc(wuxing)) + u"。</p>"_s;
  return HtmlResponse(Head(ch + u" 在姓名中"_s) +
                      Box(u"<b>"_s + Esc(ch) + u"</b> 字用于姓名"_s, QString(), Detail(body)) + kTail);
}
