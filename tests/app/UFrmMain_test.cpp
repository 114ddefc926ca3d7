// The main window against a content server on 127.0.0.1 and a fixture database: searches
// (online and offline), tab buttons, labels, histories, the clear question, keys, showing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResource>
#include <QStackedWidget>
#include <QTest>
#include <atomic>
#include <memory>

#include "ContentUrl.h"
#include "LinkLabel.h"
#include "MainWindowTestSupport.h"
#include "SkinForm.h"
#include "SqliteDb.h"
#include "TestAppDir.h"
#include "UFrmMain.h"
#include "UFrmShengciBu.h"
#include "UIni.h"
#include "UMervoliteData.h"
#include "WebBrowser.h"

namespace {

// One fixture row for each dictionary, each with marker text in its body, so a locally composed
// page can be recognised. The histories hold a character with id 0 and an empty code value, a word
// containing & and #, and an idiom with a space, to check that addresses built from them keep the
// values intact.
const char kFixture[] = R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou, isimg, pic_url) VALUES (1, '好', 'hao', '6', '女', '0', '');
INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES (1, '<p>fixture-zi-jiben</p>', '<p>x</p>');
INSERT INTO ciInfo (id, title, pinyin) VALUES (1, '学习', 'xue');
INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES (1, '<p>fixture-ci-jiben</p>', '<p>x</p>');
INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (1, '一心一意', 'yi', '一');
INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES (1, '<p>fixture-chengyu-jieshi</p>', '');
INSERT INTO ZiHistory (iid, id, title, Pic_Url, unicode) VALUES (1, 1, '好', '', '597D'), (2, 0, '水', '', '');
INSERT INTO CiHistory (iid, id, title, pinyin) VALUES (1, 1, 'a&b#c', '');
INSERT INTO ChengyuHistory (iid, id, title, pinyin) VALUES (1, 1, '一心 一意', '');
)SQL";

// Runs the event loop until `ACondition` holds or `ATimeoutMs` passed.
template <class TCondition>
bool WaitFor(TCondition ACondition, int ATimeoutMs = 15000) {
  // Polls every 20 ms with qWait, which processes events, so page loads and server replies make
  // progress while waiting. The condition is tested before the deadline on each pass. On timeout
  // it returns false instead of failing, so the caller chooses ASSERT or EXPECT.
  QDeadlineTimer deadline(ATimeoutMs);
  while (!ACondition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}

bool WaitForUrl(TWebBrowser* ABrowser, const QString& AUrl) {
  // Builds a QUrl from the expected string and compares QUrl objects, so both sides go through the
  // same parsing.
  return WaitFor([&] { return ABrowser->url() == QUrl(AUrl); });
}

// The path and query of a content address: what the server sees as the request target.
QString TargetOf(const QString& AUrl) {
  const QUrl url(AUrl);
  return url.path(QUrl::FullyEncoded) + u'?' + url.query(QUrl::FullyEncoded);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IniOptions = TIniOptions();
    // The handler captures the shared offline flag by value, so a test can set *FOffline after the
    // handler is installed. The branches are tried in order. The offline check on /index.php comes
    // before the q=redirect and q=broken checks, so offline content probes get 404 whatever their
    // query. Every reply carries no-store, so the browser may not keep a copy to reuse.
    FServer.SetHandler([offline = FOffline](const TLoopbackRequest& ARequest) {
      TLoopbackResponse r;
      r.Headers.emplace_back("Cache-Control", "no-store");
      if (ARequest.Path == QLatin1String("/LoginLog.php")) {
        r.Body = "OK";
      } else if (ARequest.Path == QLatin1String("/index.php") && *offline) {
        r.Status = 404;
      } else if (ARequest.Params.value("q") == QLatin1String("redirect")) {
        r.Status = 302;
        r.Headers.emplace_back("Location", "/final");
      } else if (ARequest.Params.value("q") == QLatin1String("broken")) {
        r.Status = 302;
        r.Headers.emplace_back("Location", "/missing");
      } else if (ARequest.Path == QLatin1String("/missing")) {
        r.Status = 404;
      } else {
        r.Body = "<html><body>server page " + ARequest.Target.toUtf8() + "</body></html>";
      }
      return r;
    });
    // A fresh database with the fixture rows, and set.ini pointing both server addresses at the
    // loopback server, must exist before the window is built, since the window reads them.
    FDir.CreateDatabase(QString::fromUtf8(kFixture));
    WriteFile(FDir.File("set.ini"), SettingsText(FServer.Base(), FServer.Base()).toUtf8());
    FForm = std::make_unique<TFrmMain>();
    // FrmMain is a global that window code can reach; it is set before show() and cleared in
    // TearDown after the window is destroyed.
    FrmMain = FForm.get();
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    // Setup waits until wbzi shows the welcome page and the server has seen that request. It then
    // clears the log, so each test counts only its own requests.
    ASSERT_TRUE(WaitForUrl(FForm->wbzi, ContentUrl(TContentPage::Welcome)));
    ASSERT_TRUE(FServer.WaitForTarget(TargetOf(ContentUrl(TContentPage::Welcome))));
    FServer.ClearRequests();
  }

  void TearDown() override {
    FForm.reset();
    FrmMain = nullptr;
    IniOptions = TIniOptions();
  }

  // Search type index 0 is characters, 1 words and 2 idioms, as the combo box items in the layout
  // test show.
  void Search(int AType, const QString& AText) {
    FForm->cbbSearchType->setCurrentIndex(AType);
    FForm->edtsearch->setText(AText);
    QTest::mouseClick(FForm->btnSearch, Qt::LeftButton);
  }

  // Shows another page first, so a search that switches can be told from one that does not.
  void ShowToolPage() {
    FForm->btnSytool->setChecked(true);
    FForm->pagectrl->setCurrentWidget(FForm->ts_tool);
  }

  TLinkLabel* Label(const QString& AName) { return FForm->findChild<TLinkLabel*>(AName); }

  // Requests for content pages (the browser also asks for other things, such as an icon).
  std::vector<TLoopbackRequest> ContentRequests() const {
    std::vector<TLoopbackRequest> out;
    for (const TLoopbackRequest& r : FServer.Requests())
      if (r.Path == QLatin1String("/index.php")) out.push_back(r);
    return out;
  }
  QStringList ContentTargets() const {
    QStringList out;
    for (const TLoopbackRequest& r : ContentRequests()) out << r.Target;
    return out;
  }

  // Shared with the server handler; true makes every content page answer 404, so the window falls
  // back to local pages.
  std::shared_ptr<std::atomic<bool>> FOffline = std::make_shared<std::atomic<bool>>(false);
  TLoopbackServer FServer;
  TTestAppDir FDir;
  std::unique_ptr<TFrmMain> FForm;
};

