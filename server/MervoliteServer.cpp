/*
 * Puts the folder, usage and content services behind one HTTP server and adds host checking,
 * ETags, Cache-Control, gzip, 304 answers and an optional page cache. Answer runs on the HTTP
 * worker threads. It may find a cached page; otherwise Compose calls Route, which checks the Host
 * header and hands the request to the first service that accepts it, then adds headers and
 * compresses. Conditional turns a matching If-None-Match into 304 last, so the cache only ever
 * holds full responses. Start must run first: it builds the services, FHosts and the content
 * service, which is published through FContentLive.
 */
#include "MervoliteServer.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>
#include <QStringTokenizer>
#include <optional>

#include "Errors.h"
#include "FolderService.h"
#include "PageCache.h"
#include "UsageLogService.h"

namespace {

const QString kDataPrefix = QStringLiteral("/Data/");
const QString kReleasePrefix = QStringLiteral("/UpdateFile/mervolite/");
// Bodies smaller than this gain nothing from gzip.
constexpr qsizetype kGzipMinimum = 256;

// The first header of that name, ignoring case; empty when there is none.
QByteArray HeaderOf(const TServerResponse& AResponse, const QByteArray& AName) {
  for (const auto& [name, value] : AResponse.Headers)
    if (name.compare(AName, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// Replaces the first header of that name in place, else appends, so no name appears twice through
// this call.
void SetHeader(TServerResponse& AResponse, const QByteArray& AName, const QByteArray& AValue) {
  for (auto& header : AResponse.Headers)
    if (header.first.compare(AName, Qt::CaseInsensitive) == 0) {
      header.second = AValue;
      return;
    }
  AResponse.Headers.append(qMakePair(AName, AValue));
}

// The port a Host header without one means: the default of the scheme the client used, which
// the server cannot see; either default will do.
bool IsDefaultPort(int APort) { return APort == 80 || APort == 443; }

// Splits a Host header value ("name", "name:port", "[v6]", "[v6]:port") into the lower-case
// host (without a final dot) and the port (-1 when absent). False when it is malformed.
bool SplitHostHeader(const QByteArray& AValue, QString& AHost, int& APort) {
  const QByteArray value = AValue.trimmed();
  QByteArray host;
  QByteArray port;
  if (value.startsWith('[')) {
    const qsizetype end = value.indexOf(']');
    if (end < 0) return false;
    host = value.mid(1, end - 1);
    if (!host.contains(':')) return false;  // brackets hold IPv6 addresses only
    const QByteArray rest = value.mid(end + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(':')) return false;
      port = rest.mid(1);
    }
  } else {
    const qsizetype colon = value.indexOf(':');
    host = colon >= 0 ? value.left(colon) : value;
    if (colon >= 0) port = value.mid(colon + 1);
  }
  if (host.endsWith('.')) host.chop(1);
  if (host.isEmpty()) return false;
  APort = -1;
  // A trailing colon with nothing after it is malformed rather than portless.
  if (!port.isEmpty() || value.endsWith(':')) {
    // At most five digits before toInt, so the number cannot overflow; "99999" then fails the
    // range check.
    if (port.isEmpty() || port.size() > 5) return false;
    for (const char c : port)
      if (c < '0' || c > '9') return false;
    APort = port.toInt();
    if (APort < 1 || APort > 65535) return false;
  }
  AHost = QString::fromLatin1(host).toLower();
  return true;
}

// The title fills both %1 places, the heading and the window title.
TServerResponse ChinesePage(int AStatus, const QString& ATitle, const QString& AText) {
  TServerResponse r;
  r.Status = AStatus;
  r.Body = QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>"
               "<link rel=\"stylesheet\" href=\"/Data/css/soft.css\"></head>"
               "<body><h1>%1</h1><p>%2</p></body></html>")
               .arg(ATitle, AText)
               .toUtf8();
  return r;
}

// The gzip variant of an ETag: the same tag with "-gz" inside the quotes.
QByteArray GzipEtag(const QByteArray& AEtag) {
  // "\"abc\"" becomes "\"abc-gz\"".
  if (AEtag.endsWith('"')) return AEtag.left(AEtag.size() - 1) + "-gz\"";
  return AEtag + "-gz";
}

}  // namespace

TMervoliteServer::TMervoliteServer(TMervoliteServerConfig AConfig, TLogger ALogger)
    : FConfig(std::move(AConfig)), FLogger(std::move(ALogger)) {
  // The program version is part of the build: pages change with the program that makes them.
  const QFileInfo db(FConfig.DatabasePath);
  // Version, database size and modification time in milliseconds (0 when the database is missing).
  // The first 16 hex digits of the SHA-256 become FBuildId, so a new database changes every page
  // ETag and cache key.
  const QByteArray identity = QByteArray(MERVOLITE_SERVER_VERSION) + '\n' + QByteArray::number(db.size()) + '\n' +
                              QByteArray::number(db.exists() ? db.lastModified().toMSecsSinceEpoch() : 0);
  FBuildId = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16);
}

