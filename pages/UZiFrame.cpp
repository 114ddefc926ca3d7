/*
 * Builds the character pages (basic, detailed, Kangxi and pinyin) and keeps the character view
 * history, following the same pattern as the word controller. Each view queries TZiDAL, joins
 * fixed markup with escaped values and blocks in LoadPageIntoBrowser. ViewJibenChar is the only
 * view that adds to the history, and it does so before finishing the page. ViewDetailPage serves
 * both the detailed and the Kangxi page; the Kangxi form marks no tab and leaves out the stroke
 * block and the explanation. Stored explanation fields go through RewriteEntryHtml, preceded by a
 * stroke-order block when the title is non-empty.
 */
#include "UZiFrame.h"

#include <QFileInfo>

#include "AppLayout.h"
#include "BusyCursor.h"
#include "ContentUrl.h"
#include "ExternalContainer.h"
#include "Regex.h"
#include "StrokeOrder.h"
#include "SystemCtrl.h"
#include "UMervoliteData.h"
#include "UPageCommon.h"
#include "UPinyinPage.h"
#include "ViewHistoryRule.h"
#include "WebBrowser.h"

namespace {

// Character version of the no-result block, with the heading and the closing text written out in
// full; EntryHead(false) must come before it.
QString NoResultPieces(const QString& AChar) {
  return QStringLiteral(
             " <div class=\"box\"> <div class=\"box_head\">  <div class=\"box_title\">") +
         FormatPiece(QStringLiteral("<h2>汉字是<b>%s</b></h2></div>"), {EscapeHtmlText(AChar)}) +
         QStringLiteral(
             "<div class=\"box_more\"><a href=\"#\"></a></div> <div "
             "style=\"clear:both\"></div>") +
         QStringLiteral(" </div> <div class=\"box_content\"> <ul class=\"common2w\">") +
         QStringLiteral(" <h2><b>对不起，没有搜索到相关内容</b></h2>") +
         QStringLiteral(" <div style=\"clear:both;\"></div>  </ul>") +
         QStringLiteral("<div style=\"border-top:2px solid #E3F1FF;\"></div>") +
         QStringLiteral(" </div>  </div></body></html>");
}

// The title attribute, the script argument and the link text each get their own escaping; this
// piece opens the box_more div, which the fixed piece after IdiomsLink closes.
QString WordsLink(const QString& AChar) {
  return FormatPiece(
      QStringLiteral("<div class=\"box_more\"><a title=\"%s的词语\"  href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewCiInclude('%s')\">【%s的词语】</a> "),
      {EscapeHtmlAttr(AChar), EscapeJsStringAttr(AChar), EscapeHtmlText(AChar)});
}

QString IdiomsLink(const QString& AChar) {
  return FormatPiece(
      QStringLiteral("<a title=\"%s的成语\" href=\"javascript:void(0);\" "
                     "onclick=\"window.external.DoViewChengyuInclude('%s')\">【%s的成语】</a>"),
      {EscapeHtmlAttr(AChar), EscapeJsStringAttr(AChar), EscapeHtmlText(AChar)});
}

// A tab piece with the title twice: once in the title attribute, once as the script argument.
QString Tab(const QString& APiece, const QString& ATitle) {
  return FormatPiece(APiece, {EscapeHtmlAttr(ATitle), EscapeJsStringAttr(ATitle)});
}

const QString kBodyStart = QStringLiteral("</div> <div class = \" article_detail \" >");
const QString kPageEnd = QStringLiteral("</DIV> </DIV>\t</BODY> </HTML>");
// The marked variants carry class cheadat, which flags the tab of the page being shown.
const QString kBasicTabMarked = QStringLiteral(
    "<a title=\"%s的基本解释\" class=\"cheadat\" href=\"javascript:void(0);\" "
    "onclick=\"window.external.DoViewZiTitle('%s')\">基本解释</a>");
const QString kBasicTab = QStringLiteral(
    "<a title=\"%s的基本解释\"href=\"javascript:void(0);\" "
    "onclick=\"window.external.DoViewZiTitle('%s')\">基本解释</a>");
const QString kDetailTab = QStringLiteral(
    " <a title=\"%s的详细解释\" href=\"javascript:void(0);\" "
    "onclick=\"window.external.DoViewZiXiangxi('%s')\">详细解释</a>\t");
const QString kDetailTabMarked = QStringLiteral(
    " <a title=\"%s的详细解释\"  class=\"cheadat\" href=\"javascript:void(0);\" "
    "onclick=\"window.external.DoViewZiXiangxi('%s')\">详细解释</a>\t");
// Unlike kDetailTabMarked, it has no cheadat class, so on the Kangxi page no tab is marked.
const QString kDetailTabKangxi = QStringLiteral(
    " <a title=\"%s的详细解释\"  href=\"javascript:void(0);\" "
    "onclick=\"window.external.DoViewZiXiangxi('%s')\">详细解释</a>\t");

// The detailed and Kangxi pages up to their unmarked basic tab.
QString DetailPageStart(const QString& AChar, const QString& ANamesLink, const QString& ATitle) {
  return EntryHead(true) + QStringLiteral("   <div class=\"box_head\"><div class=\"box_title\">") +
         FormatPiece(QStringLiteral("\t<h2><b>%s</b></h2>"), {EscapeHtmlText(AChar)}) +
         ANamesLink + WordsLink(AChar) + IdiomsLink(AChar) +
         QStringLiteral("\t\t</div>        </div>") + QStringLiteral(" <div class=\"box_content\">") +
         QStringLiteral(" <div class=\"content_head\">") + Tab(kBasicTab, ATitle);
}

}  // namespace

