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
    buffer->setData(page);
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
  // Not opening the request in a page leaves the engine's new window unmade.
  const QUrl url = ARequest.requestedUrl();
  if (OpensOutside(url)) QDesktopServices::openUrl(url);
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
    loop.exec();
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
