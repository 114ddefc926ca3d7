/*
 * Helpers that drive Qt WebEngine views by spinning nested event loops. WaitUntil polls a
 * predicate, EvalJs waits for a script's callback, and the navigation, click and call helpers
 * build on both. TMessageBoxLog records message boxes in place of showing them. TContentServer
 * serves a page of window.external links on a free loopback port from its own thread, and logs
 * each query under a mutex.
 */
#include "BridgeTestSupport.h"

#include <httplib.h>

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WebBrowser.h"

namespace {

// Makes a single-quoted JavaScript literal: backslash and quote get a backslash, and CR and LF
// become \r and \n; for example it's turns into 'it\'s'.
QString JsString(const QString& AText) {
  QString out = QStringLiteral("'");
  for (const QChar c : AText) {
    if (c == u'\\' || c == u'\'') out += u'\\';
    if (c == u'\n') { out += QStringLiteral("\\n"); continue; }
    if (c == u'\r') { out += QStringLiteral("\\r"); continue; }
    out += c;
  }
  return out + u'\'';
}

// The server's page: links to every server-page method, as content pages carry them.
constexpr char kServerPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>content</title></head><body>
<p id="query">%QUERY%</p>
<a id="zititle" href="javascript:void(0);" onclick="window.external.DoViewZiTitle('好')">好</a>
<a id="zimd5" href="javascript:void(0);" onclick="window.external.DoViewZiMD5('好','k597d')">好</a>
<a id="cititle" href="javascript:void(0);" onclick="window.external.DoViewCiTitle('好人')">好人</a>
<a id="cyjieshi" href="javascript:void(0);" onclick="window.external.DoViewChengyuJieshi('一心一意')">一心一意</a>
<a id="ciinclude" href="javascript:void(0);" onclick="window.external.DoViewCiInclude('好')">【好的词语】</a>
<a id="cyinclude" href="javascript:void(0);" onclick="window.external.DoViewChengyuInclude(' 好\t')">【好的成语】</a>
<a id="ciincludepic" href="javascript:void(0);" onclick="window.external.DoViewCiIncludePic('k597d')">词</a>
<a id="cyincludepic" href="javascript:void(0);" onclick="window.external.DoViewCyIncludePic('k597d')">成语</a>
<a id="cifirst" href="javascript:void(0);" onclick="window.external.DoViewCiFirst('好')">好开头</a>
<a id="startzi" href="javascript:void(0);" onclick="window.external.DoViewZi()">字典</a>
<a id="startci" href="javascript:void(0);" onclick="window.external.DoViewCi()">词典</a>
<a id="startcy" href="javascript:void(0);" onclick="window.external.DoViewChengyu()">成语</a>
</body></html>
)HTML";

}  // namespace

// Returns at once if the predicate already holds; otherwise it checks every 5 ms until the
// predicate is true or the timeout quits the loop.
bool WaitUntil(const std::function<bool()>& APredicate, int ATimeoutMs) {
  if (APredicate()) return true;
  QEventLoop loop;
  QTimer poll;
  bool met = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (APredicate()) {
      met = true;
      loop.quit();
    }
  });
  QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
  poll.start(5);
  loop.exec();
  // A last check, so a condition that became true just as the timeout fired still counts.
  return met || APredicate();
}

QVariant EvalJs(QWebEngineView& AView, const QString& AScript, int ATimeoutMs) {
  // The result and flag live in shared_ptrs captured by value, so a callback that arrives after a
  // timeout writes to live memory rather than to this returned frame.
  auto result = std::make_shared<QVariant>();
  auto done = std::make_shared<bool>(false);
  AView.page()->runJavaScript(AScript, [result, done](const QVariant& AValue) {
    *result = AValue;
    *done = true;
  });
  // On timeout the caller gets an invalid QVariant, which toBool or toString reads as false or
  // empty.
  if (!WaitUntil([&] { return *done; }, ATimeoutMs)) return QVariant();
  return *result;
}

bool ShowPageAndWait(TWebBrowser& ABrowser, const QString& AHtml) {
  // The ticket ties the wait to this page, so a load that was already running cannot satisfy it.
  const quint64 ticket = ABrowser.ShowPage(AHtml.toUtf8());
  return ABrowser.WaitForPage(ticket, 15000);
}

bool WaitForUrl(TWebBrowser& ABrowser, const QString& AUrl, int ATimeoutMs) {
  const QUrl wanted(AUrl);
  return WaitUntil(
      [&] {
        // Both the address and the complete ready state are needed, so a URL that changed before
        // its load finished does not count.
        return ABrowser.url() == wanted &&
               ABrowser.ReadyState() == TWebBrowser::kReadyStateComplete;
      },
      ATimeoutMs);
}

