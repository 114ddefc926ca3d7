// The script bridge on the program's real windows: links in real offscreen pages (pages of a
// content server on 127.0.0.1 and pages composed by the controllers) call window.external, with
// the main window visible and with it hidden (the mini window in use).
#include <gtest/gtest.h>

#include <QPushButton>
#include <QListWidget>
#include <QStackedWidget>
#include <optional>

#include "AppWindowsFixture.h"
#include "ContentUrl.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UFrmMain.h"
#include "UFrmMini.h"
#include "UFrmShengciBu.h"
#include "UMervoliteData.h"
#include "UZiFrame.h"
#include "ViewDataHost.h"
#include "WebBrowser.h"

namespace {

// The text of the error box that appears when a probe counts the server as unreachable, or when a
// character is empty.
const QString kNetworkError = QStringLiteral("网络出错，访问失败！");
// Local-view cases list this page's body text "空" as text that must be absent afterwards, which
// proves the blank page was replaced.
const QString kBlankPage = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>空</body></html>");

// Names which history list a case must add one entry to. None means every list must stay empty.
enum class THistory { None, Zi, Ci, Chengyu };

// Maps a kind to the main window's history list. None maps to nullptr, and ExpectHistory calls
// this only with the three real kinds.
QListWidget* HistoryList(THistory AKind) {
  switch (AKind) {
    case THistory::Zi: return FrmMain->lvZiHistory;
    case THistory::Ci: return FrmMain->lvCiHistory;
    case THistory::Chengyu: return FrmMain->lvChengyuHistory;
    case THistory::None: break;
  }
  return nullptr;
}

QStringList Titles(QListWidget* AList) {
  QStringList titles;
  for (int i = 0; i < AList->count(); ++i) titles.append(AList->item(i)->text());
  return titles;
}

// Chengyu leaves the switch and reaches the final return, so every category yields a browser.
TWebBrowser* MainBrowser(TViewCategory ACategory) {
  switch (ACategory) {
    case TViewCategory::Zi: return FrmMain->wbzi;
    case TViewCategory::Ci: return FrmMain->wbCi;
    case TViewCategory::Chengyu: break;
  }
  return FrmMain->wbChengyu;
}

QWidget* MainTab(TViewCategory ACategory) {
  switch (ACategory) {
    case TViewCategory::Zi: return FrmMain->ts_zi;
    case TViewCategory::Ci: return FrmMain->ts_ci;
    case TViewCategory::Chengyu: break;
  }
  return FrmMain->ts_chengyu;
}

QAbstractButton* MainButton(TViewCategory ACategory) {
  switch (ACategory) {
    case TViewCategory::Zi: return FrmMain->btnZi;
    case TViewCategory::Ci: return FrmMain->btnCi;
    case TViewCategory::Chengyu: break;
  }
  return FrmMain->btnChengyu;
}

// What the main window shows: active tab, pressed button, addresses and pages of its browsers.
struct TMainState {
  QWidget* Tab;
  QAbstractButton* Pressed;
  QList<QUrl> Urls;
  QList<QByteArray> Pages;

  // Pressed ends as the last of the four listed buttons that is checked, or nullptr if none is.
  // Urls and Pages are recorded in the order wbzi, wbCi, wbChengyu.
  static TMainState Take() {
    TMainState s{FrmMain->pagectrl->currentWidget(), nullptr, {}, {}};
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(FrmMain->btnZi),
                               static_cast<QAbstractButton*>(FrmMain->btnCi),
                               static_cast<QAbstractButton*>(FrmMain->btnChengyu),
                               static_cast<QAbstractButton*>(FrmMain->btnWht)})
      if (b->isChecked()) s.Pressed = b;
    for (TWebBrowser* w : {FrmMain->wbzi, FrmMain->wbCi, FrmMain->wbChengyu}) {
      s.Urls.append(w->url());
      s.Pages.append(w->LastPage());
    }
    return s;
  }
  // The defaulted comparison covers all four members, including the page bytes. A change to any
  // browser's page therefore makes two states unequal.
  bool operator==(const TMainState&) const = default;
};

