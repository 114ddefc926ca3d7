#include "WebBrowser.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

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
    "img-src file: data:; font-src file:; base-uri 'none'; form-action 'none'";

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

void InstallSchemeHandler(QWebEngineProfile* AProfile) {
  if (AProfile->urlSchemeHandler(kScheme)) return;
  AProfile->installUrlSchemeHandler(kScheme, new TPageSchemeHandler(AProfile));
}

bool OpensOutside(const QUrl& AUrl) {
  const QString scheme = AUrl.scheme().toLower();
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

}  // namespace

TWebPage::TWebPage(QObject* AParent) : QWebEnginePage(AParent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, &TWebPage::OnNewWindowRequested);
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
}

TWebBrowser::~TWebBrowser() { Registry().remove(FKey); }

void TWebBrowser::Navigate(const QString& AUrl) {
  ++FRequests;
  FPageTicket = 0;
  FReadyState = kReadyStateLoading;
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
  if (FPageTicket != 0) {
    // Waiting for a composed page: events of the loads it replaced do not count.
    if (!ended || AInfo.url() != FPageUrl) return;
    FSettled = FPageTicket;
    FPageTicket = 0;
    FReadyState = kReadyStateComplete;
    Q_EMIT loadSettled();
    return;
  }
  FReadyState = ended ? kReadyStateComplete : kReadyStateLoading;
  if (ended) Q_EMIT loadSettled();
}
