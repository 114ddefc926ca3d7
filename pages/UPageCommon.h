#pragma once
// What the three page controllers share: the escaping functions (one per place a value can
// land), references to the Data folder of the application directory, the two document heads,
// the no-result block and LoadPageIntoBrowser.
//
// Pages are composed as one QString from fixed pieces and formatted pieces; every plain value
// goes through exactly one escaping function for the place where it lands, and stored HTML
// fields go in as they are. Free functions without state; UI thread (GetAppDir).

#include <QByteArray>
#include <QString>
#include <initializer_list>

#include "PageText.h"

class TWebBrowser;

// The syllable panel of the character and word pinyin pages, from its box up to the opening
// of the run of syllable links.
QString SyllablePanelStart(const QString& AInitial);

// file:// address of a file below the Data folder of the application directory, encoded as a
// URL (not yet escaped for an attribute). ARelative may use \ or / between its parts.
QString DataFileUrl(const QString& ARelative);
// Attribute-ready address of the stylesheet (Data/css/soft.css).
QString StylesheetHref();
// Attribute-ready address of a character picture (Data/ + APicUrl).
QString PictureSrc(const QString& APicUrl);

// `<link type="text/css" rel="stylesheet" href="..." >`
QString StylesheetLink();
// The head of character entry pages; AFound selects the form that opens the box div.
QString EntryHead(bool AFound);
// The head of every other page, with its (fixed, unescaped) page title.
QString ListHead(const QString& APageTitle);
// The no-result block of word and idiom pages; AHeading is the formatted heading piece that
// also closes the title div.
QString NoResultBlock(const QString& AHeading);
// Pieces 5 to 7 of the no-result block: the message, the border line and the page's end.
QString NoResultTail();

// A stored character field (basic or detailed explanation) made ready for a page: picture
// addresses "src=.../images" point into the Data folder, and each vocabulary link
// `<a href=... title='...' class="bwladd">` calls DoViewZiInclude with the row's AID, ATitle
// and APinyin (escaped for the script string in the attribute).
QString RewriteEntryHtml(const QString& ASubject, const QString& AID, const QString& ATitle,
                         const QString& APinyin);

// How long LoadPageIntoBrowser lets a page load before giving up quietly.
inline constexpr int kPageLoadTimeoutMs = 60000;

// Shows the page APage (UTF-8 HTML) in AWb and returns when it has loaded (or failed to),
// when a later load into AWb replaced it, or after kPageLoadTimeoutMs. Lets the event loop
// run meanwhile, user input included. Keeps the bytes as AWb->LastPage().
void LoadPageIntoBrowser(TWebBrowser* AWb, const QByteArray& APage);