// One set of application windows, created for the whole suite and deleted after it. Windows,
// database and content server therefore persist from test to test, and SetUp resets only the
// server's state and the history lists.
TAppWindows* GWindows = nullptr;

class ViewData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GWindows = new TAppWindows(DictionaryFixtureSql()); }
  static void TearDownTestSuite() {
    delete GWindows;
    GWindows = nullptr;
  }

  // Loop tests call SetUp themselves before each case, so every case starts with the server online
  // and the history lists empty. The message-box log is not cleared here.
  void SetUp() override {
    Server().SetOnline(true);
    // Both controllers of a kind keep a list of their own: empty them all.
    for (TZiFrame* z : {FrmMain->Zi(), FrmMini->Zi()}) z->ClearViewHistory();
    for (TCiFrame* c : {FrmMain->Ci(), FrmMini->Ci()}) c->ClearViewHistory();
    for (TChengyuFrame* c : {FrmMain->Chengyu(), FrmMini->Chengyu()}) c->ClearViewHistory();
  }

  TContentServer& Server() { return GWindows->Server(); }

  // The main window in use, parked on a tab that no bridge method switches to.
  void UseMainWindow() {
    // The mini window is hidden first, so the main window is the one the bridge finds visible.
    FrmMini->hide();
    // Only the first showing loads the welcome page, so only that showing waits for it. An ASSERT
    // in a void helper leaves only this helper on failure; the test goes on.
    if (!FrmMain->isVisible()) {
      FrmMain->show();  // which loads the welcome page into wbzi
      ASSERT_TRUE(WaitForUrl(*FrmMain->wbzi, ContentUrl(TContentPage::Welcome)));
    }
    // Parking on the wanhuatong tab with btnWht pressed means any tab switch made by the bridge
    // shows up as a changed tab and a changed button.
    FrmMain->btnWht->setChecked(true);
    FrmMain->pagectrl->setCurrentWidget(FrmMain->ts_wanhuatong);
  }
  void UseMiniWindow() {
    UseMainWindow();  // the same parked state, then hidden
    FrmMain->hide();
    FrmMini->show();
  }

  // Loads the server's page of links into `ABrowser`, then forgets the requests so far.
  void LoadServerPage(TWebBrowser& ABrowser) {
    // The page's own request lands in the server's log, so the log is cleared right afterwards and
    // later checks see only requests made by the bridge.
    ASSERT_TRUE(NavigateAndWait(ABrowser, Server().Base() + QStringLiteral("/index.php?m=content&c=soft&a=caller")));
    Server().ClearRequests();
  }
  // The queries the server received since, apart from pages the test itself loaded.
  QStringList BridgeRequests() {
    QStringList out;
    for (const QString& r : Server().Requests())
      if (!r.startsWith(QStringLiteral("a=welcome")) && !r.startsWith(QStringLiteral("a=caller"))) out.append(r);
    return out;
  }
  bool WaitForBoxes(size_t ACount) {
    // Waits for at least ACount boxes. Callers then assert the exact count, which catches an extra
    // box.
    return WaitUntil([&] { return FBoxes.Boxes().size() >= ACount; }, 15000);
  }

  TMessageBoxLog FBoxes;
};

// Server-page methods, as the links of the server's page call them.
struct TServerCase {
  // The id of the link on the server's page. Tests click it with the selector "#" + Link.
  const char* Link;
  TContentPage Page;
  QStringList Values;
  QString Query;  // as the server receives it
  // Whether the visible main window moves to this category's tab and button.
  bool Switches;
  TViewCategory Category;
  // Which history list gains an entry when the main window is in use, and the same for the mini
  // window.
  THistory MainHistory;
  THistory MiniHistory;
  QString Title;    // the history entry
  QString Unicode;  // its code value (character entries)
};

