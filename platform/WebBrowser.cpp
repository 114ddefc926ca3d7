#include "WebBrowser.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "Speech.h"
#include "Theme.h"

Q_LOGGING_CATEGORY(lcLookup, "mervolite.lookup", QtWarningMsg)

namespace {

const char kScheme[] = "mvpage";
const char kHost[] = "page";

// Live browsers by key. UI thread only, like everything here.
QHash<quint64, QPointer<TWebBrowser>>& Registry() {
  static QHash<quint64, QPointer<TWebBrowser>> registry;
  return registry;
}

quint64 NextKey() {
  static quint64 key = 0;
  return ++key;
}

// Composed pages run only their own inline scripts and use only files of the application
// directory: no script, frame, object or form of anywhere else, and no requests of their own.
// A second wall behind the escaping of every value the pages carry.
const char kPagePolicy[] =
    "default-src 'none'; script-src 'unsafe-inline' file:; style-src 'unsafe-inline' file:; "
    "img-src file: data:; font-src file:; media-src data:; base-uri 'none'; form-action 'none'";

// The page with its policy as the first element of its head (the scheme handler cannot send
// headers); a page without a head gets one in front.
QByteArray WithPagePolicy(const QByteArray& APage) {
  const QByteArray meta =
      QByteArrayLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kPagePolicy + "\">";
  const qsizetype head = APage.left(4096).toLower().indexOf("<head");
  const qsizetype end = head < 0 ? -1 : APage.indexOf('>', head);
  if (end < 0) return QByteArrayLiteral("<head>") + meta + QByteArrayLiteral("</head>") + APage;
  return APage.left(end + 1) + meta + APage.mid(end + 1);
}

// Serves composed pages: mvpage://page/<browser key>/<ticket>.html
class TPageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* AJob) override {
    QByteArray page;
    if (AJob->requestMethod() != "GET" || !TWebBrowser::FindPage(AJob->requestUrl(), page)) {
      AJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* buffer = new QBuffer(AJob);
    buffer->setData(WithPagePolicy(page));
    buffer->open(QIODevice::ReadOnly);
    AJob->reply(QByteArrayLiteral("text/html"), buffer);
  }
};

// The ▶ addresses never load (TWebPage plays them instead); without a handler the engine would
// not treat the scheme as its own and would never ask the page about them.
class TSoundSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* AJob) override { AJob->fail(QWebEngineUrlRequestJob::UrlNotFound); }
};

void InstallSchemeHandler(QWebEngineProfile* AProfile) {
  if (!AProfile->urlSchemeHandler(kScheme)) AProfile->installUrlSchemeHandler(kScheme, new TPageSchemeHandler(AProfile));
  const QByteArray sound = TSpeech::Scheme().toLatin1();
  if (!AProfile->urlSchemeHandler(sound)) AProfile->installUrlSchemeHandler(sound, new TSoundSchemeHandler(AProfile));
}

// A ▶ after each reading of a character (its syllable links), after the pinyin that follows
// the headword of a word or idiom, and after a paragraph that is nothing but pinyin; a click
// plays the reading. Only pages of a program that can speak get it.
const char kSpeechScriptName[] = "mervolite-speech";
const char kSpeechScript[] = R"JS(
(function () {
  if (!document.body || document.querySelector('.mv_say')) return;
  var pinyin = /^[a-z\u00e0-\u00fc\u0101-\u01dc\u0144\u0148\u01f9\u1e3f' \u2019-]+$/i;
  var marked = /[\u00e0\u00e1\u00e8\u00e9\u00ec\u00ed\u00f2\u00f3\u00f9\u00fa\u00fc\u0101\u0113\u011b\u012b\u014d\u016b\u01ce\u01d0\u01d2\u01d4\u01d6\u01d8\u01da\u01dc]/i;
  function say(text, after) {
    text = text.trim();
    if (!text || !pinyin.test(text)) return;
    var b = document.createElement('span');
    b.className = 'mv_say';
    b.textContent = '\u25b6';
    b.title = '\u53d1\u97f3 ' + text;
    b.setAttribute('data-pinyin', text);
    b.addEventListener('click', function (e) {
      // The program hears the address and plays the sound in this page.
      e.preventDefault(); e.stopPropagation();
      window.location.href = 'mvsound://speech/?p=' + encodeURIComponent(text);
    });
    after.parentNode.insertBefore(b, after.nextSibling);
  }
  document.querySelectorAll('.article_detail a[onclick*="DoViewZiPinyins"]').forEach(function (a) {
    if (!a.closest('.pyjs_c')) say(a.textContent, a);
  });
  document.querySelectorAll('.box_content h2 > b').forEach(function (b) {
    var t = b.nextSibling;
    if (t && t.nodeType === 3 && marked.test(t.textContent)) say(t.textContent, t);
  });
  document.querySelectorAll('.article_detail p, .box_content p').forEach(function (p) {
    if (p.children.length === 0 && marked.test(p.textContent)) say(p.textContent, p.lastChild);
  });
})();
)JS";