TMervoliteServer::~TMervoliteServer() { Stop(); }

void TMervoliteServer::Start() {
  // FHttp is set only after binding succeeds, so this refuses a second Start while running.
  if (FHttp) throw EMervoliteError(QStringLiteral("the server runs already"));
  if (!FConfig.DataDir.isEmpty())
    FData = std::make_unique<TFolderService>(
        TFolderServiceOptions{kDataPrefix, FConfig.DataDir, "public, max-age=" + QByteArray::number(FConfig.MaxAgeSeconds),
                              true, true});
  if (!FConfig.ReleasesDir.isEmpty()) {
    if (!QFileInfo(FConfig.ReleasesDir).isDir())
      throw EMervoliteError(QStringLiteral("no release folder: %1").arg(FConfig.ReleasesDir));
    // Release files are checked again at every update check.
    TFolderServiceOptions releases{kReleasePrefix, FConfig.ReleasesDir, "no-cache", false, false};
    releases.MaxSending = FConfig.MaxDownloads;
    FReleases = std::make_unique<TFolderService>(releases);
  }
  if (FConfig.CacheBytes > 0) FCache = std::make_unique<TPageCache>(FConfig.CacheBytes);
  if (!FConfig.UsageDbPath.isEmpty()) {
    TUsageLimit limit;
    limit.PerMinute = FConfig.UsageReportsPerMinute;
    FUsage = std::make_unique<TUsageLogService>(FConfig.UsageDbPath, std::move(limit));
  }

  // The handler captures this, so the services must stay alive until FHttp is gone (see Stop).
  auto http = std::make_unique<THttpServer>([this](const TServerRequest& r) { return Answer(r); }, FLogger);
  http->Start(FConfig.Http);
  FHttp = std::move(http);
  FBaseUrl = FConfig.BaseUrl.isEmpty() ? FHttp->BaseUrl() : FConfig.BaseUrl;
  while (FBaseUrl.endsWith(u'/')) FBaseUrl.chop(1);
  FHosts = {{FConfig.Http.Address.toLower(), FHttp->Port()}};
  if (FConfig.AnswerLocalhost) FHosts.append({QStringLiteral("localhost"), FHttp->Port()});
  const QUrl base(FBaseUrl);
  if (!FConfig.BaseUrl.isEmpty() && !base.host().isEmpty())
    FHosts.append({base.host().toLower(), base.port(base.scheme().toLower() == u"https" ? 443 : 80)});
  if (FConfig.ContentFactory) {
    try {
      FContent = FConfig.ContentFactory(FBaseUrl);
    } catch (...) {
      // Shuts the HTTP server down again, so a failed Start leaves no server answering.
      FHttp.reset();
      throw;
    }
    // Published only once the service exists; requests answered before this find no content
    // service and get the 404 page.
    FContentLive.store(FContent.get());
  }
}

void TMervoliteServer::Stop() {
  // The HTTP server goes first, so no worker still uses a service being destroyed below.
  FHttp.reset();  // waits for the requests in progress
  FContentLive.store(nullptr);
  FContent.reset();
  FCache.reset();
  FUsage.reset();
  FReleases.reset();
  FData.reset();
}

QString TMervoliteServer::BaseUrl() const { return FBaseUrl; }

QString TMervoliteServer::BoundUrl() const { return FHttp ? FHttp->BaseUrl() : QString(); }

int TMervoliteServer::Port() const { return FHttp ? FHttp->Port() : 0; }

bool TMervoliteServer::NamesThisServer(const QByteArray& AHost) const {
  QString host;
  int port = -1;
  if (!SplitHostHeader(AHost, host, port)) return false;
  for (const auto& [name, namePort] : FHosts)
    if (host == name && (port == namePort || (port < 0 && IsDefaultPort(namePort)))) return true;
  return false;
}