// For example, zimd5 loads ZiShow with 好 and k597d. The server logs "a=zi_show q=好 unicode=k597d",
// the tab stays where it was, and the character history gains 好 with k597d as its code value.
// cyjieshi fills the idiom history only from the main window.
const TServerCase kServerCases[] = {
    {"zititle", TContentPage::ZiShow, {QStringLiteral("好"), QString()}, QStringLiteral("a=zi_show q=好 unicode="),
     true, TViewCategory::Zi, THistory::Zi, THistory::Zi, QStringLiteral("好"), QString()},
    {"zimd5", TContentPage::ZiShow, {QStringLiteral("好"), QStringLiteral("k597d")},
     QStringLiteral("a=zi_show q=好 unicode=k597d"), false, TViewCategory::Zi, THistory::Zi, THistory::Zi,
     QStringLiteral("好"), QStringLiteral("k597d")},
    {"cititle", TContentPage::CiShow, {QStringLiteral("好人")}, QStringLiteral("a=ci_show q=好人"), true,
     TViewCategory::Ci, THistory::Ci, THistory::Ci, QStringLiteral("好人"), QString()},
    {"cyjieshi", TContentPage::CyShow, {QStringLiteral("一心一意")}, QStringLiteral("a=cy_show q=一心一意"), true,
     TViewCategory::Chengyu, THistory::Chengyu, THistory::None, QStringLiteral("一心一意"), QString()},
    {"ciinclude", TContentPage::Ci, {QStringLiteral("好")}, QStringLiteral("a=ci q=好"), true, TViewCategory::Ci,
     THistory::None, THistory::None, QString(), QString()},
    {"cyinclude", TContentPage::Chengyu, {QStringLiteral("好")}, QStringLiteral("a=chengyu q=好"), true,
     TViewCategory::Chengyu, THistory::None, THistory::None, QString(), QString()},
    {"ciincludepic", TContentPage::CiBaohan, {QStringLiteral("k597d")}, QStringLiteral("a=ci_baohan unicode=k597d"),
     true, TViewCategory::Ci, THistory::None, THistory::None, QString(), QString()},
    {"cyincludepic", TContentPage::CyBaohan, {QStringLiteral("k597d")}, QStringLiteral("a=cy_baohan unicode=k597d"),
     true, TViewCategory::Chengyu, THistory::None, THistory::None, QString(), QString()},
    {"cifirst", TContentPage::IndexCiShow, {QStringLiteral("好")}, QStringLiteral("a=indexci_show q=好"), true,
     TViewCategory::Ci, THistory::Ci, THistory::Ci, QStringLiteral("好"), QString()},
};

// The chosen kind's list must hold exactly one entry, titled ACase.Title, and every other list
// must be empty. With None, all three lists must be empty.
void ExpectHistory(THistory AKind, const TServerCase& ACase, const char* AWhere) {
  for (THistory kind : {THistory::Zi, THistory::Ci, THistory::Chengyu}) {
    QListWidget* list = HistoryList(kind);
    if (kind != AKind) {
      EXPECT_EQ(list->count(), 0) << ACase.Link << " " << AWhere;
      continue;
    }
    // The ASSERT ends this helper when the titles differ, so item(0) is never read from an empty
    // or wrong list. The code value is checked only for characters, and it is empty for zititle.
    ASSERT_EQ(Titles(list), QStringList{ACase.Title}) << ACase.Link << " " << AWhere;
    if (kind == THistory::Zi) {
      EXPECT_EQ(list->item(0)->data(kSubItemRole).toString(), ACase.Unicode) << ACase.Link;
    }
  }
}

}  // namespace

