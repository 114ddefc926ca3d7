#include "UFrmMini.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppViewDataHost.h"
#include "ContentUrl.h"
#include "Dialogs.h"
#include "Errors.h"
#include "FileFun.h"
#include "LinkLabel.h"
#include "SkinForm.h"
#include "SystemCtrl.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UFrmMain.h"
#include "UZiFrame.h"
#include "WebBrowser.h"

TFrmMini* FrmMini = nullptr;

namespace {

constexpr int kCaptionHeight = 32;
// The search bar fills a folded window: frame border, caption bar and the bar itself.
constexpr int kSearchBarHeight = TFrmMini::kFoldedHeight - kCaptionHeight - 2;

QString AppTitle() { return QString::fromUtf16(Mervolite::kAppTitle); }

void ShowError(const QString& AText, QWidget* AParent) {
  ShowMessageBox(AText, AppTitle(), QMessageBox::Critical, QMessageBox::Ok, AParent);
}

// Shown in wb1 until the first search: where to type, nothing more.
constexpr char kStartHint[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { height: 100%; margin: 0; }
body { display: flex; align-items: center; justify-content: center; background: #f7fafd;
       font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; color: #5d7893; }
.box { text-align: center; }
.seal { display: inline-block; width: 44px; height: 44px; line-height: 44px; border-radius: 8px;
        background: #2369b0; color: #fff; font-size: 28px; font-family: "Noto Serif CJK SC", serif; }
p { margin: 12px 0 0; font-size: 13px; }
p.small { margin-top: 4px; font-size: 12px; color: #8aa1b8; }
</style></head><body><div class="box"><span class="seal">墨</span>
<p>输入要查的字、词语或成语，按回车键查询</p>
<p class="small">点右上角的“收起”，只留下搜索栏</p></div></body></html>
)HTML";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TFrmMini::TFrmMini(QWidget* AParent, TFrmMain* AMain) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmMini"));
  setWindowTitle(QStringLiteral("FrmMini"));
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(12);
  setFont(font);

  FMain = AMain ? AMain : FrmMain;
  if (!FMain) throw EMervoliteError(QStringLiteral("The mini window needs the main window."));

  spdynmcsknfrm1 = new TSkinForm(this);
  BuildControls();
  spdynmcsknfrm1->SetSkinData(QString::fromLatin1(kExpandedSkin));
  resize(kFormWidth, kFormHeight);
  ApplySizeRules();
  // Centred over the main window.
  move(FMain->geometry().center() - rect().center());

  FormCreate(*FMain);
  // Only one of the two windows is in use at a time (see eventFilter).
  FMain->installEventFilter(this);
}

TFrmMini::~TFrmMini() {
  if (FMain) FMain->removeEventFilter(this);
  // FormDestroy.
  FZi.reset();
  FCi.reset();
  FChengyu.reset();
  if (FrmMini == this) FrmMini = nullptr;
}

void TFrmMini::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(frame);
  auto* root = new QVBoxLayout(frame);
  root->setContentsMargins(1, 1, 1, 1);
  root->setSpacing(0);

  // Caption bar: the program's name, the way back, the fold button, the window buttons.
  TSkinCaption* caption = spdynmcsknfrm1->CreateCaption(frame);
  caption->setFixedHeight(kCaptionHeight);
  caption->SetRollUpVisible(true);
  connect(caption, &TSkinCaption::RollUpClicked, this, &TFrmMini::RollUpClick);
  root->addWidget(caption);
  auto* captionRow = qobject_cast<QHBoxLayout*>(caption->layout());
  auto* title = new QLabel(caption);
  title->setObjectName(QStringLiteral("lblTitle"));
  title->setText(QStringLiteral("<span style=\"font-size:14px;font-weight:bold\">墨言通</span>"
                                "&nbsp;&nbsp;<span style=\"font-size:11px\">桌面模式</span>"));
  captionRow->insertWidget(0, title, 0, Qt::AlignVCenter);
  captionRow->insertSpacing(0, 10);

  lbl1 = new TLinkLabel(QStringLiteral("返回普通模式"), caption);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  lbl1->setToolTip(QStringLiteral("回到完整的主窗口"));
  SetSkinElement(lbl1, QStringLiteral("captionlink"));
  connect(lbl1, &TLinkLabel::clicked, this, &TFrmMini::lbl1Click);
  caption->ExtraLayout()->addWidget(lbl1, 0, Qt::AlignVCenter);