bool NavigateAndWait(TWebBrowser& ABrowser, const QString& AUrl) {
  ABrowser.Navigate(AUrl);
  return WaitForUrl(ABrowser, AUrl, 15000);
}

void ClickNewLink(QWebEngineView& AView, const QString& AOnclick) {
  EvalJs(AView, QStringLiteral("(function () { var a = document.createElement('a');"
                               " a.href = 'javascript:void(0);'; a.textContent = 'link';"
                               " a.setAttribute('onclick', %1);"
                               " document.body.appendChild(a); a.click(); return true; })()")
                    .arg(JsString(AOnclick)));
}

bool ClickElement(QWebEngineView& AView, const QString& ASelector) {
  return EvalJs(AView, QStringLiteral("(function () { var e = document.querySelector(%1);"
                                      " if (!e) return false; e.click(); return true; })()")
                           .arg(JsString(ASelector)))
      .toBool();
}

// Clears __mvResult first so an earlier call's answer is not read. ACall must give a promise; the
// result is "ok", "err:" plus its message, or empty on timeout.
QString CallFromLink(QWebEngineView& AView, const QString& ACall, int ATimeoutMs) {
  EvalJs(AView, QStringLiteral("window.__mvResult = undefined; true"));
  ClickNewLink(AView, QStringLiteral("(%1).then(function () { window.__mvResult = 'ok'; },"
                                     " function (e) { window.__mvResult = 'err:' + (e && e.message); })")
                          .arg(ACall));
  QString result;
  (void)WaitUntil(
      [&] {
        // Each poll waits up to 2000 ms for its own script; undefined comes back invalid or null
        // and is skipped.
        const QVariant value = EvalJs(AView, QStringLiteral("window.__mvResult"), 2000);
        if (value.isValid() && !value.isNull()) result = value.toString();
        return !result.isEmpty();
      },
      ATimeoutMs);
  return result;
}

TMessageBoxLog::TMessageBoxLog() : FBoxes(std::make_shared<std::vector<TMessageBoxInfo>>()) {
  // The lambda holds its own share of FBoxes, keeping the vector alive. It answers Ok to every
  // box.
  SetMessageBoxAnswererForTesting([boxes = FBoxes](const TMessageBoxInfo& AInfo) {
    boxes->push_back(AInfo);
    return QMessageBox::Ok;
  });
}

TMessageBoxLog::~TMessageBoxLog() { SetMessageBoxAnswererForTesting({}); }

QStringList TMessageBoxLog::Texts() const {
  QStringList texts;
  for (const TMessageBoxInfo& info : *FBoxes) texts.append(info.Text);
  return texts;
}

TContentServer::TContentServer() : FServer(std::make_unique<httplib::Server>()) {
  // Logs the a, q and unicode parameters as one line; for example a=zi&q=好 is logged as "a=zi
  // q=好". The log is written even when the server answers 503.
  FServer->Get("/index.php", [this](const httplib::Request& ARequest, httplib::Response& AResponse) {
    QStringList parts;
    for (const char* key : {"a", "q", "unicode"})
      if (ARequest.has_param(key))
        parts.append(QString::fromLatin1(key) + u'=' +
                     QString::fromStdString(ARequest.get_param_value(key)));
    const QString query = parts.join(u' ');
    {
      std::lock_guard<std::mutex> guard(FLock);
      FRequests.append(query);
    }
    if (!FOnline) {
      AResponse.status = 503;
      return;
    }
    QString page = QString::fromUtf8(kServerPage);
    // The query is HTML-escaped before it goes into the page.
    page.replace(QStringLiteral("%QUERY%"), query.toHtmlEscaped());
    AResponse.set_content(page.toStdString(), "text/html; charset=utf-8");
  });
  // One request per connection: kept-alive browser connections would hold the server's few
  // worker threads and stall the probe.
  FServer->set_keep_alive_max_count(1);
  FPort = FServer->bind_to_any_port("127.0.0.1");
  FThread = std::thread([this] { FServer->listen_after_bind(); });
}

TContentServer::~TContentServer() {
  // stop must come first, or listen_after_bind never returns and the join would block.
  FServer->stop();
  if (FThread.joinable()) FThread.join();
}

QString TContentServer::Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

QStringList TContentServer::Requests() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FRequests;
}

void TContentServer::ClearRequests() {
  std::lock_guard<std::mutex> guard(FLock);
  FRequests.clear();
}
