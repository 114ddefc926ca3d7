/*
 * Builds the word pages as one HTML string each and hands the UTF-8 bytes to LoadPageIntoBrowser,
 * which returns only once the browser has the page. Links on these pages call back through
 * window.external, which the host site created in the constructor answers. Each view queries
 * TCiDAL, and ViewPinyin also queries the borrowed TPinyinDAL, which must be set first. The view
 * then joins fixed markup with values passed through the escaping helpers. The history store
 * changes only through AddViewHistory and ClearViewHistory.
 */
#include "UCiFrame.h"

#include <QFileInfo>

#include "AppLayout.h"
#include "EntryText.h"
#include "ExternalContainer.h"
#include "SystemCtrl.h"
#include "UMervoliteData.h"
#include "UPageCommon.h"
#include "UPinyinPage.h"
#include "ViewHistoryRule.h"
#include "WebBrowser.h"

namespace {

// Heading for the no-result block in both ViewSearchTitle and ViewXiangxi; %s takes the
// HTML-escaped text, and the trailing </div> closes the title div that NoResultBlock opens.
const QString kNoWordHeading = QStringLiteral("<h2>包含<b>%s</b>的词语</h2></div>");

}  // namespace

TCiFrame::TCiFrame(QWidget* APanel, QListWidget* AlvHistory, TWebBrowser* Awb,
                   TSqlConnection& ACon)
    : FPnlCi(APanel), FlvHistory(AlvHistory), Fwb(Awb), FCon(ACon) {
  FCiDAL = std::make_unique<TCiDAL>(FCon);
  // The host site attaches itself to the browser before any page can ask for window.external.
  FwbControl = std::make_unique<TExternalContainer>(Fwb);
  FHistory = std::make_unique<TCiHistory>();
  const QString db = UserDbFileName();
  // With no user database the store stays empty, and ShowItms still runs so the list matches the
  // store.
  if (QFileInfo::exists(db)) FHistory->LoadFromFile(db);
  FHistory->ShowItms(FlvHistory);
}

// The explicit resets fix the teardown order whatever the member declaration order becomes.
TCiFrame::~TCiFrame() {
  FHistory.reset();
  FwbControl.reset();
  FCiDAL.reset();
}

void TCiFrame::AddViewHistory(std::unique_ptr<TCiDict> AItem) {
  // Ownership of AItem moves into Offer, which decides whether it is stored and refreshes
  // FlvHistory.
  ViewHistoryRule::Offer(*FHistory, std::move(AItem), FlvHistory);
}

// Unlike TZiFrame::AddViewHistory, there is no empty-title check here.
void TCiFrame::AddViewHistory(const QString& AChar) {
  auto item = std::make_unique<TCiDict>();
  item->SetTitle(AChar);
  AddViewHistory(std::move(item));
}

// SaveFile writes the emptied store before Vacuum, so the compaction runs after the rows are
// already gone.
void TCiFrame::ClearViewHistory() {
  FHistory->Clear();
  FHistory->SaveFile();
  FHistory->ShowItms(FlvHistory);
  FHistory->Vacuum();
}

void TCiFrame::ViewSearchTitle(const QString& AChar) { ViewSearchTitle(AChar, QString()); }

void TCiFrame::ViewSearchTitle(const QString& AChar, const QString& ATyped) {
  const std::unique_ptr<TCiDictList> list = FCiDAL->SearchTitle2(AChar);
  QString page = ListHead(QStringLiteral("词解释")) + TypedFormNote(ATyped, AChar);
  if (list->Count() == 0) {
    page += NoResultBlock(FormatPiece(kNoWordHeading, {EscapeHtmlText(AChar)}));
  } else {
    page += QStringLiteral(
                "<div class=\"box\">     <div class=\"box_head\">      <div class=\"box_title\">") +
            FormatPiece(QStringLiteral("<h2>包含<b>%s</b>词语</h2></div>"), {EscapeHtmlText(AChar)}) +
            QStringLiteral(" <div class=\"box_more\"><a href=\"#\"></a></div>") +
            QStringLiteral(" <div style=\"clear:both\"></div>") + QStringLiteral(" </div>") +
            QStringLiteral(" <div class=\"box_content\">") + QStringLiteral(" <ul class=\"common2w\">");
    // The three %s are the title attribute, the DoViewCiXiangxi argument and the link text;
    // ScriptLink3 fills them from each row's Title.
    const QString item = QStringLiteral(
        "<li><a title=\"%s\" href=\"javascript:void(0);\" "
        "onclick=\"window.external.DoViewCiXiangxi('%s')\">%s</a></li>");
    for (int i = 0; i < list->Count(); ++i) page += ScriptLink3(item, list->Items(i)->Title());
    page += QStringLiteral(" <div style=\" Clear: both;\">") + QStringLiteral("</div></ul> ") +
            QStringLiteral("<div style=\"border-top:2px solid #E3F1FF;\">") +
            QStringLiteral(" </div> </div> </div>") + QStringLiteral("</body></html>");
  }
  // The event loop runs while this waits, so a click can start another view before this call
  // returns.
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}

