/*
 * Builds and drives the main dictionary window. The constructor creates the skinned frame and lays
 * out the caption with its search bar, the tab strip and six stacked pages. It then applies the
 * skin, which links the search controls into their skin areas, centres the window and runs
 * FormCreate. FormCreate loads the settings, opens three read-only dictionary connections and sets
 * up the character, word and idiom frame controllers, the suggestion popup and the update worker.
 * A search loads the content server's page when Online's probe answers, and otherwise falls back
 * to pages composed from the local dictionary by the frame controllers.
 */
#include "UFrmMain.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QUrl>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

#include "AppTheme.h"
#include "AppLayout.h"
#include "ChineseConvert.h"
#include "ContentUrl.h"
#include "Dialogs.h"
#include "HttpClient.h"
#include "LinkLabel.h"
#include "SkinForm.h"
#include "SqliteDb.h"
#include "SystemCtrl.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UCheckUpdateThread.h"
#include "UFrmMini.h"
#include "UFrmShengciBu.h"
#include "UIni.h"
#include "UPageCommon.h"
#include "UPinyinPage.h"
#include "UMervoliteData.h"
#include "UZiFrame.h"
#include "SuggestPopup.h"
#include "UsageReport.h"
#include "WebBrowser.h"

// Read by LookupInWindowInUse. The destructor resets it only while it still points to this window.
TFrmMain* FrmMain = nullptr;

