/*
 * Composes the local idiom pages and keeps the idiom view history shown in a list widget.
 * Construction makes the query object on the borrowed connection, attaches the host site to the
 * browser, and loads the history from the user database file when it exists. `ViewJieshi` shows
 * the first title-index match of an idiom and records it unless the newest history entry has the
 * same ID. `ViewPinyin` needs `SetPinyinDAL` first and throws otherwise. Every history change is
 * saved and then shown again in the list, and each view ends by loading the composed page into the
 * browser as UTF-8.
 */
#include "UChengyuFrame.h"

#include <QFileInfo>

#include "AppLayout.h"
#include "EntryText.h"
#include "ExternalContainer.h"
#include "SystemCtrl.h"
#include "UMervoliteData.h"
#include "UPageCommon.h"
#include "UPinyinPage.h"
#include "WebBrowser.h"

TChengyuFrame::TChengyuFrame(QWidget* APanel, QListWidget* AlvHistory, TWebBrowser* Awb,
                             TSqlConnection& ACon)
    : FPnlChengyu(APanel), FlvHistory(AlvHistory), Fwb(Awb), FCon(ACon) {
  // The query object runs on the borrowed connection, so the connection must outlive this frame.
  FChengyuDAL = std::make_unique<TChengyuDAL>(FCon);
  // The host site attaches itself to the browser before any page can ask for window.external.
  FwbControl = std::make_unique<TExternalContainer>(Fwb);
  FHistory = std::make_unique<TChengyuHistory>();
  const QString db = UserDbFileName();
  // Only an existing user database file is loaded; without it the list is filled from an empty
  // history.
  if (QFileInfo::exists(db)) FHistory->LoadFromFile(db);
  FHistory->ShowItms(FlvHistory);
}

// Resets the history store, then the host site, then the query object, the reverse of their
// declaration order.
TChengyuFrame::~TChengyuFrame() {
  FHistory.reset();
  FwbControl.reset();
  FChengyuDAL.reset();
}

void TChengyuFrame::AddViewHistory(const QString& AChar) {
  auto item = std::make_unique<TChengyuDict>();
  item->SetTitle(AChar);
  FHistory->Add(std::move(item));
  // Each history change is saved before the list is refreshed, so the file follows every view.
  FHistory->SaveFile();
  FHistory->ShowItms(FlvHistory);
}

void TChengyuFrame::ClearViewHistory() {
  FHistory->Clear();
  FHistory->SaveFile();
  FHistory->ShowItms(FlvHistory);
  // Compacts the database only after the emptied table has been saved.
  FHistory->Vacuum();
}

void TChengyuFrame::ViewJieshi(const QString& AChar) { ViewJieshi(AChar, QString()); }