// Three blank-like texts times three types give nine searches, each refused with its own message
// box. The third text contains a control character and must also count as blank. The page stays on
// the tool page, and no dictionary action reaches the server.
TEST_F(MainWindowTest, EmptyOrBlankSearchTextIsRefused) {
  TMessageBoxRecorder boxes;
  ShowToolPage();
  FServer.ClearRequests();
  for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\t \n\x01")}) {
    for (int type : {0, 1, 2}) {
      Search(type, text);
      EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_tool);
      EXPECT_TRUE(FForm->btnSytool->isChecked());
    }
  }
  ASSERT_EQ(boxes.Boxes().size(), 9u);
  for (const TMessageBoxInfo& box : boxes.Boxes()) {
    EXPECT_EQ(box.Text, "请输入搜索字段！");
    EXPECT_EQ(box.Caption, "墨言通");
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
  }
  EXPECT_EQ(CountAction(FServer, "zi") + CountAction(FServer, "ci") + CountAction(FServer, "chengyu"), 0);
}

// A character search must be exactly one UTF-16 unit after trimming. "好人" is two units; U+20000 is
// one character but a surrogate pair, so also two; " ab " trims to two. Each is refused. "  好\t"
// trims to one unit and is searched.
TEST_F(MainWindowTest, CharacterSearchTakesExactlyOneUtf16Unit) {
  TMessageBoxRecorder boxes;
  ShowToolPage();
  FServer.ClearRequests();
  for (const QString& text : {QStringLiteral("好人"), QString::fromUtf16(u"\U00020000"), QStringLiteral(" ab ")}) {
    Search(0, text);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << text.toStdString();
    EXPECT_EQ(boxes.Boxes().front().Text, "请选择正确的查询类型！");
    EXPECT_EQ(boxes.Boxes().front().Caption, "墨言通");
    EXPECT_EQ(boxes.Boxes().front().Icon, QMessageBox::Critical);
    EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_tool);
    boxes.Clear();
  }
  EXPECT_EQ(CountAction(FServer, "zi"), 0);
  // Trimmed to one character, it is searched.
  Search(0, QStringLiteral("  好\t"));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_zi);
  EXPECT_TRUE(FServer.Targets().contains(TargetOf(ContentUrl(TContentPage::Zi, QStringLiteral("好")))));
}