  QWidget* dragArea = spdynmcsknfrm1->AddArea(QStringLiteral("dragarea"), caption);
  btnDownUp = new QPushButton(dragArea);
  btnDownUp->setObjectName(QStringLiteral("btnDownUp"));
  btnDownUp->setFocusPolicy(Qt::NoFocus);
  btnDownUp->setCursor(Qt::PointingHandCursor);
  btnDownUp->setFixedSize(56, 22);
  SetSkinElement(btnDownUp, QString::fromLatin1(kElementExpanded));
  btnDownUp->setToolTip(QStringLiteral("收起浏览区"));
  dragArea->layout()->addWidget(btnDownUp);
  connect(btnDownUp, &QPushButton::clicked, this, &TFrmMini::btnDownUpClick);
  caption->ExtraLayout()->addWidget(dragArea, 0, Qt::AlignVCenter);

  FBody = new QWidget(frame);
  FBody->setObjectName(QStringLiteral("body"));
  auto* body = new QVBoxLayout(FBody);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  root->addWidget(FBody, 1);

  // Search bar: type, text, button.
  QWidget* searchArea = spdynmcsknfrm1->AddArea(QStringLiteral("pnlsearcharea"), FBody);
  searchArea->setFixedHeight(kSearchBarHeight);
  pnlsearch = new QWidget(searchArea);
  pnlsearch->setObjectName(QStringLiteral("pnlsearch"));
  pnlsearch->setAttribute(Qt::WA_StyledBackground);
  SetSkinElement(pnlsearch, QStringLiteral("pnlsearch"));
  searchArea->layout()->addWidget(pnlsearch);
  auto* searchRow = new QHBoxLayout(pnlsearch);
  searchRow->setContentsMargins(14, 0, 14, 0);
  searchRow->setSpacing(8);
  QWidget* cbbArea = spdynmcsknfrm1->AddArea(QStringLiteral("cbbsearcharea"), pnlsearch);
  QWidget* edtArea = spdynmcsknfrm1->AddArea(QStringLiteral("edtsearcharea"), pnlsearch);
  QWidget* btnArea = spdynmcsknfrm1->AddArea(QStringLiteral("searchbtnarea"), pnlsearch);
  searchRow->addWidget(cbbArea, 0, Qt::AlignVCenter);
  searchRow->addWidget(edtArea, 1, Qt::AlignVCenter);
  searchRow->addWidget(btnArea, 0, Qt::AlignVCenter);

  cbbSearchType = new QComboBox(cbbArea);
  cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
  cbbSearchType->addItems({QStringLiteral("字典"), QStringLiteral("词典"), QStringLiteral("成语")});
  cbbSearchType->setCurrentIndex(0);
  cbbSearchType->setEditable(false);
  cbbSearchType->setFixedSize(70, 28);
  cbbSearchType->setToolTip(QStringLiteral("查询类型"));
  SetSkinElement(cbbSearchType, QStringLiteral("cbbsearchtype"));
  cbbArea->layout()->addWidget(cbbSearchType);

