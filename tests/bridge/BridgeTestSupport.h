#pragma once
// Helpers for the bridge tests: running script in a real page, clicking links that call
// window.external, recording message boxes, and a small content server on 127.0.0.1.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Dialogs.h"

class QWebEngineView;
class TWebBrowser;

namespace httplib {
class Server;
}

// Runs the event loop until `APredicate` holds (checked every few milliseconds) or `ATimeoutMs`
// has passed; returns the predicate's last value. Unlike QTest::qWaitFor, which polls with
// sleeps in between, this keeps a real event loop running, so the engine's network work is not
// held up (a page load from 127.0.0.1 takes tens of milliseconds instead of over a second).
bool WaitUntil(const std::function<bool()>& APredicate, int ATimeoutMs = 15000);

// Runs `AScript` in the page's main world and returns its value (an invalid QVariant when the
// page did not answer within `ATimeoutMs`).
QVariant EvalJs(QWebEngineView& AView, const QString& AScript, int ATimeoutMs = 10000);

// Shows `AHtml` as a composed page and waits until it has loaded. False on timeout.
bool ShowPageAndWait(TWebBrowser& ABrowser, const QString& AHtml);
// Navigates to `AUrl` and waits until the browser reports that address loaded. False on timeout.
bool NavigateAndWait(TWebBrowser& ABrowser, const QString& AUrl);
// Waits until the browser's address is `AUrl` and its load completed.
bool WaitForUrl(TWebBrowser& ABrowser, const QString& AUrl, int ATimeoutMs = 10000);

// Appends to the shown page a link whose onclick is `AOnclick` and clicks it, as a user would.
void ClickNewLink(QWebEngineView& AView, const QString& AOnclick);
// Clicks the first element matching the CSS selector; false when there is none.
bool ClickElement(QWebEngineView& AView, const QString& ASelector);

// Clicks a link calling `ACall` (a window.external call expression) and waits for the promise it
// returns: "ok" when fulfilled, "err:<message>" when rejected, empty on timeout. Only for calls
// that leave the calling page in place.
QString CallFromLink(QWebEngineView& AView, const QString& ACall, int ATimeoutMs = 15000);

// Answers every message box with OK while alive and keeps what each one showed.
class TMessageBoxLog {
 public:
  TMessageBoxLog();
  ~TMessageBoxLog();
  TMessageBoxLog(const TMessageBoxLog&) = delete;
  TMessageBoxLog& operator=(const TMessageBoxLog&) = delete;

  const std::vector<TMessageBoxInfo>& Boxes() const { return *FBoxes; }
  QStringList Texts() const;
  void Clear() { FBoxes->clear(); }

 private:
  std::shared_ptr<std::vector<TMessageBoxInfo>> FBoxes;
};

// A content server on 127.0.0.1 (any free port) that answers every index.php request with a
// small page of links calling window.external, and keeps the queries it received.
// SetOnline(false) makes it answer 503, which the probe counts as unreachable.
class TContentServer {
 public:
  TContentServer();
  ~TContentServer();
  TContentServer(const TContentServer&) = delete;
  TContentServer& operator=(const TContentServer&) = delete;

  // "http://127.0.0.1:<port>"
  QString Base() const;
  void SetOnline(bool AOnline) { FOnline = AOnline; }
  // The decoded queries received so far, as "a=<action> q=<q> unicode=<unicode>" (keys absent
  // from the request are left out), oldest first.
  QStringList Requests() const;
  void ClearRequests();

 private:
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<bool> FOnline{true};
  mutable std::mutex FLock;
  QStringList FRequests;
};
