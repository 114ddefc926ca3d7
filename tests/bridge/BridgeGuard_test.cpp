// Who may use the dictionary browsers and their bridge: navigation stays on the program's own
// pages and the content server's origin, the bridge answers only those pages, its calls run one
// at a time, and only the 20 method names are methods.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <algorithm>

#include "BridgeTestSupport.h"
#include "ContentUrl.h"
#include "Errors.h"
#include "ExternalContainer.h"
#include "LoopbackServer.h"
#include "Mervolite_TLB.h"
#include "TestAppDir.h"
#include "UIni.h"
#include "ViewData_TLB_impl.h"
#include "ViewDataHost.h"
#include "WebBrowser.h"

// Takes the addresses the program hands to the desktop's browser.
class TDesktopCatcher : public QObject {
  Q_OBJECT
 public:
  TDesktopCatcher() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
  }
  ~TDesktopCatcher() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }
  QList<QUrl> Opened;

 public Q_SLOTS:
  void Open(const QUrl& AUrl) { Opened.append(AUrl); }
};

namespace {

// Stands in for the windows. A category switch waits a little in a nested event loop, as a
// page load or a message box does, and records how deeply calls run inside one another.
class TWaitingHost : public IViewDataHost {
 public:
  bool MainVisible() const override { return true; }
  IViewWindow& MainWindow() override { throw EMervoliteError(QStringLiteral("no main window")); }
  IViewWindow& MiniWindow() override { throw EMervoliteError(QStringLiteral("no mini window")); }
  void SwitchMainCategory(TViewCategory ACategory) override {
    Order.push_back(ACategory);
    ++Depth;
    MaxDepth = std::max(MaxDepth, Depth);
    if (WaitMs > 0) {
      QEventLoop loop;
      QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
      loop.exec();
    }
    --Depth;
  }
  bool Online(const QString&) override { return false; }
  TShengciBen& Shengcibu() override { throw EMervoliteError(QStringLiteral("no book")); }

  int WaitMs = 0;
  int Depth = 0;
  int MaxDepth = 0;
  std::vector<TViewCategory> Order;
};

const QString kPage = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>页</p></body></html>");

class BridgeGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    FPrevious = SetViewDataHost(&FHost);
    IniOptions = TIniOptions();
    IniOptions.SetServerContent(FContent.Base());
    FContent.SetHandler([this](const TLoopbackRequest& ARequest) {
      TLoopbackResponse r;
      if (ARequest.Path == "/to-foreign") {
        r.Status = 302;
        r.Headers.emplace_back("Location", (FForeign.Base() + "/landed").toUtf8());
      } else if (ARequest.Path == "/to-file") {
        r.Status = 302;
        r.Headers.emplace_back("Location", "file:///etc/hostname");
      } else {
        r.Body = "<html><body><p id=\"home\">content</p></body></html>";
      }
      return r;
    });
    FBrowser.resize(600, 400);
    FBrowser.show();
  }
  void TearDown() override {
    SetViewDataHost(FPrevious);
    SetEmbeddedContentBase(QString());
    IniOptions = TIniOptions();
  }

  // Clicks the element with the mouse, as a user does.
  void UserClick(const QString& AId) {
    const QVariantList box =
        EvalJs(FBrowser, QStringLiteral("(function () { var r = document.getElementById('%1')"
                                        ".getBoundingClientRect(); return [r.left + 3, r.top + 3]; })()")
                             .arg(AId))
            .toList();
    ASSERT_EQ(box.size(), 2);
    const QPoint at(box[0].toInt(), box[1].toInt());
    QWidget* target = FBrowser.focusProxy() ? FBrowser.focusProxy() : &FBrowser;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
  }

  // Lets the engine act on whatever was asked of it.
  static void Settle(int AMs = 800) { WaitUntil([] { return false; }, AMs); }

  TTestAppDir FAppDir;
  TWaitingHost FHost;
  IViewDataHost* FPrevious = nullptr;
  TLoopbackServer FContent;
  TLoopbackServer FForeign;
  TWebBrowser FBrowser;
  TExternalContainer FSite{&FBrowser};
  TDesktopCatcher FDesktop;
};

}  // namespace