  // Placed into its area by FormCreate.
  edtSearch = new QLineEdit(pnlsearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFixedHeight(28);
  edtSearch->setPlaceholderText(QStringLiteral("输入字、词语或成语"));
  SetSkinElement(edtSearch, QStringLiteral("edtsearch"));
  edtSearch->installEventFilter(this);

  btnSearch = new QPushButton(btnArea);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setFixedSize(68, 30);
  btnSearch->setCursor(Qt::PointingHandCursor);
  btnSearch->setToolTip(QStringLiteral("在线查询"));
  SetSkinElement(btnSearch, QStringLiteral("btnsearch"));
  btnArea->layout()->addWidget(btnSearch);
  connect(btnSearch, &QPushButton::clicked, this, &TFrmMini::btnSearchClick);

  // The browser's panel. wb1 is placed by hand so that its border lies outside the panel.
  QWidget* wbArea = spdynmcsknfrm1->AddArea(QStringLiteral("wbarea"), FBody);
  wbArea->layout()->setContentsMargins(6, 6, 6, 6);
  spsknpnl1 = new QWidget(wbArea);
  spsknpnl1->setObjectName(QStringLiteral("spsknpnl1"));
  spsknpnl1->setAttribute(Qt::WA_StyledBackground);
  SetSkinElement(spsknpnl1, QStringLiteral("panel"));
  wbArea->layout()->addWidget(spsknpnl1);
  wb1 = new TWebBrowser(spsknpnl1);
  wb1->setObjectName(QStringLiteral("wb1"));
  spsknpnl1->installEventFilter(this);
  body->addWidget(searchArea);
  body->addWidget(wbArea, 1);

  // Height may change while expanded: a grip in the bottom right corner.
  FGrip = new QSizeGrip(frame);
  FGrip->setObjectName(QStringLiteral("sizegrip"));
  FGrip->setFixedSize(14, 14);
  FGrip->setToolTip(QStringLiteral("拖动以调整高度"));
}

void TFrmMini::FormCreate(TFrmMain& AMain) {
  spdynmcsknfrm1->LinkControlToArea(edtSearch, QStringLiteral("edtsearcharea"));
  // Each controller attaches its host site to wb1 in turn; the idiom controller's stays.
  FZi = std::make_unique<TZiFrame>(nullptr, AMain.lvZiHistory, wb1, AMain.Con1());
  FZi->SetPinyinDAL(AMain.Pinyin());
  FCi = std::make_unique<TCiFrame>(nullptr, AMain.lvCiHistory, wb1, AMain.Con2());
  FCi->SetPinyinDAL(AMain.Pinyin());
  FChengyu = std::make_unique<TChengyuFrame>(nullptr, AMain.lvChengyuHistory, wb1, AMain.Con3());
  FChengyu->SetPinyinDAL(AMain.Pinyin());
  // With both windows in place, page scripts can reach them.
  InstallAppViewDataHost();
}

// ---------------------------------------------------------------------------------------------
// Showing, closing, returning

void TFrmMini::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (AEvent->spontaneous()) return;
  if (wb1->ReadyState() == TWebBrowser::kReadyStateUninitialized) ShowStartHint();
  // The user can type at once.
  edtSearch->setFocus(Qt::OtherFocusReason);
  raise();
  activateWindow();
}

void TFrmMini::ShowStartHint() { wb1->ShowPage(QByteArray(kStartHint)); }

void TFrmMini::closeEvent(QCloseEvent* AEvent) {
  AEvent->accept();
  FormClose();
}

void TFrmMini::FormClose() {
  // The whole program ends, although the main window still exists (hidden).
  QCoreApplication::quit();
}

void TFrmMini::lbl1Click() {
  hide();
  // Showing the main window loads its welcome page again.
  FMain->show();
}

// ---------------------------------------------------------------------------------------------
// Folding, rolling up and the size rules

bool TFrmMini::IsFolded() const { return SkinElement(btnDownUp) != QLatin1String(kElementExpanded); }

bool TFrmMini::FormCanResize(const QSize& ANewSize) const {
  if (IsFolded() && ANewSize.height() != kFoldedHeight) return false;
  return ANewSize.width() == width();
}