// Pointers to members let one table check any window's sheet, button and browser. LocalMarker is
// text expected in the locally composed page built from the fixture rows; for words it is a list
// link, not body text.
struct TSearchCase {
  int Type;
  const char16_t* Text;
  TContentPage Page;
  QWidget* TFrmMain::*Sheet;
  QPushButton* TFrmMain::*Button;
  TWebBrowser* TFrmMain::*Browser;
  const char* LocalMarker;
};

const TSearchCase kSearches[] = {
    {0, u"好", TContentPage::Zi, &TFrmMain::ts_zi, &TFrmMain::btnZi, &TFrmMain::wbzi, "fixture-zi-jiben"},
    {1, u"学习", TContentPage::Ci, &TFrmMain::ts_ci, &TFrmMain::btnCi, &TFrmMain::wbCi, "<li><a title=\"学习\""},
    {2, u"一心一意", TContentPage::Chengyu, &TFrmMain::ts_chengyu, &TFrmMain::btnChengyu, &TFrmMain::wbChengyu,
     "fixture-chengyu-jieshi"},
};

// Offline, the probe gets 404, so the window composes the page from the database. LastPage holds
// that HTML, and the browser shows it under PageScheme. The only content request is the probe
// itself.
TEST_F(MainWindowTest, OfflineSearchesShowTheLocalPages) {
  // The server answers 404 for every content page: offline for the probe.
  *FOffline = true;
  for (const TSearchCase& c : kSearches) {
    const QString text = QString::fromUtf16(c.Text);
    ShowToolPage();
    FServer.ClearRequests();
    Search(c.Type, text);
    EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm.get()->*c.Sheet) << c.Type;
    EXPECT_TRUE((FForm.get()->*c.Button)->isChecked());
    EXPECT_EQ(FForm->cbbSearchType->currentIndex(), c.Type);
    EXPECT_EQ(FForm->edtsearch->text(), text);
    TWebBrowser* browser = FForm.get()->*c.Browser;
    EXPECT_TRUE(browser->LastPage().contains(c.LocalMarker)) << c.Type;
    EXPECT_TRUE(WaitFor([&] { return browser->url().scheme() == TWebBrowser::PageScheme(); }));
    // One probe, no browser fetch of the server page.
    EXPECT_EQ(ContentTargets(), QStringList{TargetOf(ContentUrl(c.Page, text))});
  }
}

TEST_F(MainWindowTest, UnreachableServerMeansLocalPage) {
  // An unused loopback port makes the probe fail to connect, which has to count as offline just
  // like a 404 does.
  IniOptions.SetServerContent(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
  Search(1, QStringLiteral("学习"));
  EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_ci);
  EXPECT_TRUE(FForm->wbCi->LastPage().contains("<li><a title=\"学习\""));
}

TEST_F(MainWindowTest, OnlineSearchHandsTheBrowserTheProbedAddress) {
  // The texts hold &, =, #, a space and %, to check that the address keeps the value intact. The
  // entry for type 0 stays a single character because of the one-unit rule.
  const char16_t* texts[] = {u"好", u"a&q=b#c 100%", u"一心 一意"};
  for (const TSearchCase& c : kSearches) {
    const QString text = QString::fromUtf16(texts[c.Type]);
    ShowToolPage();
    FServer.ClearRequests();
    Search(c.Type, text);
    const QString url = ContentUrl(c.Page, text);
    TWebBrowser* browser = FForm.get()->*c.Browser;
    EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm.get()->*c.Sheet);
    EXPECT_TRUE((FForm.get()->*c.Button)->isChecked());
    EXPECT_TRUE(browser->LastPage().isEmpty());  // nothing composed locally
    ASSERT_TRUE(WaitForUrl(browser, url)) << browser->url().toString().toStdString();
    // The probe and then the browser asked for the very same target, the value intact.
    ASSERT_TRUE(WaitFor([&] { return ContentRequests().size() >= 2; }));
    const auto requests = ContentRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Target, TargetOf(url));
    EXPECT_EQ(requests[1].Target, TargetOf(url));
    EXPECT_EQ(requests[0].Params.value("q"), text);
    // The first came from the probe client, the second from the browser.
    EXPECT_EQ(requests[0].Headers.value("user-agent").left(11), "Mozilla/4.0");
    EXPECT_NE(requests[1].Headers.value("user-agent").left(11), "Mozilla/4.0");
  }
}