TEST_F(BridgeGuard, TrustedPagesAreTheProgramsOwnAndTheContentServersOrigin) {
  struct TCase {
    QString Url;
    bool Trusted;
  };
  const QString base = FContent.Base();
  const TCase cases[] = {
      {QStringLiteral("mvpage://page/1/2.html"), true},
      {base + QStringLiteral("/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD"), true},
      {base.toUpper().replace(QStringLiteral("HTTP://"), QStringLiteral("http://")) + QStringLiteral("/x"), true},
      {QStringLiteral("file://") + FAppDir.File(QStringLiteral("Data/css/soft.css")), true},
      {FForeign.Base() + QStringLiteral("/index.php"), false},
      {QStringLiteral("https://127.0.0.1:%1/").arg(FContent.Port()), false},
      {QStringLiteral("http://localhost:%1/").arg(FContent.Port()), false},
      {QStringLiteral("file:///etc/passwd"), false},
      {QStringLiteral("file://") + FAppDir.File(QStringLiteral("../outside.html")), false},
      {QStringLiteral("data:text/html,<p>x</p>"), false},
      {QStringLiteral("javascript:alert(1)"), false},
      {QStringLiteral("about:blank"), false},
      {QString(), false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsTrustedPageUrl(QUrl(c.Url)), c.Trusted) << c.Url.toStdString();
  // The origin is read at each call: another content server moves the trust with it.
  IniOptions.SetServerContent(FForeign.Base());
  EXPECT_TRUE(IsTrustedPageUrl(QUrl(FForeign.Base() + QStringLiteral("/index.php"))));
  EXPECT_FALSE(IsTrustedPageUrl(QUrl(base + QStringLiteral("/index.php"))));
}

TEST_F(BridgeGuard, LinksToOtherSitesOpenInTheDesktopBrowserAndNothingElseLeavesTheOrigin) {
  const QString foreign = FForeign.Base() + QStringLiteral("/elsewhere");
  const QString own = FContent.Base() + QStringLiteral("/index.php?m=content&c=soft");
  ASSERT_TRUE(ShowPageAndWait(
      FBrowser, QStringLiteral("<html><body style=\"font-size:30px\">"
                               "<p><a id=\"foreign\" href=\"%1\">外</a></p>"
                               "<p><a id=\"own\" href=\"%2\">内</a></p></body></html>")
                    .arg(foreign, own)));
  const QUrl composed = FBrowser.url();

  // A click on a link to another site: the desktop's browser gets it, this one stays.
  UserClick(QStringLiteral("foreign"));
  ASSERT_TRUE(WaitUntil([&] { return !FDesktop.Opened.isEmpty(); }, 10000));
  EXPECT_EQ(FDesktop.Opened, QList<QUrl>{QUrl(foreign)});
  Settle();
  EXPECT_EQ(FBrowser.url(), composed);
  EXPECT_TRUE(FForeign.Requests().empty());

  // A link to the content server is followed in place.
  UserClick(QStringLiteral("own"));
  EXPECT_TRUE(WaitForUrl(FBrowser, own));
  EXPECT_EQ(FDesktop.Opened.size(), 1);

  // Redirects away from the origin, and addresses handed to the browser, are refused.
  struct TCase {
    QString Url;
  };
  const TCase refused[] = {
      {FContent.Base() + QStringLiteral("/to-foreign")},
      {FContent.Base() + QStringLiteral("/to-file")},
      {FForeign.Base() + QStringLiteral("/typed")},
      {QStringLiteral("file:///etc/hostname")},
  };
  for (const TCase& c : refused) {
    FBrowser.Navigate(c.Url);
    Settle(1500);
    EXPECT_NE(FBrowser.url().host() + QString::number(FBrowser.url().port()),
              QStringLiteral("127.0.0.1") + QString::number(FForeign.Port()))
        << c.Url.toStdString();
    EXPECT_NE(FBrowser.url().scheme(), QStringLiteral("file")) << c.Url.toStdString();
    EXPECT_FALSE(EvalJs(FBrowser, QStringLiteral("document.documentElement.outerHTML")).toString().contains(
        QStringLiteral("landed")));
  }
  EXPECT_TRUE(FForeign.Requests().empty()) << "the browser fetched a page of another origin";
  EXPECT_EQ(FDesktop.Opened.size(), 1);
}

TEST_F(BridgeGuard, WindowOpenNeedsAUserGesture) {
  const QString popup = FForeign.Base() + QStringLiteral("/popup");
  const QString clicked = FForeign.Base() + QStringLiteral("/clicked");
  ASSERT_TRUE(ShowPageAndWait(
      FBrowser, QStringLiteral("<html><body style=\"font-size:30px\">"
                               "<p><a id=\"blank\" target=\"_blank\" href=\"%2\">新窗口</a></p>"
                               "<script>window.open('%1'); setTimeout(function () { window.open('%1'); }, 50);"
                               "</script></body></html>")
                    .arg(popup, clicked)));
  Settle(1000);
  EXPECT_TRUE(FDesktop.Opened.isEmpty()) << FDesktop.Opened.value(0).toString().toStdString();
  UserClick(QStringLiteral("blank"));
  ASSERT_TRUE(WaitUntil([&] { return !FDesktop.Opened.isEmpty(); }, 10000));
  EXPECT_EQ(FDesktop.Opened, QList<QUrl>{QUrl(clicked)});
}

TEST_F(BridgeGuard, TheBridgeRefusesCallsFromPagesOfOtherOrigins) {
  // A browser that showed another site before the site was attached: its page may reach the
  // channel, and every call is checked in C++.
  TWebBrowser browser;
  ASSERT_TRUE(NavigateAndWait(browser, FForeign.Base() + QStringLiteral("/page")));
  TExternalContainer site(&browser);
  struct TCase {
    bool Composed;
    bool Ok;
  };
  for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
    if (c.Composed) {
      ASSERT_TRUE(ShowPageAndWait(browser, kPage));
    }
    FHost.Order.clear();
    QString result;
    bool finished = false;
    QObject::connect(&site.ExternalObj(), &TMyExternal::Finished, &site.ExternalObj(),
                     [&](const QString& ACallId, bool AOk, const QString& AMessage) {
                       if (ACallId != QStringLiteral("probe")) return;
                       finished = true;
                       result = AOk ? QStringLiteral("ok") : AMessage;
                     });
    site.ExternalObj().Invoke(Mervolite_TLB::DISPID_DoViewZi, {}, QStringLiteral("probe"));
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 10000));
    if (c.Ok) {
      EXPECT_EQ(result, QStringLiteral("ok"));
      EXPECT_EQ(FHost.Order.size(), 1u);
    } else {
      EXPECT_EQ(result, QStringLiteral("This page may not use window.external."));
      EXPECT_TRUE(FHost.Order.empty());
    }
    QObject::disconnect(&site.ExternalObj(), &TMyExternal::Finished, nullptr, nullptr);
  }
}

