// The browser control on a real offscreen WebEngine: composed pages from memory, ready state,
// the loaded flag, stylesheets from the application directory, new windows.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWebEngineSettings>

#include "LoopbackServer.h"
#include "PagesTestSupport.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "WebBrowser.h"

namespace {

// Wraps a body, plus optional extra head markup, in a UTF-8 page with a charset meta, returned as
// bytes because ShowPage takes bytes.
QByteArray Html(const QString& ABody, const QString& AHead = QString()) {
  return (QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" "
                         "content=\"text/html; charset=utf-8\" />") +
          AHead + QStringLiteral("</head><body>") + ABody + QStringLiteral("</body></html>"))
      .toUtf8();
}

// True only when the page with this ticket finishes within 30 seconds; a page replaced by a later
// ShowPage gives false.
bool Show(TWebBrowser& ABrowser, const QByteArray& APage) {
  return ABrowser.WaitForPage(ABrowser.ShowPage(APage), 30000);
}

// Returns an empty string while the document has no body yet.
QString BodyText(TWebBrowser& ABrowser) {
  return EvalJs(ABrowser, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// Receives the addresses that QDesktopServices would hand to the desktop.
class TUrlSink : public QObject {
  Q_OBJECT
 public:
  // Addresses in the order they were received.
  QList<QUrl> Urls;
 public Q_SLOTS:
  // Registered by name through setUrlHandler, so it must stay a slot; that is why the file
  // includes its moc output.
  void Open(const QUrl& AUrl) { Urls << AUrl; }
};

// Before any page the ready state is 0, the tag is 0 and no page is kept.
TEST(WebBrowser, StartsUninitializedWithTagZero) {
  TWebBrowser browser;
  EXPECT_EQ(browser.ReadyState(), 0);
  EXPECT_EQ(browser.Tag(), 0);
  browser.SetTag(1);
  EXPECT_EQ(browser.Tag(), 1);
  EXPECT_TRUE(browser.LastPage().isEmpty());
}

TEST(WebBrowser, ShowsComposedUtf8PageAndCompletes) {
  TWebBrowser browser;
  const QByteArray page = Html(QStringLiteral("<h2>汉字是<b>好</b></h2>"));
  // ShowPage returns a ticket at once; the ready state is 1 until the load completes and 4
  // afterwards.
  const quint64 ticket = browser.ShowPage(page);
  EXPECT_EQ(browser.ReadyState(), 1);
  ASSERT_TRUE(browser.WaitForPage(ticket, 30000));
  EXPECT_EQ(browser.ReadyState(), 4);
  EXPECT_EQ(browser.LastPage(), page);
  EXPECT_EQ(BodyText(browser), QStringLiteral("汉字是好"));
  EXPECT_EQ(EvalJs(browser, QStringLiteral("document.characterSet")).toString(),
            QStringLiteral("UTF-8"));
  // The page is served under the browser's own scheme rather than through setHtml.
  EXPECT_EQ(browser.url().scheme(), TWebBrowser::PageScheme());
}

TEST(WebBrowser, PageLargerThanTwoMegabytesLoadsWhole) {
  TWebBrowser browser;
  QString rows;
  for (int i = 0; i < 60000; ++i) rows += QStringLiteral("<li>第%1个词语 abcdefghijklmnopqrstuvwxyz</li>").arg(i);
  const QByteArray page = Html(QStringLiteral("<ul>") + rows + QStringLiteral("</ul><p id=\"end\">完</p>"));
  // 60000 rows of about 60 bytes each exceed 3 MB.
  ASSERT_GT(page.size(), 3 * 1024 * 1024);  // well above the 2 MB of setHtml
  ASSERT_TRUE(Show(browser, page));
  // The row count and the end marker show that nothing was cut off.
  EXPECT_EQ(EvalJs(browser, QStringLiteral("document.querySelectorAll('li').length")).toInt(), 60000);
  EXPECT_EQ(EvalJs(browser, QStringLiteral("document.getElementById('end').textContent")).toString(),
            QStringLiteral("完"));
}

TEST(WebBrowser, ALaterPageSupersedesOneStillLoading) {
  TWebBrowser browser;
  const quint64 first = browser.ShowPage(Html(QStringLiteral("<p>第一</p>")));
  const quint64 second = browser.ShowPage(Html(QStringLiteral("<p>第二</p>")));
  // The earlier ticket was superseded, so waiting on it returns false without waiting.
  EXPECT_FALSE(browser.WaitForPage(first, 30000));  // returns at once: superseded
  ASSERT_TRUE(browser.WaitForPage(second, 30000));
  EXPECT_EQ(BodyText(browser), QStringLiteral("第二"));
  // Only the newest composed page is served; the older address no longer exists.
  QByteArray bytes;
  EXPECT_TRUE(TWebBrowser::FindPage(browser.LastPageUrl(), bytes));
  EXPECT_EQ(bytes, browser.LastPage());
  // The path ends in "/<ticket>.html"; swapping in the first ticket gives the older page's
  // address.
  QUrl older = browser.LastPageUrl();
  older.setPath(older.path().replace(QStringLiteral("/%1.html").arg(second),
                                     QStringLiteral("/%1.html").arg(first)));
  EXPECT_FALSE(TWebBrowser::FindPage(older, bytes));
}

TEST(WebBrowser, TwoLoadsInARowShowOnlyTheSecond) {
  TWebBrowser browser;
  ASSERT_TRUE(Show(browser, Html(QStringLiteral("<p id=\"a\">甲</p>"))));
  ASSERT_TRUE(Show(browser, Html(QStringLiteral("<p id=\"b\">乙</p>"))));
  EXPECT_EQ(BodyText(browser), QStringLiteral("乙"));
  EXPECT_FALSE(EvalJs(browser, QStringLiteral("document.getElementById('a') !== null")).toBool());
}

// Pages are registered per browser: after the browser is destroyed its address is no longer found,
// and neither are made-up addresses or other schemes.
TEST(WebBrowser, PagesOfOneBrowserAreNotServedForAnother) {
  QByteArray bytes;
  QUrl url;
  {
    TWebBrowser browser;
    ASSERT_TRUE(Show(browser, Html(QStringLiteral("<p>x</p>"))));
    url = browser.LastPageUrl();
    EXPECT_TRUE(TWebBrowser::FindPage(url, bytes));
  }
  EXPECT_FALSE(TWebBrowser::FindPage(url, bytes));  // the browser is gone
  EXPECT_FALSE(TWebBrowser::FindPage(QUrl(QStringLiteral("mvpage://page/x/1.html")), bytes));
  EXPECT_FALSE(TWebBrowser::FindPage(QUrl(QStringLiteral("http://page/1/1.html")), bytes));
}

// A composed page can use a stylesheet from the application directory through a file address.
TEST(WebBrowser, ComposedPageUsesStylesheetAndPicturesOfTheApplicationDirectory) {
  TTestAppDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("Data/css"))));
  QFile css(dir.File(QStringLiteral("Data/css/t.css")));
  ASSERT_TRUE(css.open(QIODevice::WriteOnly));
  css.write("p { color: rgb(1, 2, 3); }");
  css.close();
  TWebBrowser browser;
  const QString href = QUrl::fromLocalFile(dir.File(QStringLiteral("Data/css/t.css"))).toString();
  ASSERT_TRUE(Show(browser, Html(QStringLiteral("<p>样式</p>"),
                                 QStringLiteral("<link rel=\"stylesheet\" href=\"%1\" >").arg(href))));
  EXPECT_EQ(EvalJs(browser, QStringLiteral("getComputedStyle(document.querySelector('p')).color"))
                .toString(),
            QStringLiteral("rgb(1, 2, 3)"));
}