// All cases run in one test, so each iteration resets, parks the main window and reloads the
// server page in wbzi before clicking. The wait targets the browser of the case's category.
TEST_F(ViewData, ServerPagesOnTheVisibleMainWindow) {
  for (const TServerCase& c : kServerCases) {
    SetUp();
    UseMainWindow();
    LoadServerPage(*FrmMain->wbzi);
    const TMainState before = TMainState::Take();
    const QString url = ContentUrl(c.Page, c.Values);
    ASSERT_TRUE(ClickElement(*FrmMain->wbzi, QStringLiteral("#") + QString::fromLatin1(c.Link))) << c.Link;

    ASSERT_TRUE(WaitForUrl(*MainBrowser(c.Category), url)) << c.Link;
    const TMainState after = TMainState::Take();
    if (c.Switches) {
      EXPECT_EQ(after.Tab, MainTab(c.Category)) << c.Link;
      EXPECT_EQ(after.Pressed, MainButton(c.Category)) << c.Link;
    } else {
      EXPECT_EQ(after.Tab, before.Tab) << c.Link;
      EXPECT_EQ(after.Pressed, before.Pressed) << c.Link;
    }
    // wbzi is skipped: it is the caller, and it is also the target of the character cases.
    // Indexing Urls by the category's integer value relies on Zi, Ci and Chengyu converting to 0,
    // 1 and 2.
    for (TViewCategory other : {TViewCategory::Zi, TViewCategory::Ci, TViewCategory::Chengyu})
      if (other != c.Category && other != TViewCategory::Zi) {
        EXPECT_EQ(MainBrowser(other)->url(), before.Urls[static_cast<int>(other)]) << c.Link;
      }
    const QStringList requests = BridgeRequests();
    ASSERT_FALSE(requests.isEmpty()) << c.Link;
    // Every filtered request must equal the case's query. The probe and the page load may
    // therefore both appear, but nothing else may.
    EXPECT_EQ(requests.count(c.Query), requests.size()) << c.Link << ": " << requests.join(u'|').toStdString();
    ExpectHistory(c.MainHistory, c, "main");
    EXPECT_TRUE(FBoxes.Boxes().empty()) << c.Link;
  }
}

// With the main window hidden, the target is wb1, the calling browser itself. Its URL must become
// the content page.
TEST_F(ViewData, ServerPagesWithTheMainWindowHiddenUseTheMiniWindow) {
  for (const TServerCase& c : kServerCases) {
    SetUp();
    UseMiniWindow();
    LoadServerPage(*FrmMini->wb1);
    const TMainState before = TMainState::Take();
    const QString url = ContentUrl(c.Page, c.Values);
    ASSERT_TRUE(ClickElement(*FrmMini->wb1, QStringLiteral("#") + QString::fromLatin1(c.Link))) << c.Link;

    ASSERT_TRUE(WaitForUrl(*FrmMini->wb1, url)) << c.Link;
    // The comparison includes each main browser's page bytes, so even a silent reload of a main
    // browser fails this check.
    EXPECT_TRUE(TMainState::Take() == before) << c.Link << ": the hidden main window is untouched";
    const QStringList requests = BridgeRequests();
    ASSERT_FALSE(requests.isEmpty()) << c.Link;
    EXPECT_EQ(requests.count(c.Query), requests.size()) << c.Link;
    // The mini window's controllers fill the main window's history lists.
    ExpectHistory(c.MiniHistory, c, "mini");
    EXPECT_TRUE(FBoxes.Boxes().empty()) << c.Link;
  }
}

