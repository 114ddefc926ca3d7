/*
 * Builds the HTML fragments of the content server's pages by plain string concatenation. The
 * escape wrappers choose the escaping for element text, for attribute values and for JavaScript
 * strings inside attributes. The link builders wrap a window.external call in an anchor, and the
 * block builders emit the nested divs and lists of the box and grid look. HtmlResponse and
 * ErrorResponse turn a finished page into a TServerResponse. Callers must pair the opening halves
 * (BoxOpen, GridOpen, kDetailOpen) with their closing halves.
 */
#include "ContentHtml.h"

#include "ContentText.h"
#include "PageText.h"

using namespace Qt::Literals::StringLiterals;

namespace ContentHtml {

namespace {
// How much of a request's text a page shows back.
constexpr int kShownChars = 100;
}  // namespace

// Short names for the escaping functions, used throughout page building.
QString Esc(const QString& AValue) { return EscapeHtmlText(AValue); }
QString Attr(const QString& AValue) { return EscapeHtmlAttr(AValue); }
QString Js(const QString& AValue) { return EscapeJsStringAttr(AValue); }
// A request's text in element text: shortened, control characters made visible, escaped.
QString Shown(const QString& AValue) {
  QString text = Shorten(AValue, kShownChars);
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(0xFFFD);
  return Esc(text);
}

// Trims blanks and control characters at both ends, as the program does for idioms.
QString TrimmedQuery(const QString& AValue) {
  // Every character at or below U+0020 counts as blank here, which covers all C0 controls; the
  // trimmed() at the end also removes any other whitespace QString recognises at the ends.
  qsizetype first = 0;
  qsizetype last = AValue.size();
  while (first < last && AValue.at(first).unicode() <= 32) ++first;
  while (last > first && AValue.at(last - 1).unicode() <= 32) --last;
  return AValue.mid(first, last - first).trimmed();
}

TServerResponse HtmlResponse(const QString& APage, int AStatus, bool ACacheable) {
  TServerResponse r;
  r.Status = AStatus;
  r.Body = APage.toUtf8();
  // A response is cacheable only when its status is 200, whatever ACacheable says, so error and
  // redirect pages are never marked cacheable.
  r.Cacheable = ACacheable && AStatus == 200;
  return r;
}

// ---- Links ---------------------------------------------------------------------------------

QString ScriptLink(const QString& ATitle, const QString& ACall, const QString& ATextHtml,
                   const QString& AClass) {
  // Only ATitle is escaped here. AClass, ACall and ATextHtml are inserted as they are, so callers
  // pass a fixed class name, a call whose string arguments went through Js, and ready HTML.
  QString link = u"<a title=\""_s + Attr(ATitle) + u'"';
  if (!AClass.isEmpty()) link += u" class=\""_s + AClass + u'"';
  return link + u" href=\"javascript:void(0);\" onclick=\"window.external."_s + ACall + u"\">"_s +
         ATextHtml + u"</a>"_s;
}

QString ZiLink(const QString& AChar) {
  // The call carries both the character and its CodeValueOf text, each escaped as a JavaScript
  // string.
  return ScriptLink(AChar, u"DoViewZiMD5('"_s + Js(AChar) + u"','"_s + Js(CodeValueOf(AChar)) + u"')"_s,
                    Esc(AChar));
}
QString CiLink(const QString& AWord) {
  return ScriptLink(AWord, u"DoViewCiTitle('"_s + Js(AWord) + u"')"_s, Esc(AWord));
}
QString CyLink(const QString& AIdiom) {
  return ScriptLink(AIdiom, u"DoViewChengyuJieshi('"_s + Js(AIdiom) + u"')"_s, Esc(AIdiom));
}
QString EntryLink(int AKind, const QString& ATitle) {
  // Any kind other than kZi or kCi gets the idiom link.
  return AKind == kZi ? ZiLink(ATitle) : AKind == kCi ? CiLink(ATitle) : CyLink(ATitle);
}
// A syllable: the program's own syllable view of the kind.
QString PinyinLink(int AKind, const QString& ASyllable) {
  // Any kind other than kZi or kCi gets the idiom syllable view.
  const QString method = AKind == kZi   ? u"DoViewZiPinyins"_s
                         : AKind == kCi ? u"DoViewCipinyin"_s
                                        : u"DoViewChengyuPinyin"_s;
  return ScriptLink(ASyllable, method + u"('"_s + Js(ASyllable) + u"')"_s, Esc(ASyllable));
}
QString CallLink(const QString& ATitle, const QString& ACall) {
  return ScriptLink(ATitle, ACall, Esc(ATitle));
}
QString StartLinks() {
  // The three start links are separated by full-width spaces.
  return u"<p class=\"sv_start\">"_s + CallLink(u"字典首页"_s, u"DoViewZi()"_s) + u"　"_s +
         CallLink(u"词典首页"_s, u"DoViewCi()"_s) + u"　"_s +
         CallLink(u"成语首页"_s, u"DoViewChengyu()"_s) + u"</p>"_s;
}
// A relative address of another page of index.php.
QString PageHref(const QString& AQuery) { return Attr(u"index.php?m=content&c=soft"_s + AQuery); }

// ---- Blocks --------------------------------------------------------------------------------

QString BoxOpen(const QString& AHeading, const QString& AMore) {
  // The box_content div and the outer box div are left open; kBoxClose closes both of them.
  // AHeading and AMore are inserted as HTML, not escaped.
  return u"<div class=\"box\"><div class=\"box_head\"><div class=\"box_title\"><h2>"_s + AHeading +
         u"</h2></div><div class=\"box_more\">"_s + AMore +
         u"</div><div style=\"clear:both\"></div></div><div class=\"box_content\">"_s;
}
const QString kBoxClose = u"</div></div>"_s;
const QString kDetailOpen = u"<div class=\"article_detail\">"_s;
const QString kDetailClose = u"</div>"_s;

QString Box(const QString& AHeading, const QString& AMore, const QString& ABody) {
  return BoxOpen(AHeading, AMore) + ABody + kBoxClose;
}
QString Detail(const QString& AHtml) { return kDetailOpen + AHtml + kDetailClose; }
QString GridOpen(int AKind) {
  // Characters get a div that holds bare links; words and idioms get a ul that expects li items.
  // Any kind other than kZi or kCy gets the plain word list.
  return AKind == kZi   ? u"<div class=\"pyjs_c sv_chars\">"_s
         : AKind == kCy ? u"<ul class=\"common6 sv_idioms\">"_s
                        : u"<ul class=\"common6\">"_s;
}
QString GridClose(int AKind) {
  // For characters the clearing div goes inside the grid div; for lists it follows the closing ul,
  // matching what GridOpen opened.
  return AKind == kZi ? u"<div style=\"clear:both\"></div></div>"_s : u"</ul><div style=\"clear:both\"></div>"_s;
}
QString CharGrid(const QString& ALinks) { return GridOpen(kZi) + ALinks + GridClose(kZi); }
QString WordGrid(const QString& AItems, bool AIdioms) {
  const int kind = AIdioms ? kCy : kCi;
  return GridOpen(kind) + AItems + GridClose(kind);
}
QString Li(const QString& AHtml) { return u"<li>"_s + AHtml + u"</li>"_s; }

void AppendEntryItem(QString& AOut, int AKind, const QString& ATitle) {
  // Characters stay bare links because their grid is a div; every other kind is wrapped in li for
  // the ul of its grid.
  if (AKind == kZi) {
    AOut += ZiLink(ATitle);
    return;
  }
  AOut += u"<li>"_s;
  AOut += EntryLink(AKind, ATitle);
  AOut += u"</li>"_s;
}

const QString kTail = u"</body></html>"_s;

TServerResponse ErrorResponse(const QString& AHead, int AStatus, const QString& AMessage) {
  // Any status other than 404 and 400 gets the server-error heading with its number, such as 500.
  const QString heading = AStatus == 404   ? u"<b>404</b> 页面不存在"_s
                          : AStatus == 400 ? u"<b>400</b> 请求有误"_s
                                           : u"<b>%1</b> 服务器出错"_s.arg(AStatus);
  // The message is escaped, and the start links give the reader a way back.
  const QString body = Detail(u"<p class=\"sv_message\">"_s + Esc(AMessage) + u"</p>"_s + StartLinks());
  return HtmlResponse(AHead + Box(heading, QString(), body) + kTail, AStatus, false);
}

// Goes through toLongLong, so integer columns and numeric text both convert; a value that does not
// convert gives 0.
int ToInt(const QVariant& AValue) { return static_cast<int>(AValue.toLongLong()); }

}  // namespace ContentHtml
