// The mini window on the program's real windows (created as a normal start creates them) with a
// content server on 127.0.0.1: folding and the size rules, the online-only search, keys, the
// switch to and from the main window, closing, and the script bridge while the main window is
// hidden.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QListWidget>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QToolButton>

#include "AppWindowsFixture.h"
#include "ContentUrl.h"
#include "InstanceControl.h"
#include "LinkLabel.h"
#include "LookupWindow.h"
#include "LoopbackServer.h"
#include "SkinForm.h"
#include "UCiFrame.h"
#include "UChengyuFrame.h"
#include "UFrmMain.h"
#include "UFrmMini.h"
#include "UFrmShengciBu.h"
#include "UFrmUpdate.h"
#include "UIni.h"
#include "UMervoliteData.h"
#include "UZiFrame.h"
#include "WebBrowser.h"

namespace {

const QString kNetworkError = QStringLiteral("网络出错，访问失败！");
const QString kWrongType = QStringLiteral("请选择正确的查询类型！");
const QString kEmptyText = QStringLiteral("请输入搜索字段！");

QStringList Titles(const QListWidget* AList) {
  QStringList titles;
  for (int i = 0; i < AList->count(); ++i) titles.append(AList->item(i)->text());
  return titles;
}

template <class TList>
QStringList StoreTitles(const TList& AList) {
  QStringList titles;
  for (int i = 0; i < AList.Count(); ++i) titles.append(AList.Items(i)->Title());
  return titles;
}

// What the hidden main window shows: active tab, pressed button, its browsers' addresses and
// composed pages, its history lists.
struct TMainState {
  QWidget* Tab = nullptr;
  QList<bool> Pressed;
  QList<QUrl> Urls;
  QList<QByteArray> Pages;
  QList<QStringList> Histories;

  static TMainState Take() {
    TMainState s;
    s.Tab = FrmMain->pagectrl->currentWidget();
    for (QPushButton* b : {FrmMain->btnZi, FrmMain->btnCi, FrmMain->btnChengyu, FrmMain->btnWht})
      s.Pressed.append(b->isChecked());
    for (TWebBrowser* w : {FrmMain->wbzi, FrmMain->wbCi, FrmMain->wbChengyu}) {
      s.Urls.append(w->url());
      s.Pages.append(w->LastPage());
    }
    for (QListWidget* l : {FrmMain->lvZiHistory, FrmMain->lvCiHistory, FrmMain->lvChengyuHistory})
      s.Histories.append(Titles(l));
    return s;
  }
  bool operator==(const TMainState&) const = default;
};

TAppWindows* GWindows = nullptr;

class MiniWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GWindows = new TAppWindows(DictionaryFixtureSql()); }
  static void TearDownTestSuite() {
    delete GWindows;
    GWindows = nullptr;
  }

  // The mini window in use, expanded at its first size, as after the user's switch.
  void SetUp() override {
    Server().SetOnline(true);
    IniOptions.SetServerContent(Server().Base());
    FrmMini->hide();
    if (!FrmMain->isVisible()) {
      FrmMain->show();
      ASSERT_TRUE(WaitForUrl(*FrmMain->wbzi, ContentUrl(TContentPage::Welcome)));
    }
    // Parked on a tab no mini search or bridge call switches to.
    FrmMain->btnWht->setChecked(true);
    FrmMain->pagectrl->setCurrentWidget(FrmMain->ts_wanhuatong);
    QTest::mouseClick(FrmMain->lblQiehuan, Qt::LeftButton);
    ASSERT_TRUE(FrmMini->isVisible());
    ASSERT_FALSE(FrmMain->isVisible());
    if (FrmMini->IsFolded()) QTest::mouseClick(FrmMini->btnDownUp, Qt::LeftButton);
    FrmMini->resize(TFrmMini::kFormWidth, TFrmMini::kFormHeight);
    FrmMini->cbbSearchType->setCurrentIndex(0);
    FrmMini->edtSearch->clear();
    Server().ClearRequests();
    FBoxes.Clear();
  }

  TContentServer& Server() { return GWindows->Server(); }

  void Fold() {
    ASSERT_FALSE(FrmMini->IsFolded());
    QTest::mouseClick(FrmMini->btnDownUp, Qt::LeftButton);
    ASSERT_TRUE(FrmMini->IsFolded());
  }

  void Search(int AType, const QString& AText) {
    FrmMini->cbbSearchType->setCurrentIndex(AType);
    FrmMini->edtSearch->setText(AText);
    QTest::mouseClick(FrmMini->btnSearch, Qt::LeftButton);
  }

  // The mini window's browser showing the server's page of links.
  void LoadServerPage() {
    ASSERT_TRUE(NavigateAndWait(*FrmMini->wb1, Server().Base() + QStringLiteral("/index.php?m=content&c=soft&a=caller")));
    Server().ClearRequests();
  }

  TMessageBoxLog FBoxes;
};