// Runs every server case twice, once with the main window in use and once with the mini window.
TEST_F(ViewData, AnUnreachableServerShowsTheNetworkErrorAfterTheSwitch) {
  for (bool mainVisible : {true, false}) {
    for (const TServerCase& c : kServerCases) {
      SetUp();
      mainVisible ? UseMainWindow() : UseMiniWindow();
      TWebBrowser& caller = mainVisible ? *FrmMain->wbzi : *FrmMini->wb1;
      LoadServerPage(caller);
      const QUrl callerUrl = caller.url();
      const TMainState before = TMainState::Take();
      // SetUp leaves the box log alone, so it is emptied here before the case runs.
      FBoxes.Clear();
      // The server goes offline only after the caller's page has loaded, so only the bridge's
      // probe receives the 503.
      Server().SetOnline(false);
      ASSERT_TRUE(ClickElement(caller, QStringLiteral("#") + QString::fromLatin1(c.Link))) << c.Link;

      ASSERT_TRUE(WaitForBoxes(1)) << c.Link;
      ASSERT_EQ(FBoxes.Boxes().size(), 1u) << c.Link;
      const TMessageBoxInfo& box = FBoxes.Boxes().front();
      EXPECT_EQ(box.Text, kNetworkError);
      EXPECT_EQ(box.Caption, QStringLiteral("墨言通"));
      EXPECT_EQ(box.Icon, QMessageBox::Critical);
      EXPECT_EQ(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
      // Exactly one request, the probe itself. No page load follows a failed probe.
      EXPECT_EQ(BridgeRequests(), QStringList{c.Query}) << c.Link << ": one probe, no page";

      const TMainState after = TMainState::Take();
      EXPECT_EQ(after.Urls, before.Urls) << c.Link << ": no browser moves";
      EXPECT_EQ(caller.url(), callerUrl) << c.Link;
      // A tab switch made before the probe stays in place after the failure, but only a visible
      // main window switches. In the mini window, or for a case that does not switch, the tab
      // stays where it was.
      if (mainVisible && c.Switches) {
        EXPECT_EQ(after.Tab, MainTab(c.Category)) << c.Link << ": the switch stays";
        EXPECT_EQ(after.Pressed, MainButton(c.Category)) << c.Link;
      } else {
        EXPECT_EQ(after.Tab, before.Tab) << c.Link;
      }
      ExpectHistory(THistory::None, c, mainVisible ? "main" : "mini");
    }
  }
}

// The server is online here, because SetUp turned it back on. The error box therefore follows a
// probe the server answered.
TEST_F(ViewData, AnEmptyCharacterCostsAProbeThenShowsTheNetworkError) {
  struct TCase {
    const char* Call;
    QString Query;
    bool Switches;
  };
  const TCase cases[] = {
      {"window.external.DoViewZiTitle('')", QStringLiteral("a=zi_show q= unicode="), true},
      {"window.external.DoViewZiMD5('', 'k1')", QStringLiteral("a=zi_show q= unicode=k1"), false},
  };
  for (bool mainVisible : {true, false}) {
    for (const TCase& c : cases) {
      SetUp();
      mainVisible ? UseMainWindow() : UseMiniWindow();
      // wbCi calls rather than wbzi, so the character browser can be checked separately and must
      // not move.
      TWebBrowser& caller = mainVisible ? *FrmMain->wbCi : *FrmMini->wb1;
      LoadServerPage(caller);
      const QUrl callerUrl = caller.url();
      const QUrl ziUrl = FrmMain->wbzi->url();
      FBoxes.Clear();
      ClickNewLink(caller, QString::fromUtf8(c.Call));

      ASSERT_TRUE(WaitForBoxes(1)) << c.Call;
      EXPECT_EQ(FBoxes.Texts(), QStringList{kNetworkError}) << c.Call;
      EXPECT_EQ(BridgeRequests(), QStringList{c.Query}) << c.Call << ": the server answered the probe";
      EXPECT_EQ(caller.url(), callerUrl);
      EXPECT_EQ(FrmMain->wbzi->url(), ziUrl);
      EXPECT_EQ(FrmMain->lvZiHistory->count(), 0);
      if (mainVisible) {
        // DoViewZiTitle moves to the character tab before failing. DoViewZiMD5 leaves the parked
        // tab in place.
        EXPECT_EQ(FrmMain->pagectrl->currentWidget(), c.Switches ? FrmMain->ts_zi : FrmMain->ts_wanhuatong) << c.Call;
      }
    }
  }
}

TEST_F(ViewData, OnlyDoViewChengyuIncludeTrimsItsArgument) {
  UseMainWindow();
  LoadServerPage(*FrmMain->wbzi);
  // In the script, \t, \r and \n are real control characters in the argument. Trimming turns the
  // argument into "好学" in both the URL and the query.
  ClickNewLink(*FrmMain->wbzi, QStringLiteral("window.external.DoViewChengyuInclude('\\t 好学 \\r\\n')"));
  ASSERT_TRUE(WaitForUrl(*FrmMain->wbChengyu, ContentUrl(TContentPage::Chengyu, QStringLiteral("好学"))));
  EXPECT_EQ(BridgeRequests().value(0), QStringLiteral("a=chengyu q=好学"));

  Server().ClearRequests();
  ClickNewLink(*FrmMain->wbzi, QStringLiteral("window.external.DoViewCiInclude(' 好 ')"));
  // The spaces survive into the URL and the query, so DoViewCiInclude does not trim its argument.
  ASSERT_TRUE(WaitForUrl(*FrmMain->wbCi, ContentUrl(TContentPage::Ci, QStringLiteral(" 好 "))));
  EXPECT_EQ(BridgeRequests().value(0), QStringLiteral("a=ci q= 好 "));
  EXPECT_TRUE(FBoxes.Boxes().empty());
}

TEST_F(ViewData, StartPagesAlwaysActOnTheMainWindowAndNeverComplain) {
  struct TCase {
    const char* Call;
    TContentPage Page;
    TViewCategory Category;
    QString Query;
  };
  // DoViewZi's start page request has none of the logged keys, so it is recorded as an empty
  // string, which equals the empty Query.
  const TCase cases[] = {
      {"window.external.DoViewZi()", TContentPage::Start, TViewCategory::Zi, QString()},
      {"window.external.DoViewCi()", TContentPage::Whc, TViewCategory::Ci, QStringLiteral("a=whc")},
      {"window.external.DoViewChengyu()", TContentPage::Whcy, TViewCategory::Chengyu, QStringLiteral("a=whcy")},
  };
  for (bool online : {true, false}) {
    for (bool mainVisible : {true, false}) {
      for (const TCase& c : cases) {
        SetUp();
        mainVisible ? UseMainWindow() : UseMiniWindow();
        // The caller is never the target, so its page stays and the call's end can be seen.
        TWebBrowser& caller = !mainVisible ? *FrmMini->wb1
                              : c.Category == TViewCategory::Ci ? *FrmMain->wbChengyu
                                                                : *FrmMain->wbCi;
        LoadServerPage(caller);
        TWebBrowser& target = *MainBrowser(c.Category);
        const QUrl targetBefore = target.url();
        const QUrl callerBefore = caller.url();
        FBoxes.Clear();
        Server().SetOnline(online);
        // The promise resolves "ok" whether or not the server answers, and no box appears either
        // way.
        ASSERT_EQ(CallFromLink(caller, QString::fromLatin1(c.Call)), QStringLiteral("ok")) << c.Call;

        // Even with the main window hidden, the method switches the main window's tab and button,
        // and the next check shows it leaves the window hidden.
        EXPECT_EQ(FrmMain->pagectrl->currentWidget(), MainTab(c.Category)) << c.Call;
        EXPECT_TRUE(MainButton(c.Category)->isChecked()) << c.Call;
        EXPECT_EQ(FrmMain->isVisible(), mainVisible);
        ASSERT_FALSE(BridgeRequests().isEmpty()) << c.Call;
        EXPECT_EQ(BridgeRequests().first(), c.Query) << c.Call;
        if (online) {
          EXPECT_TRUE(WaitForUrl(target, ContentUrl(c.Page))) << c.Call;
        } else {
          EXPECT_EQ(target.url(), targetBefore) << c.Call;
        }
        EXPECT_EQ(caller.url(), callerBefore) << c.Call;
        EXPECT_TRUE(FBoxes.Boxes().empty()) << c.Call;
      }
    }
  }
}

TEST_F(ViewData, LocalViewsComposePagesWithoutTheNetworkInAnyLetterCase) {
  struct TCase {
    const char* Call;
    TViewCategory Category;
    const char* Marker;
    const char* Absent;
  };
  // Each case gives text that the composed page must contain and text that must be gone. For
  // example, xiangxi-hao must replace jiben-hao. The method names use mixed letter case on
  // purpose.
  const TCase cases[] = {
      {"window.external.DoViewZiPinyins('hao')", TViewCategory::Zi, "拼音是<b>hao</b>", "基本解释"},
      {"window.external.doviewzixiangxi('好')", TViewCategory::Zi, "xiangxi-hao", "jiben-hao"},
      {"window.external.DOVIEWZIKANGXI('好')", TViewCategory::Zi, "<b>好</b>", "jiben-hao"},
      {"window.external.DoViewCiPinyins('hao')", TViewCategory::Ci, "好人", "空"},
      {"window.external.doviewcipinyin('hao')", TViewCategory::Ci, "好处", "空"},
      {"window.external.DoViewCiXiangXi('好人')", TViewCategory::Ci, "xiangxi-haoren", "jiben-haoren"},
      {"window.external.DoViewChengyuPINYIN('hao')", TViewCategory::Chengyu, "好学不倦", "空"},
  };
  // Nothing in this test calls SetUp, so the server stays offline throughout and any request in
  // the log would be a probe.
  Server().SetOnline(false);
  for (bool mainVisible : {true, false}) {
    for (const TCase& c : cases) {
      mainVisible ? UseMainWindow() : UseMiniWindow();
      // With the mini window in use, local views go to wb1 whatever the category. With the main
      // window in use, they go to the category's main browser.
      TWebBrowser& target = mainVisible ? *MainBrowser(c.Category) : *FrmMini->wb1;
      ASSERT_TRUE(ShowPageAndWait(target, kBlankPage));
      const TMainState before = TMainState::Take();
      Server().ClearRequests();
      FBoxes.Clear();
      ClickNewLink(target, QString::fromUtf8(c.Call));

      const QString marker = QString::fromUtf8(c.Marker);
      // The test waits on the composed page bytes rather than on a load state, because the marker
      // shows which page arrived.
      ASSERT_TRUE(WaitUntil([&] { return QString::fromUtf8(target.LastPage()).contains(marker); }, 15000))
          << c.Call << (mainVisible ? " main" : " mini");
      EXPECT_FALSE(QString::fromUtf8(target.LastPage()).contains(QString::fromUtf8(c.Absent))) << c.Call;
      if (mainVisible) {
        EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->ts_wanhuatong) << "no switch";
      } else {
        EXPECT_TRUE(TMainState::Take() == before) << c.Call;
      }
      EXPECT_TRUE(Server().Requests().isEmpty()) << c.Call << ": no probe";
      EXPECT_TRUE(FBoxes.Boxes().empty()) << c.Call;
    }
  }
}