TZiFrame::TZiFrame(QWidget* APanel, QListWidget* AlvHistory, TWebBrowser* Awb,
                   TSqlConnection& ACon)
    : FPnlzi(APanel),
      FlvHistory(AlvHistory),
      Fwb(Awb),
      FCon(ACon) {
  // Built the same way as TCiFrame's constructor: query object, host site, then the history store
  // loaded only if the user database exists.
  FZiDAL = std::make_unique<TZiDAL>(FCon);
  // The host site attaches itself to the browser before any page can ask for window.external.
  FwbControl = std::make_unique<TExternalContainer>(Fwb);
  FHistory = std::make_unique<TZiHistory>();
  const QString db = UserDbFileName();
  if (QFileInfo::exists(db)) FHistory->LoadFromFile(db);
  FHistory->ShowItms(FlvHistory);
}

TZiFrame::~TZiFrame() {
  FHistory.reset();
  FwbControl.reset();
  FZiDAL.reset();
}

// The previous query object is freed here, so rows from lists it returned must not be used
// afterwards.
void TZiFrame::SetZiDAL(std::unique_ptr<TZiDAL> AValue) { FZiDAL = std::move(AValue); }

void TZiFrame::AddViewHistory(std::unique_ptr<TZiDict> AItem) {
  ViewHistoryRule::Offer(*FHistory, std::move(AItem), FlvHistory);
}

void TZiFrame::AddViewHistory(const QString& AChar) {
  auto item = std::make_unique<TZiDict>();
  item->SetTitle(AChar);
  // The check is on the stored Title, so an empty AChar is never offered.
  if (!item->Title().isEmpty()) AddViewHistory(std::move(item));
}

void TZiFrame::AddViewHistory(const QString& AChar, const QString& AMD5) {
  auto item = std::make_unique<TZiDict>();
  item->SetTitle(AChar);
  // AMD5 is stored through SetUnicode alongside the title.
  item->SetUnicode(AMD5);
  if (!item->Title().isEmpty()) AddViewHistory(std::move(item));
}

void TZiFrame::ClearViewHistory() {
  FHistory->Clear();
  FHistory->SaveFile();
  FHistory->ShowItms(FlvHistory);
  FHistory->Vacuum();
}

QString TZiFrame::NoResultPage(const QString& AChar) const {
  // Uses the head without the box div because NoResultPieces opens its own box.
  return EntryHead(false) + NoResultPieces(AChar);
}

QString TZiFrame::NamesLink(const QString& AChar) const {
  // The partner address, when set, takes precedence over the per-character link; the piece ends
  // with </div>, closing the title div.
  const QString link =
      FNamesPartnerUrl.isEmpty() ? ContentNamesLink(AChar) : ContentGoUrl(FNamesPartnerUrl);
  return QStringLiteral("\t<a target=\"_blank\" href=\"") + EscapeHtmlAttr(link) +
         QStringLiteral(
             "\"><b style=\"color:red ; font-size:12px; font-weight:normal;\">[查看该字在姓名中的意义 "
             "]</b></a>   </div>");
}