// The probe follows the 302, so the server sees /final. The browser is given the probed address,
// not /final, so that address is requested twice: once by the probe and once by the browser. A
// redirect ending in a 404 makes the search offline, so a local page is composed.
TEST_F(MainWindowTest, ProbeFollowsRedirects) {
  Search(1, QStringLiteral("redirect"));
  EXPECT_TRUE(FServer.Targets().contains("/final"));
  // The browser was sent to the probed address (and follows the redirect itself).
  const QString target = TargetOf(ContentUrl(TContentPage::Ci, QStringLiteral("redirect")));
  EXPECT_TRUE(WaitFor([&] { return FServer.Targets().count(target) == 2; }));
  EXPECT_TRUE(FForm->wbCi->LastPage().isEmpty());
  // A redirect to a missing page is offline.
  Search(2, QStringLiteral("broken"));
  EXPECT_TRUE(FServer.Targets().contains("/missing"));
  EXPECT_FALSE(FForm->wbChengyu->LastPage().isEmpty());
}

// Tag goes from 0 to 1 on the first click. Before each click the search type is set to a different
// index, so the check that the click selects its own type means something. After a letter label
// moves the browser elsewhere, a second click only switches tabs. The 300 ms wait gives a wrong
// reload time to happen, and the start action must still be counted once.
TEST_F(MainWindowTest, DictionaryTabButtonsLoadTheirStartPageOnFirstClickOnly) {
  struct TCase {
    QPushButton* TFrmMain::*Button;
    int Type;
    QWidget* TFrmMain::*Sheet;
    TWebBrowser* TFrmMain::*Browser;
    TContentPage Start;
    const char* Action;
    const char* Letter;
    TContentPage LetterPage;
    const char* LetterAction;
  };
  const TCase cases[] = {
      {&TFrmMain::btnCi, 1, &TFrmMain::ts_ci, &TFrmMain::wbCi, TContentPage::Whc, "whc", "lblciB",
       TContentPage::ListCi, "list_ci"},
      {&TFrmMain::btnChengyu, 2, &TFrmMain::ts_chengyu, &TFrmMain::wbChengyu, TContentPage::Whcy, "whcy",
       "lblChengyuB", TContentPage::ListCy, "list_cy"},
      {&TFrmMain::btnZi, 0, &TFrmMain::ts_zi, &TFrmMain::wbzi, TContentPage::Start, "", "lblB",
       TContentPage::ListZi, "list_zi"},
  };
  for (const TCase& c : cases) {
    TWebBrowser* browser = FForm.get()->*c.Browser;
    EXPECT_EQ(browser->Tag(), 0);
    ShowToolPage();
    FForm->cbbSearchType->setCurrentIndex((c.Type + 1) % 3);
    QTest::mouseClick(FForm.get()->*c.Button, Qt::LeftButton);
    EXPECT_EQ(FForm->cbbSearchType->currentIndex(), c.Type);
    EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm.get()->*c.Sheet);
    EXPECT_TRUE((FForm.get()->*c.Button)->isChecked());
    EXPECT_EQ(browser->Tag(), 1);
    ASSERT_TRUE(WaitForUrl(browser, ContentUrl(c.Start)));
    ASSERT_TRUE(FServer.WaitForTarget(TargetOf(ContentUrl(c.Start))));
    // Another page in the browser; a second click switches to the tab but keeps that page.
    QTest::mouseClick(Label(c.Letter), Qt::LeftButton);
    const QString letterUrl = ContentUrl(c.LetterPage, QStringLiteral("B"));
    ASSERT_TRUE(WaitForUrl(browser, letterUrl));
    ASSERT_TRUE(FServer.WaitForTarget(TargetOf(letterUrl)));
    ShowToolPage();
    QTest::mouseClick(FForm.get()->*c.Button, Qt::LeftButton);
    EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm.get()->*c.Sheet);
    QTest::qWait(300);
    EXPECT_EQ(browser->url(), QUrl(letterUrl)) << c.Action;
    EXPECT_EQ(CountAction(FServer, c.Action), 1) << c.Action;
    EXPECT_EQ(CountAction(FServer, c.LetterAction), 1);
  }
}

// A search loads wbCi but leaves its Tag at 0, so the first button click still loads the start
// page.
TEST_F(MainWindowTest, FirstClickLoadsTheStartPageEvenAfterASearch) {
  Search(1, QStringLiteral("学习"));
  const QString searched = ContentUrl(TContentPage::Ci, QStringLiteral("学习"));
  ASSERT_TRUE(WaitForUrl(FForm->wbCi, searched));
  EXPECT_EQ(FForm->wbCi->Tag(), 0);
  QTest::mouseClick(FForm->btnCi, Qt::LeftButton);
  EXPECT_TRUE(WaitForUrl(FForm->wbCi, ContentUrl(TContentPage::Whc)));
}