TEST_F(ViewData, LinksOfALocallyComposedCharacterPageCallTheBridge) {
  UseMainWindow();
  // The composed page is already in LastPage when ViewJibenChar returns. Its links can be clicked
  // only after loading completes, hence the wait.
  FrmMain->Zi()->ViewJibenChar(QStringLiteral("好"));
  ASSERT_TRUE(QString::fromUtf8(FrmMain->wbzi->LastPage()).contains(QStringLiteral("jiben-hao")));
  ASSERT_TRUE(WaitUntil([] { return FrmMain->wbzi->ReadyState() == TWebBrowser::kReadyStateComplete; }, 15000));

  // 详细解释: a local view in the same browser.
  ASSERT_TRUE(ClickElement(*FrmMain->wbzi, QStringLiteral("a[onclick*='DoViewZiXiangxi']")));
  ASSERT_TRUE(WaitUntil(
      [] { return QString::fromUtf8(FrmMain->wbzi->LastPage()).contains(QStringLiteral("xiangxi-hao")); }, 15000));
  // The click replaced the page, so the new one must finish loading before its links are clicked.
  ASSERT_TRUE(WaitUntil([] { return FrmMain->wbzi->ReadyState() == TWebBrowser::kReadyStateComplete; }, 15000));

  // 【好的词语】: a server page on the word tab.
  Server().ClearRequests();
  ASSERT_TRUE(ClickElement(*FrmMain->wbzi, QStringLiteral("a[onclick*='DoViewCiInclude']")));
  // The link on the composed page reaches a server page in the word browser and switches to the
  // word tab.
  ASSERT_TRUE(WaitForUrl(*FrmMain->wbCi, ContentUrl(TContentPage::Ci, QStringLiteral("好"))));
  EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->ts_ci);
  EXPECT_TRUE(FrmMain->btnCi->isChecked());
  EXPECT_TRUE(FBoxes.Boxes().empty());
}

