#pragma once
// The embedded browser control: a QWebEngineView that navigates to addresses and shows pages
// the program composes in memory.
//
// A composed page (UTF-8 HTML bytes of any size) is served from memory, with a
// Content-Security-Policy that allows only its inline handlers and files of the application
// directory, through the private
// URL scheme "mvpage" (registered as a local scheme with local access, so the page can use
// file:// stylesheets and pictures of the application directory, while web pages cannot
// reach it). Only the newest composed page of a browser is kept and served.
//
// Host behaviour: the engine keeps its own context menu, keys and drops; a request for a new
// window that the user made (a click on a link with target="_blank") opens http, https and
// mailto addresses in the desktop's web browser (QDesktopServices) and nothing else; a page's
// window.open without a user gesture opens nothing. A page given a navigation filter shows
// only the main-frame addresses the filter accepts: a link the user clicks to any other http
// or https address opens in the desktop's browser, and every other navigation there
// (redirects included) is cancelled. A ▶ address (mvsound) never loads: it plays, when the
// main frame asks for it and the page's sound filter accepts the address the page shows.
//
// UI thread only. Widgets are owned through QObject parents; the view owns its page.

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QWebEnginePage>
#include <QWebEngineView>

// Where a lookup's time goes: the probe, the search, each browser's load. Quiet unless asked
// for (QT_LOGGING_RULES="mervolite.lookup.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcLookup)

class QWebEngineNewWindowRequest;
class QWebEngineLoadingInfo;

// The page class of TWebBrowser: sends new-window requests to the desktop's browser. Tests may
// derive from it (for example to watch script dialogs) and hand it to TWebBrowser.
class TWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // A page on the default profile.
  explicit TWebPage(QObject* AParent = nullptr);

  using TNavigationFilter = std::function<bool(const QUrl&)>;
  // Main-frame addresses this page may show; an empty filter lets every address through.
  void SetNavigationFilter(TNavigationFilter AFilter) { FNavigationFilter = std::move(AFilter); }
  bool HasNavigationFilter() const { return static_cast<bool>(FNavigationFilter); }
  // Main-frame addresses whose documents may play spoken pinyin (mvsound); with none set, no
  // document may. Frames inside a page never may.
  void SetSoundFilter(TNavigationFilter AFilter) { FSoundFilter = std::move(AFilter); }

 protected:
  bool acceptNavigationRequest(const QUrl& AUrl, NavigationType AType, bool AIsMainFrame) override;

 private:
  void OnNewWindowRequested(QWebEngineNewWindowRequest& ARequest);
  // An mvsound address (a ▶ clicked): its sound, made or taken from the cache, played here.
  void PlaySpeech(const QUrl& AUrl);

  TNavigationFilter FNavigationFilter;
  TNavigationFilter FSoundFilter;
};

class TWebBrowser : public QWebEngineView {
  Q_OBJECT
 public:
  // Registers the "mvpage" scheme. Must run once before the QApplication is constructed.
  static void InitializeBeforeApplication();
  // Scheme name of composed pages.
  static QString PageScheme();

  // Ready states, as the classic browser control numbers them.
  static constexpr int kReadyStateUninitialized = 0;
  static constexpr int kReadyStateLoading = 1;
  static constexpr int kReadyStateComplete = 4;

  // APage, when given, becomes the view's page (the view takes ownership); otherwise a new
  // TWebPage on the default profile.
  explicit TWebBrowser(QWidget* AParent = nullptr, TWebPage* APage = nullptr);
  ~TWebBrowser() override;

  // Starts loading AUrl (a complete address); does not wait.
  void Navigate(const QString& AUrl);
  // Starts showing APage (UTF-8 HTML) and returns a ticket for WaitForPage; does not wait.
  quint64 ShowPage(const QByteArray& APage);
  // Runs the event loop (user input included) until the page of ATicket has finished loading
  // or failed, a later Navigate/ShowPage has superseded it, or ATimeoutMs has passed. Returns
  // true when the page of ATicket finished loading (successfully or not); false on timeout,
  // when superseded, or at once when the application is quitting.
  bool WaitForPage(quint64 ATicket, int ATimeoutMs);

  // 0 before the first navigation, 1 while loading, 4 when the last load is complete.
  int ReadyState() const { return FReadyState; }
  // True when the last load ended without its page (the engine shows its error page instead).
  bool LoadFailed() const { return FLoadFailed; }
  // The loaded flag of the main window's tab buttons: 0 at start.
  int Tag() const { return FTag; }
  void SetTag(int AValue) { FTag = AValue; }
  // Bytes of the last composed page handed to ShowPage (empty before the first).
  const QByteArray& LastPage() const { return FPage; }
  // Address of the last composed page.
  const QUrl& LastPageUrl() const { return FPageUrl; }

  // Looks up the composed page that AUrl names: true, with its bytes in APage, when AUrl is
  // the current composed page of a live browser. Used by the scheme handler.
  static bool FindPage(const QUrl& AUrl, QByteArray& APage);

 Q_SIGNALS:
  // A load finished, failed or was superseded; WaitForPage listens to it.
  void loadSettled();

 public Q_SLOTS:
  // Gives this browser's pages (the open one and those to come) the dark or the light look
  // of the stylesheet; follows TTheme on its own.
  void ApplyTheme(bool ADark);

 private:
  void OnLoadingChanged(const QWebEngineLoadingInfo& AInfo);

  quint64 FKey;             // this browser's key in the page registry
  quint64 FRequests = 0;    // Navigate/ShowPage calls so far; a ticket is the count at the call
  quint64 FSettled = 0;     // ticket of the composed page whose load ended last
  quint64 FPageTicket = 0;  // ticket of the composed page being loaded, 0 when none
  QElapsedTimer FLoadClock;  // since the last Navigate/ShowPage, for the lookup timing log
  int FReadyState = kReadyStateUninitialized;
  bool FLoadFailed = false;
  int FTag = 0;
  QByteArray FPage;
  QUrl FPageUrl;
};