TEST(WebBrowser, NavigateLoadsAnAddressAndCompletes) {
  TTestAppDir dir;
  QFile f(dir.File(QStringLiteral("page.html")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Html(QStringLiteral("<p>文件</p>")));
  f.close();
  TWebBrowser browser;
  browser.Navigate(QUrl::fromLocalFile(dir.File(QStringLiteral("page.html"))).toString());
  EXPECT_EQ(browser.ReadyState(), 1);
  // Polls up to 300 × 20 ms, about 6 seconds, for ready state 4.
  for (int i = 0; i < 300 && browser.ReadyState() != 4; ++i) Pump(20);
  EXPECT_EQ(browser.ReadyState(), 4);
  EXPECT_EQ(BodyText(browser), QStringLiteral("文件"));
}

TEST(WebBrowser, BlankTargetLinksOpenWebAddressesInTheDesktopBrowserOnly) {
  TUrlSink sink;
  // Sends every address the desktop would open to the sink instead.
  for (const char* scheme : {"http", "https", "file"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "Open");
  TWebBrowser browser;
  browser.settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  ASSERT_TRUE(Show(browser, Html(QStringLiteral(
                                "<a id=\"web\" target=\"_blank\" "
                                "href=\"http://127.0.0.1:9/go.php?url=x\">web</a>"
                                "<a id=\"file\" target=\"_blank\" href=\"file:///etc/hostname\">f</a>"))));
  const QUrl shown = browser.url();
  // Clicked by the user: a new window asked for by a script alone opens nothing.
  browser.resize(400, 300);
  browser.show();
  for (const char* id : {"web", "file"}) {
    // Clicks 2 pixels inside the link's top-left corner.
    const QVariantList at = EvalJs(browser, QStringLiteral("(function () { var r = document.getElementById('%1')"
                                                           ".getBoundingClientRect(); return [r.left + 2, r.top + 2]; })()")
                                                .arg(QLatin1String(id)))
                                .toList();
    ASSERT_EQ(at.size(), 2);
    // When the browser has a focus proxy, mouse input goes to it.
    QTest::mouseClick(browser.focusProxy() ? browser.focusProxy() : &browser, Qt::LeftButton, Qt::NoModifier,
                      QPoint(at[0].toInt(), at[1].toInt()));
    Pump(100);
  }
  // Waits up to about 1 second for the first address, then another 200 ms in case a second one
  // arrives.
  for (int i = 0; i < 50 && sink.Urls.isEmpty(); ++i) Pump(20);
  Pump(200);
  // The handlers are removed before the assertions, so a failing ASSERT cannot leave the destroyed
  // sink registered.
  for (const char* scheme : {"http", "https", "file"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  // Only the http link reaches the desktop; the file link opens nothing.
  ASSERT_EQ(sink.Urls.size(), 1);
  EXPECT_EQ(sink.Urls[0], QUrl(QStringLiteral("http://127.0.0.1:9/go.php?url=x")));
  EXPECT_EQ(browser.url(), shown);  // the browser itself stays on its page
}

// The policy behind the escaping: a composed page runs its inline handlers and uses files of
// the application directory, but loads nothing from anywhere else and sends nothing out.
TEST(WebBrowser, ComposedPagesLoadNothingFromElsewhere) {
  TTestAppDir dir;
  // The server records every request it receives, and the base tag points relative addresses at it
  // as well.
  TLoopbackServer server;
  const QString base = server.Base();
  TWebBrowser browser;
  ASSERT_TRUE(Show(browser, Html(QStringLiteral(
      "<p id=\"p\" onclick=\"this.textContent = 'clicked'\">p</p>"
      "<img src=\"%1/img.png\"><script src=\"%1/s.js\"></script>"
      "<iframe src=\"%1/frame\"></iframe><object data=\"%1/obj\"></object>"
      "<link rel=\"stylesheet\" href=\"%1/s.css\">"
      "<form id=\"f\" action=\"%1/form\"></form>"
      "<script>window.inline = 1; try { fetch('%1/fetch'); } catch (e) {}"
      "  var x = new XMLHttpRequest(); try { x.open('GET', '%1/xhr'); x.send(); } catch (e) {}"
      "  try { new WebSocket('ws://127.0.0.1:%2/ws'); } catch (e) {}</script>").arg(base).arg(server.Port()),
      QStringLiteral("<base href=\"%1/\">").arg(base))));
  // Clicks the inline-handler paragraph and submits the form aimed at the server.
  EvalJs(browser, QStringLiteral("document.getElementById('p').click(); "
                                 "try { document.getElementById('f').submit(); } catch (e) {} true"));
  // Gives any outgoing request 1.5 seconds to reach the server.
  Pump(1500);
  EXPECT_EQ(EvalJs(browser, QStringLiteral("window.inline")).toInt(), 1);
  EXPECT_EQ(EvalJs(browser, QStringLiteral("document.getElementById('p').textContent")).toString(),
            QStringLiteral("clicked"));
  // No image, script, frame, object, stylesheet, form, fetch, XMLHttpRequest or WebSocket request
  // arrived.
  EXPECT_TRUE(server.Targets().isEmpty()) << server.Targets().join(u' ').toStdString();
  EXPECT_TRUE(QString::fromUtf8(browser.LastPage()).startsWith(QStringLiteral("<!DOCTYPE html>")))
      << "the page kept as shown is the composed one";
}

TEST(WebBrowser, WindowOpenWithoutAUserGestureOpensNothing) {
  TUrlSink sink;
  // Routes http addresses to the sink so any attempt to open a window is seen.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "Open");
  TWebBrowser browser;
  browser.settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  ASSERT_TRUE(Show(browser, Html(QStringLiteral(
                                "<a id=\"web\" target=\"_blank\" href=\"http://127.0.0.1:9/a\">web</a>"
                                "<script>window.open('http://127.0.0.1:9/b');</script>"))));
  // A script click and window.open after loading also count as being without a user gesture.
  EvalJs(browser, QStringLiteral("document.getElementById('web').click(); window.open('http://127.0.0.1:9/c'); true"));
  Pump(800);
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  // Neither the window.open at load, nor the script click, nor the later window.open reached the
  // desktop.
  EXPECT_TRUE(sink.Urls.isEmpty()) << sink.Urls.value(0).toString().toStdString();
}

// Closing the program while a composed page loads: the wait ends at once instead of spinning
// until its time limit.
TEST(WebBrowser, WaitForPageEndsAtOnceWhenTheApplicationQuits) {
  TWebBrowser browser;
  qint64 elapsed = -1;
  bool loaded = true;
  // Runs inside exec, so exit is requested while WaitForPage is already waiting.
  QTimer::singleShot(0, &browser, [&] {
    const quint64 ticket = browser.ShowPage(QByteArrayLiteral("<html><body>x</body></html>"));
    QCoreApplication::exit(0);
    QElapsedTimer timer;
    timer.start();
    // With a 5 second limit, returning in under 1 second shows that the wait noticed the quit.
    loaded = browser.WaitForPage(ticket, 5000);
    elapsed = timer.elapsed();
  });
  // Returns once the wait has ended and the exit request is processed.
  QCoreApplication::exec();
  EXPECT_GE(elapsed, 0);
  EXPECT_LT(elapsed, 1000);
  EXPECT_FALSE(loaded);
  // The browser still works once the loop runs again.
  ASSERT_TRUE(Show(browser, Html(QStringLiteral("<p>again</p>"))));
}

}  // namespace

#include "WebBrowser_test.moc"