TEST_F(ViewData, AFailingMethodRejectsItsPromiseAndKeepsWhatItDid) {
  UseMainWindow();
  ASSERT_TRUE(ShowPageAndWait(*FrmMain->wbzi, kBlankPage));
  EXPECT_EQ(CallFromLink(*FrmMain->wbzi, QStringLiteral("window.external.DoViewZiInclude('abc', '好', 'hao')")),
            QStringLiteral("err:'abc' is not a valid integer value"));
  EXPECT_TRUE(FBoxes.Boxes().empty());

  // A history store that cannot save no longer fails the method: the switch and the navigation
  // happen, and the failed save is reported once in a message box.
  ExecSqlFile(GWindows->DbPath(), QStringLiteral("DROP TABLE CiHistory;"));
  const QString result = CallFromLink(*FrmMain->wbzi, QStringLiteral("window.external.DoViewCiTitle('好处')"));
  EXPECT_EQ(result, QStringLiteral("ok"));
  EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->ts_ci);
  EXPECT_TRUE(WaitForUrl(*FrmMain->wbCi, ContentUrl(TContentPage::CiShow, QStringLiteral("好处"))));
  EXPECT_TRUE(WaitUntil([this] { return !FBoxes.Boxes().empty(); }, 5000));
  // The table is recreated before the next ASSERT, because a failure there would otherwise leave
  // the shared database without it for later tests.
  ExecSqlFile(GWindows->DbPath(), QStringLiteral("CREATE TABLE CiHistory (iid INTEGER NOT NULL,"
                                                 " id INTEGER NOT NULL DEFAULT 0, title TEXT, pinyin TEXT);"));
  ASSERT_EQ(FBoxes.Boxes().size(), 1u);
  EXPECT_EQ(FBoxes.Boxes()[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(FBoxes.Boxes()[0].Text.contains(QStringLiteral("CiHistory"))) << FBoxes.Boxes()[0].Text.toStdString();
}

TEST_F(ViewData, DoViewZiIncludeStoresANewIdOnceWhicheverWindowIsInUse) {
  struct TCase {
    bool MainVisible;
    const char* Id;
  };
  // Each window gets its own new ID, because the book lives in the suite's shared database and
  // persists between cases.
  const TCase cases[] = {{true, "9101"}, {false, "9102"}};
  Server().SetOnline(false);  // the book needs no network
  for (const TCase& c : cases) {
    c.MainVisible ? UseMainWindow() : UseMiniWindow();
    TWebBrowser& caller = c.MainVisible ? *FrmMain->wbzi : *FrmMini->wb1;
    ASSERT_TRUE(ShowPageAndWait(caller, kBlankPage));
    const TMainState before = TMainState::Take();
    Server().ClearRequests();
    const QString call = QStringLiteral("window.external.DoViewZiInclude('%1', '%2', 'jia')");
    // The second call reuses the ID with title 乙. Only 甲 may be stored, and only the first call
    // shows the success box.
    for (const char16_t* title : {u"甲", u"乙"}) {
      FBoxes.Clear();
      // The second call has the same ID under another title: nothing is stored, nothing shown.
      ASSERT_EQ(CallFromLink(caller, call.arg(QString::fromLatin1(c.Id), QString::fromUtf16(title))),
                QStringLiteral("ok"));
      if (title[0] == u'甲') {
        ASSERT_EQ(FBoxes.Boxes().size(), 1u) << c.Id;
        EXPECT_EQ(FBoxes.Boxes().front().Text, QStringLiteral("添加成功！"));
        EXPECT_EQ(FBoxes.Boxes().front().Caption, QStringLiteral("墨言通"));
        EXPECT_EQ(FBoxes.Boxes().front().Icon, QMessageBox::Information);
        EXPECT_EQ(FBoxes.Boxes().front().Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
      } else {
        EXPECT_TRUE(FBoxes.Boxes().empty()) << c.Id;
      }
    }
    // The book is reloaded from the database, and entries with this ID are counted. Exactly one
    // must exist: the character 甲 with pinyin jia.
    TShengciBen& book = FrmShengciBu->Shengcibu();
    book.LoadFromDB();
    int stored = 0;
    for (int i = 0; i < book.Count(); ++i) {
      if (book.Items(i)->ID() != QString::fromLatin1(c.Id).toInt()) continue;
      ++stored;
      EXPECT_EQ(book.Items(i)->Title(), QStringLiteral("甲"));
      EXPECT_EQ(book.Items(i)->Pinyin(), QStringLiteral("jia"));
      EXPECT_EQ(book.Items(i)->ItemType(), 1);
    }
    EXPECT_EQ(stored, 1) << c.Id;
    // Storing a character changes no window or browser and sends no request to the server.
    EXPECT_TRUE(TMainState::Take() == before) << c.Id << ": no window changes";
    EXPECT_TRUE(Server().Requests().isEmpty()) << c.Id;
  }
}