void TFrmMini::ApplySizeRules() {
  // The width never changes after creation.
  setFixedWidth(kFormWidth);
  if (FRolledUp) {
    setFixedHeight(kCaptionHeight + 2);
  } else if (IsFolded()) {
    setFixedHeight(kFoldedHeight);
  } else {
    // Expanded, the height is the user's, as FormCanResize allows: 1 is the least a window can
    // have (a limit of 0 would let the layout's own minimum apply instead).
    setMinimumHeight(1);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  FGrip->setVisible(!FRolledUp && !IsFolded());
  if (TSkinCaption* caption = spdynmcsknfrm1->Caption()) {
    // A folded window keeps its height: it cannot be rolled up.
    caption->RollUpButton()->setEnabled(FRolledUp || !IsFolded());
    caption->RollUpButton()->setToolTip(FRolledUp ? QStringLiteral("展开窗口") : QStringLiteral("卷起"));
    caption->UpdateButtons();
  }
}

void TFrmMini::Expand() {
  spsknpnl1->setVisible(true);
  SetSkinElement(btnDownUp, QString::fromLatin1(kElementExpanded));
  btnDownUp->setToolTip(QStringLiteral("收起浏览区"));
  spdynmcsknfrm1->SetSkinData(QString::fromLatin1(kExpandedSkin));
  // The browser comes back at the height it had; a window of the folded height would leave
  // it no room at all. (The new limits resize the window on their own first.)
  const int height = FExpandedHeight;
  ApplySizeRules();
  resize(width(), height);
}

void TFrmMini::Fold() {
  spsknpnl1->setVisible(false);
  SetSkinElement(btnDownUp, QString::fromLatin1(kElementFolded));
  btnDownUp->setToolTip(QStringLiteral("展开浏览区"));
  spdynmcsknfrm1->SetSkinData(QString::fromLatin1(kFoldedSkin));
  ApplySizeRules();
  resize(width(), kFoldedHeight);
}

void TFrmMini::btnDownUpClick() {
  repaint();
  // The fold button sits in the caption bar: a rolled-up window is let down first.
  if (FRolledUp) Unroll();
  if (IsFolded())
    Expand();
  else
    Fold();
  btnDownUp->repaint();
  update();
}

void TFrmMini::RollUpClick() {
  if (FRolledUp) {
    Unroll();
    return;
  }
  if (IsFolded()) return;  // the folded height is fixed
  FRolledUp = true;
  FBody->hide();
  ApplySizeRules();
  resize(width(), kCaptionHeight + 2);
}

void TFrmMini::Unroll() {
  if (!FRolledUp) return;
  FRolledUp = false;
  FBody->show();
  const int height = IsFolded() ? kFoldedHeight : FExpandedHeight;
  ApplySizeRules();
  resize(width(), height);
}

void TFrmMini::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  if (!FRolledUp && !IsFolded()) FExpandedHeight = height();
  FGrip->move(width() - FGrip->width() - 2, height() - FGrip->height() - 2);
  FGrip->raise();
}

void TFrmMini::spsknpnl1CanResize(const QSize& ANewSize) {
  // The browser's 2-pixel border lies outside the visible panel.
  wb1->setGeometry(-2, -2, ANewSize.width() + 4, ANewSize.height() + 4);
}

bool TFrmMini::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // The main window shown by other means than lbl1 (a second start of the program brings it
  // to the front): it takes over, as after a return to normal mode.
  if (AWatched == FMain && AEvent->type() == QEvent::Show && isVisible()) hide();
  if (AWatched == spsknpnl1 && AEvent->type() == QEvent::Resize)
    spsknpnl1CanResize(static_cast<QResizeEvent*>(AEvent)->size());
  if (AWatched == edtSearch && AEvent->type() == QEvent::KeyPress)
    return edtSearchKeyDown(static_cast<QKeyEvent*>(AEvent)->key());
  return QWidget::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------------------------
// Search

void TFrmMini::btnSearchClick() {
  const QString text = TrimControls(edtSearch->text());
  if (text.isEmpty()) {
    ShowError(QStringLiteral("请输入搜索字段！"), this);
    return;
  }
  QString url;
  switch (cbbSearchType->currentIndex()) {
    case 0:
      if (text.size() > 1) {
        ShowError(QStringLiteral("请选择正确的查询类型！"), this);
        return;
      }
      url = ContentUrl(TContentPage::Zi, text);
      break;
    case 1:
      url = ContentUrl(TContentPage::Ci, text);
      break;
    case 2:
      url = ContentUrl(TContentPage::Chengyu, text);
      break;
    default:
      break;
  }
  if (!url.isEmpty()) {
    // Online only: nothing is composed locally here.
    if (FMain->Online(url))
      wb1->Navigate(url);
    else
      ShowError(QStringLiteral("网络出错，访问失败！"), this);
  }
  // Whatever the outcome, the result is to be seen: a folded window opens.
  repaint();
  if (FRolledUp) Unroll();
  if (IsFolded()) Expand();
  btnDownUp->repaint();
  update();
}

bool TFrmMini::edtSearchKeyDown(int AKey) {
  // Both Enter keys: the keyboard's and the keypad's.
  if (AKey != Qt::Key_Return && AKey != Qt::Key_Enter) return false;
  btnSearchClick();
  return true;
}