IServerService* TMervoliteServer::ServiceFor(const TServerRequest& ARequest, bool& ABadPath) const {
  ABadPath = false;
  // Any "." or ".." segment marks the path bad, whatever service it would reach.
  for (const QStringView segment : qTokenize(ARequest.Path, u'/'))
    if (segment == u'.' || segment == QLatin1String("..")) {
      ABadPath = true;
      return nullptr;
    }
  // The first non-null service that accepts wins; the content service is asked last and gets what
  // the others decline.
  for (IServerService* service : {FData.get(), FUsage.get(), FReleases.get(), FContentLive.load()})
    if (service && service->Accepts(ARequest)) return service;
  return nullptr;
}

TServerResponse TMervoliteServer::Route(const TServerRequest& ARequest) const {
  // Only requests for this server's names: a page of another site whose name was made to
  // resolve here (DNS rebinding) reads nothing and reports nothing.
  const QByteArray host = ARequest.Header("host");
  if (!NamesThisServer(host)) {
    // No Host header gets 400 and a foreign name 421; neither may be stored by a cache.
    TServerResponse r = host.trimmed().isEmpty()
                            ? ChinesePage(400, QStringLiteral("400 请求有误"), QStringLiteral("请求没有指明服务器。"))
                            : ChinesePage(421, QStringLiteral("421 不是本服务器"), QStringLiteral("这个服务器不提供该地址。"));
    r.Cacheable = false;
    return r;
  }
  bool badPath = false;
  IServerService* service = ServiceFor(ARequest, badPath);
  if (badPath) return ChinesePage(400, QStringLiteral("400 请求有误"), QStringLiteral("地址不正确。"));
  if (!service) return ChinesePage(404, QStringLiteral("404 页面不存在"), QStringLiteral("没有这个页面。"));
  return service->Handle(ARequest);
}

QByteArray TMervoliteServer::CacheKey(const TServerRequest& ARequest, bool AGzipAccepted) const {
  // Each part with its length in front: no value can pass for a separator.
  QByteArray key = FBuildId;
  // Plain and gzipped versions of a page get separate entries.
  key += AGzipAccepted ? "\ngz" : "\nid";
  const auto add = [&key](const QString& APart) {
    const QByteArray part = APart.toUtf8();
    // Path "/a" adds "\n2:/a"; the length in front means a value holding "\n1:" cannot pose as
    // another part.
    key += '\n' + QByteArray::number(part.size()) + ':' + part;
  };
  add(ARequest.Path);
  for (const auto& [name, value] : ARequest.Query) {
    add(name);
    add(value);
  }
  return key;
}

TServerResponse TMervoliteServer::Answer(const TServerRequest& ARequest) const {
  const bool gzipAccepted = FConfig.Gzip && AcceptsGzip(ARequest.Header("accept-encoding"));
  QByteArray key;
  // A request that does not name this server is refused by Route, never answered from the cache.
  if (FCache && NamesThisServer(ARequest.Header("host"))) {
    bool badPath = false;
    IServerService* content = FContentLive.load();
    if (content && ServiceFor(ARequest, badPath) == content) {
      key = CacheKey(ARequest, gzipAccepted);
      if (std::optional<TServerResponse> hit = FCache->Find(key)) return Conditional(std::move(*hit), ARequest);
    }
  }
  TServerResponse r = Compose(ARequest, gzipAccepted);
  // Files go out from disk and never reach here as pages; an error page is not kept.
  if (!key.isEmpty() && r.Status == 200 && r.Cacheable && !r.File) FCache->Insert(key, r);
  return Conditional(std::move(r), ARequest);
}