// These three tabs reload on every click: click n must bring the action count to n. They leave the
// search type at 2. After each case, exactly one of the six buttons is checked, and none takes
// focus.
TEST_F(MainWindowTest, ServerTabButtonsLoadOnEveryClickAndKeepTheSearchType) {
  struct TCase {
    QPushButton* TFrmMain::*Button;
    QWidget* TFrmMain::*Sheet;
    TWebBrowser* TFrmMain::*Browser;
    TContentPage Page;
    const char* Action;
  };
  const TCase cases[] = {
      {&TFrmMain::btnWht, &TFrmMain::ts_wanhuatong, &TFrmMain::wbWanhuatong, TContentPage::Wh, "wh"},
      {&TFrmMain::btnSytool, &TFrmMain::ts_tool, &TFrmMain::wbTool, TContentPage::Tool, "tool"},
      {&TFrmMain::btnZxkc, &TFrmMain::ts_kecheng, &TFrmMain::wbkecheng, TContentPage::Online, "online"},
  };
  FForm->cbbSearchType->setCurrentIndex(2);
  for (const TCase& c : cases) {
    FServer.ClearRequests();
    for (int click = 1; click <= 2; ++click) {
      QTest::mouseClick(FForm.get()->*c.Button, Qt::LeftButton);
      EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm.get()->*c.Sheet);
      ASSERT_TRUE(WaitForUrl(FForm.get()->*c.Browser, ContentUrl(c.Page)));
      ASSERT_TRUE(WaitFor([&] { return CountAction(FServer, c.Action) == click; })) << c.Action << click;
    }
    EXPECT_EQ(FForm->cbbSearchType->currentIndex(), 2);
    // The six buttons are one group: exactly one pressed, none takes the focus.
    int pressed = 0;
    for (QPushButton* b : {FForm->btnZi, FForm->btnCi, FForm->btnChengyu, FForm->btnWht, FForm->btnSytool,
                           FForm->btnZxkc}) {
      pressed += b->isChecked() ? 1 : 0;
      EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(pressed, 1);
  }
}

// Each label loads its list into its own browser without changing the current page or the search
// type. The total of six means one request per label, with no probe before any of them.
TEST_F(MainWindowTest, LetterAndStrokeLabelsLoadTheirListsWithoutSwitching) {
  struct TCase {
    const char* Label;
    TWebBrowser* TFrmMain::*Browser;
    TContentPage Page;
    const char* Value;
  };
  const TCase cases[] = {
      {"lblA", &TFrmMain::wbzi, TContentPage::ListZi, "A"},
      {"lblZ", &TFrmMain::wbzi, TContentPage::ListZi, "Z"},
      {"lblciI", &TFrmMain::wbCi, TContentPage::ListCi, "I"},
      {"lblChengyuV", &TFrmMain::wbChengyu, TContentPage::ListCy, "V"},
      {"lblb1", &TFrmMain::wbzi, TContentPage::ZiBihua, "1"},
      {"lblb17", &TFrmMain::wbzi, TContentPage::ZiBihua, "17"},
  };
  FForm->cbbSearchType->setCurrentIndex(1);
  for (const TCase& c : cases) {
    TLinkLabel* label = Label(c.Label);
    ASSERT_NE(label, nullptr) << c.Label;
    EXPECT_EQ(label->text(), c.Value);
    QTest::mouseClick(label, Qt::LeftButton);
    const QString url = ContentUrl(c.Page, QString::fromLatin1(c.Value));
    EXPECT_TRUE(WaitForUrl(FForm.get()->*c.Browser, url)) << c.Label;
    EXPECT_TRUE(FServer.WaitForTarget(TargetOf(url))) << c.Label;
  }
  EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_zi);
  EXPECT_TRUE(FForm->btnZi->isChecked());
  EXPECT_EQ(FForm->cbbSearchType->currentIndex(), 1);
  // Labels are not probed: every request came from a browser, one per label.
  EXPECT_EQ(CountAction(FServer, "list_zi") + CountAction(FServer, "list_ci") + CountAction(FServer, "list_cy") +
                CountAction(FServer, "zi"),
            6);
}