void TCiFrame::ViewXiangxi(const QString& AChar) {
  // Only the first matching row is shown.
  const std::unique_ptr<TCiDictList> list = FCiDAL->SearchTitle(AChar);
  QString page = ListHead(QStringLiteral("词解释"));
  if (list->Count() == 0) {
    page += NoResultBlock(FormatPiece(kNoWordHeading, {EscapeHtmlText(AChar)}));
  } else {
    const TCiDict& row = *list->Items(0);
    // Escaped once for a single-quoted script string inside a double-quoted attribute, and shared
    // by both tabs.
    const QString arg = EscapeJsStringAttr(row.Title());
    page += QStringLiteral("<div class=\"box\">") + QStringLiteral("<div class=\"content_head\">");
    // The basic tab appears only when the row has a basic explanation, with the unfocus class
    // because this is the detailed page.
    if (!row.Jiben().isEmpty())
      page += FormatPiece(QStringLiteral("<a id=\"t_jiben\" class=\"unfocus\" href=\"javascript:void(0);\" "
                                         "onclick=\"window.external.DoViewCiTitle('%s')\">基本解释</a>"),
                          {arg});
    // The stored detailed text goes through FillShengciLink along with the row ID as text, the
    // title and kEntryCi.
    if (!row.Xiangxi().isEmpty())
      page += FormatPiece(QStringLiteral("<a id=\"t_xiangxi\" class=\"cheadat\" href=\"javascript:void(0);\" "
                                         "onclick=\"window.external.DoViewCiXiangxi('%s')\">详细解释</a>"),
                          {arg}) +
              QStringLiteral("</div>") + FillShengciLink(row.Xiangxi(), QString::number(row.ID()), row.Title(), kEntryCi) +
              QStringLiteral("</html>");
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}

void TCiFrame::ViewPinyin(const QString& APinyin) {
  // Checked before any query, so a missing SetPinyinDAL raises EMervoliteError instead of
  // dereferencing null.
  if (!FPinyinDAL) throw EMervoliteError(QStringLiteral("TCiFrame: PinyinDAL is not set"));
  // First character only: for "hao" the panel lists every syllable beginning with "h".
  const QString initial = APinyin.left(1);
  const std::unique_ptr<TCiDictList> words = FCiDAL->PinyinIndex(APinyin);
  const std::unique_ptr<TPinyinList> syllables = FPinyinDAL->PinyinsIndex(initial);

  QString page = ListHead(QStringLiteral("词拼音")) + SyllablePanelStart(initial);
  const QString syllable = QStringLiteral(
      "  <a title=\"%s\" href=\"javascript:void(0);\" "
      "onclick=\"window.external.DoViewCiPinyins('%s')\">%s</a>  ");
  for (int i = 0; i < syllables->Count(); ++i) page += ScriptLink3(syllable, syllables->Items(i)->Pinyin());
  page += QStringLiteral("</div> <div style=\"clear: both;\"> </div> </div></div></div></div>");

  if (words->Count() == 0) {
    page += NoResultBlock(FormatPiece(QStringLiteral("<h2>拼音包含<b>%s</b>的词语</h2></div>"),
                                      {EscapeHtmlText(APinyin)}));
  } else {
    page += QStringLiteral("<div class=\"box\">") +
            QStringLiteral("<div class=\"box_head\"> <div class = \" box_title \"> ") +
            FormatPiece(QStringLiteral("<h2>拼音是<b>%s</b> 的词语 </h2> </div> "),
                        {EscapeHtmlText(APinyin)}) +
            QStringLiteral("    <div class=\"box_more\"><a href=\"#\"></a></div>") +
            QStringLiteral("   <div style=\"clear:both\"></div>") + QStringLiteral("   </div>") +
            QStringLiteral("<div class=\"box_content\">  <ul class=\"common6\">");
    const QString item = QStringLiteral(
        " <li><a title=\"%s\" href=\"javascript:void(0);\" "
        "onclick=\"window.external.DoViewCiTitle('%s')\">%s</a></li>");
    for (int i = 0; i < words->Count(); ++i) page += ScriptLink3(item, words->Items(i)->Title());
    page += QStringLiteral("<div style=\"clear:both;\"></div>") + QStringLiteral("</ul>") +
            QStringLiteral("</div>") + QStringLiteral("</div>") + QStringLiteral("</body> </html>");
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}