namespace {

// The window's fixed size (setFixedSize in the constructor). With both dimensions fixed, the
// caption's maximise button is disabled.
constexpr int kFormWidth = 842;
constexpr int kFormHeight = 568;
constexpr int kWarmUpDelayMs = 1500;  // after the window shows, before the hidden browsers load
// The skin resource name under :/skins/. If it is not stored, SetSkinData throws from the
// constructor.
constexpr char kSkinName[] = "Mervolite.ini";

QString AppTitle() { return QString::fromUtf16(Mervolite::kAppTitle); }

// The search text without leading and trailing characters of code 32 or less.
QString TrimControls(const QString& AText) {
  // Codes 0 to 32 are the control characters and the space: a leading space and tab and a trailing
  // line feed around 学 are cut, leaving 学. The ideographic space U+3000 is above 32 and stays.
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (first < last && AText.at(first).unicode() <= 32) ++first;
  while (last > first && AText.at(last - 1).unicode() <= 32) --last;
  return AText.mid(first, last - first);
}

QFont SongFont(int APixelSize) {
  QFont font;
  // QFont tries the families in order, so the Noto CJK fonts take over where neither Song face is
  // installed.
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(APixelSize);
  return font;
}

QVBoxLayout* Column(QWidget* AParent, int ASpacing = 0, const QMargins& AMargins = {}) {
  // A vertical layout installed on AParent, with the given spacing and margins.
  auto* layout = new QVBoxLayout(AParent);
  layout->setContentsMargins(AMargins);
  layout->setSpacing(ASpacing);
  return layout;
}

// A left-column panel with a heading; its body layout is returned through ABody.
QWidget* MakePanel(QWidget* AParent, const QString& AName, const QString& AElement, const QString& ATitle,
                   QVBoxLayout*& ABody) {
  auto* panel = new QWidget(AParent);
  panel->setObjectName(AName);
  panel->setAttribute(Qt::WA_StyledBackground);
  SetSkinElement(panel, AElement);
  // ABody receives the panel's column, which already holds the heading. Callers add the panel's
  // content to it right away, because the next MakePanel call overwrites it.
  ABody = Column(panel, 0, QMargins(1, 1, 1, 1));
  auto* title = new QLabel(ATitle, panel);
  title->setObjectName(AName + QStringLiteral("Title"));
  SetSkinElement(title, QStringLiteral("pnltitle"));
  ABody->addWidget(title);
  return panel;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TFrmMain::TFrmMain(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(AppTitle());
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(12);
  setFont(font);

  // Every resize request is refused: the window keeps its size.
  setFixedSize(kFormWidth, kFormHeight);
  // The skin frame must exist before BuildControls, which creates the caption and all skin areas
  // through it.
  spdynmcsknfrm1 = new TSkinForm(this);
  // Connected before the first SetSkinData, so the first application also links the search box,
  // the type box and the logo into their areas.
  connect(spdynmcsknfrm1, &TSkinForm::ChangeSkinData, this, &TFrmMain::spdynmcsknfrm1ChangeSkinData);
  BuildControls();
  // Runs after BuildControls because the ChangeSkinData handler moves controls that exist only
  // from then on.
  spdynmcsknfrm1->SetSkinData(QString::fromLatin1(kSkinName));
  // The centre of the primary screen's available area minus the centre of the window's own rect
  // gives the top-left that centres the window.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  FormCreate();
}

TFrmMain::~TFrmMain() {
  // A worker still running when the program ends is stopped; it must not outlive its windows.
  if (FUpdateThread) FUpdateThread->Shutdown();
  // FormDestroy: stop a report still in flight, release the probe client. Controllers go
  // before the controls they borrow.
  FUsageReport.reset();
  // The members declared here, including the connections and the pinyin helper, are destroyed
  // after this body and before QWidget's destructor deletes the child controls.
  FHttp.reset();
  FChengyu.reset();
  FCi.reset();
  FZi.reset();
  if (FrmMain == this) FrmMain = nullptr;
}

// Builds only the widget tree; no settings or database are read here. The search box, the type box
// and the logo end up in their final areas only when the skin is applied.
void TFrmMain::BuildControls() {
  auto* outer = Column(this);
  auto* frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(frame);
  auto* root = Column(frame, 0, QMargins(1, 1, 1, 1));

  // Caption bar: logo, search bar, links and the window buttons.
  TSkinCaption* caption = spdynmcsknfrm1->CreateCaption(frame);
  // 64 pixels, the same height as the logo and its area.
  caption->setFixedHeight(64);
  root->addWidget(caption);
  // The caption's own row, which holds a stretch, the extra layout and the system buttons in that
  // order; the inserts below go in front of them.
  auto* captionRow = qobject_cast<QHBoxLayout*>(caption->layout());

  imglogo = new TLinkImage(caption);
  imglogo->setObjectName(QStringLiteral("imglogo"));
  imglogo->setFixedSize(210, 64);
  connect(imglogo, &TLinkLabel::clicked, this, &TFrmMain::imglogoClick);
  QWidget* logoArea = spdynmcsknfrm1->AddArea(QStringLiteral("logoarea"), caption);
  logoArea->setFixedSize(210, 64);
  // Index 0 makes the logo area the row's first item.
  captionRow->insertWidget(0, logoArea);

  QWidget* searchArea = spdynmcsknfrm1->AddArea(QStringLiteral("pnlsearcharea"), caption);
  auto* pnlsearch = new QWidget(searchArea);
  pnlsearch->setObjectName(QStringLiteral("pnlsearch"));
  pnlsearch->setAttribute(Qt::WA_StyledBackground);
  SetSkinElement(pnlsearch, QStringLiteral("pnlsearch"));
  searchArea->layout()->addWidget(pnlsearch);
  auto* searchRow = new QHBoxLayout(pnlsearch);
  searchRow->setContentsMargins(8, 5, 8, 5);
  searchRow->setSpacing(6);
  // The type box is built into cbbsearcharea, and the skin link then moves it into cbbsearchtype,
  // which leaves cbbsearcharea empty.
  QWidget* cbbDesignArea = spdynmcsknfrm1->AddArea(QStringLiteral("cbbsearcharea"), pnlsearch);
  QWidget* cbbArea = spdynmcsknfrm1->AddArea(QStringLiteral("cbbsearchtype"), pnlsearch);
  QWidget* edtArea = spdynmcsknfrm1->AddArea(QStringLiteral("edtsearcharea"), pnlsearch);
  QWidget* btnArea = spdynmcsknfrm1->AddArea(QStringLiteral("searchbtnarea"), pnlsearch);
  searchRow->addWidget(cbbDesignArea, 0, Qt::AlignVCenter);
  searchRow->addWidget(cbbArea, 0, Qt::AlignVCenter);
  searchRow->addWidget(edtArea, 0, Qt::AlignVCenter);
  searchRow->addWidget(btnArea, 0, Qt::AlignVCenter);

  cbbSearchType = new QComboBox(cbbDesignArea);
  cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
  cbbSearchType->addItems({QStringLiteral("字典"), QStringLiteral("词典"), QStringLiteral("成语")});
  cbbSearchType->setCurrentIndex(0);
  cbbSearchType->setEditable(false);
  cbbSearchType->setFixedSize(97, 20);
  SetSkinElement(cbbSearchType, QStringLiteral("cbbsearchtype"));
  cbbDesignArea->layout()->addWidget(cbbSearchType);

  // Parented to pnlsearch but placed in no layout; spdynmcsknfrm1ChangeSkinData puts it in
  // edtsearcharea.
  edtsearch = new QLineEdit(pnlsearch);
  edtsearch->setObjectName(QStringLiteral("edtsearch"));
  edtsearch->setFixedSize(121, 20);
  edtsearch->setPlaceholderText(QString());
  SetSkinElement(edtsearch, QStringLiteral("edtsearch"));
  // Installed before TSuggestPopup's filter (FormCreate). Qt runs the filter installed last first,
  // so the popup sees Enter before edtsearchKeyDown does.
  edtsearch->installEventFilter(this);

  btnSearch = new QPushButton(btnArea);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setFixedSize(75, 25);
  btnSearch->setFocusPolicy(Qt::StrongFocus);
  btnSearch->setCursor(Qt::PointingHandCursor);
  SetSkinElement(btnSearch, QStringLiteral("btnsearch"));
  btnArea->layout()->addWidget(btnSearch);
  connect(btnSearch, &QPushButton::clicked, this, &TFrmMain::btnSearchClick);

  // With the logo at index 0, a 12-pixel gap goes to index 1 and the search area to index 2, ahead
  // of the stretch that pushes the links and buttons to the right.
  captionRow->insertSpacing(1, 12);
  captionRow->insertWidget(2, searchArea, 0, Qt::AlignVCenter);

  // Links at the top right, beside the window buttons.
  auto* links = new QWidget(caption);
  auto* linksColumn = Column(links, 0, QMargins(0, 5, 0, 0));
  auto* linksRow = new QHBoxLayout();
  linksRow->setSpacing(12);
  linksColumn->addLayout(linksRow);
  linksColumn->addStretch(1);
  lblShengci = new TLinkLabel(QStringLiteral("生词簿"), links);
  lblShengci->setObjectName(QStringLiteral("lblShengci"));
  lblShengci->setToolTip(QStringLiteral("打开生词簿"));
  SetSkinElement(lblShengci, QStringLiteral("captionlink"));
  connect(lblShengci, &TLinkLabel::clicked, this, &TFrmMain::lblShengciClick);
  lblQiehuan = new TLinkLabel(QStringLiteral("切换至桌面模式"), links);
  lblQiehuan->setObjectName(QStringLiteral("lblQiehuan"));
  SetSkinElement(lblQiehuan, QStringLiteral("captionlink"));
  connect(lblQiehuan, &TLinkLabel::clicked, this, &TFrmMain::lblQiehuanClick);
  linksRow->addWidget(lblShengci);
  linksRow->addWidget(lblQiehuan);
  // ExtraLayout sits between the stretch and the window buttons, so the links end right beside the
  // buttons.
  caption->ExtraLayout()->addWidget(links);

  // Tab buttons: one group, exactly one pressed, never focused.
  auto* tabStrip = new QWidget(frame);
  tabStrip->setObjectName(QStringLiteral("tabstrip"));
  tabStrip->setFixedHeight(42);
  auto* tabRow = new QHBoxLayout(tabStrip);
  tabRow->setContentsMargins(20, 10, 20, 0);
  tabRow->setSpacing(3);
  // Checking one tab unchecks the others. Searches and lookups check a tab in code because they
  // switch pages without a click.
  grpTabs = new QButtonGroup(this);
  grpTabs->setExclusive(true);
  // One row per tab: where to store the button, its names, its skin area and element, and its
  // click handler as a member-function pointer.
  struct TTab {
    QPushButton** Button;
    const char* Name;
    const char16_t* Text;
    const char* Area;
    const char* Element;
    void (TFrmMain::*Handler)();
  };
  const TTab tabs[] = {
      {&btnZi, "btnZi", u"字典", "zibtnarea", "zibtn", &TFrmMain::btnZiClick},
      {&btnCi, "btnCi", u"词典", "cibtnarea", "cibtn", &TFrmMain::btnCiClick},
      {&btnChengyu, "btnChengyu", u"成语", "chengyubtnarea", "chengyubtn", &TFrmMain::btnChengyuClick},
      {&btnWht, "btnWht", u"万花筒", "whtbtnarea", "whtbtn", &TFrmMain::btnWhtClick},
      {&btnSytool, "btnSytool", u"实用工具", "sytoolbtnarea", "sytoolbtn", &TFrmMain::btnSytoolClick},
      {&btnZxkc, "btnZxkc", u"在线课程", "zxkcbtnarea", "zxkcbtn", &TFrmMain::btnZxkcClick},
  };
  for (const TTab& tab : tabs) {
    QWidget* area = spdynmcsknfrm1->AddArea(QString::fromLatin1(tab.Area), tabStrip);
    auto* button = new QPushButton(QString::fromUtf16(tab.Text), area);
    button->setObjectName(QString::fromLatin1(tab.Name));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("skinGroup", QStringLiteral("tabbtn"));
    SetSkinElement(button, QString::fromLatin1(tab.Element));
    area->layout()->addWidget(button);
    grpTabs->addButton(button);
    tabRow->addWidget(area, 0, Qt::AlignBottom);
    // connect takes the member-function pointer as the slot; the pointer to the member in
    // tab.Button then stores the new button in btnZi, btnCi and the others.
    connect(button, &QPushButton::clicked, this, tab.Handler);
    *tab.Button = button;
  }
  tabRow->addStretch(1);
  // The character tab starts pressed, matching ts_zi as the current page.
  btnZi->setChecked(true);
  root->addWidget(tabStrip);

  // Page area and the page control with hidden tabs.
  auto* pageRow = new QHBoxLayout();
  pageRow->setContentsMargins(19, 0, 19, 0);
  root->addLayout(pageRow);
  QWidget* pageArea = spdynmcsknfrm1->AddArea(QStringLiteral("pagearea"), frame);
  pageArea->setAttribute(Qt::WA_StyledBackground);
  SetSkinElement(pageArea, QStringLiteral("pnlcustom"));
  // These margins frame the fixed-size page control inside the pnlcustom background of the area.
  pageArea->layout()->setContentsMargins(13, 6, 13, 6);
  pageRow->addWidget(pageArea);
  pagectrl = new QStackedWidget(pageArea);
  pagectrl->setObjectName(QStringLiteral("pagectrl"));
  // Fixed at 774 by 429 pixels. The page area is larger only by its layout margins.
  pagectrl->setFixedSize(774, 429);
  SetSkinElement(pagectrl, QStringLiteral("tabmain"));
  pageArea->layout()->addWidget(pagectrl);
  root->addStretch(1);

  auto makeSheet = [this](const char* AName, const char16_t* ACaption) {
    auto* sheet = new QWidget(pagectrl);
    sheet->setObjectName(QString::fromLatin1(AName));
    // The sheet keeps its tab caption as windowTitle, since the stacked widget shows no tabs.
    sheet->setWindowTitle(QString::fromUtf16(ACaption));
    sheet->setAttribute(Qt::WA_StyledBackground);
    SetSkinElement(sheet, QStringLiteral("tabsheet"));
    pagectrl->addWidget(sheet);
    return sheet;
  };
  ts_zi = makeSheet("ts_zi", u"字典");
  ts_ci = makeSheet("ts_ci", u"词典");
  ts_chengyu = makeSheet("ts_chengyu", u"成语");
  ts_wanhuatong = makeSheet("ts_wanhuatong", u"万花筒");
  ts_tool = makeSheet("ts_tool", u"实用工具");
  ts_kecheng = makeSheet("ts_kecheng", u"在线课程");

  // The three dictionary pages: left column, browser panel on the right.
  auto makeHistory = [](QWidget* AParent, const char* AName) {
    auto* list = new QListWidget(AParent);
    list->setObjectName(QString::fromLatin1(AName));
    // Icon mode with wrapping lays history items out as a grid of cells. The cell sizes are set in
    // FormCreate.
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setCursor(Qt::PointingHandCursor);
    SetSkinElement(list, QStringLiteral("historylist"));
    return list;
  };
  auto makeClear = [](QWidget* AParent, const char* AName) {
    auto* label = new TLinkLabel(QStringLiteral("清除记录"), AParent);
    label->setObjectName(QString::fromLatin1(AName));
    SetSkinElement(label, QStringLiteral("lnkclear"));
    return label;
  };
  // A grid of link labels, one row per entry of ARows.
  auto makeGrid = [](QWidget* AParent, QVBoxLayout* ABody, const QList<QStringList>& ARows, const QString& APrefix,
                     const QString& AElement, int APixelSize, int ARowHeight, auto AHandler, TFrmMain* AForm) {
    auto* grid = new QGridLayout();
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    for (int row = 0; row < ARows.size(); ++row) {
      for (int col = 0; col < ARows[row].size(); ++col) {
        const QString caption = ARows[row][col];
        auto* label = new TLinkLabel(caption, AParent);
        // A label's name joins the prefix and its caption: lbl with A gives lblA, and lblb with 10
        // gives lblb10. A click calls AHandler on the form with that label, whose text is the
        // letter or the stroke count.
        label->setObjectName(APrefix + caption);
        label->setFont(SongFont(APixelSize));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(ARowHeight);
        SetSkinElement(label, AElement);
        QObject::connect(label, &TLinkLabel::clicked, AForm, [AForm, label, AHandler] { (AForm->*AHandler)(label); });
        grid->addWidget(label, row, col);
      }
    }
    // Seven equal columns, the width of the longest rows, so the shorter rows (V–Z, 8–13, 14–17)
    // keep the same cell widths.
    for (int col = 0; col < 7; ++col) grid->setColumnStretch(col, 1);
    ABody->addLayout(grid);
  };
  // The 26 letters A to Z, seven per row.
  const QList<QStringList> letters = {
      {"A", "B", "C", "D", "E", "F", "G"},
      {"H", "I", "J", "K", "L", "M", "N"},
      {"O", "P", "Q", "R", "S", "T", "U"},
      {"V", "W", "X", "Y", "Z"},
  };
  // Stroke counts 1 to 17.
  const QList<QStringList> strokes = {
      {"1", "2", "3", "4", "5", "6", "7"},
      {"8", "9", "10", "11", "12", "13"},
      {"14", "15", "16", "17"},
  };

  // One loop builds all three dictionary pages from this table. The pointer fields receive the
  // created widgets, so the named members are set once the loop ends.
  struct TDictPage {
    QWidget* Sheet;
    int LeftWidth;
    const char* History;
    QListWidget** List;
    const char* Clear;
    TLinkLabel** ClearLabel;
    void (TFrmMain::*ClearHandler)();
    void (TFrmMain::*DblClickHandler)();
    const char* LetterPanel;
    QWidget** LetterGrid;
    QString LetterPrefix;
    void (TFrmMain::*LetterHandler)(TLinkLabel*);
    const char* Panel;
    QWidget** PanelPtr;
    const char* Browser;
    TWebBrowser** BrowserPtr;
    bool Named;  // the character page carries the skin areas of the dictionary pages
  };
  // Only the character page is Named. AddArea with a repeated name would replace the earlier
  // entry, so historyarea and wbarea must be created once.
  const TDictPage pages[] = {
      {ts_zi, 165, "lvZiHistory", &lvZiHistory, "lblZiClear", &lblZiClear, &TFrmMain::lblZiClearClick,
       &TFrmMain::lvZiHistoryDblClick, "pnlZiChar", &pnlZiChar, QStringLiteral("lbl"), &TFrmMain::lblAClick,
       "pnlzi", &pnlzi, "wbzi", &wbzi, true},
      {ts_ci, 165, "lvCiHistory", &lvCiHistory, "lblCiClear", &lblCiClear, &TFrmMain::lblCiClearClick,
       &TFrmMain::lvCiHistoryDblClick, "pnlCiChar", &pnlCiChar, QStringLiteral("lblci"), &TFrmMain::lblciAClick,
       "pnlCi", &pnlCi, "wbCi", &wbCi, false},
      {ts_chengyu, 170, "lvChengyuHistory", &lvChengyuHistory, "lblChengyuClear", &lblChengyuClear,
       &TFrmMain::lblChengyuClearClick, &TFrmMain::lvChengyuHistoryDblClick, "pnlChengyuChar", &pnlChengyuChar,
       QStringLiteral("lblChengyu"), &TFrmMain::lblChengyuAClick, "pnlChengyu", &pnlChengyu, "wbChengyu",
       &wbChengyu, false},
  };
  for (const TDictPage& page : pages) {
    auto* row = new QHBoxLayout(page.Sheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* left = new QWidget(page.Sheet);
    left->setFixedWidth(page.LeftWidth);
    auto* leftColumn = Column(left, 6);
    row->addWidget(left);

    // Reused for each panel: every MakePanel call points it at the newest panel's column.
    QVBoxLayout* body = nullptr;
    QWidget* history = MakePanel(left, QString::fromLatin1(page.History) + QStringLiteral("Panel"),
                                 QStringLiteral("pnlhistory"), QStringLiteral("浏览记录"), body);
    *page.List = makeHistory(history, page.History);
    body->addWidget(*page.List, 1);
    *page.ClearLabel = makeClear(history, page.Clear);
    body->addWidget(*page.ClearLabel, 0, Qt::AlignRight);
    connect(*page.ClearLabel, &TLinkLabel::clicked, this, page.ClearHandler);
    // The double-click handlers read the list's selection rather than the item that was clicked.
    connect(*page.List, &QListWidget::itemDoubleClicked, this, page.DblClickHandler);
    if (page.Named) {
      QWidget* area = spdynmcsknfrm1->AddArea(QStringLiteral("historyarea"), left);
      area->layout()->addWidget(history);
      leftColumn->addWidget(area, 1);
    } else {
      leftColumn->addWidget(history, 1);
    }

    *page.LetterGrid = MakePanel(left, QString::fromLatin1(page.LetterPanel), QStringLiteral("pnlpinyin"),
                                 QStringLiteral("拼音检索"), body);
    makeGrid(*page.LetterGrid, body, letters, page.LetterPrefix, QStringLiteral("lnkpinyin"), 19, 23,
             page.LetterHandler, this);
    leftColumn->addWidget(*page.LetterGrid);

    // Only the character page gets the stroke panel.
    if (page.Named) {
      pnlZiBihua = MakePanel(left, QStringLiteral("pnlZiBihua"), QStringLiteral("pnlbihua"),
                             QStringLiteral("笔画检索"), body);
      makeGrid(pnlZiBihua, body, strokes, QStringLiteral("lblb"), QStringLiteral("lnkbihua"), 16, 21,
               &TFrmMain::lblb1Click, this);
      leftColumn->addWidget(pnlZiBihua);
    }

    *page.PanelPtr = new QWidget(page.Sheet);
    QWidget* panel = *page.PanelPtr;
    panel->setObjectName(QString::fromLatin1(page.Panel));
    panel->setAttribute(Qt::WA_StyledBackground);
    SetSkinElement(panel, QStringLiteral("panel"));
    // Creates the layout that panel->layout() returns on the next lines.
    Column(panel, 0, QMargins(1, 1, 1, 1));
    *page.BrowserPtr = new TWebBrowser(panel);
    (*page.BrowserPtr)->setObjectName(QString::fromLatin1(page.Browser));
    panel->layout()->addWidget(*page.BrowserPtr);
    if (page.Named) {
      QWidget* area = spdynmcsknfrm1->AddArea(QStringLiteral("wbarea"), page.Sheet);
      area->layout()->addWidget(panel);
      row->addWidget(area, 1);
    } else {
      row->addWidget(panel, 1);
    }
  }

  // The three server-only pages get their browser when first shown (ServerPageBrowser): an
  // engine page costs memory from its creation on, and many users never open these.
  for (QWidget* sheet : {ts_wanhuatong, ts_tool, ts_kecheng}) Column(sheet);
  pagectrl->setCurrentWidget(ts_zi);
}

// ABrowser refers to the member pointer, so the first call creates and stores the browser and
// every later call returns that same one. The sheet's layout is the empty column created in
// BuildControls.
TWebBrowser* TFrmMain::ServerPageBrowser(TWebBrowser*& ABrowser, QWidget* ASheet, const char* AName) {
  if (!ABrowser) {
    ABrowser = new TWebBrowser(ASheet);
    ABrowser->setObjectName(QString::fromLatin1(AName));
    // These go anywhere their links lead; only the content server's pages may speak.
    if (auto* page = qobject_cast<TWebPage*>(ABrowser->page())) page->SetSoundFilter(&IsTrustedPageUrl);
    ASheet->layout()->addWidget(ABrowser);
  }
  return ABrowser;
}

// Runs once, from the constructor, after the skin is applied. The order matters: settings before
// the theme and its menu, the HTTP client before any probe, and the connections before the frames
// that use them.
void TFrmMain::FormCreate() {
  try {
    PrepareUserData();
  } catch (const EMervoliteError&) {
    // Without the user database the histories stay in memory and nothing else is lost.
  }
  const QString settings = SettingsFileName();
  IniOptions.LoadFromFile(settings);
  ApplyViewTheme();
  if (TSkinCaption* caption = spdynmcsknfrm1->Caption()) AddThemeMenu(caption->SystemMenu(), settings);

  // Cells of 30 by 30 pixels, each holding one character.
  lvZiHistory->setGridSize(QSize(30, 30));
  // Words are wider than one character: the word list gets cells that hold a four-character
  // word, in two columns.
  lvCiHistory->setGridSize(QSize(76, 30));

  // Without an update server nothing is reported.
  if (!UpdateServerBase().isEmpty()) SendUsageReport(IniOptions.UpdateUseCount(), IniOptions.UpdateParentID());

  // Online() sends its probes through this client.
  FHttp = std::make_unique<THttpClient>();
  pagectrl->setCurrentWidget(ts_zi);
  FPinyin = std::make_unique<TPinyinDAL>();

  const QString database = ContentDbFileName();
  // One connection per frame. con1 also serves suggestions, simplified lookups and pinyin
  // searches, and con3 serves LookupWindow's idiom check.
  con1 = std::make_unique<TSqlConnection>();
  con2 = std::make_unique<TSqlConnection>();
  con3 = std::make_unique<TSqlConnection>();
  // Lookups only read the dictionary: read-only connections cannot change it.
  for (TSqlConnection* con : {con1.get(), con2.get(), con3.get()}) {
    con->SetDatabase(database);
    con->SetReadOnly(true);
  }

  FZi = std::make_unique<TZiFrame>(pnlzi, lvZiHistory, wbzi, *con1);
  FZi->SetPinyinDAL(FPinyin.get());
  FCi = std::make_unique<TCiFrame>(pnlCi, lvCiHistory, wbCi, *con2);
  FCi->SetPinyinDAL(FPinyin.get());
  FChengyu = std::make_unique<TChengyuFrame>(pnlChengyu, lvChengyuHistory, wbChengyu, *con3);
  FChengyu->SetPinyinDAL(FPinyin.get());

  // Suggestions read the dictionary at every keystroke: on con1, which stays open.
  FSuggest = new TSuggestPopup(edtsearch, [this](const QString& AText) {
    QString simplified;
    // Text that looks like pinyin is passed as typed. Other text is also converted from
    // traditional to simplified, and a failed conversion leaves the simplified text empty.
    if (!LooksLikePinyin(AText)) {
      try {
        simplified = ConvertChinese(QStringLiteral("t2s"), AText.trimmed());
      } catch (const EMervoliteError&) {
      }
    }
    // An exception thrown here reaches TSuggestPopup::Update, which then shows no list.
    return Suggest(SqlRowReader(*con1), AText, simplified);
  });
  connect(FSuggest, &TSuggestPopup::Picked, this, [this](const TSuggestion& AItem) {
    // Maps the entry kind to the type box index: character 0, word 1, any other kind (idiom) 2.
    cbbSearchType->setCurrentIndex(AItem.Kind == kEntryZi ? 0 : AItem.Kind == kEntryCi ? 1 : 2);
    edtsearch->setText(AItem.Title);
    // setText emits no textEdited, so the popup does not reopen before the search runs.
    btnSearchClick();
  });
  // OpenCC reads its dictionaries once; not at the first keystroke.
  QThreadPool::globalInstance()->start([] {
    try {
      // The result is discarded; only the loading of the dictionaries matters.
      ConvertChinese(QStringLiteral("t2s"), QStringLiteral("書"));
    } catch (const EMervoliteError&) {
    }
  });

  // A program file the user cannot write belongs to a package manager, which updates it.
  if (UpdateServerConfigured() && CanReplaceProgram()) {
    auto* worker = new TCheckUpdateThread(true, 5);
    worker->SetDownLoadPath(UpdateFolderUrl());
    worker->SetPublicKey(TCheckUpdateThread::TrustedPublicKey(IniOptions.UpdatePublicKey()));
    // Kept so the destructor can shut down a worker that is still running.
    FUpdateThread = worker;
    worker->Start();
  }
}

TCheckUpdateThread* TFrmMain::UpdateThread() const { return FUpdateThread.data(); }

void TFrmMain::SendUsageReport(int AUseCount, int AParentID) {
  const QString settings = SettingsFileName();
  // Replaces any report still in flight. The callback captures the settings path by value and
  // stores a use count one higher only when the server confirmed the report.
  FUsageReport = std::make_unique<TUsageReport>(UsageReportUrl(AUseCount, AParentID), [settings](bool AConfirmed) {
    if (!AConfirmed) return;
    // The count stops at the largest value it can hold.
    if (IniOptions.UpdateUseCount() < std::numeric_limits<int>::max())
      IniOptions.SetUpdateUseCount(IniOptions.UpdateUseCount() + 1);
    IniOptions.SaveToFile(settings);
  });
}

// Returns true when the GET finishes without EMervoliteError; the response body is not used. The
// elapsed time is logged in milliseconds: nanoseconds divided by one million.
bool TFrmMain::Online(const QString& AUrl) {
  // A server whose pages the browsers would refuse (the default address with no embedded
  // server running) counts as down, so the page is composed locally instead.
  if (!IsTrustedPageUrl(QUrl(AUrl))) {
    qCDebug(lcLookup).noquote() << "probe skipped: not the program's content server";
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  bool up = true;
  try {
    FHttp->Get(AUrl);
  } catch (const EMervoliteError&) {
    up = false;  // unreachable or an error status: the caller falls back
  }
  qCDebug(lcLookup).noquote() << "probe" << (up ? "answered" : "failed") << clock.nsecsElapsed() / 1e6 << "ms";
  return up;
}

// ---------------------------------------------------------------------------------------------
// Showing

void TFrmMain::showEvent(QShowEvent* AEvent) {
  // The base handler runs first, then the form's own showing.
  QWidget::showEvent(AEvent);
  // Spontaneous shows (a window restored from the task bar) are no new showing.
  if (!AEvent->spontaneous()) FormShow();
}

void TFrmMain::FormShow() {
  // Runs for each show that is not spontaneous, so every show() after a hide() loads the welcome
  // page in wbzi again.
  wbzi->Navigate(ContentUrl(TContentPage::Welcome));
  // The user can type at once.
  edtsearch->setFocus(Qt::OtherFocusReason);
  activateWindow();
  // Once the window has settled, the word and idiom browsers load their first pages while
  // hidden, so the first lookup there does not also pay for starting a page. Only from the
  // program's own server: a configured one hears nothing the user did not ask for.
  QTimer::singleShot(kWarmUpDelayMs, this, [this] {
    if (IniOptions.ServerContent().trimmed().isEmpty() && !EmbeddedContentBase().isEmpty()) WarmUpBrowsers();
  });
}

void TFrmMain::WarmUpBrowsers() {
  // A browser that has been given a page already (a search, a tab click) keeps it. The loaded
  // flag stays as it is: the tab's first click still shows its start page over whatever a
  // search put there meanwhile.
  if (wbCi->url().isEmpty()) wbCi->Navigate(ContentUrl(TContentPage::Whc));
  if (wbChengyu->url().isEmpty()) wbChengyu->Navigate(ContentUrl(TContentPage::Whcy));
}

void TFrmMain::spdynmcsknfrm1ChangeSkinData() {
  // Runs after every SetSkinData. LinkControlToArea does nothing for a control that is already in
  // its area and throws when the skin lacks the area.
  spdynmcsknfrm1->LinkControlToArea(edtsearch, QStringLiteral("edtsearcharea"));
  spdynmcsknfrm1->LinkControlToArea(cbbSearchType, QStringLiteral("cbbsearchtype"));
  spdynmcsknfrm1->LinkControlToArea(imglogo, QStringLiteral("logoarea"));
}

// ---------------------------------------------------------------------------------------------
// Search

// Latin text that is pinyin: it splits into syllables, or it carries what only pinyin has
// (tones, ü, apostrophes, several parts), so a misspelling gets the pinyin page's answer.
static bool IsPinyinSearch(const QString& AText) {
  if (!LooksLikePinyin(AText)) return false;
  if (!PinyinSplits(AText, 1).isEmpty()) return true;
  // NFD splits a vowel with a tone mark or diaeresis into the base letter and a combining mark at
  // U+0300 or above. mǎ becomes m, a and U+030C, so a single tone mark is enough to count as
  // pinyin.
  const QString plain = AText.normalized(QString::NormalizationForm_D);
  for (const QChar c : plain)
    if (c.unicode() >= 0x0300 || (c >= u'1' && c <= u'5') || c == u'\'' || c == u':' || c == u' ') return true;
  return false;
}

void TFrmMain::btnSearchClick() {
  // The popup closes first, so it does not stay over the result.
  if (FSuggest) FSuggest->Hide();
  const QString text = TrimControls(edtsearch->text());
  if (text.isEmpty()) {
    ShowMessageBox(QStringLiteral("请输入搜索字段！"), AppTitle(), QMessageBox::Critical, QMessageBox::Ok, this);
    return;
  }
  // Pinyin text goes to SearchPinyinText whatever type the box shows.
  if (IsPinyinSearch(text)) {
    SearchPinyinText(text);
    return;
  }
  switch (cbbSearchType->currentIndex()) {
    case 0: {
      // size() counts UTF-16 code units, so any text longer than one unit gets this message.
      if (text.size() > 1) {
        ShowMessageBox(QStringLiteral("请选择正确的查询类型！"), AppTitle(), QMessageBox::Critical, QMessageBox::Ok,
                       this);
        return;
      }
      // The tab and its sheet switch before the probe, so the page changes even when the lookup
      // then falls back to local content.
      btnZi->setChecked(true);
      pagectrl->setCurrentWidget(ts_zi);
      const QString url = ContentUrl(TContentPage::Zi, text);
      // When the probe fails, the frame renders the entry locally; a simplified form found in the
      // dictionary is passed together with the text as typed.
      if (Online(url)) {
        wbzi->Navigate(url);
      } else {
        const QString simplified = SimplifiedText(kEntryZi, text);
        if (simplified.isEmpty())
          FZi->ViewJibenChar(text);
        else
          FZi->ViewJibenChar(simplified, text);
      }
      break;
    }
    case 1: {
      btnCi->setChecked(true);
      pagectrl->setCurrentWidget(ts_ci);
      const QString url = ContentUrl(TContentPage::Ci, text);
      if (Online(url)) {
        wbCi->Navigate(url);
      } else {
        const QString simplified = SimplifiedText(kEntryCi, text);
        if (simplified.isEmpty())
          FCi->ViewSearchTitle(text);
        else
          FCi->ViewSearchTitle(simplified, text);
      }
      break;
    }
    case 2: {
      btnChengyu->setChecked(true);
      pagectrl->setCurrentWidget(ts_chengyu);
      const QString url = ContentUrl(TContentPage::Chengyu, text);
      if (Online(url)) {
        wbChengyu->Navigate(url);
      } else {
        const QString simplified = SimplifiedText(kEntryChengyu, text);
        if (simplified.isEmpty())
          FChengyu->ViewJieshi(text);
        else
          FChengyu->ViewJieshi(simplified, text);
      }
      break;
    }
    default:
      // Any index outside 0 to 2 does nothing.
      break;
  }
}

QString TFrmMain::SimplifiedText(int AKind, const QString& AText) {
  // Looks AText up as an entry of kind AKind on con1. An empty result makes the caller pass the
  // text alone.
  return SimplifiedLookup(SqlRowReader(*con1), AKind, AText);
}

void TFrmMain::SearchPinyinText(const QString& AText) {
  bool oneSyllable = false;
  // Any split with a single syllable sends the search to the character page, as for hao. Otherwise
  // the idiom page is used when that type is chosen, and the word page in every other case.
  for (const TPinyinSplit& split : PinyinSplits(AText)) oneSyllable = oneSyllable || split.size() == 1;
  QPushButton* button = btnCi;
  QWidget* sheet = ts_ci;
  TWebBrowser* browser = wbCi;
  if (oneSyllable) {
    button = btnZi;
    sheet = ts_zi;
    browser = wbzi;
  } else if (cbbSearchType->currentIndex() == 2) {
    button = btnChengyu;
    sheet = ts_chengyu;
    browser = wbChengyu;
  }
  button->setChecked(true);
  pagectrl->setCurrentWidget(sheet);
  // The fuzzy pinyin pairs from the settings go both into the server URL and into the local
  // search.
  const unsigned pairs = IniOptions.FuzzyPinyin();
  const QString url = ContentUrl(TContentPage::Pinyin, {AText, FuzzyPairsText(pairs)});
  if (Online(url)) {
    browser->Navigate(url);
    return;
  }
  const TPinyinSearchResult result = SearchPinyin(SqlRowReader(*con1), AText, pairs);
  // Locally, a plain syllable on the character page uses the frame's pinyin view; every other
  // result becomes a page composed from the search result and loaded into the chosen browser.
  if (result.PlainSyllable() && browser == wbzi)
    FZi->ViewPinyin(result.Splits.front().Syllables.front().Letters);
  else
    LoadPageIntoBrowser(browser, PinyinResultPage(result).toUtf8());
}

bool TFrmMain::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Only key presses in the search box are handled here; everything else goes to the base class.
  if (AWatched == edtsearch && AEvent->type() == QEvent::KeyPress)
    return edtsearchKeyDown(static_cast<QKeyEvent*>(AEvent)->key());
  return QWidget::eventFilter(AWatched, AEvent);
}

bool TFrmMain::edtsearchKeyDown(int AKey) {
  // Both Enter keys: the keyboard's and the keypad's.
  if (AKey != Qt::Key_Return && AKey != Qt::Key_Enter) return false;
  QElapsedTimer clock;
  clock.start();
  btnSearchClick();
  qCDebug(lcLookup).noquote() << "search handled" << clock.nsecsElapsed() / 1e6 << "ms";
  // Returning true swallows Enter, so the line edit does not handle it further. Other keys return
  // false and are typed as usual.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tab buttons

void TFrmMain::NavigateFirstTime(TWebBrowser* ABrowser, const QString& AUrl) {
  // A Tag of 0 means the tab was never clicked. Setting it to 1 before the checks means every
  // later click leaves the browser alone.
  if (ABrowser->Tag() != 0) return;
  ABrowser->SetTag(1);
  // Still showing that very page (warmed up while hidden): loading it again would only cost.
  if (ABrowser->url() == QUrl(AUrl) && !ABrowser->LoadFailed()) return;
  ABrowser->Navigate(AUrl);
}

void TFrmMain::btnZiClick() {
  // The type box follows the tab, so text searched next uses this dictionary.
  cbbSearchType->setCurrentIndex(0);
  pagectrl->setCurrentWidget(ts_zi);
  NavigateFirstTime(wbzi, ContentUrl(TContentPage::Start));
}

void TFrmMain::btnCiClick() {
  cbbSearchType->setCurrentIndex(1);
  pagectrl->setCurrentWidget(ts_ci);
  NavigateFirstTime(wbCi, ContentUrl(TContentPage::Whc));
}

void TFrmMain::btnChengyuClick() {
  cbbSearchType->setCurrentIndex(2);
  pagectrl->setCurrentWidget(ts_chengyu);
  NavigateFirstTime(wbChengyu, ContentUrl(TContentPage::Whcy));
}

void TFrmMain::btnWhtClick() {
  pagectrl->setCurrentWidget(ts_wanhuatong);
  // Unlike the dictionary tabs, the server pages navigate on every click and return to their start
  // page.
  ServerPageBrowser(wbWanhuatong, ts_wanhuatong, "wbWanhuatong")->Navigate(ContentUrl(TContentPage::Wh));
}

void TFrmMain::btnSytoolClick() {
  pagectrl->setCurrentWidget(ts_tool);
  ServerPageBrowser(wbTool, ts_tool, "wbTool")->Navigate(ContentUrl(TContentPage::Tool));
}

void TFrmMain::btnZxkcClick() {
  pagectrl->setCurrentWidget(ts_kecheng);
  ServerPageBrowser(wbkecheng, ts_kecheng, "wbkecheng")->Navigate(ContentUrl(TContentPage::Online));
}

// ---------------------------------------------------------------------------------------------
// Letter and stroke labels, history lists

void TFrmMain::lblAClick(TLinkLabel* ASender) {
  // The label's caption, a letter from A to Z, is the list parameter.
  wbzi->Navigate(ContentUrl(TContentPage::ListZi, ASender->text()));
}

void TFrmMain::lblciAClick(TLinkLabel* ASender) {
  wbCi->Navigate(ContentUrl(TContentPage::ListCi, ASender->text()));
}

void TFrmMain::lblChengyuAClick(TLinkLabel* ASender) {
  wbChengyu->Navigate(ContentUrl(TContentPage::ListCy, ASender->text()));
}

void TFrmMain::lblb1Click(TLinkLabel* ASender) {
  // The label's caption, a stroke count from 1 to 17, is the parameter.
  wbzi->Navigate(ContentUrl(TContentPage::ZiBihua, ASender->text()));
}

void TFrmMain::lvZiHistoryDblClick() {
  // Only the first selected item counts; the list allows a single selection.
  const QList<QListWidgetItem*> selected = lvZiHistory->selectedItems();
  if (selected.isEmpty()) return;
  // An item without a code value asks for an empty one.
  const QListWidgetItem* item = selected.first();
  wbzi->Navigate(ContentUrl(TContentPage::ZiShow, {item->text(), item->data(kSubItemRole).toString()}));
}

void TFrmMain::lvCiHistoryDblClick() {
  const QList<QListWidgetItem*> selected = lvCiHistory->selectedItems();
  if (selected.isEmpty()) return;
  wbCi->Navigate(ContentUrl(TContentPage::CiShow, selected.first()->text()));
}

void TFrmMain::lvChengyuHistoryDblClick() {
  const QList<QListWidgetItem*> selected = lvChengyuHistory->selectedItems();
  if (selected.isEmpty()) return;
  wbChengyu->Navigate(ContentUrl(TContentPage::Chengyu, selected.first()->text()));
}

// ---------------------------------------------------------------------------------------------
// Clearing histories, other windows, the logo

void TFrmMain::ConfirmClearHistory(const std::function<void()>& AClear) {
  // AClear runs only when the user answers Ok.
  if (ShowMessageBox(QStringLiteral("确定要清除历史记录？"), AppTitle(), QMessageBox::Question,
                     QMessageBox::Ok | QMessageBox::Cancel, this) == QMessageBox::Ok)
    AClear();
}

void TFrmMain::lblZiClearClick() {
  ConfirmClearHistory([this] { FZi->ClearViewHistory(); });
}

void TFrmMain::lblCiClearClick() {
  ConfirmClearHistory([this] { FCi->ClearViewHistory(); });
}

void TFrmMain::lblChengyuClearClick() {
  ConfirmClearHistory([this] { FChengyu->ClearViewHistory(); });
}

void TFrmMain::lblQiehuanClick() {
  // The main window is hidden first: LookupInWindowInUse picks the mini window only while the main
  // window is hidden and the mini window is visible.
  hide();
  if (FrmMini) FrmMini->show();
}

void TFrmMain::lblShengciClick() {
  // Without a vocabulary window, the link does nothing.
  if (!FrmShengciBu) return;
  FrmShengciBu->show();
  FrmShengciBu->raise();
  FrmShengciBu->activateWindow();
}

// Opens ContentHomeUrl in the desktop's default handler for that URL.
void TFrmMain::imglogoClick() { QDesktopServices::openUrl(QUrl(ContentHomeUrl())); }
