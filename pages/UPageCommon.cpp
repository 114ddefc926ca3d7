/*
 * Supplies the page pieces that the page controllers share: Data-folder addresses, the two
 * document heads, the no-result block, the rewrite of stored entry HTML and the blocking page
 * load. Each function returns a fresh QString built from fixed markup and escaped values. The only
 * state is held in function statics: the two compiled patterns in RewriteEntryHtml and the
 * one-time flag in ReportSaveFailure.
 */
#include "UPageCommon.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "Regex.h"
#include "Dialogs.h"
#include "SystemCtrl.h"
#include "ViewHistoryRule.h"
#include "WebBrowser.h"

namespace {

// Both heads begin with this doctype and the XHTML root; ListHead puts a space between them,
// EntryHead does not.
const QString kDocType = QStringLiteral(
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
const QString kHtmlStart = QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");

}  // namespace

QString DataFileUrl(const QString& ARelative) {
  // Stored paths come from a Windows product and may use backslashes between their parts;
  // the application directory is used exactly as it is.
  QString relative = ARelative;
  // For example, "\css\soft.css" becomes "/css/soft.css", and the loop then strips the leading
  // slash, so it resolves the same as "css/soft.css".
  relative.replace(u'\\', u'/');
  while (relative.startsWith(u'/')) relative.remove(0, 1);
  // Data/ is appended directly, so GetAppDir must end with a separator; FullyEncoded
  // percent-encodes spaces and non-ASCII characters in the path.
  return QUrl::fromLocalFile(GetAppDir() + QStringLiteral("Data/") + relative)
      .toString(QUrl::FullyEncoded);
}

// The URL is escaped once more for the attribute, where a raw & would start an entity.
QString StylesheetHref() { return EscapeHtmlAttr(DataFileUrl(QStringLiteral("css/soft.css"))); }

QString PictureSrc(const QString& APicUrl) { return EscapeHtmlAttr(DataFileUrl(APicUrl)); }

QString StylesheetLink() {
  return FormatPiece(QStringLiteral("<link type=\"text/css\" rel=\"stylesheet\" href=\"%s\" >"),
                     {StylesheetHref()});
}

QString EntryHead(bool AFound) {
  QString head = kDocType + kHtmlStart +
                 QStringLiteral(
                     " <head> <meta http-equiv=\"Content-Type\" content=\"text/html; "
                     "charset=utf-8\" />") +
                 StylesheetLink() + QStringLiteral("<title>无标题文档</title>");
  // Found pages open the box div here; the no-result page of the character controller opens its
  // own box.
  if (AFound)
    head += QStringLiteral(
        "<style type=\"text/css\"> </style> </head> <body> <div class=\"box\">");
  else
    head += QStringLiteral("<style type=\"text/css\"> </style> </head> <body> ");
  return head;
}

// APageTitle goes in unescaped.
QString ListHead(const QString& APageTitle) {
  return kDocType + u' ' + kHtmlStart +
         QStringLiteral(
             "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" "
             "/><title>") +
         APageTitle + QStringLiteral("</title>") + StylesheetLink() +
         QStringLiteral("</head>") + QStringLiteral("<body>");
}

// Closes the list, the content div and the box opened by NoResultBlock, then ends the document.
QString NoResultTail() {
  return QStringLiteral(
             " <h2><b>对不起，没有搜索到相关内容</b></h2> <div style=\"clear:both;\"></div> "
             "</ul>") +
         QStringLiteral("<div style=\"border-top:2px solid #E3F1FF;\"></div>") +
         QStringLiteral(" </div>  </div></body></html>");
}

QString NoResultBlock(const QString& AHeading) {
  return QStringLiteral("<div class=\"box\"> <div class=\"box_head\">  <div class=\"box_title\">") +
         AHeading +
         QStringLiteral(
             "<div class=\"box_more\"><a href=\"#\"></a></div> <div style=\"clear:both\"></div> "
             "</div>") +
         QStringLiteral(" <div class=\"box_content\"> <ul class=\"common2w\">") + NoResultTail();
}

void LoadPageIntoBrowser(TWebBrowser* AWb, const QByteArray& APage) {
  // The ticket identifies this load, so WaitForPage can tell it apart from a later load that
  // replaces it.
  const quint64 ticket = AWb->ShowPage(APage);
  AWb->WaitForPage(ticket, kPageLoadTimeoutMs);
}


QString SyllablePanelStart(const QString& AInitial) {
  return QStringLiteral("<div class=\"box\">") + QStringLiteral("    <div class=\"box_content\">") +
         QStringLiteral("         <div style=\"clear:both\">") +
         QStringLiteral("\t\t<div class=\"box_head\">") +
         FormatPiece(QStringLiteral("      <div class=\"box_title\"><h2>首字母是<b>%s</b>的拼音</h2></div>"),
                     {EscapeHtmlText(AInitial)}) +
         QStringLiteral("      </div>") + QStringLiteral("       <div class=\"article_detail\">") +
         QStringLiteral("         <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">");
}

QString RewriteEntryHtml(const QString& ASubject, const QString& AID, const QString& ATitle,
                         const QString& APinyin) {
  // Lazy match from src= to the first slash followed by non-word characters and "images": for
  // src="/images/a.gif" group 1 is the quote, which the replacement keeps.
  static const TRegex pictures(QStringLiteral("src=([\\w\\W]*?)/[\\W]*?images"));
  static const TRegex vocabularyLinks(
      QStringLiteral("<a href=([\\w\\W]*?) title='([\\w\\W]*?)' class=\"bwladd\">"));

  // Converted to UTF-8 once, because the patterns match on bytes.
  const QByteArray imagesDir = EscapeHtmlAttr(DataFileUrl(QStringLiteral("images"))).toUtf8();
  QByteArray html = pictures.ReplaceAll(ASubject.toUtf8(), [&imagesDir](const TRegexMatch& AMatch) {
    return QByteArrayLiteral("src=") + AMatch.Group(1) + imagesDir;
  });

  // Built once for every link on the page; it ends in title=' so each match's original title can
  // follow.
  const QByteArray call =
      (QStringLiteral("<a href=\"javascript:void(0);\" onclick=\"window.external.DoViewZiInclude(") +
       u'\'' + EscapeJsStringAttr(AID) + QStringLiteral("','") + EscapeJsStringAttr(ATitle) +
       QStringLiteral("','") + EscapeJsStringAttr(APinyin) + u'\'' + QStringLiteral(")\" title='"))
          .toUtf8();
  // The original href is dropped and group 2, the title, is kept as it stands inside the single
  // quotes.
  html = vocabularyLinks.ReplaceAll(html, [&call](const TRegexMatch& AMatch) {
    return call + AMatch.Group(2) + QByteArrayLiteral("' class=\"bwladd\">");
  });
  return QString::fromUtf8(html);
}

void ViewHistoryRule::ReportSaveFailure(const QString& AMessage) {
  static bool reported = false;
  // std::exchange sets the flag and returns its previous value, so only the first failure in the
  // process shows a box.
  if (std::exchange(reported, true)) return;
  // After the page has started loading, so the box does not hold the page back.
  QTimer::singleShot(0, QCoreApplication::instance(), [AMessage] {
    // AMessage is captured by value because the box appears after this function has returned.
    ShowMessageBox(QStringLiteral("浏览记录无法保存：%1").arg(AMessage),
                   QString::fromUtf16(Mervolite::kAppTitle), QMessageBox::Critical, QMessageBox::Ok);
  });
}