// With no content server named, the program's own server is trusted while it is the one
// listening, and the default address never: whoever binds that port first would serve there.
TEST_F(BridgeGuard, WithoutANamedServerOnlyTheRunningEmbeddedServerIsTrusted) {
  IniOptions = TIniOptions();
  const QString fallback = QString::fromUtf16(Mervolite::kDefaultServerAddress);
  ASSERT_EQ(ContentServerBase(), fallback);
  EXPECT_FALSE(IsTrustedPageUrl(QUrl(fallback + QStringLiteral("/index.php?m=content&c=soft&a=welcome"))));

  // FContent stands in for the embedded server: trusted while it runs.
  const QString page = FContent.Base() + QStringLiteral("/index.php?m=content&c=soft");
  SetEmbeddedContentBase(FContent.Base());
  EXPECT_TRUE(IsTrustedPageUrl(QUrl(page)));
  EXPECT_FALSE(IsTrustedPageUrl(QUrl(fallback + QStringLiteral("/index.php"))));
  ASSERT_TRUE(NavigateAndWait(FBrowser, page));
  auto call = [this] {
    QString result;
    bool finished = false;
    const auto connection = QObject::connect(&FSite.ExternalObj(), &TMyExternal::Finished, &FSite.ExternalObj(),
                                             [&](const QString& ACallId, bool AOk, const QString& AMessage) {
                                               if (ACallId != QStringLiteral("probe")) return;
                                               finished = true;
                                               result = AOk ? QStringLiteral("ok") : AMessage;
                                             });
    FSite.ExternalObj().Invoke(Mervolite_TLB::DISPID_DoViewZi, {}, QStringLiteral("probe"));
    WaitUntil([&] { return finished; }, 10000);
    QObject::disconnect(connection);
    return result;
  };
  EXPECT_EQ(call(), QStringLiteral("ok"));
  // Stopped: the page still shown there, and whatever listens on that port next, is no longer ours.
  SetEmbeddedContentBase(QString());
  EXPECT_FALSE(IsTrustedPageUrl(QUrl(page)));
  EXPECT_EQ(call(), QStringLiteral("This page may not use window.external."));
  EXPECT_EQ(FHost.Order.size(), 1u);

  // Named in the settings, the address is the user's choice (the README says what it risks).
  IniOptions.SetServerContent(fallback);
  EXPECT_TRUE(IsTrustedPageUrl(QUrl(fallback + QStringLiteral("/index.php"))));
}