QString TZiFrame::StrokeBlock(const QString& ATitle) {
  // An empty title (a character stored only as a picture) gets no stroke-order block and no
  // stroke-data query.
  if (ATitle.isEmpty()) return {};
  return StrokeOrderBlock(ATitle, FZiDAL->StrokeData(ATitle),
                          DataFileUrl(QString::fromUtf16(kStrokeScriptPath)));
}

void TZiFrame::ViewJibenChar(const QString& AChar) { ViewJibenChar(AChar, QString()); }

void TZiFrame::ViewJibenChar(const QString& AChar, const QString& ATyped) {
  // The busy cursor lasts until the page has loaded, because the load happens inside this scope.
  TBusyCursor busy;
  const std::unique_ptr<TZiDictList> list = FZiDAL->SearchTitle(AChar);
  QString page;
  if (list->Count() == 0) {
    page = NoResultPage(AChar);
  } else {
    const TZiDict& first = *list->Items(0);
    auto copy = std::make_unique<TZiDict>();
    // The history takes ownership of a copy while the original row stays in the list for the page
    // body.
    copy->Assign(first);
    // Read before the copy is moved into the history.
    const QString title = copy->Title();
    const QString picUrl = copy->Pic_Url();
    const bool hasXiangxi = !copy->Xiangxi().isEmpty();
    page = EntryHead(true) + QStringLiteral("   <div class=\"box_head\"><div class=\"box_title\">");
    // An empty title means the character exists only as a picture: the heading shows the image,
    // with no word or idiom links and no detailed tab.
    if (!title.isEmpty()) {
      // The entry is added to the history before the page loads.
      AddViewHistory(std::move(copy));
      page += FormatPiece(QStringLiteral("\t<h2><b>%s</b></h2>"), {EscapeHtmlText(AChar)}) +
              NamesLink(AChar) + WordsLink(AChar) + IdiomsLink(AChar) +
              QStringLiteral("\t\t</div>        </div>") +
              QStringLiteral(" <div class=\"box_content\">") +
              QStringLiteral(" <div class=\"content_head\">") + Tab(kBasicTabMarked, title);
      if (hasXiangxi) page += Tab(kDetailTab, title);
    } else {
      page += FormatPiece(
                  QStringLiteral(
                      "\t<h2><b><img width=\"25\" height=\"25\" border=\"0\" src=\"%s\"></b></h2>"),
                  {PictureSrc(picUrl)}) +
              NamesLink(AChar) + QStringLiteral("       </div>") +
              QStringLiteral(" <div class=\"box_content\">") +
              QStringLiteral(" <div class=\"content_head\">") + Tab(kBasicTabMarked, title);
    }
    // The body reads from first, which the list still owns, because copy may already have moved.
    page += kBodyStart + TypedFormNote(ATyped, AChar) + StrokeBlock(title) +
            RewriteEntryHtml(first.Jiben(), QString::number(first.ID()), first.Title(),
                             first.Pinyin()) +
            kPageEnd;
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}

void TZiFrame::ViewXiangxiChar(const QString& AChar) { ViewDetailPage(AChar, false); }

void TZiFrame::ViewKangxiChar(const QString& AChar) { ViewDetailPage(AChar, true); }

void TZiFrame::ViewDetailPage(const QString& AChar, bool AKangxi) {
  const std::unique_ptr<TZiDictList> list = FZiDAL->SearchTitle(AChar);
  QString page;
  if (list->Count() == 0) {
    page = NoResultPage(AChar);
  } else {
    // Only the first matching row is shown.
    const TZiDict& row = *list->Items(0);
    page = DetailPageStart(AChar, NamesLink(AChar), row.Title());
    // The detailed tab appears only when the row has a detailed explanation, and the Kangxi page
    // uses the unmarked variant.
    if (!row.Xiangxi().isEmpty()) page += Tab(AKangxi ? kDetailTabKangxi : kDetailTabMarked, row.Title());
    page += kBodyStart;
    // The Kangxi page ends right after kBodyStart, with no stroke block and no explanation.
    if (!AKangxi)
      page += StrokeBlock(row.Title()) + RewriteEntryHtml(row.Xiangxi(), QString::number(row.ID()), row.Title(), row.Pinyin());
    page += kPageEnd;
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}

void TZiFrame::ViewPinyin(const QString& APinyin) {
  // Checked before any query, so a missing SetPinyinDAL raises EMervoliteError instead of
  // dereferencing null.
  if (!FPinyinDAL) throw EMervoliteError(QStringLiteral("TZiFrame: PinyinDAL is not set"));
  // For "ma" the panel lists every syllable beginning with "m"; an empty APinyin gives an empty
  // initial.
  const QString initial = APinyin.left(1);
  const std::unique_ptr<TZiDictList> chars = FZiDAL->PinyinIndex(APinyin);
  const std::unique_ptr<TPinyinList> syllables = FPinyinDAL->PinyinsIndex(initial);

  QString page = ListHead(QStringLiteral("无标题文档")) + SyllablePanelStart(initial);
  for (int i = 0; i < syllables->Count(); ++i) {
    page += ScriptLink3(QStringLiteral("  <a title=\"%s\" href=\"javascript:void(0);\" "
                                       "onclick=\"window.external.DoViewZiPinyins('%s')\">%s</a>  "),
                        syllables->Items(i)->Pinyin());
  }
  page += QStringLiteral("  <div style=\"clear: both;\"></div>") + QStringLiteral("        </div>") +
          QStringLiteral("</div>") + QStringLiteral("\t</div>") + QStringLiteral("    </div>") +
          QStringLiteral("</div>");

  // The heading ends with </div> to close the title div in both branches below.
  const QString heading = FormatPiece(QStringLiteral("<h2>拼音是<b>%s</b>的汉字</h2></div>"),
                                       {EscapeHtmlText(APinyin)});
  if (chars->Count() == 0) {
    page += QStringLiteral(" <div class=\"box\"> <div class=\"box_head\"> <div class=\"box_title\">") +
            heading +
            QStringLiteral(
                " <div class=\"box_more\"><a href=\"#\"></a></div>  <div style=\"clear:both\"></div>  "
                "</div>") +
            QStringLiteral(
                "  <div class=\"box_content\">   <ul class=\"common2w\"> "
                "<h2><b>对不起，没有搜索到相关内容</b></h2>") +
            QStringLiteral(
                "  <div style=\"clear:both;\"></div> </ul> <div style=\"border-top:2px solid "
                "#E3F1FF;\"></div>") +
            QStringLiteral("  </div>   </div></body></html>");
  } else {
    page += QStringLiteral("    <div class=\"box\"><a name=\"a\"></a>   <div class=\"box_head\">") +
            QStringLiteral("<div class=\"box_title\">") + heading +
            QStringLiteral("<div class=\"box_more\"></div>") +
            QStringLiteral("      <div style=\"clear:both\"></div>") + QStringLiteral("      </div>") +
            QStringLiteral("    <div class=\"box_content\">") +
            QStringLiteral(
                "            <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">");
    for (int i = 0; i < chars->Count(); ++i) {
      const TZiDict& zi = *chars->Items(i);
      // Characters with a title are shown as text; the others are shown as their picture, with an
      // empty title attribute and an empty script argument.
      if (!zi.Title().isEmpty())
        page += FormatPiece(
            QStringLiteral("<a title=\"%s\" href=\"javascript:void(0);\" "
                           "onclick=\"window.external.DoViewZiTitle('%s')\"  >%s</a>"),
            {EscapeHtmlAttr(zi.Title()), EscapeJsStringAttr(zi.Title()), EscapeHtmlText(zi.Title())});
      else
        page += FormatPiece(
            QStringLiteral("<a title=\"\"  href=\"javascript:void(0);\" "
                           "onclick=\"window.external.DoViewZiTitle('%s')\" ><img height=\"25\" "
                           "border=\"0\" width=\"25\" src=\"%s\"></a>"),
            {EscapeJsStringAttr(zi.Title()), PictureSrc(zi.Pic_Url())});
    }
    // Closes the character run, the content div and the box, then ends the document.
    page += QStringLiteral("<div style=\"clear: both;\"></div>") +
            QStringLiteral("  </div>     </div>    </div> </body></html>");
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}

