// Host sites on real offscreen browsers: which pages see window.external, how sites replace
// each other, and how calls and failures travel between page script and C++.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BridgeTestSupport.h"
#include "ContentUrl.h"
#include "Errors.h"
#include "ExternalContainer.h"
#include "Mervolite_TLB.h"
#include "NulContainer.h"
#include "TestAppDir.h"
#include "ViewDataHost.h"
#include "WebBrowser.h"

namespace {

// A page with one paragraph and no script. Each test loads it before probing window.external, so
// any bridge method found there was supplied by the site attached to the browser and not by the
// page.
const QString kPage = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>页</p></body></html>");

// Stands in for the windows: records what the bridge asks and reports every probe as failed,
// so the start-page methods end after the category switch without touching any window.
class TRecordingHost : public IViewDataHost {
 public:
  // Reporting the main window as visible makes the bridge ask for MainWindow. That throws, and the
  // exception's message is what FailuresRejectThePromiseWithTheirMessage expects as the rejection
  // text "err:no main window".
  bool MainVisible() const override { return true; }
  IViewWindow& MainWindow() override { throw EMervoliteError(QStringLiteral("no main window")); }
  // Throws like MainWindow, so a method that reaches the mini window fails with this message
  // instead.
  IViewWindow& MiniWindow() override { throw EMervoliteError(QStringLiteral("no mini window")); }
  // Each switch is appended in call order. The tests check both how many switches happened and
  // which category each one chose.
  void SwitchMainCategory(TViewCategory ACategory) override { Switches.push_back(ACategory); }
  // Each probed address is kept in order. ALinkCallReachesTheBridgeAndResolves expects exactly one
  // probe, for the start page's ContentUrl.
  bool Online(const QString& AUrl) override {
    Probes.append(AUrl);
    return false;
  }
  // Any bridge method that asks for the vocabulary book fails here with this message.
  TShengciBen& Shengcibu() override { throw EMervoliteError(QStringLiteral("no book")); }

  std::vector<TViewCategory> Switches;
  QStringList Probes;
};

class HostSite : public ::testing::Test {
 protected:
  // SetUp keeps the previously registered host, and TearDown puts it back. FHost is a fixture
  // member, so it is still alive while TearDown runs.
  void SetUp() override { FPrevious = SetViewDataHost(&FHost); }
  void TearDown() override { SetViewDataHost(FPrevious); }

  // The engine may define a window.external of its own, so checking that window.external merely
  // exists would not tell the two apart. This looks for a method only the bridge supplies.
  bool HasOurExternal(TWebBrowser& ABrowser) {
    return EvalJs(ABrowser, QStringLiteral("typeof window.external.DoViewZiTitle === 'function'"))
        .toBool();
  }

  TTestAppDir FAppDir;
  TRecordingHost FHost;
  IViewDataHost* FPrevious = nullptr;
};

}  // namespace

// Every name in the method table must answer typeof as "function" in its table spelling, in all
// lower case and in all upper case. The loop's message names any spelling that failed.
TEST_F(HostSite, ExternalSiteOffersTheTwentyMethodsInAnyLetterCase) {
  TWebBrowser browser;
  TExternalContainer site(&browser);
  ASSERT_TRUE(ShowPageAndWait(browser, kPage));
  for (const Mervolite_TLB::TViewDataMethod& m : Mervolite_TLB::IViewDataMethods()) {
    const QString name = QString::fromUtf16(m.Name);
    for (const QString& spelled : {name, name.toLower(), name.toUpper()})
      EXPECT_EQ(EvalJs(browser, QStringLiteral("typeof window.external.%1").arg(spelled)).toString(),
                QStringLiteral("function"))
          << spelled.toStdString();
  }
  // A name missing from the table stays undefined, so name lookup does not accept every name.
  EXPECT_EQ(EvalJs(browser, QStringLiteral("typeof window.external.DoViewNothing")).toString(),
            QStringLiteral("undefined"));
  // The `in` operator must also find a spelling that differs from the table's only in letter case,
  // "doviewcipinyins" for DoViewCiPinyins.
  EXPECT_TRUE(EvalJs(browser, QStringLiteral("'doviewcipinyins' in window.external")).toBool());
  // The site and the browser must point at each other: HostedBrowser gives the browser, and SiteOf
  // gives the site back.
  EXPECT_EQ(site.HostedBrowser(), &browser);
  EXPECT_EQ(TNulWBContainer::SiteOf(&browser), &site);
}

// Two browsers without the bridge: one with no site at all, and one with a neutral TNulWBContainer
// site.
TEST_F(HostSite, BrowsersWithoutAnExternalSiteOfferNoBridge) {
  TWebBrowser plain;
  TWebBrowser neutral;
  TNulWBContainer site(&neutral);
  for (TWebBrowser* browser : {&plain, &neutral}) {
    ASSERT_TRUE(ShowPageAndWait(*browser, kPage));
    // The engine's own window.external may exist; it has none of our methods.
    EXPECT_FALSE(HasOurExternal(*browser));
    EXPECT_FALSE(EvalJs(*browser, QStringLiteral("!!window.external && 'DoViewZi' in window.external"))
                     .toBool());
  }
  EXPECT_EQ(TNulWBContainer::SiteOf(&plain), nullptr);
  EXPECT_EQ(TNulWBContainer::SiteOf(&neutral), &site);
  // Attaching a neutral site leaves the browser's context menu policy at Qt's default.
  EXPECT_EQ(neutral.contextMenuPolicy(), Qt::DefaultContextMenu);
}