TServerResponse TMervoliteServer::Compose(const TServerRequest& ARequest, bool AGzipAccepted) const {
  TServerResponse r = Route(ARequest);

  QByteArray etag = HeaderOf(r, "ETag");
  // A file's ETag from its service is kept; only cacheable 200 pages without one get a computed
  // tag.
  if (etag.isEmpty() && r.Cacheable && r.Status == 200) {
    // The same request on the same build gives the same page. Parameters keep their order.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(FBuildId);
    hash.addData(QByteArrayView("\n"));
    hash.addData(ARequest.Path.toUtf8());
    for (const auto& [name, value] : ARequest.Query) {
      hash.addData(QByteArrayView("\n"));
      hash.addData(name.toUtf8());
      hash.addData(QByteArrayView("="));
      hash.addData(value.toUtf8());
    }
    // The form is "\"" + 8 hex digits of the build id + "-" + 16 hex digits of the hash + "\"".
    etag = '"' + FBuildId.left(8) + '-' + hash.result().toHex().left(16) + '"';
  }

  // Set whether or not this client gets gzip, so caches keep the two forms apart.
  if (FConfig.Gzip && r.Compressible) SetHeader(r, "Vary", "Accept-Encoding");
  // A 200-byte body stays uncompressed; a file sent from disk is never compressed.
  const bool gzip = AGzipAccepted && r.Compressible && !r.File && r.Body.size() >= kGzipMinimum;
  if (!etag.isEmpty() && r.Status == 200) SetHeader(r, "ETag", gzip ? GzipEtag(etag) : etag);
  // A Cache-Control from the service wins. Otherwise: no-store for non-cacheable responses, the
  // configured max-age for 200 and 304, and 60 seconds for other statuses.
  if (HeaderOf(r, "Cache-Control").isEmpty()) {
    if (!r.Cacheable)
      SetHeader(r, "Cache-Control", "no-store");
    else if (r.Status == 200 || r.Status == 304)
      SetHeader(r, "Cache-Control", "public, max-age=" + QByteArray::number(FConfig.MaxAgeSeconds));
    else
      SetHeader(r, "Cache-Control", "public, max-age=60");
  }
  if (gzip && r.Status != 304) {
    r.Body = Gzip(r.Body);
    SetHeader(r, "Content-Encoding", "gzip");
  }
  return r;
}

TServerResponse TMervoliteServer::Conditional(TServerResponse AResponse, const TServerRequest& ARequest) {
  // Only full 200 responses are turned into 304.
  if (AResponse.Status != 200) return AResponse;
  const QByteArray ifNoneMatch = ARequest.Header("if-none-match");
  QByteArray etag = HeaderOf(AResponse, "ETag");
  if (ifNoneMatch.isEmpty() || etag.isEmpty()) return AResponse;
  const bool gzipped = HeaderOf(AResponse, "Content-Encoding") == "gzip";
  // A gzipped page's "\"x-gz\"" is reduced to "\"x\"", so a client holding either tag gets 304.
  if (gzipped && etag.endsWith("-gz\"")) etag = etag.left(etag.size() - 4) + '"';
  // Either representation validates: they carry the same page.
  if (!MatchesEtag(ifNoneMatch, etag) && !MatchesEtag(ifNoneMatch, GzipEtag(etag))) return AResponse;
  AResponse.Status = 304;
  AResponse.Body.clear();
  // A 304 carries no body, file, encoding or range.
  AResponse.File.reset();
  AResponse.Headers.removeIf([](const auto& AHeader) {
    return AHeader.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0 ||
           AHeader.first.compare("Content-Range", Qt::CaseInsensitive) == 0;
  });
  return AResponse;
}

qint64 TMervoliteServer::CachedBytes() const { return FCache ? FCache->Bytes() : 0; }

int TMervoliteServer::CachedPages() const { return FCache ? FCache->Count() : 0; }

bool TMervoliteServer::AcceptsGzip(const QByteArray& AAcceptEncoding) {
  // "gzip;q=0, *" is accepted through "*"; "br" alone or an empty value is refused; an unreadable
  // q reads as 0 and refuses.
  for (const QByteArray& item : AAcceptEncoding.split(',')) {
    const QList<QByteArray> parts = item.split(';');
    const QByteArray coding = parts.first().trimmed().toLower();
    if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
    double q = 1.0;
    for (qsizetype i = 1; i < parts.size(); ++i) {
      const QByteArray param = parts.at(i).trimmed();
      if (param.startsWith("q=")) q = param.mid(2).toDouble();
    }
    if (q > 0) return true;
  }
  return false;
}

QByteArray TMervoliteServer::Gzip(const QByteArray& AData) {
  z_stream z{};
  // 15 window bits + 16: a gzip wrapper rather than zlib's.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EMervoliteError(QStringLiteral("gzip: cannot initialise"));
  // deflateBound sizes the output so one deflate call with Z_FINISH can finish the stream.
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(AData.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.constData()));
  z.avail_in = static_cast<uInt>(AData.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  // total_out is read before deflateEnd releases the stream.
  const auto written = static_cast<qsizetype>(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw EMervoliteError(QStringLiteral("gzip: compression failed"));
  out.truncate(written);
  return out;
}
