#pragma once
// Pieces of the content server's pages: escaping for each place a value lands, links that call
// the program through window.external, the boxes and grids of the dictionary look, and the
// responses. Pure functions, safe on any thread.

#include <QString>
#include <QVariant>

#include "HttpTypes.h"

namespace ContentHtml {

enum TKind { kZi = 1, kCi = 2, kCy = 3 };

// Element text, attribute value, JavaScript string inside an attribute.
QString Esc(const QString& AValue);
QString Attr(const QString& AValue);
QString Js(const QString& AValue);
// A request's text in element text: shortened, control characters made visible, escaped.
QString Shown(const QString& AValue);
// Trims blanks and control characters at both ends, as the program does for idioms.
QString TrimmedQuery(const QString& AValue);
int ToInt(const QVariant& AValue);

TServerResponse HtmlResponse(const QString& APage, int AStatus = 200, bool ACacheable = true);
// A whole error page (404, 400, 500) with a way back to the start pages; AHead from Head().
TServerResponse ErrorResponse(const QString& AHead, int AStatus, const QString& AMessage);

// A link that runs window.external.<ACall>; ATextHtml goes in as it is.
QString ScriptLink(const QString& ATitle, const QString& ACall, const QString& ATextHtml,
                   const QString& AClass = {});
QString ZiLink(const QString& AChar);
QString CiLink(const QString& AWord);
QString CyLink(const QString& AIdiom);
QString EntryLink(int AKind, const QString& ATitle);
// A syllable: the program's own syllable view of the kind.
QString PinyinLink(int AKind, const QString& ASyllable);
QString CallLink(const QString& ATitle, const QString& ACall);
// The start pages of the three dictionaries.
QString StartLinks();
// A relative address of another page of index.php, escaped for an attribute.
QString PageHref(const QString& AQuery);

QString Box(const QString& AHeading, const QString& AMore, const QString& ABody);
QString Detail(const QString& AHtml);
QString CharGrid(const QString& ALinks);
QString WordGrid(const QString& AItems, bool AIdioms);
QString Li(const QString& AHtml);
// The same blocks in two halves around a long body, so a long page is written into one string
// rather than copied again at every level. BoxOpen + body + kBoxClose is Box; GridOpen(kZi) +
// links + GridClose(kZi) is CharGrid, GridOpen(kCi or kCy) + items + GridClose is WordGrid.
QString BoxOpen(const QString& AHeading, const QString& AMore);
QString GridOpen(int AKind);
QString GridClose(int AKind);
// Appends the entry link of ATitle as a list item (a bare link for characters) to AOut.
void AppendEntryItem(QString& AOut, int AKind, const QString& ATitle);
extern const QString kBoxClose;
extern const QString kDetailOpen;
extern const QString kDetailClose;

extern const QString kTail;

}  // namespace ContentHtml