void TChengyuFrame::ViewJieshi(const QString& AChar, const QString& ATyped) {
  // Only the first match is shown; every other match is ignored.
  const std::unique_ptr<TChengyuDictList> list = FChengyuDAL->TitleIndex(AChar);
  QString page = ListHead(QStringLiteral("词解释"));
  if (list->Count() == 0) {
    page += NoResultBlock(
        FormatPiece(QStringLiteral("<h2>包含<b>%s</b>的词语</h2></div>"), {EscapeHtmlText(AChar)}));
  } else {
    // A copy is made because the history takes ownership of its record, while the list and its
    // items are freed when this method returns.
    auto copy = std::make_unique<TChengyuDict>();
    copy->Assign(*list->Items(0));
    // Title and ID are read before the copy may be moved into the history, where `copy` becomes
    // null.
    const QString title = copy->Title();
    const QString jieshi = FillShengciLink(copy->Jieshi(), QString::number(copy->ID()), title, kEntryChengyu);
    const int n = FHistory->Count();
    // With the newest history ID 42, viewing idiom 42 again adds nothing and viewing 43 appends
    // it; an empty history always takes the idiom.
    if (n == 0 || FHistory->Items(n - 1)->ID() != copy->ID()) {
      FHistory->Add(std::move(copy));
      FHistory->SaveFile();
      FHistory->ShowItms(FlvHistory);
    }
    page += QStringLiteral("<div class=\"box\">") + QStringLiteral("<div class=\"content_head\">") +
            FormatPiece(QStringLiteral("<a id=\"t_xiangxi\" class=\"cheadat\" href=\"javascript:void(0);\" "
                                       "onclick=\"window.external.DoViewChengyuJieshi('%s')\">详细解释</a>"),
                        {EscapeJsStringAttr(title)});
    // The explanation body and the closing tags are added only when the explanation is not empty.
    if (!jieshi.isEmpty())
      page += QStringLiteral("</div>") + TypedFormNote(ATyped, title) + jieshi + QStringLiteral("</html>");
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}

void TChengyuFrame::ViewPinyin(const QString& APinyin) {
  // `SetPinyinDAL` must be called before any pinyin view.
  if (!FPinyinDAL) throw EMervoliteError(QStringLiteral("TChengyuFrame: PinyinDAL is not set"));
  // The first UTF-16 unit: "cheng" gives "c", and an empty `APinyin` gives an empty initial.
  const QString initial = APinyin.left(1);
  const std::unique_ptr<TPinyinList> syllables = FPinyinDAL->PinyinsIndex(initial);
  const std::unique_ptr<TChengyuDictList> idioms = FChengyuDAL->PinyinIndex(APinyin);

  QString page =
      ListHead(QStringLiteral("词解释")) +
      QStringLiteral(
          "<div class=\"box\"> <div class=\"box_content\">    <div style=\"clear:both\"> <div "
          "class=\"box_head\">") +
      FormatPiece(QStringLiteral("<div class=\"box_title\"><h2>成语首字母是<b>%s</b>的拼音</h2></div>"),
                  {EscapeHtmlText(initial)}) +
      QStringLiteral("   </div>   <div class=\"pyjs_c\" style=\"width: 97%; padding: 10px;\">");
  const QString syllable = QStringLiteral(
      "<a title=\"%s\" href=\"javascript:void(0);\" "
      "onclick=\"window.external.DoViewChengyuPinyin('%s')\">%s</a>");
  // Each syllable's pinyin fills the template's three %s: the title, the call's argument and the
  // link text.
  for (int i = 0; i < syllables->Count(); ++i) page += ScriptLink3(syllable, syllables->Items(i)->Pinyin());
  page += QStringLiteral("<div style=\"Clear:both;\"> </div>") +
          QStringLiteral("</div> </div> </div> </div>") +
          QStringLiteral("   <div class=\"box\"><a name=\"a\"></a>") +
          QStringLiteral("<div class=\"box_head\">") +
          FormatPiece(QStringLiteral("<div class=\"box_title\"><h2>拼音是<b>%s</b>的成语</h2></div>"),
                      {EscapeHtmlText(APinyin)}) +
          QStringLiteral("<div class=\"box_more\"></div>") +
          QStringLiteral(" <div style=\"clear:both\"></div>") + QStringLiteral(" </div>") +
          QStringLiteral(" <div class=\"box_content\">");
  // With no idioms the list is closed by the shared no-result tail instead of the `common6` list.
  if (idioms->Count() == 0) {
    page += QStringLiteral("<ul class=\"common2w\">") + NoResultTail();
  } else {
    page += QStringLiteral("   <ul class=\"common6\">");
    const QString item = QStringLiteral(
        "<li><a title=\"%s\" href=\"javascript:void(0);\" "
        "onclick=\"window.external.DoViewChengyuJieshi('%s')\">%s</a></li>");
    for (int i = 0; i < idioms->Count(); ++i) page += ScriptLink3(item, idioms->Items(i)->Title());
    page += QStringLiteral("<div style=\"Clear:both;\"> </div> </ul> </div> </div>") +
            QStringLiteral("</body></html>");
  }
  LoadPageIntoBrowser(Fwb, page.toUtf8());
}