TEST_F(BridgeGuard, CallsRunOneAtATimeInOrderAndTheQueueIsBounded) {
  FHost.WaitMs = 20;
  ASSERT_TRUE(ShowPageAndWait(FBrowser, kPage));
  // 100 calls at once; each records whether it was run or refused.
  EvalJs(FBrowser, QStringLiteral(
                       "window.done = 0; window.accepted = []; window.refused = [];"
                       "var names = ['DoViewZi', 'DoViewCi', 'DoViewChengyu'];"
                       "for (var i = 0; i < 100; ++i) (function (i) {"
                       "  window.external[names[i % 3]]().then(function () { accepted.push(i); ++done; },"
                       "    function (e) { refused.push(i + ':' + e.message); ++done; });"
                       "})(i); true"));
  ASSERT_TRUE(WaitUntil([&] { return EvalJs(FBrowser, QStringLiteral("window.done")).toInt() == 100; }, 60000));
  EXPECT_EQ(FHost.MaxDepth, 1) << "calls ran inside one another";
  const QVariantList accepted = EvalJs(FBrowser, QStringLiteral("window.accepted")).toList();
  const QStringList refused = EvalJs(FBrowser, QStringLiteral("window.refused")).toStringList();
  EXPECT_FALSE(refused.isEmpty());
  for (const QString& r : refused)
    EXPECT_TRUE(r.endsWith(QStringLiteral(":Too many window.external calls are waiting."))) << r.toStdString();
  ASSERT_EQ(static_cast<size_t>(accepted.size()), FHost.Order.size());
  const TViewCategory kinds[] = {TViewCategory::Zi, TViewCategory::Ci, TViewCategory::Chengyu};
  int previous = -1;
  for (int i = 0; i < accepted.size(); ++i) {
    const int call = accepted[i].toInt();
    EXPECT_GT(call, previous) << "out of order";
    previous = call;
    EXPECT_EQ(FHost.Order[i], kinds[call % 3]) << call;
  }
  EXPECT_EQ(TMyExternal::WaitingCalls(), 0);
}

TEST_F(BridgeGuard, OnlyTheTwentyNamesAreMethods) {
  ASSERT_TRUE(ShowPageAndWait(FBrowser, kPage));
  for (const char* name : {"constructor", "toString", "valueOf", "hasOwnProperty", "isPrototypeOf",
                           "propertyIsEnumerable", "toLocaleString", "__proto__", "__defineGetter__",
                           "__lookupGetter__"}) {
    EXPECT_TRUE(EvalJs(FBrowser, QStringLiteral("window.external['%1'] === ({})['%1']").arg(QLatin1String(name)))
                    .toBool())
        << name;
  }
  // Calling one sends nothing to the program.
  EvalJs(FBrowser, QStringLiteral("try { window.external.constructor(); } catch (e) {} true"));
  Settle(300);
  EXPECT_TRUE(FHost.Order.empty());
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("typeof window.external.DOVIEWZI")).toString(), QStringLiteral("function"));
}

#include "BridgeGuard_test.moc"