// The dark look is the class mv-dark on the root element, which the stylesheet keys its dark
// rules on. Set as the document is created, before anything is drawn.
const char kThemeScriptName[] = "mervolite-theme";

QString ThemeSource(bool ADark) {
  return QStringLiteral(
             "(function () { var dark = %1;"
             " function apply() { var e = document.documentElement; if (!e) return false;"
             " e.classList.toggle('mv-dark', dark); return true; }"
             " if (!apply()) { var o = new MutationObserver(function () { if (apply()) o.disconnect(); });"
             " o.observe(document, { childList: true }); } })();")
      .arg(ADark ? QStringLiteral("true") : QStringLiteral("false"));
}

QColor ThemeBackground(bool ADark) { return ADark ? QColor(0x16, 0x1a, 0x1f) : QColor(Qt::white); }

bool OpensOutside(const QUrl& AUrl) {
  const QString scheme = AUrl.scheme().toLower();
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

}  // namespace

TWebPage::TWebPage(QObject* AParent) : QWebEnginePage(AParent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, &TWebPage::OnNewWindowRequested);
}

void TWebPage::PlaySpeech(const QUrl& AUrl) {
  const QString syllables =
      EspeakSyllables(QUrlQuery(AUrl).queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded));
  if (syllables.isEmpty()) return;
  const QPointer<TWebPage> page(this);
  TSpeech::Instance().Speak(syllables, [page](const QString& AFile) {
    QFile file(AFile);
    if (!page || AFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    // The page plays it: the sound goes where the page's sound goes, with no player of our own.
    page->runJavaScript(QStringLiteral("new Audio('data:audio/wav;base64,%1').play().catch(function () {});")
                            .arg(QString::fromLatin1(file.readAll().toBase64())),
                        QWebEngineScript::ApplicationWorld);
  });
}

void TWebPage::OnNewWindowRequested(QWebEngineNewWindowRequest& ARequest) {
  // Not opening the request in a page leaves the engine's new window unmade. A script may not
  // open windows on its own.
  const QUrl url = ARequest.requestedUrl();
  if (!ARequest.isUserInitiated()) {
    qWarning("A page asked for a new window without a user gesture; refused: %s",
             qPrintable(url.toDisplayString()));
    return;
  }
  if (OpensOutside(url)) QDesktopServices::openUrl(url);
}

bool TWebPage::acceptNavigationRequest(const QUrl& AUrl, NavigationType AType, bool AIsMainFrame) {
  if (AUrl.scheme() == TSpeech::Scheme()) {
    // Each sound costs a run of espeak-ng: only the program's own documents may ask, not a
    // frame of somewhere else inside one. Refusals go unlogged: a page could flood the log.
    if (AIsMainFrame && FSoundFilter && FSoundFilter(url())) PlaySpeech(AUrl);
    return false;
  }
  if (!AIsMainFrame || !FNavigationFilter || FNavigationFilter(AUrl)) return true;
  const QString scheme = AUrl.scheme().toLower();
  if (AType == NavigationTypeLinkClicked && (scheme == u"http" || scheme == u"https"))
    QDesktopServices::openUrl(AUrl);
  else
    qWarning("Navigation to %s refused", qPrintable(AUrl.toDisplayString()));
  return false;
}

void TWebBrowser::InitializeBeforeApplication() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
  // The address of a ▶: the page asks for it, TWebPage plays it and goes nowhere.
  QWebEngineUrlScheme sound(TSpeech::Scheme().toLatin1());
  sound.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  QWebEngineUrlScheme::registerScheme(sound);

  // Pages are drawn by the processor. Dictionary pages are light: software compositing shows
  // them faster than OpenGL where that is itself emulated in software (Mesa's llvmpipe: on a
  // machine without a GPU driver, remote desktops, virtual displays), and it loads no GL
  // driver (about 40 MB less memory). QT_QUICK_BACKEND in the environment still decides.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Nothing then draws with OpenGL: without this the X11 platform still loads the GL driver
    // at start (Mesa's llvmpipe maps about 37 MB and takes a fifth of the start).
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  }

  // The engine's own texts (error pages, context menu) speak the dictionary's language.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--lang=")) {
    if (!flags.isEmpty()) flags += ' ';
    flags += "--lang=zh-CN";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}

QString TWebBrowser::PageScheme() { return QString::fromLatin1(kScheme); }

