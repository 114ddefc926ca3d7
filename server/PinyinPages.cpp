// The page of a pinyin search: the characters, words and idioms read as typed, one part per
// way the letters split; a clear page when nothing matches or the letters are no pinyin.

#include "ContentDb.h"
#include "ContentHtml.h"
#include "ContentService.h"
#include "ContentText.h"
#include "PinyinSearch.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

// Longest pinyin text searched; anything longer is no entry of the dictionary.
constexpr int kLongestPinyin = 80;

// One split: its characters, then its words and idioms, each a link with its pinyin.
QString SplitBoxes(const TPinyinSplitResult& ASplit, int AIndex, bool AFuzzy) {
  const QString shown = Esc(SplitText(ASplit.Syllables));
  QString html = u"<a name=\"split%1\"></a>"_s.arg(AIndex);
  for (int kind : {kEntryZi, kEntryCi, kEntryChengyu}) {
    QString items;
    for (const TPinyinMatch& m : ASplit.Matches) {
      if (m.Kind != kind) continue;
      if (kind == kEntryZi)
        items += ZiLink(m.Title);
      else
        items += Li(EntryLink(kind, m.Title) + u" <span class=\"sv_py\">"_s + Esc(m.Pinyin) + u"</span>"_s);
    }
    if (items.isEmpty()) continue;
    const QString heading = u"拼音是<b>"_s + shown + u"</b>的"_s + PinyinKindNoun(kind) +
                            (AFuzzy ? u"（含模糊音）"_s : QString());
    html += Box(heading, u"共 %1 个"_s.arg(ASplit.Count(kind)),
                kind == kEntryZi ? CharGrid(items) : WordGrid(items, kind == kEntryChengyu));
  }
  return html;
}

}  // namespace

TServerResponse TContentService::PinyinPage(const TServerRequest& ARequest) {
  const QString q = TrimmedQuery(ARequest.Param(u"q"_s));
  if (q.isEmpty()) return ErrorResponse(Head(u"请求有误"_s), 400, u"请输入要查的拼音。"_s);
  const unsigned pairs = FuzzyPairsFromText(ARequest.Param(u"mohu"_s));
  TPinyinSearchResult result;
  result.Input = q;
  if (q.size() <= kLongestPinyin)
    result = SearchPinyin([this](const QString& ASql, const QVariantList& AParams) { return FDb->Select(ASql, AParams); },
                          q, pairs);
  if (result.Splits.isEmpty()) {
    const QString why = result.Parsed
                            ? u"没有读作“"_s + Shown(q) + u"”的汉字、词语或成语。"_s
                            : u"“"_s + Shown(q) + u"”不能拆成普通话的音节，请检查拼写（ü 可以写成 v）。"_s;
    return HtmlResponse(Head(u"没有找到"_s) +
                        Box(u"没有找到<b>"_s + Shown(q) + u"</b>"_s, QString(),
                            Detail(u"<p class=\"sv_message\">对不起，"_s + why + u"</p>"_s + StartLinks())) +
                        kTail);
  }
  if (result.PlainSyllable()) {
    // One syllable as it stands: the characters of the syllable, as the letter lists show them.
    TServerRequest bySyllable = ARequest;
    bySyllable.Query = {{u"m"_s, u"content"_s},
                        {u"c"_s, u"soft"_s},
                        {u"a"_s, u"zi"_s},
                        {u"q"_s, result.Splits.front().Syllables.front().Letters}};
    return ZiPage(bySyllable);
  }
  QString page = Head(q);
  const bool fuzzy = pairs != 0;
  if (result.Splits.size() > 1) {
    const QString ways = PinyinSplitItems(result);
    page += Box(u"拼音<b>"_s + Shown(q) + u"</b>有几种拆法"_s, QString(),
                Detail(u"<p>请选择您要找的读音：</p><ul class=\"sv_splits\">"_s + ways + u"</ul>"_s));
  }
  for (int i = 0; i < result.Splits.size(); ++i) page += SplitBoxes(result.Splits.at(i), i, fuzzy);
  return HtmlResponse(page + kTail);
}
