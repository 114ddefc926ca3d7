/*
 * Composes the local pinyin search page and the traditional-form note as strings; neither function
 * loads anything. PinyinResultPage walks each split of the result and groups its matches into up
 * to three boxes by kind. Characters appear as bare links, while words and idioms appear as list
 * items followed by their pinyin. Every value taken from the result passes through an escaping
 * function before it lands in the markup.
 */
#include "UPinyinPage.h"

#include "PageText.h"
#include "UPageCommon.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A link to the local view of an entry: characters and words have one; idioms open their page.
QString EntryLink(const TPinyinMatch& AMatch) {
  // Any kind other than kEntryZi and kEntryCi opens the idiom view.
  const QString method = AMatch.Kind == kEntryZi   ? u"DoViewZiXiangxi"_s
                         : AMatch.Kind == kEntryCi ? u"DoViewCiXiangxi"_s
                                                   : u"DoViewChengyuJieshi"_s;
  return u"<a title=\""_s + EscapeHtmlAttr(AMatch.Title) + u"\" href=\"javascript:void(0);\" onclick=\"window.external."_s +
         method + u"('"_s + EscapeJsStringAttr(AMatch.Title) + u"')\">"_s + EscapeHtmlText(AMatch.Title) + u"</a>"_s;
}

// AHeadingHtml and ABody go in as they are, so callers escape their values first.
QString Box(const QString& AHeadingHtml, const QString& ABody) {
  return u"<div class=\"box\"><div class=\"box_head\"><div class=\"box_title\"><h2>"_s + AHeadingHtml +
         u"</h2></div><div style=\"clear:both\"></div></div><div class=\"box_content\">"_s + ABody +
         u"<div style=\"clear:both\"></div></div></div>"_s;
}

}  // namespace

QString PinyinResultPage(const TPinyinSearchResult& AResult) {
  const QString input = EscapeHtmlText(AResult.Input);
  QString page = ListHead(QStringLiteral("拼音查找"));
  if (AResult.Splits.isEmpty()) {
    // Parsed tells apart input that split into syllables but matched nothing from input that could
    // not be split at all.
    const QString why = AResult.Parsed
                            ? u"没有读作“"_s + input + u"”的汉字、词语或成语。"_s
                            : u"“"_s + input + u"”不能拆成普通话的音节，请检查拼写（ü 可以写成 v）。"_s;
    return page + Box(u"没有找到<b>"_s + input + u"</b>"_s, u"<p class=\"sv_message\">对不起，"_s + why + u"</p>"_s) +
           u"</body></html>"_s;
  }
  // The chooser appears only when more than one split exists.
  if (AResult.Splits.size() > 1) {
    const QString ways = PinyinSplitItems(AResult);
    page += Box(u"拼音<b>"_s + input + u"</b>有几种拆法"_s,
                u"<p>请选择您要找的读音：</p><ul class=\"sv_splits\">"_s + ways + u"</ul>"_s);
  }
  for (int i = 0; i < AResult.Splits.size(); ++i) {
    const TPinyinSplitResult& split = AResult.Splits.at(i);
    // The anchors are named split0, split1 and so on, in the order of Splits.
    page += u"<a name=\"split%1\"></a>"_s.arg(i);
    // The order is fixed as characters, words, idioms, and each kind rescans all matches of the
    // split.
    for (int kind : {kEntryZi, kEntryCi, kEntryChengyu}) {
      QString items;
      for (const TPinyinMatch& m : split.Matches) {
        if (m.Kind != kind) continue;
        items += kind == kEntryZi ? EntryLink(m)
                                  : u"<li>"_s + EntryLink(m) + u" <span class=\"sv_py\">"_s +
                                        EscapeHtmlText(m.Pinyin) + u"</span></li>"_s;
      }
      // Kinds without matches get no box.
      if (items.isEmpty()) continue;
      const QString heading = u"拼音是<b>"_s + EscapeHtmlText(SplitText(split.Syllables)) + u"</b>的"_s +
                              PinyinKindNoun(kind) + (AResult.Pairs ? u"（含模糊音）"_s : QString()) +
                              u" <span>共 %1 个</span>"_s.arg(split.Count(kind));
      page += Box(heading, kind == kEntryZi ? u"<div class=\"pyjs_c sv_chars\">"_s + items + u"</div>"_s
                                            : u"<ul class=\"common6\">"_s + items + u"</ul>"_s);
    }
  }
  return page + u"</body></html>"_s;
}

QString TypedFormNote(const QString& ATyped, const QString& AShown) {
  // An empty ATyped means the entry was found by its own form, so no note is added.
  if (ATyped.isEmpty()) return QString();
  return u"<p class=\"sv_typed\">您输入的是繁体“<b>"_s + EscapeHtmlText(ATyped) + u"</b>”，下面是简体“"_s +
         EscapeHtmlText(AShown) + u"”的解释。</p>"_s;
}