TWebBrowser::TWebBrowser(QWidget* AParent, TWebPage* APage)
    : QWebEngineView(AParent), FKey(NextKey()) {
  TWebPage* page = APage ? APage : new TWebPage(this);
  page->setParent(this);
  setPage(page);
  InstallSchemeHandler(page->profile());
  connect(page, &QWebEnginePage::loadingChanged, this, &TWebBrowser::OnLoadingChanged);
  Registry().insert(FKey, this);
  if (TSpeech::Instance().Available()) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kSpeechScriptName));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromUtf8(kSpeechScript));
    page->scripts().insert(script);
  }
  ApplyTheme(TTheme::Instance().IsDark());
  connect(&TTheme::Instance(), &TTheme::Changed, this, &TWebBrowser::ApplyTheme);
}

void TWebBrowser::ApplyTheme(bool ADark) {
  QWebEngineScriptCollection& scripts = page()->scripts();
  for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kThemeScriptName))) scripts.remove(old);
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kThemeScriptName));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(ThemeSource(ADark));
  scripts.insert(script);
  page()->setBackgroundColor(ThemeBackground(ADark));
  // The page already open switches too.
  page()->runJavaScript(ThemeSource(ADark), QWebEngineScript::ApplicationWorld);
}

TWebBrowser::~TWebBrowser() { Registry().remove(FKey); }

void TWebBrowser::Navigate(const QString& AUrl) {
  ++FRequests;
  FPageTicket = 0;
  FReadyState = kReadyStateLoading;
  FLoadClock.start();
  load(QUrl(AUrl));
  Q_EMIT loadSettled();  // supersedes a composed page still loading
}

quint64 TWebBrowser::ShowPage(const QByteArray& APage) {
  const quint64 ticket = ++FRequests;
  FPageTicket = ticket;
  FPage = APage;
  FPageUrl.setScheme(QString::fromLatin1(kScheme));
  FPageUrl.setHost(QString::fromLatin1(kHost));
  FPageUrl.setPath(QStringLiteral("/%1/%2.html").arg(FKey).arg(ticket));
  FReadyState = kReadyStateLoading;
  FLoadClock.start();
  load(FPageUrl);
  Q_EMIT loadSettled();
  return ticket;
}

bool TWebBrowser::WaitForPage(quint64 ATicket, int ATimeoutMs) {
  const QDeadlineTimer deadline(ATimeoutMs);
  QEventLoop loop;
  connect(this, &TWebBrowser::loadSettled, &loop, &QEventLoop::quit);
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  while (FSettled != ATicket && FRequests == ATicket && !deadline.hasExpired()) {
    timer.start(static_cast<int>(deadline.remainingTime()));
    // Once the application is quitting, a nested loop returns at once without running: waiting
    // on would only spin until the deadline.
    if (loop.exec() < 0 || QCoreApplication::closingDown()) break;
  }
  return FSettled == ATicket;
}

bool TWebBrowser::FindPage(const QUrl& AUrl, QByteArray& APage) {
  if (AUrl.scheme() != QLatin1String(kScheme) || AUrl.host() != QLatin1String(kHost)) return false;
  const QStringList parts = AUrl.path().split(u'/', Qt::SkipEmptyParts);
  if (parts.size() != 2) return false;
  bool ok = false;
  const quint64 key = parts[0].toULongLong(&ok);
  if (!ok) return false;
  const QPointer<TWebBrowser> browser = Registry().value(key);
  if (!browser || browser->FPageUrl.path() != AUrl.path()) return false;
  APage = browser->FPage;
  return true;
}

void TWebBrowser::OnLoadingChanged(const QWebEngineLoadingInfo& AInfo) {
  const bool ended = AInfo.status() != QWebEngineLoadingInfo::LoadStartedStatus;
  const bool failed = ended && AInfo.status() != QWebEngineLoadingInfo::LoadSucceededStatus;
  if (lcLookup().isDebugEnabled() && FLoadClock.isValid())
    qCDebug(lcLookup).noquote() << objectName() << (ended ? "loaded" : "started") << AInfo.url().toString().left(80)
                                << FLoadClock.nsecsElapsed() / 1e6 << "ms";
  if (FPageTicket != 0) {
    // Waiting for a composed page: events of the loads it replaced do not count.
    if (!ended || AInfo.url() != FPageUrl) return;
    FSettled = FPageTicket;
    FPageTicket = 0;
    FReadyState = kReadyStateComplete;
    FLoadFailed = failed;
    Q_EMIT loadSettled();
    return;
  }
  FReadyState = ended ? kReadyStateComplete : kReadyStateLoading;
  FLoadFailed = failed;
  if (ended) Q_EMIT loadSettled();
}