TEST_F(MiniWindow, IsAFramelessSkinnedWindowWithItsControls) {
  EXPECT_EQ(FrmMini->size(), QSize(454, 305));
  EXPECT_EQ(FrmMini->windowTitle(), "FrmMini");
  EXPECT_TRUE(FrmMini->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(FrmMini->lbl1->text(), "返回普通模式");
  EXPECT_EQ(FrmMini->cbbSearchType->count(), 3);
  EXPECT_EQ(FrmMini->cbbSearchType->itemText(0), "字典");
  EXPECT_EQ(FrmMini->cbbSearchType->itemText(1), "词典");
  EXPECT_EQ(FrmMini->cbbSearchType->itemText(2), "成语");
  EXPECT_FALSE(FrmMini->cbbSearchType->isEditable());
  // Controls sit in the skin's areas and carry its elements.
  EXPECT_EQ(FrmMini->edtSearch->parentWidget()->objectName(), "edtsearcharea");
  EXPECT_EQ(FrmMini->cbbSearchType->parentWidget()->objectName(), "cbbsearcharea");
  EXPECT_EQ(FrmMini->btnSearch->parentWidget()->objectName(), "searchbtnarea");
  EXPECT_EQ(FrmMini->btnDownUp->parentWidget()->objectName(), "dragarea");
  EXPECT_EQ(FrmMini->spsknpnl1->parentWidget()->objectName(), "wbarea");
  EXPECT_EQ(FrmMini->pnlsearch->parentWidget()->objectName(), "pnlsearcharea");
  EXPECT_EQ(FrmMini->wb1->parentWidget(), FrmMini->spsknpnl1);
  EXPECT_EQ(SkinElement(FrmMini->edtSearch), "edtsearch");
  EXPECT_EQ(SkinElement(FrmMini->cbbSearchType), "cbbsearchtype");
  EXPECT_EQ(SkinElement(FrmMini->btnSearch), "btnsearch");
  EXPECT_EQ(SkinElement(FrmMini->spsknpnl1), "panel");
  EXPECT_EQ(SkinElement(FrmMini->pnlsearch), "pnlsearch");
  // Both skins are stored compressed.
  for (const char* skin : {TFrmMini::kExpandedSkin, TFrmMini::kFoldedSkin}) {
    QResource resource(QStringLiteral(":/skins/") + QString::fromLatin1(skin));
    ASSERT_TRUE(resource.isValid()) << skin;
    EXPECT_NE(resource.compressionAlgorithm(), QResource::NoCompression) << skin;
  }
  // The caption bar: system menu, minimise, maximise, roll-up and close.
  TSkinCaption* caption = FrmMini->Skin()->Caption();
  ASSERT_NE(caption, nullptr);
  for (QToolButton* b : {caption->SysMenuButton(), caption->MinimizeButton(), caption->MaximizeButton(),
                         caption->RollUpButton(), caption->CloseButton()})
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
  // Its controllers share the main window's history lists and pinyin query object.
  EXPECT_EQ(FrmMini->Zi()->PinyinDAL(), FrmMain->Pinyin());
  EXPECT_EQ(FrmMini->Ci()->PinyinDAL(), FrmMain->Pinyin());
  EXPECT_EQ(FrmMini->Chengyu()->PinyinDAL(), FrmMain->Pinyin());
}

TEST_F(MiniWindow, FoldingFixesTheHeightAt103AndTheWidth) {
  EXPECT_EQ(SkinElement(FrmMini->btnDownUp), "btnUp");
  EXPECT_EQ(FrmMini->Skin()->SkinName(), "mervolitemini.ini");
  FrmMini->resize(454, 360);
  ASSERT_EQ(FrmMini->height(), 360);
  Fold();
  EXPECT_EQ(SkinElement(FrmMini->btnDownUp), "btnDown");
  EXPECT_EQ(FrmMini->Skin()->SkinName(), "mervoliteminifold.ini");
  EXPECT_FALSE(FrmMini->spsknpnl1->isVisible());
  EXPECT_EQ(FrmMini->size(), QSize(454, 103));
  // Every other size is refused, by the rule and by the window.
  const QSize proposals[] = {{454, 200}, {454, 60}, {454, 104}, {600, 103}, {300, 103}, {600, 400}};
  for (const QSize& proposal : proposals) {
    EXPECT_FALSE(FrmMini->FormCanResize(proposal)) << proposal.width() << "x" << proposal.height();
    FrmMini->resize(proposal);
    QTest::qWait(10);
    EXPECT_EQ(FrmMini->size(), QSize(454, 103)) << proposal.width() << "x" << proposal.height();
  }
  EXPECT_TRUE(FrmMini->FormCanResize({454, 103}));
  // Rolling up would change the height: the folded window does not.
  QToolButton* rollUp = FrmMini->Skin()->Caption()->RollUpButton();
  EXPECT_FALSE(rollUp->isEnabled());
  FrmMini->RollUpClick();
  EXPECT_EQ(FrmMini->size(), QSize(454, 103));
  EXPECT_FALSE(FrmMini->IsRolledUp());
  // Unfolding shows the browser again at the height it had.
  QTest::mouseClick(FrmMini->btnDownUp, Qt::LeftButton);
  EXPECT_FALSE(FrmMini->IsFolded());
  EXPECT_EQ(SkinElement(FrmMini->btnDownUp), "btnUp");
  EXPECT_EQ(FrmMini->Skin()->SkinName(), "mervolitemini.ini");
  EXPECT_TRUE(FrmMini->spsknpnl1->isVisible());
  EXPECT_EQ(FrmMini->size(), QSize(454, 360));
  EXPECT_TRUE(rollUp->isEnabled());
}

TEST_F(MiniWindow, ExpandedRefusesWidthChangesOnly) {
  struct TCase {
    QSize Proposal;
    QSize Expected;
  };
  const TCase cases[] = {
      {{454, 420}, {454, 420}},
      {{454, 250}, {454, 250}},
      {{600, 250}, {454, 250}},
      {{300, 250}, {454, 250}},
      {{454, 150}, {454, 150}},  // any height, also one a folded window could not have
      {{454, 104}, {454, 104}},
      {{454, 60}, {454, 60}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FrmMini->FormCanResize(c.Proposal), c.Proposal == c.Expected);
    FrmMini->resize(c.Proposal);
    QTest::qWait(10);
    EXPECT_EQ(FrmMini->size(), c.Expected) << c.Proposal.width() << "x" << c.Proposal.height();
  }
  // A window only as tall as its height can grow cannot be maximised.
  EXPECT_FALSE(FrmMini->Skin()->Caption()->MaximizeButton()->isEnabled());
}

// The update window opens over the main window, also while that is hidden behind the mini
// window in use (not over the middle of the screen).
TEST_F(MiniWindow, TheUpdateWindowOpensCentredOverTheHiddenMainWindow) {
  ASSERT_NE(FrmUpdate, nullptr);
  FrmMain->move(260, 170);
  const QRect screen = FrmMini->screen()->availableGeometry();
  ASSERT_NE(FrmMain->frameGeometry().center(), screen.center());
  FrmUpdate->show();
  EXPECT_EQ(FrmUpdate->frameGeometry().center(), FrmMain->frameGeometry().center());
  FrmUpdate->hide();
  EXPECT_FALSE(FrmMain->isVisible());
}

TEST_F(MiniWindow, BrowserOverhangsItsPanelByTwoPixels) {
  for (int height : {305, 420}) {
    FrmMini->resize(454, height);
    QTest::qWait(10);
    const QSize panel = FrmMini->spsknpnl1->size();
    ASSERT_GT(panel.height(), 0);
    EXPECT_EQ(FrmMini->wb1->geometry(), QRect(-2, -2, panel.width() + 4, panel.height() + 4)) << height;
  }
}

TEST_F(MiniWindow, RollingUpLeavesTheCaptionAndComesBack) {
  FrmMini->resize(454, 330);
  QTest::mouseClick(FrmMini->Skin()->Caption()->RollUpButton(), Qt::LeftButton);
  EXPECT_TRUE(FrmMini->IsRolledUp());
  EXPECT_LT(FrmMini->height(), TFrmMini::kFoldedHeight);
  EXPECT_EQ(FrmMini->width(), 454);
  EXPECT_FALSE(FrmMini->edtSearch->isVisible());
  QTest::mouseClick(FrmMini->Skin()->Caption()->RollUpButton(), Qt::LeftButton);
  EXPECT_FALSE(FrmMini->IsRolledUp());
  EXPECT_EQ(FrmMini->size(), QSize(454, 330));
  // The fold button, in the caption bar, lets a rolled-up window down and folds it.
  FrmMini->RollUpClick();
  QTest::mouseClick(FrmMini->btnDownUp, Qt::LeftButton);
  EXPECT_FALSE(FrmMini->IsRolledUp());
  EXPECT_TRUE(FrmMini->IsFolded());
  EXPECT_EQ(FrmMini->size(), QSize(454, 103));
  EXPECT_TRUE(FrmMini->edtSearch->isVisible());
}

// Searches from either state: what the user is told, where wb1 goes, whether the window opens.
struct TSearchCase {
  const char* Name;
  bool Folded;
  int Type;
  const char16_t* Text;
  enum { Online, Refusing, Unreachable } Server;
  QString Box;           // empty: no message
  TContentPage Page;     // the address asked for, when the text passed its checks
  bool Probed;
  bool Navigates;
  bool FoldedAfter;
};

const TSearchCase kSearches[] = {
    {"word while folded", true, 1, u"好人", TSearchCase::Online, {}, TContentPage::Ci, true, true, false},
    {"word while folded, server refusing", true, 1, u"好人", TSearchCase::Refusing, kNetworkError,
     TContentPage::Ci, true, false, false},
    {"word while folded, server unreachable", true, 1, u"好人", TSearchCase::Unreachable, kNetworkError,
     TContentPage::Ci, false, false, false},
    {"character expanded", false, 0, u" 好\t", TSearchCase::Online, {}, TContentPage::Zi, true, true, false},
    {"character expanded, unreachable", false, 0, u"好", TSearchCase::Unreachable, kNetworkError,
     TContentPage::Zi, false, false, false},
    {"character while folded, refusing", true, 0, u"好", TSearchCase::Refusing, kNetworkError, TContentPage::Zi,
     true, false, false},
    {"idiom expanded", false, 2, u"好学不倦", TSearchCase::Online, {}, TContentPage::Chengyu, true, true, false},
    {"two characters as 字典 while folded", true, 0, u"好人", TSearchCase::Online, kWrongType, TContentPage::Zi,
     false, false, true},
    {"two code units as 字典 expanded", false, 0, u"\U00020000", TSearchCase::Online, kWrongType, TContentPage::Zi,
     false, false, false},
    {"blank while folded", true, 1, u" \t ", TSearchCase::Online, kEmptyText, TContentPage::Ci, false, false,
     true},
};

TEST_F(MiniWindow, SearchIsOnlineOnlyAndOpensAFoldedWindow) {
  for (const TSearchCase& c : kSearches) {
    SetUp();
    LoadServerPage();
    if (c.Folded) Fold();
    if (c.Server == TSearchCase::Unreachable)
      IniOptions.SetServerContent(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
    Server().SetOnline(c.Server == TSearchCase::Online);
    const QUrl urlBefore = FrmMini->wb1->url();
    const QByteArray pageBefore = FrmMini->wb1->LastPage();
    const TMainState mainBefore = TMainState::Take();
    const QString text = QString::fromUtf16(c.Text);

    Search(c.Type, text);

    if (c.Box.isEmpty()) {
      EXPECT_TRUE(FBoxes.Boxes().empty()) << c.Name;
    } else {
      ASSERT_EQ(FBoxes.Boxes().size(), 1u) << c.Name;
      EXPECT_EQ(FBoxes.Boxes().front().Text, c.Box) << c.Name;
      EXPECT_EQ(FBoxes.Boxes().front().Caption, "墨言通");
      EXPECT_EQ(FBoxes.Boxes().front().Icon, QMessageBox::Critical);
    }
    const QString url = ContentUrl(c.Page, text.trimmed());
    if (c.Navigates) {
      EXPECT_TRUE(WaitForUrl(*FrmMini->wb1, url)) << c.Name;
    } else {
      QTest::qWait(100);
      EXPECT_EQ(FrmMini->wb1->url(), urlBefore) << c.Name;
    }
    // Nothing composed locally, ever.
    EXPECT_EQ(FrmMini->wb1->LastPage(), pageBefore) << c.Name;
    const QStringList requests = Server().Requests();
    if (c.Probed) {
      ASSERT_FALSE(requests.isEmpty()) << c.Name;
      EXPECT_EQ(requests.front(), QStringLiteral("a=%1 q=%2").arg(QUrlQuery(QUrl(url)).queryItemValue("a"), text.trimmed()))
          << c.Name;
    } else {
      EXPECT_TRUE(requests.isEmpty()) << c.Name << ": " << requests.join(u'|').toStdString();
    }
    EXPECT_EQ(FrmMini->IsFolded(), c.FoldedAfter) << c.Name;
    EXPECT_EQ(FrmMini->spsknpnl1->isVisible(), !c.FoldedAfter) << c.Name;
    EXPECT_EQ(FrmMini->height(), c.FoldedAfter ? 103 : 305) << c.Name;
    // Neither the main window's pages nor any history change.
    EXPECT_TRUE(TMainState::Take() == mainBefore) << c.Name;
    EXPECT_FALSE(FrmMain->isVisible());
    EXPECT_EQ(FrmMini->edtSearch->text(), text) << c.Name;
  }
}

TEST_F(MiniWindow, EnterSearchesOtherKeysEditAndTheBoxHasTheFocus) {
  EXPECT_EQ(FrmMini->focusWidget(), FrmMini->edtSearch);
  FrmMini->cbbSearchType->setCurrentIndex(1);
  QTest::keyClicks(FrmMini->edtSearch, QStringLiteral("ab"));
  QTest::keyClick(FrmMini->edtSearch, Qt::Key_Space);
  QTest::keyClick(FrmMini->edtSearch, Qt::Key_Escape);
  QTest::keyClick(FrmMini->edtSearch, Qt::Key_Tab);
  EXPECT_TRUE(Server().Requests().isEmpty());
  FrmMini->edtSearch->setFocus();
  QTest::keyClick(FrmMini->edtSearch, Qt::Key_Return);
  ASSERT_TRUE(WaitForUrl(*FrmMini->wb1, ContentUrl(TContentPage::Ci, QStringLiteral("ab"))));
  EXPECT_EQ(Server().Requests().count(QStringLiteral("a=ci q=ab")), 2);  // the probe, then wb1
  QTest::keyClick(FrmMini->edtSearch, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(WaitUntil([&] { return Server().Requests().count(QStringLiteral("a=ci q=ab")) == 4; }));
  EXPECT_EQ(FrmMini->edtSearch->text(), "ab ");
}

TEST_F(MiniWindow, ReturningShowsTheMainWindowWithItsWelcomePageLoadedAnew) {
  // Another page in the main window's character browser before the switch.
  FrmMini->hide();
  FrmMain->show();
  ASSERT_TRUE(NavigateAndWait(*FrmMain->wbzi, ContentUrl(TContentPage::ListZi, QStringLiteral("A"))));
  QTest::mouseClick(FrmMain->lblQiehuan, Qt::LeftButton);
  ASSERT_TRUE(FrmMini->isVisible());
  Server().ClearRequests();

  QTest::mouseClick(FrmMini->lbl1, Qt::LeftButton);
  EXPECT_FALSE(FrmMini->isVisible());
  EXPECT_TRUE(FrmMain->isVisible());
  EXPECT_TRUE(WaitForUrl(*FrmMain->wbzi, ContentUrl(TContentPage::Welcome)));
  EXPECT_EQ(Server().Requests(), QStringList{QStringLiteral("a=welcome")});
  EXPECT_TRUE(FBoxes.Boxes().empty());
}

TEST_F(MiniWindow, ASecondStartBringsBackTheMainWindowInItsPlace) {
  // What the running instance does when the program is started again.
  ASSERT_TRUE(TInstanceServer::ActivateWindow(QStringLiteral("墨言通")));
  EXPECT_TRUE(FrmMain->isVisible());
  EXPECT_FALSE(FrmMini->isVisible());
  EXPECT_TRUE(WaitForUrl(*FrmMain->wbzi, ContentUrl(TContentPage::Welcome)));
  EXPECT_EQ(Server().Requests(), QStringList{QStringLiteral("a=welcome")});
}

// A second start of the program with --lookup while the mini window is in use: the running
// instance (its socket, the handler the program installs) shows the lookup in the mini window,
// brought back from the task bar and unfolded; the hidden main window stays hidden and unchanged.
TEST_F(MiniWindow, ASecondStartsLookupShowsInTheMiniWindowInUse) {
  QTemporaryDir runtime;
  ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  TInstanceServer instance;
  instance.SetLookupHandler(&LookupInWindowInUse);
  ASSERT_TRUE(instance.Listen());
  LoadServerPage();
  Fold();
  FrmMini->showMinimized();
  const TMainState before = TMainState::Take();

  // What `mervolite --lookup 好人` sends (served here by this process's event loop).
  QLocalSocket socket;
  QByteArray reply;
  QObject::connect(&socket, &QLocalSocket::connected, &socket, [&] { socket.write("lookup 好人\n"); });
  QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
  socket.connectToServer(InstanceServerName());
  const QDeadlineTimer deadline(5000);
  while (!reply.endsWith('\n') && !deadline.hasExpired()) QTest::qWait(20);
  EXPECT_EQ(reply, "found\n");

  EXPECT_TRUE(WaitForUrl(*FrmMini->wb1, ContentUrl(TContentPage::Ci, QStringLiteral("好人"))));
  EXPECT_TRUE(FrmMini->isVisible());
  EXPECT_FALSE(FrmMini->isMinimized());
  EXPECT_FALSE(FrmMini->IsFolded());
  EXPECT_EQ(FrmMini->cbbSearchType->currentIndex(), 1);
  EXPECT_EQ(FrmMini->edtSearch->text(), QStringLiteral("好人"));
  EXPECT_FALSE(FrmMain->isVisible());
  EXPECT_TRUE(TMainState::Take() == before) << "the hidden main window's tabs and browsers are untouched";
  EXPECT_TRUE(FBoxes.Boxes().empty());
  if (savedRuntime.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

TEST_F(MiniWindow, WithTheMainWindowHiddenTheBridgeServesTheMiniWindow) {
  LoadServerPage();
  FrmMini->Ci()->ClearViewHistory();
  const TMainState before = TMainState::Take();
  const QString url = ContentUrl(TContentPage::CiShow, QStringLiteral("好人"));
  ASSERT_TRUE(ClickElement(*FrmMini->wb1, QStringLiteral("#cititle")));
  ASSERT_TRUE(WaitForUrl(*FrmMini->wb1, url));
  // Recorded through the mini window's word controller, into the main window's list.
  EXPECT_EQ(StoreTitles(FrmMini->Ci()->History()), QStringList{QStringLiteral("好人")});
  EXPECT_FALSE(StoreTitles(FrmMain->Ci()->History()).contains(QStringLiteral("好人")));
  EXPECT_EQ(Titles(FrmMain->lvCiHistory), QStringList{QStringLiteral("好人")});
  TMainState after = TMainState::Take();
  after.Histories = before.Histories;
  EXPECT_TRUE(after == before) << "the hidden main window's tabs and browsers are untouched";

  // The start pages change the hidden main window only.
  struct TCase {
    const char* Link;
    TContentPage Page;
    QPushButton* TFrmMain::*Button;
    QWidget* TFrmMain::*Tab;
    TWebBrowser* TFrmMain::*Browser;
  };
  const TCase cases[] = {
      {"#startzi", TContentPage::Start, &TFrmMain::btnZi, &TFrmMain::ts_zi, &TFrmMain::wbzi},
      {"#startci", TContentPage::Whc, &TFrmMain::btnCi, &TFrmMain::ts_ci, &TFrmMain::wbCi},
      {"#startcy", TContentPage::Whcy, &TFrmMain::btnChengyu, &TFrmMain::ts_chengyu, &TFrmMain::wbChengyu},
  };
  for (const TCase& c : cases) {
    LoadServerPage();
    const QUrl miniUrl = FrmMini->wb1->url();
    ASSERT_TRUE(ClickElement(*FrmMini->wb1, QString::fromLatin1(c.Link))) << c.Link;
    EXPECT_TRUE(WaitForUrl(*(FrmMain->*c.Browser), ContentUrl(c.Page))) << c.Link;
    EXPECT_TRUE((FrmMain->*c.Button)->isChecked()) << c.Link;
    EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->*c.Tab) << c.Link;
    EXPECT_EQ(FrmMini->wb1->url(), miniUrl) << c.Link;
    EXPECT_FALSE(FrmMain->isVisible());
    EXPECT_TRUE(FrmMini->isVisible());
  }
  EXPECT_TRUE(FBoxes.Boxes().empty());
}

// Last: it closes every window of the run.
TEST_F(MiniWindow, ClosingTheMiniWindowEndsTheProgram) {
  // Open beside it: the vocabulary book and a window that would by itself keep the run going.
  FrmShengciBu->show();
  QWidget other;
  other.show();
  QTimer::singleShot(0, FrmMini, [] { FrmMini->close(); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  watchdog.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  watchdog.stop();
  EXPECT_FALSE(FrmMini->isVisible());
  EXPECT_FALSE(FrmMain->isVisible());
  EXPECT_FALSE(FrmShengciBu->isVisible());
}

}  // namespace