// Each of the three prefixes needs all 26 letter labels at 19 px with a pointing-hand cursor. Rows
// are compared by y: the first and last label in a row share y, and the next row is lower. Stroke
// labels stop at 17, which uses 16 px.
TEST_F(MainWindowTest, GridsHoldTheirLabelsInRows) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  for (const QString& prefix : {QStringLiteral("lbl"), QStringLiteral("lblci"), QStringLiteral("lblChengyu")})
    for (QChar letter : letters) {
      TLinkLabel* label = Label(prefix + letter);
      ASSERT_NE(label, nullptr) << (prefix + letter).toStdString();
      EXPECT_EQ(label->font().pixelSize(), 19);
      EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    }
  // Rows A-G, H-N, O-U, V-Z and 1-7, 8-13, 14-17.
  EXPECT_EQ(Label("lblA")->y(), Label("lblG")->y());
  EXPECT_LT(Label("lblG")->y(), Label("lblH")->y());
  EXPECT_EQ(Label("lblO")->y(), Label("lblU")->y());
  EXPECT_LT(Label("lblU")->y(), Label("lblV")->y());
  EXPECT_EQ(Label("lblb8")->y(), Label("lblb13")->y());
  EXPECT_LT(Label("lblb13")->y(), Label("lblb14")->y());
  EXPECT_EQ(Label("lblb17")->font().pixelSize(), 16);
  EXPECT_EQ(Label("lblb18"), nullptr);
}

TEST_F(MainWindowTest, HistoryDoubleClicksLoadTheEntryPages) {
  struct TCase {
    QListWidget* TFrmMain::*List;
    QWidget* TFrmMain::*Sheet;
    TWebBrowser* TFrmMain::*Browser;
    QString Expected;
  };
  const TCase cases[] = {
      {&TFrmMain::lvZiHistory, &TFrmMain::ts_zi, &TFrmMain::wbzi,
       ContentUrl(TContentPage::ZiShow, {QStringLiteral("好"), QStringLiteral("597D")})},
      {&TFrmMain::lvCiHistory, &TFrmMain::ts_ci, &TFrmMain::wbCi, ContentUrl(TContentPage::CiShow, QStringLiteral("a&b#c"))},
      {&TFrmMain::lvChengyuHistory, &TFrmMain::ts_chengyu, &TFrmMain::wbChengyu,
       ContentUrl(TContentPage::Chengyu, QStringLiteral("一心 一意"))},
  };
  for (const TCase& c : cases) {
    FForm->pagectrl->setCurrentWidget(FForm.get()->*c.Sheet);
    QListWidget* list = FForm.get()->*c.List;
    ASSERT_GE(list->count(), 1);
    const QUrl before = (FForm.get()->*c.Browser)->url();
    // An empty part of the list: nothing happens.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->rect().bottomRight() - QPoint(3, 3));
    QTest::qWait(200);
    EXPECT_EQ((FForm.get()->*c.Browser)->url(), before);
    // A click first selects the item, then the double-click on the same point opens its page.
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(WaitForUrl(FForm.get()->*c.Browser, c.Expected)) << c.Expected.toStdString();
    ASSERT_TRUE(FServer.WaitForTarget(TargetOf(c.Expected)));
  }
  // A character without a code value asks with an empty one.
  FForm->pagectrl->setCurrentWidget(FForm->ts_zi);
  // The second character entry has an empty code value, so the address is built with an empty
  // second value. A zi_show count of 2 means both double-clicks went straight to the browser with
  // no probe.
  ASSERT_EQ(FForm->lvZiHistory->count(), 2);
  const QPoint at = FForm->lvZiHistory->visualItemRect(FForm->lvZiHistory->item(1)).center();
  QTest::mouseClick(FForm->lvZiHistory->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(FForm->lvZiHistory->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(WaitForUrl(FForm->wbzi, ContentUrl(TContentPage::ZiShow, {QStringLiteral("水"), QString()})));
  // Double-clicks are not probed: one request each, from the browsers.
  EXPECT_EQ(CountAction(FServer, "zi_show"), 2);
}

TEST_F(MainWindowTest, ClearLabelsAskFirst) {
  struct TCase {
    const char* Label;
    QListWidget* TFrmMain::*List;
    const char* Table;
  };
  const TCase cases[] = {
      {"lblZiClear", &TFrmMain::lvZiHistory, "ZiHistory"},
      {"lblCiClear", &TFrmMain::lvCiHistory, "CiHistory"},
      {"lblChengyuClear", &TFrmMain::lvChengyuHistory, "ChengyuHistory"},
  };
  // Opens its own connection to the database file, so the check covers the stored rows and not
  // only the list on screen.
  auto storedRows = [this](const char* ATable) {
    TSqlConnection con(FDir.File("Mervolite.db"));
    TSqlQuery query(con);
    query.Open(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QString::fromLatin1(ATable)), {});
    return query.FieldByName(QStringLiteral("n")).AsInteger();
  };
  // Cancel must leave both the list and the table untouched; Ok must empty both. Three labels
  // times two clicks give six boxes.
  TMessageBoxRecorder boxes(QMessageBox::Cancel);
  for (const TCase& c : cases) {
    TLinkLabel* label = Label(c.Label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "清除记录");
    QListWidget* list = FForm.get()->*c.List;
    const int before = list->count();
    ASSERT_GT(before, 0);

    boxes.SetAnswer(QMessageBox::Cancel);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(list->count(), before);
    EXPECT_EQ(storedRows(c.Table), before);

    boxes.SetAnswer(QMessageBox::Ok);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(storedRows(c.Table), 0);
  }
  ASSERT_EQ(boxes.Boxes().size(), 6u);
  for (const TMessageBoxInfo& box : boxes.Boxes()) {
    EXPECT_EQ(box.Text, "确定要清除历史记录？");
    EXPECT_EQ(box.Caption, "墨言通");
    EXPECT_EQ(box.Icon, QMessageBox::Question);
    EXPECT_EQ(box.Buttons, QMessageBox::Ok | QMessageBox::Cancel);
  }
}

// Offline, only the probe reaches the server, so the "ci" count equals the number of searches. Tab
// and Escape leave the text alone, and Space adds to it, giving "ab ". Return and keypad Enter
// each search, the query is sent trimmed to "ab", and the box text stays "ab ".
TEST_F(MainWindowTest, EnterSearchesOtherKeysEdit) {
  *FOffline = true;  // only the probe asks the server
  FForm->cbbSearchType->setCurrentIndex(1);
  FForm->edtsearch->clear();
  QTest::keyClicks(FForm->edtsearch, QStringLiteral("ab"));
  QTest::keyClick(FForm->edtsearch, Qt::Key_Tab);
  QTest::keyClick(FForm->edtsearch, Qt::Key_Space);
  QTest::keyClick(FForm->edtsearch, Qt::Key_Escape);
  EXPECT_EQ(CountAction(FServer, "ci"), 0);
  EXPECT_EQ(FForm->edtsearch->text(), "ab ");
  QTest::keyClick(FForm->edtsearch, Qt::Key_Return);
  EXPECT_EQ(CountAction(FServer, "ci"), 1);
  // Requests() was cleared in setup, and offline means no browser fetch, so its first entry is the
  // probe.
  EXPECT_EQ(FServer.Requests().front().Params.value("q"), "ab");
  EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_ci);
  QTest::keyClick(FForm->edtsearch, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(CountAction(FServer, "ci"), 2);
  EXPECT_EQ(FForm->edtsearch->text(), "ab ");
}

TEST_F(MainWindowTest, EveryShowingLoadsTheWelcomePageAndFocusesTheSearchBox) {
  const QString welcome = ContentUrl(TContentPage::Welcome);
  EXPECT_EQ(FForm->focusWidget(), FForm->edtsearch);
  // Each round moves wbzi away from the welcome page and the focus away from the search box, then
  // hides and shows the window. Showing must reload the welcome page once, with no probe, and put
  // the focus back on the search box.
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(Label("lblA"), Qt::LeftButton);
    ASSERT_TRUE(WaitForUrl(FForm->wbzi, ContentUrl(TContentPage::ListZi, QStringLiteral("A"))));
    FForm->btnSearch->setFocus();
    FServer.ClearRequests();
    FForm->hide();
    FForm->show();
    EXPECT_TRUE(WaitForUrl(FForm->wbzi, welcome));
    EXPECT_TRUE(FServer.WaitForTarget(TargetOf(welcome)));
    EXPECT_EQ(CountAction(FServer, "welcome"), 1);  // no probe before it
    EXPECT_EQ(FForm->focusWidget(), FForm->edtsearch);
  }
}