// DoViewZi resolves "ok" even though the host reports every probe as failed. It switches once to
// Zi and probes only the start page. An unreachable start page produces no message box.
TEST_F(HostSite, ALinkCallReachesTheBridgeAndResolves) {
  TWebBrowser browser;
  TExternalContainer site(&browser);
  TMessageBoxLog boxes;
  ASSERT_TRUE(ShowPageAndWait(browser, kPage));
  EXPECT_EQ(CallFromLink(browser, QStringLiteral("window.external.doviewzi()")), QStringLiteral("ok"));
  ASSERT_EQ(FHost.Switches.size(), 1u);
  EXPECT_EQ(FHost.Switches[0], TViewCategory::Zi);
  EXPECT_EQ(FHost.Probes, QStringList{ContentUrl(TContentPage::Start)});
  EXPECT_TRUE(boxes.Boxes().empty()) << "a start page reports nothing";
}

// The script in the head calls the bridge before the body has been parsed. window.early is set
// only once that promise resolves, so waiting on it proves the early call was delivered.
TEST_F(HostSite, CallsMadeWhileThePageIsStillLoadingAreDelivered) {
  TWebBrowser browser;
  TExternalContainer site(&browser);
  ASSERT_TRUE(ShowPageAndWait(
      browser, QStringLiteral("<html><head><script>"
                              "window.external.DoViewChengyu().then(function () { window.early = 'ok'; });"
                              "</script></head><body>x</body></html>")));
  ASSERT_TRUE(WaitUntil(
      [&] { return EvalJs(browser, QStringLiteral("window.early")).toString() == QStringLiteral("ok"); },
      10000));
  ASSERT_EQ(FHost.Switches.size(), 1u);
  EXPECT_EQ(FHost.Switches[0], TViewCategory::Chengyu);
}

TEST_F(HostSite, FailuresRejectThePromiseWithTheirMessage) {
  TWebBrowser browser;
  TExternalContainer site(&browser);
  TMessageBoxLog boxes;
  ASSERT_TRUE(ShowPageAndWait(browser, kPage));
  struct TCase {
    const char* Call;
    QString Result;
  };
  // Rejection texts by case. DoViewZiInclude takes 3 parameters, so 2 arguments fail the count
  // check. DoViewZi takes none, so one argument fails too. DoViewZiXiangxi has the right count but
  // reaches the host's MainWindow, which throws. 'x1' passes the count check and fails the integer
  // conversion.
  const TCase cases[] = {
      {"window.external.DoViewZiTitle()", QStringLiteral("err:Invalid number of parameters.")},
      {"window.external.DoViewZiInclude('1', '好')", QStringLiteral("err:Invalid number of parameters.")},
      {"window.external.DoViewZi('x')", QStringLiteral("err:Invalid number of parameters.")},
      {"window.external.DoViewZiXiangxi('好')", QStringLiteral("err:no main window")},
      {"window.external.DoViewZiInclude('x1', '好', 'hao')",
       QStringLiteral("err:'x1' is not a valid integer value")},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CallFromLink(browser, QString::fromUtf8(c.Call)), c.Result) << c.Call;

  // Nothing reads the windows when none are registered.
  SetViewDataHost(nullptr);
  // With no host registered, the call rejects with a fixed message. TearDown later restores the
  // host that was saved before this test.
  EXPECT_EQ(CallFromLink(browser, QStringLiteral("window.external.DoViewCi()")),
            QStringLiteral("err:The program's windows are not ready."));
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Two external sites are attached to one browser. Only the second one counts as the browser's
// site, and the bridge still works through it.
TEST_F(HostSite, ASecondSiteReplacesTheFirstAndDestroyingAnySiteLeavesNone) {
  TWebBrowser browser;
  auto first = std::make_unique<TExternalContainer>(&browser);
  auto second = std::make_unique<TExternalContainer>(&browser);
  EXPECT_EQ(TNulWBContainer::SiteOf(&browser), second.get());
  ASSERT_TRUE(ShowPageAndWait(browser, kPage));
  EXPECT_TRUE(HasOurExternal(browser));
  EXPECT_EQ(CallFromLink(browser, QStringLiteral("window.external.DoViewCi()")), QStringLiteral("ok"));
  // The page's document holds no script element, even though window.external has the bridge's
  // methods.
  EXPECT_EQ(EvalJs(browser, QStringLiteral("document.scripts.length")).toInt(), 0)
      << "the page itself carries no script of ours";

  first.reset();  // not the installed one, yet the browser is left with none
  EXPECT_EQ(TNulWBContainer::SiteOf(&browser), nullptr);
  ASSERT_TRUE(ShowPageAndWait(browser, kPage));
  EXPECT_FALSE(HasOurExternal(browser));

  // A neutral site attached after an external one takes the bridge away as well.
  auto third = std::make_unique<TExternalContainer>(&browser);
  // The neutral site replaces the external site `third`, which is still alive, and the bridge is
  // gone from the next page.
  TNulWBContainer neutral(&browser);
  ASSERT_TRUE(ShowPageAndWait(browser, kPage));
  EXPECT_FALSE(HasOurExternal(browser));
  EXPECT_EQ(TNulWBContainer::SiteOf(&browser), &neutral);
}

// Once the browser has been destroyed, the site reports no hosted browser.
TEST_F(HostSite, ASiteOutlivingItsBrowserIsHarmless) {
  auto browser = std::make_unique<TWebBrowser>();
  TExternalContainer site(browser.get());
  browser.reset();
  EXPECT_EQ(site.HostedBrowser(), nullptr);
}
