// 部首检字: the radicals by their stroke count, and for one radical its characters by the
// strokes outside the radical, the standard-list characters first.
#include <QUrl>
#include <map>

#include "ContentDb.h"
#include "ContentHtml.h"
#include "ContentService.h"
#include "ContentText.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

// A radical's own stroke count: that of the character written as the radical (0 when the
// dictionary has no such character).
const QString kRadicalStrokes =
    u"coalesce((SELECT CAST(r.bihua AS INTEGER) FROM ziInfo r WHERE r.title = %1 ORDER BY r.id LIMIT 1), 0)"_s;

// The radical is percent-encoded as UTF-8, so a non-ASCII character survives in the query string;
// the encoded bytes are ASCII, so fromLatin1 keeps them as they are.
QString RadicalHref(const QString& ARadical) {
  return PageHref(u"&a=bushou&bs="_s + QString::fromLatin1(QUrl::toPercentEncoding(ARadical)));
}

}  // namespace

// Without bs this builds the index of all radicals; with bs it lists one radical's characters.
TServerResponse TContentService::BushouPage(const TServerRequest& ARequest) {
  const QString index = u"<a href=\""_s + PageHref(u"&a=bushou"_s) + u"\">部首目录</a>"_s;
  if (!ARequest.HasParam(u"bs"_s)) {
    // Counts distinct titles per radical. The sort key rb = 0 is false for known counts, so
    // radicals with an unknown stroke count (0) come last, under 其他.
    const TContentRows rows = FDb->Select(
        u"SELECT g.bushou, "_s + kRadicalStrokes.arg(u"g.bushou"_s) +
        u" AS rb, g.n FROM (SELECT bushou, count(DISTINCT title) AS n FROM ziInfo "
        "WHERE bushou <> '' AND title <> '' GROUP BY bushou) g ORDER BY rb = 0, rb, g.bushou"_s);
    QString body;
    // Starting at -1, the first row always opens a group; flush writes the pending links under the
    // current group's label.
    int group = -1;
    QString links;
    const auto flush = [&] {
      if (links.isEmpty()) return;
      body += u"<div class=\"sv_group\"><div class=\"sv_label\">"_s +
              (group > 0 ? u"%1 画"_s.arg(group) : u"其他"_s) + u"</div><div class=\"pyjs_c sv_chars\">"_s + links +
              u"<div style=\"clear:both\"></div></div></div>"_s;
      links.clear();
    };
    for (const TContentRow& r : rows) {
      // Rows arrive sorted by stroke count, so each count forms one contiguous run and gets one
      // label.
      if (ToInt(r.at(1)) != group) {
        flush();
        group = ToInt(r.at(1));
      }
      const QString radical = r.at(0).toString();
      links += u"<a title=\""_s + Attr(u"%1部，%2 字"_s.arg(radical).arg(ToInt(r.at(2)))) + u"\" href=\""_s +
               RadicalHref(radical) + u"\">"_s + Esc(radical) + u"</a>"_s;
    }
    // Writes out the last group, which the loop never reaches a change after.
    flush();
    if (body.isEmpty()) body = u"<p>词典里没有部首数据。</p>"_s;
    return HtmlResponse(Head(u"部首检字"_s) +
                        Box(u"<b>部首检字</b>"_s, u"共 %1 个部首"_s.arg(rows.size()),
                            Detail(u"<p>先按部首的笔画数找到部首，再点部首，按剩余笔画找字。</p>"_s + body)) +
                        Box(u"按<b>笔画</b>查字"_s, QString(), Detail(StrokeGrid() + StartLinks())) + kTail);
  }

  const QString radical = ARequest.Param(u"bs"_s).trimmed();
  if (!IsEntryChar(radical))
    return ErrorResponse(Head(u"请求有误"_s), 400, u"请给出一个部首，例如 女。"_s);
  // The radical's own stroke count, 0 when the dictionary lacks the radical as a character.
  const int own = ToInt(FDb->Value(u"SELECT "_s + kRadicalStrokes.arg(u"?"_s), {radical}));
  // The subquery on min(id) keeps one row per character when a title appears several times. std is
  // 1 when the entry text names the standard list, and those rows sort first.
  const TContentRows rows = FDb->Select(
      u"SELECT z.title, CAST(z.bihua AS INTEGER), instr(d.jiben, '《通用规范汉字表》') > 0 AS std "
      "FROM ziInfo z INNER JOIN ziInfo_Data d ON d.id = z.id "
      "WHERE z.bushou = ? AND z.title <> '' AND z.id = (SELECT min(id) FROM ziInfo WHERE title = z.title) "
      "ORDER BY std DESC, CAST(z.bihua AS INTEGER), z.id"_s,
      {radical});
  QString body;
  int section = -1;
  int rest = -1;
  QString links;
  const auto flush = [&] {
    if (links.isEmpty()) return;
    body += u"<div class=\"sv_group\"><div class=\"sv_label\">"_s + u"+%1 画"_s.arg(rest) + u"</div>"_s +
            CharGrid(links) + u"</div>"_s;
    links.clear();
  };
  for (const TContentRow& r : rows) {
    const int inList = ToInt(r.at(2));
    // For example, a radical of 3 strokes and a character of 8 give +5. The value is clamped at 0
    // when the character's count is below the radical's or missing.
    const int remaining = std::max(0, ToInt(r.at(1)) - own);
    // Rows are sorted by section, then strokes, so each pair is contiguous. A section heading is
    // written only when the section itself changes.
    if (inList != section || remaining != rest) {
      flush();
      if (inList != section)
        body += inList ? u"<h3 class=\"sv_section\">《通用规范汉字表》中的字</h3>"_s
                       : u"<h3 class=\"sv_section\">其他汉字</h3>"_s;
      section = inList;
      rest = remaining;
    }
    links += ZiLink(r.at(0).toString());
  }
  flush();
  // An empty result replaces the whole body with the message.
  if (rows.empty()) body = u"<p>词典里没有部首是“"_s + Esc(radical) + u"”的字。</p>"_s;
  return HtmlResponse(Head(radical + u" 部"_s) +
                      Box(u"部首 <b>"_s + Esc(radical) + u"</b>"_s +
                              (own > 0 ? u" <small>%1 画</small>"_s.arg(own) : QString()),
                          u"共 %1 字　"_s.arg(rows.size()) + index,
                          Detail(u"<p>按部首外的笔画数排列。</p>"_s + body)) +
                      kTail);
}