TEST_F(MainWindowTest, SwitchToTheMiniWindowHidesTheMainWindow) {
  // The switch label hides the main window and changes its text to the return caption.
  QTest::mouseClick(FForm->lblQiehuan, Qt::LeftButton);
  EXPECT_FALSE(FForm->isVisible());
  EXPECT_EQ(FForm->lblQiehuan->text(), "切换至桌面模式");
}

TEST_F(MainWindowTest, VocabularyLinkShowsTheVocabularyBook) {
  TFrmShengciBu book;
  // The window reaches the book through this global; it is cleared before the local book is
  // destroyed.
  FrmShengciBu = &book;
  EXPECT_FALSE(book.isVisible());
  EXPECT_EQ(FForm->lblShengci->text(), "生词簿");
  QTest::mouseClick(FForm->lblShengci, Qt::LeftButton);
  EXPECT_TRUE(book.isVisible());
  EXPECT_TRUE(FForm->isVisible());
  FrmShengciBu = nullptr;
}

TEST_F(MainWindowTest, WindowKeepsItsSizeAndLayout) {
  EXPECT_EQ(FForm->size(), QSize(842, 568));
  // The window size is fixed: an attempt to resize is reverted to 842x568.
  FForm->resize(1000, 700);
  QTest::qWait(50);
  EXPECT_EQ(FForm->size(), QSize(842, 568));
  EXPECT_EQ(FForm->windowTitle(), "墨言通");
  EXPECT_TRUE(FForm->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(FForm->pagectrl->size(), QSize(774, 429));
  EXPECT_EQ(FForm->pagectrl->count(), 6);
  EXPECT_EQ(FForm->edtsearch->size(), QSize(121, 20));
  EXPECT_EQ(FForm->cbbSearchType->size(), QSize(97, 20));
  EXPECT_EQ(FForm->btnSearch->size(), QSize(75, 25));
  EXPECT_EQ(FForm->imglogo->size(), QSize(210, 64));
  EXPECT_EQ(FForm->cbbSearchType->count(), 3);
  EXPECT_EQ(FForm->cbbSearchType->itemText(0), "字典");
  EXPECT_EQ(FForm->cbbSearchType->itemText(1), "词典");
  EXPECT_EQ(FForm->cbbSearchType->itemText(2), "成语");
  EXPECT_FALSE(FForm->cbbSearchType->isEditable());
  EXPECT_EQ(FForm->lvZiHistory->viewMode(), QListView::IconMode);
  EXPECT_EQ(FForm->lvZiHistory->gridSize(), QSize(30, 30));
  EXPECT_EQ(FForm->lvZiHistory->parentWidget()->parentWidget()->width(), 165);
  const QStringList captions = {"字典", "词典", "成语", "万花筒", "实用工具", "在线课程"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(FForm->pagectrl->widget(i)->windowTitle(), captions[i]);
}

TEST_F(MainWindowTest, SkinPlacesTheControlsInItsAreas) {
  QResource skin(QStringLiteral(":/skins/Mervolite.ini"));
  ASSERT_TRUE(skin.isValid());
  // The skin file is in the resource system in compressed form. SetSkinData with the same name
  // keeps the controls in their areas, and an unknown name throws EMervoliteError.
  EXPECT_NE(skin.compressionAlgorithm(), QResource::NoCompression);
  EXPECT_EQ(FForm->Skin()->SkinName(), "Mervolite.ini");
  EXPECT_EQ(FForm->edtsearch->parentWidget()->objectName(), "edtsearcharea");
  EXPECT_EQ(FForm->cbbSearchType->parentWidget()->objectName(), "cbbsearchtype");
  EXPECT_EQ(FForm->imglogo->parentWidget()->objectName(), "logoarea");
  EXPECT_EQ(FForm->btnSearch->parentWidget()->objectName(), "searchbtnarea");
  EXPECT_EQ(FForm->btnZxkc->parentWidget()->objectName(), "zxkcbtnarea");
  EXPECT_EQ(SkinElement(FForm->btnZi), "zibtn");
  // Linking again after a skin change keeps them there.
  FForm->Skin()->SetSkinData(QStringLiteral("Mervolite.ini"));
  EXPECT_EQ(FForm->edtsearch->parentWidget()->objectName(), "edtsearcharea");
  EXPECT_THROW(FForm->Skin()->SetSkinData(QStringLiteral("nosuch.ini")), EMervoliteError);
}

// Receives URLs that QDesktopServices would open. The handler is found by slot name, so the class
// needs Q_OBJECT and the moc include below.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public Q_SLOTS:
  void Open(const QUrl& AUrl) { Urls << AUrl; }
};

TEST_F(MainWindowTest, LogoOpensTheContentServerHomePageInTheDesktopBrowser) {
  TUrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
  QTest::mouseClick(FForm->imglogo, Qt::LeftButton);
  // Unset right after the click, so later tests never send http links to this recorder after it is
  // destroyed.
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  ASSERT_EQ(recorder.Urls.size(), 1);
  EXPECT_EQ(recorder.Urls.front(), QUrl(FServer.Base() + "/"));
}

}  // namespace

#include "UFrmMain_test.moc"

// Warming the word and idiom browsers is for the program's own server only: a configured one
// hears nothing the user did not ask for, and the browsers stay blank until their tab is shown.
TEST_F(MainWindowTest, AConfiguredServerGetsNoWarmUpRequests) {
  // After the wait, neither the word start page nor the idiom start page has been requested, and
  // both browsers still have no address.
  QTest::qWait(2500);  // past the moment the program's own server would have been asked
  EXPECT_EQ(CountAction(FServer, "whc"), 0);
  EXPECT_EQ(CountAction(FServer, "whcy"), 0);
  EXPECT_TRUE(FForm->wbCi->url().isEmpty());
  EXPECT_TRUE(FForm->wbChengyu->url().isEmpty());
}
