/*
 * Serves the dictionary's HTML pages from the content database. Handle routes a request by path to
 * the redirect, names, start or index.php handler, and Dispatch then picks the index.php handler
 * from its a parameter. Each handler queries FDb through its own thread's connection and assembles
 * a page from ContentHtml's pieces. Any exception thrown below Handle becomes a 500 page. Lists
 * are cut into pages of FPageSize rows selected by the page parameter, and a lookup that finds
 * nothing ends in NotFound, which offers related characters, words and idioms instead.
 */
#include "ContentService.h"

#include <QDate>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <map>
#include <optional>

#include "ContentDb.h"
#include "ContentHtml.h"
#include "EntryText.h"
#include "ContentText.h"
#include "ContentUrl.h"
#include "PageText.h"
#include "PinyinSearch.h"
#include "StrokeOrder.h"

using namespace Qt::Literals::StringLiterals;
using namespace ContentHtml;

namespace {

// Texts longer than this cannot be part of any entry; no search is run for them.
constexpr int kLongestSearch = 40;

// ---- Paging ----------------------------------------------------------------------------------

struct TPaging {
  // Page is 1-based; Pages is at least 1 even with no rows, so an empty list still has a page 1.
  int Page = 1;
  int Pages = 1;
  int Total = 0;
  int Size = 1;
};

// The requested page number: 1 when absent; false for anything but a positive decimal number.
bool RequestedPage(const TServerRequest& ARequest, int& APage) {
  // An absent parameter means page 1. At most six digits keeps toInt in range, signs and spaces
  // inside are refused, and the final test refuses 0; "007" gives 7, while "+3" and "0" are
  // refused.
  APage = 1;
  if (!ARequest.HasParam(u"page"_s)) return true;
  const QString text = ARequest.Param(u"page"_s).trimmed();
  if (text.isEmpty() || text.size() > 6) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  APage = text.toInt();
  return APage >= 1;
}

// Fills APaging for ATotal rows; false when the page lies beyond the last one.
bool MakePaging(int ATotal, int APage, int ASize, TPaging& APaging) {
  APaging.Total = ATotal;
  APaging.Size = ASize;
  // Ceiling division: 45 rows at 20 per page give (45 + 19) / 20 = 3 pages, and 0 rows still give
  // 1 page.
  APaging.Pages = std::max(1, (ATotal + ASize - 1) / ASize);
  APaging.Page = APage;
  return APage <= APaging.Pages;
}

// Runs ASql for page APage: its last column is count(*) OVER () and it ends in LIMIT ? OFFSET ?,
// so one statement gives the rows and the total. False when the page lies beyond the last one.
bool SelectPage(TContentDb& ADb, const QString& ASql, QVariantList AParams, int APage, int ASize,
                TContentRows& ARows, TPaging& APaging) {
  // LIMIT and OFFSET follow the caller's parameters, matching their place at the end of the SQL.
  // The offset is computed in 64 bits, since a page number can go up to 999999.
  AParams << ASize << qlonglong(APage - 1) * ASize;
  ARows = ADb.Select(ASql, AParams);
  // No rows on a later page means the page lies past the end. An empty page 1 is a valid empty
  // list with total 0. Otherwise the total comes from the window count in the last column of the
  // first row.
  if (ARows.empty() && APage > 1) return false;
  return MakePaging(ARows.empty() ? 0 : ToInt(ARows.front().constLast()), APage, ASize, APaging);
}

QString PagerLinks(const TServerRequest& ARequest, const TPaging& APaging) {
  // A single page gets no pager at all.
  if (APaging.Pages <= 1) return QString();
  QString query;
  // Every other query parameter is carried over, re-encoded, so each pager link keeps the current
  // search; PageHref supplies m and c itself, and page is set for each link.
  for (const auto& [name, value] : ARequest.Query) {
    if (name == u"page"_s || name == u"m"_s || name == u"c"_s) continue;
    query += u'&' + EncodeUrlValue(name) + u'=' + EncodeUrlValue(value);
  }
  const auto at = [&](int APage) { return PageHref(query + u"&page="_s + QString::number(APage)); };
  QString html = u"<div class=\"sv_pager\">"_s;
  // First and previous appear only after page 1; next and last appear only before the final page.
  if (APaging.Page > 1)
    html += u"<a href=\""_s + at(1) + u"\">首页</a><a href=\""_s + at(APaging.Page - 1) +
            u"\">上一页</a>"_s;
  html += u"<span>第 %1 / %2 页，共 %3 条</span>"_s.arg(APaging.Page).arg(APaging.Pages).arg(APaging.Total);
  if (APaging.Page < APaging.Pages)
    html += u"<a href=\""_s + at(APaging.Page + 1) + u"\">下一页</a><a href=\""_s +
            at(APaging.Pages) + u"\">末页</a>"_s;
  return html + u"</div>"_s;
}

// The note over an entry looked up by its traditional form.
QString TypedNote(const QString& ATyped, const QString& AShown) {
  // Empty when the entry was found as typed; ATyped is the user's own text when the lookup went
  // through its simplified form.
  if (ATyped.isEmpty()) return QString();
  return u"<p class=\"sv_typed\">您输入的是繁体“<b>"_s + Esc(ATyped) + u"</b>”，下面是简体“"_s + Esc(AShown) +
         u"”的解释。</p>"_s;
}

// Columns 0 to 6 are id, title, pinyin, bihua, bushou, jiben and xiangxi. A title may have several
// rows, which come in id order.
const QString kZiByTitle =
    u"SELECT a.id, a.title, a.pinyin, a.bihua, a.bushou, b.jiben, b.xiangxi FROM ziInfo a "
    "INNER JOIN ziInfo_Data b ON a.id = b.id WHERE a.title = ? ORDER BY a.id"_s;

// The search tables through this thread's connection.
TRowReader Reader(TContentDb& ADb) {
  // The lambda holds a reference to ADb, so it may be used only while the database lives; each
  // caller uses it within the same call.
  return [&ADb](const QString& ASql, const QVariantList& AParams) { return ADb.Select(ASql, AParams); };
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TContentService::TContentService(const QString& ADbFile, const QString& ABaseUrl)
    : FDb(std::make_unique<TContentDb>(ADbFile)) {
  // Trailing slashes are stripped from both, so that paths compare as FBasePath + "/index.php". A
  // base address with no path, or with only "/", gives an empty FBasePath.
  FBaseUrl = ABaseUrl.trimmed();
  while (FBaseUrl.endsWith(u'/')) FBaseUrl.chop(1);
  FBasePath = QUrl(FBaseUrl).path();
  while (FBasePath.endsWith(u'/')) FBasePath.chop(1);
}

TContentService::~TContentService() = default;

void TContentService::SetAllowedRedirects(const QStringList& APrefixes) {
  FAllowedRedirects.clear();
  for (const QString& prefix : APrefixes) {
    const QUrl url(prefix, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) &&
        !url.host().isEmpty() && prefix.endsWith(u'/') && prefix.count(u'/') >= 3)
      FAllowedRedirects << prefix;
  }
}

QString TContentService::NamesPageUrl(const QString& AChar) const {
  return FillNamesPageUrl(FBaseUrl, AChar);
}

bool TContentService::Accepts(const TServerRequest& ARequest) const {
  const QString& p = ARequest.Path;
  // The bare base path counts only when it is not empty; with an empty base, "/" is matched by the
  // line before.
  return p == FBasePath + u"/index.php"_s || p == FBasePath + u"/go.php"_s ||
         p == FBasePath + u"/xingming/"_s || p == FBasePath + u'/' ||
         (FBasePath.isEmpty() ? false : p == FBasePath);
}

// Every page begins with this head and is closed by kTail. The stylesheet path is built on
// FBasePath, so the pages find it under any base path.
QString TContentService::Head(const QString& ATitle) const {
  return u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /><title>"_s +
         Esc(ATitle) + u" - 墨言通</title><link type=\"text/css\" rel=\"stylesheet\" href=\""_s +
         Attr(FBasePath + u"/Data/css/soft.css"_s) + u"\" ></head><body>"_s;
}

TServerResponse TContentService::Handle(const TServerRequest& ARequest) {
  // The order of these tests matches Accepts. Anything else is a 404 page.
  try {
    if (ARequest.Path == FBasePath + u"/go.php"_s) return Go(ARequest);
    if (ARequest.Path == FBasePath + u"/xingming/"_s) return NamesPage(ARequest);
    if (ARequest.Path == FBasePath + u"/index.php"_s) return Dispatch(ARequest);
    if (ARequest.Path == FBasePath + u'/' || ARequest.Path == FBasePath) return StartPage(ARequest);
    return ErrorResponse(Head(u"页面不存在"_s), 404, u"没有这个页面。"_s);
  } catch (const std::exception&) {
    return ErrorResponse(Head(u"服务器出错"_s), 500, u"词典数据暂时无法读取，请稍后再试。"_s);
  } catch (...) {
    return ErrorResponse(Head(u"服务器出错"_s), 500, u"词典数据暂时无法读取，请稍后再试。"_s);
  }
}

TServerResponse TContentService::Dispatch(const TServerRequest& ARequest) {
  // One line per action; the empty name is the start page of the character tab.
  static const std::map<QString, THandler> kActions{
      {u""_s, &TContentService::StartPage},
      {u"welcome"_s, &TContentService::WelcomePage},
      {u"zi"_s, &TContentService::ZiPage},
      {u"zi_show"_s, &TContentService::ZiShowPage},
      {u"list_zi"_s, &TContentService::ListZiPage},
      {u"whc"_s, &TContentService::WhcPage},
      {u"ci"_s, &TContentService::CiPage},
      {u"list_ci"_s, &TContentService::ListCiPage},
      {u"ci_show"_s, &TContentService::CiShowPage},
      {u"indexci_show"_s, &TContentService::IndexCiShowPage},
      {u"ci_baohan"_s, &TContentService::CiBaohanPage},
      {u"whcy"_s, &TContentService::WhcyPage},
      {u"chengyu"_s, &TContentService::ChengyuPage},
      {u"list_cy"_s, &TContentService::ListCyPage},
      {u"cy_show"_s, &TContentService::CyShowPage},
      {u"cy_baohan"_s, &TContentService::CyBaohanPage},
      {u"pinyin"_s, &TContentService::PinyinPage},
      {u"wh"_s, &TContentService::WhPage},
      {u"tool"_s, &TContentService::ToolPage},
      {u"online"_s, &TContentService::OnlinePage},
      {u"bushou"_s, &TContentService::BushouPage},
  };
  const auto notFound = [this] {
    return ErrorResponse(Head(u"页面不存在"_s), 404, u"没有这个页面。请从下面的首页重新开始查找。"_s);
  };
  // Only requests with m=content and c=soft reach an action; any other request, or an unknown
  // action name, gets the 404 page.
  if (ARequest.Param(u"m"_s) != u"content"_s || ARequest.Param(u"c"_s) != u"soft"_s) return notFound();
  const auto it = kActions.find(ARequest.Param(u"a"_s));
  if (it == kActions.end()) return notFound();
  // Calls the chosen member handler on this service.
  return (this->*(it->second))(ARequest);
}

// ---- Redirect (the names page: NamesPage.cpp) -----------------------------------------------------------------

TServerResponse TContentService::Go(const TServerRequest& ARequest) {
  // Accepts two kinds of target. One is the names page of an entry character, whose address is
  // rebuilt from the decoded character rather than passed through. The other is an address under a
  // kept redirect prefix. Anything else yields a 400 page.
  const QString url = ARequest.Param(u"url"_s);
  QString location;
  const QString names = NamesPageUrl(QString());
  if (url.startsWith(names)) {
    // Whatever follows the names-page prefix is percent-decoded and must pass IsEntryChar; the
    // Location is then rebuilt by NamesPageUrl from that character alone.
    const QString ch = QUrl::fromPercentEncoding(url.mid(names.size()).toUtf8());
    if (IsEntryChar(ch)) location = NamesPageUrl(ch);
  } else {
    // Configured partners: printable ASCII only, so the address goes into the header as is.
    const bool plain = std::all_of(url.begin(), url.end(), [](QChar c) {
      return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'<' && c != u'>' &&
             c != u'\\' && c != u'`';
    });
    for (const QString& prefix : FAllowedRedirects)
      if (plain && url.startsWith(prefix)) location = url;
  }
  if (location.isEmpty())
    return ErrorResponse(Head(u"请求有误"_s), 400, u"这个链接不能转到所给的地址。"_s);
  // A 302 whose body also links to the target, escaped, for clients that stay on the page; it is
  // never cacheable.
  TServerResponse r = HtmlResponse(Head(u"正在转到"_s) +
                                       Box(u"正在转到"_s, QString(),
                                           Detail(u"<p><a href=\""_s + Attr(location) + u"\">"_s +
                                                  Esc(location) + u"</a></p>"_s)) +
                                       kTail,
                                   302, false);
  r.Headers.append({QByteArrayLiteral("Location"), location.toUtf8()});
  return r;
}

// ---- Start pages -----------------------------------------------------------------------------

QString TContentService::LetterGrid(const QString& AAction) const {
  // Rows with parentid 0 are the letters that LetterList starts from. Each of A to Z links to
  // AAction when such a row exists for it, and otherwise shows as a span of class sv_off.
  const TContentRows rows =
      FDb->Select(u"SELECT pinyin FROM ol_pinyins WHERE parentid = 0 ORDER BY pinyin"_s);
  QStringList present;
  for (const TContentRow& r : rows) present << r.at(0).toString().toUpper();
  QString html = u"<div class=\"sv_grid\">"_s;
  for (char16_t c = u'A'; c <= u'Z'; ++c) {
    const QString letter(QChar{c});
    if (present.contains(letter))
      html += u"<a href=\""_s + PageHref(u"&a="_s + AAction + u"&zimu="_s + letter) + u"\">"_s + letter +
              u"</a>"_s;
    else
      html += u"<span class=\"sv_off\">"_s + letter + u"</span>"_s;
  }
  return html + u"<div style=\"clear:both\"></div></div>"_s;
}

QString TContentService::StrokeGrid() const {
  QString html = u"<div class=\"sv_grid\">"_s;
  // Fixed links for 1 to 17 strokes only, although ZiPage accepts up to 64 through the address.
  for (int n = 1; n <= 17; ++n)
    html += u"<a href=\""_s + PageHref(u"&a=zi&bihua="_s + QString::number(n)) + u"\">"_s +
            QString::number(n) + u"</a>"_s;
  return html + u"<div style=\"clear:both\"></div></div>"_s;
}

TServerResponse TContentService::StartPage(const TServerRequest&) {
  // Takes the first 800 rows by id, keeps one row per title at its lowest id, and shows the first
  // 240 of those titles in id order.
  const TContentRows rows = FDb->Select(
      u"SELECT title FROM (SELECT id, title FROM ziInfo WHERE title <> '' ORDER BY id LIMIT 800) "
      "GROUP BY title ORDER BY min(id) LIMIT 240"_s);
  QString chars;
  for (const TContentRow& r : rows) chars += ZiLink(r.at(0).toString());
  const QString page =
      Head(u"字典"_s) +
      Box(u"按<b>拼音字母</b>查字"_s, QString(), Detail(LetterGrid(u"list_zi"_s))) +
      Box(u"按<b>笔画</b>查字"_s, QString(), Detail(StrokeGrid())) +
      Box(u"按<b>部首</b>查字"_s, QString(),
          Detail(u"<p><a href=\""_s + PageHref(u"&a=bushou"_s) + u"\">部首目录</a>：先找部首，再按剩余笔画找字。</p>"_s)) +
      Box(u"<b>常用汉字</b>"_s, u"按使用频率排列"_s, CharGrid(chars)) + kTail;
  return HtmlResponse(page);
}

TServerResponse TContentService::WhcPage(const TServerRequest&) {
  const TContentRows rows = FDb->Select(u"SELECT title FROM ciInfo ORDER BY id LIMIT 120"_s);
  QString items;
  for (const TContentRow& r : rows) items += Li(CiLink(r.at(0).toString()));
  return HtmlResponse(Head(u"词典"_s) +
                      Box(u"按<b>拼音字母</b>查词"_s, QString(), Detail(LetterGrid(u"list_ci"_s))) +
                      Box(u"<b>常用词语</b>"_s, u"按使用频率排列"_s, WordGrid(items, false)) + kTail);
}

TServerResponse TContentService::WhcyPage(const TServerRequest&) {
  const TContentRows rows = FDb->Select(u"SELECT title FROM chengyuInfo ORDER BY id LIMIT 80"_s);
  QString items;
  for (const TContentRow& r : rows) items += Li(CyLink(r.at(0).toString()));
  return HtmlResponse(Head(u"成语词典"_s) +
                      Box(u"按<b>拼音字母</b>查成语"_s, QString(), Detail(LetterGrid(u"list_cy"_s))) +
                      Box(u"<b>常用成语</b>"_s, u"按使用频率排列"_s, WordGrid(items, true)) + kTail);
}

TServerResponse TContentService::WelcomePage(const TServerRequest&) {
  // Today's entries come from the common ones, a different one each day.
  const qint64 day = QDate::currentDate().toJulianDay();
  QString today;
  const TContentRows chars = FDb->Select(
      u"SELECT title FROM (SELECT id, title FROM ziInfo WHERE title <> '' ORDER BY id LIMIT 2000) "
      "GROUP BY title ORDER BY min(id) LIMIT 500"_s);
  if (!chars.empty()) {
    const QString ch = chars.at(static_cast<size_t>(day % qint64(chars.size()))).at(0).toString();
    const TContentRows zi = FDb->Select(kZiByTitle, {ch});
    // Column 5 of kZiByTitle is jiben. When the character has no row, the three paragraphs are
    // built from empty text.
    const QString jiben = zi.empty() ? QString() : zi.front().at(5).toString();
    today += u"<div class=\"sv_today\"><h3>今日汉字</h3><div class=\"sv_big\">"_s + ZiLink(ch) +
             u"</div>"_s + ParagraphWith(jiben, u"拼音"_s) + ParagraphWith(jiben, u"部首"_s) +
             ParagraphWith(jiben, u"英文"_s) + u"</div>"_s;
  }
  // Counts up to 500 rows of the table, then takes the row at (day × AStep) % count from the table
  // joined with its _Data table. With 500 words on day 2460001, the word offset is 17220007 % 500
  // = 7. An empty table yields no rows and leaves its part out.
  const auto pick = [&](const QString& ASql, qint64 AStep) {
    const int n = ToInt(FDb->Value(u"SELECT count(*) FROM (SELECT id FROM "_s + ASql + u" LIMIT 500)"_s));
    if (n == 0) return TContentRows{};
    return FDb->Select(u"SELECT a.title, b.* FROM "_s + ASql +
                           u" a INNER JOIN "_s + ASql + u"_Data b ON a.id = b.id ORDER BY a.id LIMIT 1 OFFSET ?"_s,
                       {qlonglong((day * AStep) % n)});
  };
  const TContentRows word = pick(u"ciInfo"_s, 7);
  if (!word.empty()) {
    // Columns: title, id, jiben, xiangxi.
    const QString jiben = word.front().at(2).toString();
    // xiangxi is used as the body when it has text, otherwise jiben. The pinyin falls back to the
    // first paragraph of jiben with its tags stripped.
    const QString body = word.front().at(3).toString().isEmpty() ? jiben : word.front().at(3).toString();
    QString pinyin = Esc(HeadwordPinyin(body));
    if (pinyin.isEmpty()) pinyin = StripTags(FirstParagraph(jiben));
    today += u"<div class=\"sv_today\"><h3>今日词语</h3><div class=\"sv_big\">"_s +
             CiLink(word.front().at(0).toString()) + u"</div><p>"_s + pinyin +
             u"</p><p>"_s + StripTags(FirstSense(body)) + u"</p></div>"_s;
  }
  const TContentRows idiom = pick(u"chengyuInfo"_s, 13);
  if (!idiom.empty()) {
    const QString body = idiom.front().at(2).toString();
    today += u"<div class=\"sv_today\"><h3>今日成语</h3><div class=\"sv_big\">"_s +
             CyLink(idiom.front().at(0).toString()) + u"</div><p>"_s + Esc(HeadwordPinyin(body)) +
             u"</p><p>"_s + Shorten(StripTags(FirstSense(body)), 80) + u"</p></div>"_s;
  }
  const QString tips =
      u"<ul class=\"sv_tips\">"
      "<li>在上方输入框里输入汉字、词语或成语，选好类别后按回车即可查找。</li>"
      "<li>知道读音，就点拼音字母；不知道读音的字，可以按笔画数查找。</li>"
      "<li>页面上的拼音可以点，点了就列出同音的字、词和成语。</li>"
      "<li>点击“加入生词本”，把生字收进生词本，随时复习。</li>"
      "<li>左边的浏览历史记着查过的条目，双击就能回去再看。</li></ul>"_s;
  const QString page = Head(u"欢迎"_s) +
                       Box(u"欢迎使用<b>墨言通</b>"_s, QDate::currentDate().toString(u"yyyy年M月d日"_s),
                           Detail(today + u"<div style=\"clear:both\"></div>"_s)) +
                       Box(u"使用小窍门"_s, QString(), Detail(tips)) +
                       Box(u"按<b>拼音字母</b>查字"_s, QString(), Detail(LetterGrid(u"list_zi"_s))) + kTail;
  // Changes with the date, so no HTTP cache may keep it.
  return HtmlResponse(page, 200, false);
}

// ---- Characters ------------------------------------------------------------------------------

QString TContentService::NamesLink(const QString& AChar) const {
  // Goes through go.php, with the names-page address encoded as its url parameter, so it arrives
  // at Go's names-page branch.
  const QString go = FBaseUrl + u"/go.php?url="_s + EncodeUrlValue(NamesPageUrl(AChar));
  return u"<a target=\"_blank\" href=\""_s + Attr(go) +
         u"\"><b style=\"color:red ; font-size:12px; font-weight:normal;\">[查看该字在姓名中的意义 ]</b></a>"_s;
}

QString TContentService::StrokeBlock(const QString& AChar) {
  // A dictionary built before stroke order was added has no such table.
  int has = FHasStrokes.load();
  if (has < 0) {
    has = FDb->Value(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ziStrokes'"_s).isNull() ? 0 : 1;
    FHasStrokes.store(has);
  }
  if (has == 0) return {};
  // A character without stroke data gives a null value, which is handed to StrokeJson as it is.
  const QVariant data = FDb->Value(u"SELECT data FROM ziStrokes WHERE title = ?"_s, {AChar});
  return StrokeOrderBlock(AChar, StrokeJson(data),
                          FBasePath + u"/Data/"_s + QString::fromUtf16(kStrokeScriptPath));
}

TServerResponse TContentService::ZiEntry(const QString& AChar, const QString& ATyped) {
  // Only the first row by id is shown; no row at all gives the not-found page.
  const TContentRows rows = FDb->Select(kZiByTitle, {AChar});
  if (rows.empty()) return NotFound(kZi, AChar);
  const TContentRow& row = rows.front();
  const QString code = CodeValueOf(AChar);
  const QString more =
      ScriptLink(AChar + u"的词语"_s, u"DoViewCiInclude('"_s + Js(AChar) + u"')"_s, u"【"_s + Esc(AChar) + u"的词语】"_s) +
      u" "_s +
      ScriptLink(AChar + u"的成语"_s, u"DoViewChengyuInclude('"_s + Js(AChar) + u"')"_s,
                 u"【"_s + Esc(AChar) + u"的成语】"_s);
  const QString tabs =
      u"<div class=\"content_head\">"_s +
      ScriptLink(AChar + u"的基本解释"_s, u"DoViewZiTitle('"_s + Js(AChar) + u"')"_s, u"基本解释"_s, u"cheadat"_s) +
      ScriptLink(AChar + u"的详细解释"_s, u"DoViewZiXiangxi('"_s + Js(AChar) + u"')"_s, u"详细解释"_s) + u"</div>"_s;
  // bihua is stored as text; text that is not a number gives 0, and then the stroke-count link is
  // left out.
  const int bihua = row.at(3).toString().toInt();
  const QString find =
      u"<p class=\"sv_find\">"_s +
      CallLink(u"以“"_s + AChar + u"”开头的词语"_s, u"DoViewCiFirst('"_s + Js(AChar) + u"')"_s) + u"　"_s +
      CallLink(u"包含“"_s + AChar + u"”的词语"_s, u"DoViewCiIncludePic('"_s + Js(code) + u"')"_s) + u"　"_s +
      CallLink(u"包含“"_s + AChar + u"”的成语"_s, u"DoViewCyIncludePic('"_s + Js(code) + u"')"_s) +
      (bihua > 0 ? u"　<a href=\""_s + PageHref(u"&a=zi&bihua="_s + QString::number(bihua)) + u"\">"_s +
                       QString::number(bihua) + u"画的字</a>"_s
                 : QString()) +
      u"</p>"_s;
  // The box is written out by hand rather than with BoxOpen, because the names link sits inside
  // box_title after the heading. Columns 5 and 6 are jiben and xiangxi.
  const QString page =
      Head(AChar) + u"<div class=\"box\"><div class=\"box_head\"><div class=\"box_title\"><h2><b>"_s +
      Esc(AChar) + u"</b></h2>"_s + NamesLink(AChar) + u"</div><div class=\"box_more\">"_s + more +
      u"</div><div style=\"clear:both\"></div></div><div class=\"box_content\">"_s + TypedNote(ATyped, AChar) + tabs +
      Detail(StrokeBlock(AChar) + row.at(5).toString() + row.at(6).toString()) + u"</div></div>"_s +
      Box(u"查找更多"_s, QString(), Detail(find)) + kTail;
  return HtmlResponse(page);
}

TServerResponse TContentService::ZiPage(const TServerRequest& ARequest) {
  // When bihua is present, q is ignored. One or two digits from 1 to 64 are accepted: "08" gives
  // 8, while "0" and "100" are refused with a 400.
  if (ARequest.HasParam(u"bihua"_s)) {
    const QString text = ARequest.Param(u"bihua"_s).trimmed();
    const bool digits = !text.isEmpty() && text.size() <= 2 &&
                        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int n = digits ? text.toInt() : 0;
    if (n < 1 || n > 64)
      return ErrorResponse(Head(u"请求有误"_s), 400, u"笔画数应是 1 到 64 之间的整数。"_s);
    return BihuaPage(ARequest, n);
  }
  const QString q = TrimmedQuery(ARequest.Param(u"q"_s));
  if (q.isEmpty()) return ErrorResponse(Head(u"请求有误"_s), 400, u"请输入要查的汉字。"_s);
  // For a single code point, the entry of its simplified form is shown, with the typed character
  // noted, when SimplifiedLookup finds one; otherwise the character itself is looked up.
  if (CodePointCount(q) == 1) {
    const QString simplified = SimplifiedLookup(Reader(*FDb), kEntryZi, q);
    return simplified.isEmpty() ? ZiEntry(q) : ZiEntry(simplified, q);
  }
  // Toneless Latin pinyin lists the characters with that reading. ü is stored as v, so "lü" is
  // searched as "lv".
  if (IsLatinPinyin(q)) {
    QString key = q.toLower();
    key.replace(u'ü', u'v');
    const TContentRows rows = FDb->Select(
        u"SELECT title FROM ziInfo WHERE pinyin = ? AND title <> '' ORDER BY id"_s, {key});
    if (rows.empty()) return NotFound(kZi, q);
    QString links;
    for (const TContentRow& r : rows) links += ZiLink(r.at(0).toString());
    return HtmlResponse(Head(q) +
                        Box(u"拼音是<b>"_s + Esc(key) + u"</b>的汉字"_s, PinyinLink(kZi, key), CharGrid(links)) +
                        kTail);
  }
  // Several characters: each one that the dictionary has, in the order typed.
  QString links;
  QStringList seen;
  // Text over 80 UTF-16 units is not split and leads to the not-found page. Otherwise each
  // distinct entry character found in ziInfo is linked, in the order typed: "好好学" gives links for
  // 好 and 学.
  if (q.size() <= kLongestSearch * 2) {
    for (uint cp : q.toUcs4()) {
      const char32_t value = cp;
      const QString ch = QString::fromUcs4(&value, 1);
      if (seen.contains(ch) || !IsEntryChar(ch)) continue;
      seen << ch;
      if (!FDb->Select(u"SELECT id FROM ziInfo WHERE title = ? LIMIT 1"_s, {ch}).empty()) links += ZiLink(ch);
    }
  }
  if (links.isEmpty()) return NotFound(kZi, q);
  return HtmlResponse(Head(q) + Box(u"“<b>"_s + Shown(q) + u"</b>”中的汉字"_s, QString(), CharGrid(links)) + kTail);
}

TServerResponse TContentService::ZiShowPage(const TServerRequest& ARequest) {
  // A unicode parameter is turned into its character, and a malformed one is refused even when q
  // is given. When q is present it wins over the code.
  const QString code = ARequest.Param(u"unicode"_s).trimmed();
  QString fromCode;
  if (!code.isEmpty()) {
    fromCode = CharOfCodeValue(code);
    if (fromCode.isEmpty())
      return ErrorResponse(Head(u"请求有误"_s), 400, u"统一码应是 4 到 6 位十六进制数，例如 597D。"_s);
  }
  QString q = TrimmedQuery(ARequest.Param(u"q"_s));
  if (q.isEmpty()) q = fromCode;
  if (q.isEmpty()) return ErrorResponse(Head(u"请求有误"_s), 400, u"请给出要查的汉字。"_s);
  // Text of more than one character goes to ZiPage with a rebuilt query that holds only q, so
  // other parameters such as bihua or page do not carry over.
  if (CodePointCount(q) == 1) return ZiEntry(q);
  TServerRequest byText = ARequest;
  byText.Query = {{u"m"_s, u"content"_s}, {u"c"_s, u"soft"_s}, {u"a"_s, u"zi"_s}, {u"q"_s, q}};
  return ZiPage(byText);
}

TServerResponse TContentService::BihuaPage(const TServerRequest& ARequest, int ABihua) {
  int page = 1;
  // A bad page parameter gives a 400. The SQL keeps one row per title (its lowest id), flags
  // characters whose jiben mentions the standard list, and takes the stroke count of the radical's
  // own entry, or 99 when the radical has none. Rows are sorted by the flag, then by that stroke
  // count, then by radical and id.
  if (!RequestedPage(ARequest, page)) return ErrorResponse(Head(u"请求有误"_s), 400, u"页码应是正整数。"_s);
  const QString bihua = QString::number(ABihua);
  // Standard-list characters first, then by radical (its strokes, then itself), then frequency.
  TContentRows rows;
  TPaging paging;
  if (!SelectPage(*FDb,
                  u"SELECT z.title, z.bushou, instr(d.jiben, '《通用规范汉字表》') > 0 AS std, "
                  "coalesce((SELECT CAST(r.bihua AS INTEGER) FROM ziInfo r WHERE r.title = z.bushou "
                  "ORDER BY r.id LIMIT 1), 99) AS rb, count(*) OVER () "
                  "FROM ziInfo z INNER JOIN ziInfo_Data d ON d.id = z.id "
                  "WHERE z.bihua = ? AND z.title <> '' AND z.id = (SELECT min(id) FROM ziInfo WHERE title = z.title) "
                  "ORDER BY std DESC, rb, z.bushou, z.id LIMIT ? OFFSET ?"_s,
                  {bihua}, page, FPageSize, rows, paging))
    return ErrorResponse(Head(u"请求有误"_s), 400, u"没有这一页。"_s);
  const int total = paging.Total;
  QString body;
  int section = -1;
  QString radical;
  QString links;
  // Writes the pending characters of the current radical as one labelled group; an empty radical
  // is labelled 其他.
  const auto flush = [&] {
    // One row per radical: its name on the left, its characters beside it.
    if (!links.isEmpty())
      body += u"<div class=\"sv_group\"><div class=\"sv_label\">"_s +
              (radical.isEmpty() ? u"其他"_s : Esc(radical) + u" 部"_s) + u"</div>"_s + CharGrid(links) +
              u"</div>"_s;
    links.clear();
  };
  for (const TContentRow& r : rows) {
    const int inList = ToInt(r.at(2));
    // A new group starts whenever the flag or the radical changes, and a section heading only when
    // the flag changes. Because the rows are sorted by the flag first, each heading appears at
    // most once on a page.
    if (inList != section || r.at(1).toString() != radical) {
      flush();
      if (inList != section)
        body += inList ? u"<h3 class=\"sv_section\">《通用规范汉字表》中的字</h3>"_s
                    : u"<h3 class=\"sv_section\">其他汉字</h3>"_s;
      section = inList;
      radical = r.at(1).toString();
    }
    links += ZiLink(r.at(0).toString());
  }
  flush();
  // With no characters at all, the groups are replaced by one sentence.
  if (total == 0) body = u"<p>没有 "_s + bihua + u" 画的字。</p>"_s;
  const QString pager = PagerLinks(ARequest, paging);
  return HtmlResponse(Head(bihua + u"画的字"_s) +
                      Box(u"笔画数是<b>"_s + bihua + u"</b>的汉字"_s, u"共 %1 个"_s.arg(total),
                          Detail(pager + body + pager)) +
                      Box(u"按<b>笔画</b>查字"_s, QString(), Detail(StrokeGrid())) + kTail);
}

TServerResponse TContentService::LetterList(const TServerRequest& ARequest, const QString& ATable, int AKind) {
  // zimu must be a single ASCII letter of either case, otherwise the request gets a 400.
  const QString zimu = ARequest.Param(u"zimu"_s).trimmed();
  if (zimu.size() != 1 || !((zimu.at(0) >= u'A' && zimu.at(0) <= u'Z') || (zimu.at(0) >= u'a' && zimu.at(0) <= u'z')))
    return ErrorResponse(Head(u"请求有误"_s), 400, u"请给出一个拼音字母（A 到 Z）。"_s);
  int page = 1;
  if (!RequestedPage(ARequest, page)) return ErrorResponse(Head(u"请求有误"_s), 400, u"页码应是正整数。"_s);
  const QString letter = zimu.toLower();
  const QString upper = zimu.toUpper();
  const QString noun = AKind == kZi ? u"汉字"_s : AKind == kCi ? u"词语"_s : u"成语"_s;
  const QString action = AKind == kZi ? u"list_zi"_s : AKind == kCi ? u"list_ci"_s : u"list_cy"_s;
  const QVariant letterId =
      FDb->Value(u"SELECT id FROM ol_pinyins WHERE pinyin = ? AND parentid = 0 ORDER BY id LIMIT 1"_s, {letter});
  const QString grid = Box(u"拼音字母"_s, QString(), Detail(LetterGrid(action)));
  // A letter with no parentid 0 row has no syllables; it gets a normal page that says so, together
  // with the letter grid.
  if (letterId.isNull())
    return HtmlResponse(Head(upper) +
                        Box(u"首字母是<b>"_s + upper + u"</b>的"_s + noun, QString(),
                            Detail(u"<p>普通话里没有以 "_s + upper + u" 开头的音节，请换一个字母。</p>"_s)) +
                        grid + kTail);
  const TContentRows syllables =
      FDb->Select(u"SELECT pinyin FROM ol_pinyins WHERE parentid = ? ORDER BY pinyin"_s, {letterId});
  // Counts per syllable from the pinyin index, then only the rows of the page, syllable by
  // syllable in id (frequency) order: no sort of the whole letter.
  const QString filled = AKind == kZi ? u" AND title <> ''"_s : QString();
  // Counts rows per syllable of the letter in the entry table. For characters, rows with an empty
  // title are left out both here and in the fetch below, so the counts and the fetched rows agree.
  const TContentRows counts = FDb->Select(
      u"SELECT pinyin, count(*) FROM "_s + ATable +
          u" WHERE pinyin IN (SELECT pinyin FROM ol_pinyins WHERE parentid = ?)"_s + filled + u" GROUP BY pinyin"_s,
      {letterId});
  QHash<QString, int> perSyllable;
  int all = 0;
  for (const TContentRow& r : counts) {
    perSyllable.insert(r.at(0).toString(), ToInt(r.at(1)));
    all += ToInt(r.at(1));
  }
  TPaging paging;
  // A page past the last one gives a 400; a letter with no entries still has page 1.
  if (!MakePaging(all, page, FPageSize, paging))
    return ErrorResponse(Head(u"请求有误"_s), 400, u"没有这一页。"_s);
  TContentRows rows;
  // Walks the syllables in pinyin order, passes over whole syllables that lie inside the offset,
  // then fetches from each syllable until FPageSize rows are taken. Syllables with no entries
  // count 0 and are never queried. With 20 per page, page 2 and counts 15, 12 and 30: the first
  // syllable is passed (skip becomes 5), rows 6 to 12 of the second give 7, then 13 come from the
  // third.
  qlonglong skip = qlonglong(page - 1) * FPageSize;
  qlonglong need = FPageSize;
  for (const TContentRow& s : syllables) {
    const QString syllable = s.at(0).toString();
    const int n = perSyllable.value(syllable);
    // Stops once the page is full, before any further syllable is counted or queried.
    if (need <= 0) break;
    if (skip >= n) {
      skip -= n;
      continue;
    }
    for (TContentRow& r : FDb->Select(u"SELECT title, pinyin FROM "_s + ATable + u" WHERE pinyin = ?"_s + filled +
                                          u" ORDER BY id LIMIT ? OFFSET ?"_s,
                                      {syllable, need, skip}))
      rows.push_back(std::move(r));
    need = FPageSize - qlonglong(rows.size());
    skip = 0;
  }
  const int total = paging.Total;
  QString syllableLinks;
  for (const TContentRow& r : syllables) syllableLinks += PinyinLink(AKind, r.at(0).toString());
  const QString pager = PagerLinks(ARequest, paging);
  // Written front to back into one string: the list is the bulk of the page.
  QString html;
  // Reserves room for the rows up front, about 200 characters each, so the long list is appended
  // with few reallocations.
  html.reserve(16384 + qsizetype(rows.size()) * 200);
  html += Head(upper + u" 的"_s + noun);
  html += Box(u"首字母是<b>"_s + upper + u"</b>的拼音"_s, QString(),
              Detail(u"<div class=\"pyjs_c\">"_s + syllableLinks + u"<div style=\"clear:both\"></div></div>"_s));
  html += BoxOpen(u"首字母是<b>"_s + upper + u"</b>的"_s + noun, u"共 %1 个"_s.arg(total));
  html += kDetailOpen;
  html += pager;
  if (total == 0) html += u"<p>没有找到首字母是 "_s + upper + u" 的"_s + noun + u"。</p>"_s;
  QString current;
  bool open = false;
  // Rows arrive grouped by syllable, so each change of syllable closes the open grid and starts a
  // heading and a new grid.
  for (const TContentRow& r : rows) {
    const QString syllable = r.at(1).toString();
    if (!open || syllable != current) {
      if (open) html += GridClose(AKind);
      current = syllable;
      html += u"<h3>"_s + PinyinLink(AKind, current) + u"</h3>"_s + GridOpen(AKind);
      open = true;
    }
    AppendEntryItem(html, AKind, r.at(0).toString());
  }
  if (open) html += GridClose(AKind);
  html += pager;
  html += kDetailClose;
  html += kBoxClose;
  html += grid;
  html += kTail;
  return HtmlResponse(html);
}

TServerResponse TContentService::ListZiPage(const TServerRequest& ARequest) {
  return LetterList(ARequest, u"ziInfo"_s, kZi);
}
TServerResponse TContentService::ListCiPage(const TServerRequest& ARequest) {
  return LetterList(ARequest, u"ciInfo"_s, kCi);
}
TServerResponse TContentService::ListCyPage(const TServerRequest& ARequest) {
  return LetterList(ARequest, u"chengyuInfo"_s, kCy);
}

// ---- Words and idioms ------------------------------------------------------------------------

std::optional<TServerResponse> TContentService::WordList(const TServerRequest& ARequest, const QString& AHeading,
                                          const QString& AWhere, const QVariantList& AParams, bool AIdioms) {
  // A bad or too-high page gives a 400 response, and a list with no matches at all gives nullopt
  // so the caller can show its not-found page instead. AWhere is SQL pasted into the statement
  // using the alias a, and its values go in AParams.
  int page = 1;
  if (!RequestedPage(ARequest, page)) return ErrorResponse(Head(u"请求有误"_s), 400, u"页码应是正整数。"_s);
  const QString table = AIdioms ? u"chengyuInfo"_s : u"ciInfo"_s;
  TContentRows rows;
  TPaging paging;
  if (!SelectPage(*FDb,
                  u"SELECT a.title, count(*) OVER () FROM "_s + table + u" a WHERE "_s + AWhere +
                      u" ORDER BY a.id LIMIT ? OFFSET ?"_s,
                  AParams, page, FPageSize, rows, paging))
    return ErrorResponse(Head(u"请求有误"_s), 400, u"没有这一页。"_s);
  const int total = paging.Total;
  if (total == 0) return std::nullopt;
  QString items;
  for (const TContentRow& r : rows) items += Li(AIdioms ? CyLink(r.at(0).toString()) : CiLink(r.at(0).toString()));
  const QString pager = PagerLinks(ARequest, paging);
  // The head's title is the heading with its tags stripped. The pager appears above and below the
  // grid only when there is more than one page.
  return HtmlResponse(Head(StripTags(AHeading)) +
                      Box(AHeading, u"共 %1 条，常用的在前"_s.arg(total),
                          (pager.isEmpty() ? QString() : Detail(pager)) + WordGrid(items, AIdioms) +
                              (pager.isEmpty() ? QString() : Detail(pager))) +
                      kTail);
}

// A link to each distinct character of a word or idiom, for its heading; `ASeen` gets them in order.
static QString HeadwordCharLinks(const QString& AText, QStringList* ASeen) {
  // Walks by code point, so characters outside the BMP stay whole; each distinct entry character
  // is linked once, followed by a space.
  QString links;
  for (uint cp : AText.toUcs4()) {
    const char32_t value = cp;
    const QString ch = QString::fromUcs4(&value, 1);
    if (!IsEntryChar(ch) || ASeen->contains(ch)) continue;
    *ASeen << ch;
    links += ZiLink(ch) + u' ';
  }
  return links;
}

TServerResponse TContentService::CiEntry(const QString& AWord, const QString& ATyped) {
  // Columns are id, title, pinyin, jiben and xiangxi; only the first row by id is used.
  const TContentRows rows = FDb->Select(
      u"SELECT a.id, a.title, a.pinyin, b.jiben, b.xiangxi FROM ciInfo a INNER JOIN ciInfo_Data b "
      "ON a.id = b.id WHERE a.title = ? ORDER BY a.id LIMIT 1"_s,
      {AWord});
  if (rows.empty()) return NotFound(kCi, AWord);
  const TContentRow& row = rows.front();
  QStringList seen;
  const QString chars = HeadwordCharLinks(AWord, &seen);
  const QString tabs =
      u"<div class=\"content_head\">"_s +
      ScriptLink(AWord + u"的基本解释"_s, u"DoViewCiTitle('"_s + Js(AWord) + u"')"_s, u"基本解释"_s, u"cheadat"_s) +
      ScriptLink(AWord + u"的详细解释"_s, u"DoViewCiXiangxi('"_s + Js(AWord) + u"')"_s, u"详细解释"_s) + u"</div>"_s;
  // xiangxi goes through FillShengciLink as the body. When that gives nothing, jiben is shown in a
  // box_content div; when both are empty, a fixed sentence is shown.
  QString body = FillShengciLink(row.at(4).toString(), row.at(0).toString(), row.at(1).toString(), kEntryCi);
  if (body.isEmpty() && !row.at(3).toString().isEmpty())
    body = u"<div class=\"box_content\">"_s + row.at(3).toString() + u"</div>"_s;
  if (body.isEmpty()) body = u"<div class=\"box_content\"><p>这个词语还没有解释。</p></div>"_s;
  // The first linked character, or empty text when the word has none, drives the first two find
  // links.
  const QString first = seen.value(0);
  const QString find = u"<p class=\"sv_find\">"_s +
                       CallLink(u"以“"_s + first + u"”开头的词语"_s, u"DoViewCiFirst('"_s + Js(first) + u"')"_s) +
                       u"　"_s +
                       CallLink(u"包含“"_s + first + u"”的词语"_s,
                                u"DoViewCiIncludePic('"_s + Js(CodeValueOf(first)) + u"')"_s) +
                       u"　"_s +
                       CallLink(u"首字读 "_s + row.at(2).toString() + u" 的词语"_s,
                                u"DoViewCipinyin('"_s + Js(row.at(2).toString()) + u"')"_s) +
                       u"</p>"_s;
  // The outer box is written by hand, and its closing div comes after the body, because the body
  // brings its own box_content div.
  const QString page = Head(AWord) +
                       u"<div class=\"box\"><div class=\"box_head\"><div class=\"box_title\"><h2>词语 <b>"_s +
                       Esc(AWord) + u"</b></h2></div><div class=\"box_more\">"_s + chars +
                       u"</div><div style=\"clear:both\"></div></div>"_s + TypedNote(ATyped, AWord) + tabs + body +
                       u"</div>"_s + Box(u"查找更多"_s, QString(), Detail(find)) + kTail;
  return HtmlResponse(page);
}

TServerResponse TContentService::CyEntry(const QString& AIdiom, const QString& ATyped) {
  // Columns are id, title, pinyin, jieshi and xiangguan; only the first row by id is used.
  const TContentRows rows = FDb->Select(
      u"SELECT a.id, a.title, a.pinyin, b.jieshi, b.xiangguan FROM chengyuInfo a INNER JOIN "
      "chengyuInfo_Data b ON a.id = b.id WHERE a.title = ? ORDER BY a.id LIMIT 1"_s,
      {AIdiom});
  if (rows.empty()) return NotFound(kCy, AIdiom);
  const TContentRow& row = rows.front();
  QStringList seen;
  const QString chars = HeadwordCharLinks(AIdiom, &seen);
  const QString tabs = u"<div class=\"content_head\">"_s +
                       ScriptLink(AIdiom + u"的解释"_s, u"DoViewChengyuJieshi('"_s + Js(AIdiom) + u"')"_s,
                                  u"成语解释"_s, u"cheadat"_s) +
                       u"</div>"_s;
  QString body = FillShengciLink(row.at(3).toString(), row.at(0).toString(), row.at(1).toString(), kEntryChengyu);
  if (body.isEmpty()) body = u"<div class=\"box_content\"><p>这条成语还没有解释。</p></div>"_s;
  QString related;
  // xiangguan is a '|'-separated list of related idioms. Each entry is trimmed, and the idiom
  // itself is left out.
  for (const QString& title : row.at(4).toString().split(u'|', Qt::SkipEmptyParts))
    if (title.trimmed() != AIdiom) related += Li(CyLink(title.trimmed()));
  const QString first = seen.value(0);
  const QString find = u"<p class=\"sv_find\">"_s +
                       CallLink(u"包含“"_s + first + u"”的成语"_s,
                                u"DoViewCyIncludePic('"_s + Js(CodeValueOf(first)) + u"')"_s) +
                       u"　"_s +
                       CallLink(u"首字读 "_s + row.at(2).toString() + u" 的成语"_s,
                                u"DoViewChengyuPinyin('"_s + Js(row.at(2).toString()) + u"')"_s) +
                       u"</p>"_s;
  const QString page =
      Head(AIdiom) + u"<div class=\"box\"><div class=\"box_head\"><div class=\"box_title\"><h2>成语 <b>"_s +
      Esc(AIdiom) + u"</b></h2></div><div class=\"box_more\">"_s + chars +
      u"</div><div style=\"clear:both\"></div></div>"_s + TypedNote(ATyped, AIdiom) + tabs + body + u"</div>"_s +
      (related.isEmpty() ? QString() : Box(u"相关成语"_s, QString(), WordGrid(related, true))) +
      Box(u"查找更多"_s, QString(), Detail(find)) + kTail;
  return HtmlResponse(page);
}

// Words and idioms are looked up, shown and listed by code value the same way; only the
// table, the noun and the entry page differ.
TServerResponse TContentService::EntryOf(bool AIdiom, const QString& AText, const QString& ATyped) {
  return AIdiom ? CyEntry(AText, ATyped) : CiEntry(AText, ATyped);
}

// Tries, in order: the exact entry, then the entry of the simplified text with the typed text
// noted, then a paged list of titles containing the text (its simplified form when there is one),
// and finally the not-found page. A page parameter skips both entry tries, so that list pages stay
// lists.
TServerResponse TContentService::LookupPage(const TServerRequest& ARequest, bool AIdiom) {
  const QString noun = AIdiom ? u"成语"_s : u"词语"_s;
  const int kind = AIdiom ? kCy : kCi;
  const QString q = TrimmedQuery(ARequest.Param(u"q"_s));
  if (q.isEmpty()) return ErrorResponse(Head(u"请求有误"_s), 400, u"请输入要查的"_s + noun + u"。"_s);
  // Text longer than 40 UTF-16 units cannot be an entry, so it goes straight to the not-found page
  // without running these queries.
  if (q.size() > kLongestSearch) return NotFound(kind, q);
  const QString table = AIdiom ? u"chengyuInfo"_s : u"ciInfo"_s;
  const auto isEntry = [&](const QString& ATitle) {
    return !FDb->Select(u"SELECT id FROM "_s + table + u" WHERE title = ? LIMIT 1"_s, {ATitle}).empty();
  };
  if (!ARequest.HasParam(u"page"_s) && isEntry(q)) return EntryOf(AIdiom, q);
  // Traditional text: the simplified entry, or the simplified text's list.
  const QString simplified = SimplifiedLookup(Reader(*FDb), AIdiom ? kEntryChengyu : kEntryCi, q);
  const QString text = simplified.isEmpty() ? q : simplified;
  if (!simplified.isEmpty() && !ARequest.HasParam(u"page"_s) && isEntry(simplified))
    return EntryOf(AIdiom, simplified, q);
  const std::optional<TServerResponse> list =
      WordList(ARequest, u"包含<b>"_s + Shown(text) + u"</b>的"_s + noun, u"instr(a.title, ?) > 0"_s, {text}, AIdiom);
  return list ? *list : NotFound(kind, q);
}

TServerResponse TContentService::ShowPage(const TServerRequest& ARequest, bool AIdiom) {
  const QString q = TrimmedQuery(ARequest.Param(u"q"_s));
  if (q.isEmpty())
    return ErrorResponse(Head(u"请求有误"_s), 400, u"请给出要查的"_s + (AIdiom ? u"成语"_s : u"词语"_s) + u"。"_s);
  // No search and no simplification: the exact title, or the not-found page.
  return EntryOf(AIdiom, q);
}

TServerResponse TContentService::BaohanPage(const TServerRequest& ARequest, bool AIdiom) {
  // The unicode parameter names one character. Titles containing it are listed, or the not-found
  // page is shown when there are none.
  const QString ch = CharOfCodeValue(ARequest.Param(u"unicode"_s));
  if (ch.isEmpty())
    return ErrorResponse(Head(u"请求有误"_s), 400, u"统一码应是 4 到 6 位十六进制数，例如 597D。"_s);
  const std::optional<TServerResponse> list =
      WordList(ARequest, u"包含<b>"_s + Esc(ch) + u"</b>的"_s + (AIdiom ? u"成语"_s : u"词语"_s),
               u"instr(a.title, ?) > 0"_s, {ch}, AIdiom);
  return list ? *list : NotFound(AIdiom ? kCy : kCi, ch);
}

TServerResponse TContentService::CiPage(const TServerRequest& ARequest) { return LookupPage(ARequest, false); }
TServerResponse TContentService::CiShowPage(const TServerRequest& ARequest) { return ShowPage(ARequest, false); }
TServerResponse TContentService::CiBaohanPage(const TServerRequest& ARequest) { return BaohanPage(ARequest, false); }
TServerResponse TContentService::ChengyuPage(const TServerRequest& ARequest) { return LookupPage(ARequest, true); }
TServerResponse TContentService::CyShowPage(const TServerRequest& ARequest) { return ShowPage(ARequest, true); }
TServerResponse TContentService::CyBaohanPage(const TServerRequest& ARequest) { return BaohanPage(ARequest, true); }

TServerResponse TContentService::IndexCiShowPage(const TServerRequest& ARequest) {
  const QString q = TrimmedQuery(ARequest.Param(u"q"_s));
  if (q.isEmpty()) return ErrorResponse(Head(u"请求有误"_s), 400, u"请给出词语的第一个字。"_s);
  if (q.size() > kLongestSearch) return NotFound(kCi, q);
  // ?1 appears twice, so the single parameter supplies both the length and the prefix compared; q
  // = 好 matches titles whose first character is 好.
  const std::optional<TServerResponse> list = WordList(ARequest, u"以<b>"_s + Shown(q) + u"</b>开头的词语"_s,
                                  u"substr(a.title, 1, length(?1)) = ?1"_s, {q}, false);
  return list ? *list : NotFound(kCi, q);
}

// ---- Nothing found ---------------------------------------------------------------------------

QStringList TContentService::KeysOf(const QString& AChar) {
  QStringList keys;
  // The distinct pinyin of all the character's rows, in id order.
  for (const TContentRow& r : FDb->Select(u"SELECT pinyin FROM ziInfo WHERE title = ? ORDER BY id"_s, {AChar}))
    if (!keys.contains(r.at(0).toString())) keys << r.at(0).toString();
  return keys;
}

// Only words and idioms of 2 to 12 code points are matched; characters get nothing, and so does
// any text containing a character with no reading. Candidates have the same length and a stored
// pinyin equal to one of the first character's readings. A candidate is kept when its toneless
// syllables match, place by place, a reading of the character in that place.
QStringList TContentService::SamePinyin(int AKind, const QString& AText) {
  QStringList found;
  const QList<uint> chars = AText.toUcs4();
  if (AKind == kZi || chars.size() < 2 || chars.size() > 12) return found;
  // Each character's readings; the entry's pinyin must use one of them in every place.
  std::vector<QStringList> keys;
  for (uint cp : chars) {
    const char32_t value = cp;
    keys.push_back(KeysOf(QString::fromUcs4(&value, 1)));
    if (keys.back().isEmpty()) return found;
  }
  const QString sql =
      AKind == kCi
          ? u"SELECT a.title, '', b.jiben FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
            "WHERE a.pinyin = ? AND length(a.title) = ? ORDER BY a.id LIMIT 3000"_s
          : u"SELECT a.title, b.jieshi, '' FROM chengyuInfo a INNER JOIN chengyuInfo_Data b ON a.id = b.id "
            "WHERE a.pinyin = ? AND length(a.title) = ? ORDER BY a.id LIMIT 3000"_s;
  for (const QString& key : keys.front()) {
    for (const TContentRow& r : FDb->Select(sql, {key, qlonglong(chars.size())})) {
      const QString title = r.at(0).toString();
      if (title == AText || found.contains(title)) continue;
      // For idioms the headword pinyin comes from jieshi (column 1). For words that column is
      // empty, so the first paragraph of jiben (column 2), without tags, is used instead.
      QString pinyin = HeadwordPinyin(r.at(1).toString());
      if (pinyin.isEmpty()) pinyin = StripTags(FirstParagraph(r.at(2).toString()));
      const QStringList syllables = TonelessSyllables(pinyin);
      if (syllables.size() != static_cast<qsizetype>(keys.size())) continue;
      bool same = true;
      for (size_t i = 0; i < keys.size() && same; ++i) same = keys[i].contains(syllables.at(qsizetype(i)));
      if (same) found << title;
      // Stops at 30 matches; each reading of the first character scans at most 3000 candidates.
      if (found.size() >= 30) return found;
    }
  }
  return found;
}

TServerResponse TContentService::NotFound(int AKind, const QString& AText) {
  const QString noun = AKind == kZi ? u"汉字"_s : AKind == kCi ? u"词语"_s : u"成语"_s;
  QString body = u"<p class=\"sv_message\">对不起，词典里没有找到"_s + noun + u"“"_s + Shown(AText) +
                 u"”。</p>"_s;
  QString suggestions;
  const auto section = [&](const QString& AHeading, const QString& AItems, bool AChars) {
    if (AItems.isEmpty()) return;
    suggestions += u"<h3>"_s + AHeading + u"</h3>"_s + (AChars ? CharGrid(AItems) : WordGrid(AItems, false));
  };
  // No suggestions are searched for empty text or for text over 40 UTF-16 units.
  if (!AText.isEmpty() && AText.size() <= kLongestSearch) {
    if (IsLatinPinyin(AText)) {
      QString key = AText.toLower();
      key.replace(u'ü', u'v');
      QString links;
      for (const TContentRow& r :
           FDb->Select(u"SELECT title FROM ziInfo WHERE pinyin = ? AND title <> '' ORDER BY id LIMIT 60"_s, {key}))
        links += ZiLink(r.at(0).toString());
      section(u"拼音是“"_s + Esc(key) + u"”的汉字"_s, links, true);
    }
    QString words;
    for (const TContentRow& r : FDb->Select(
             u"SELECT title FROM ciInfo WHERE instr(title, ?) > 0 ORDER BY id LIMIT 30"_s, {AText}))
      words += Li(CiLink(r.at(0).toString()));
    section(u"包含“"_s + Shown(AText) + u"”的词语"_s, words, false);
    QString idioms;
    for (const TContentRow& r : FDb->Select(
             u"SELECT title FROM chengyuInfo WHERE instr(title, ?) > 0 ORDER BY id LIMIT 20"_s, {AText}))
      idioms += Li(CyLink(r.at(0).toString()));
    section(u"包含“"_s + Shown(AText) + u"”的成语"_s, idioms, false);
    QString same;
    for (const QString& title : SamePinyin(AKind, AText)) same += Li(EntryLink(AKind, title));
    section(u"读音相同的"_s + noun, same, false);
  }
  // Each section that found nothing was left out, so empty suggestions mean that no section found
  // anything.
  if (suggestions.isEmpty())
    body += u"<p>也没有找到相近的条目。请检查输入，或者按拼音字母、笔画查找。</p>"_s;
  else
    body += u"<p>下面这些也许是您要找的：</p>"_s + suggestions;
  return HtmlResponse(Head(u"没有找到"_s) +
                      Box(u"没有找到<b>"_s + Shown(AText) + u"</b>"_s, QString(), Detail(body + StartLinks())) +
                      kTail);
}
