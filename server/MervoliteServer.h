#pragma once
// The dictionary server: the content pages, the Data folder (/Data/...), the usage report
// (/LoginLog.php) and the release folder (/UpdateFile/mervolite/...) behind one HTTP front end.
//
// Above the services it adds what lets any HTTP cache in front of several servers serve repeat
// traffic: an ETag for every cacheable page (a hash of the dictionary's build identity and the
// request), 304 for a matching If-None-Match, Cache-Control (public with max-age for pages,
// no-store for reports), gzip for compressible bodies when the client accepts it (never for
// release files: the update download counts a compressed body as incomplete), and a Chinese 404
// page for paths that no service answers. A request must name the server in its Host header
// (the listen address, localhost, the base address's host; with the port they use): a page of
// another site whose name resolves here (DNS rebinding) gets 421, a request without a name 400.
//
// With CacheBytes set, the content service's cacheable pages are kept as sent (compressed or
// not) in a bounded in-process cache, so a repeat costs no composing and no database read.
// The welcome page of the day, reports, files and error pages are never kept.
//
//   TMervoliteServerConfig config;
//   config.DatabasePath = dir + "Mervolite.db";
//   config.DataDir = dir + "Data";
//   config.ContentFactory = [&](const QString& base) { return MakeContentService(config.DatabasePath, base); };
//   TMervoliteServer server(config, [](const QString& line) { ... });
//   server.Start();                 // server.BaseUrl() == "http://127.0.0.1:40123"
//
// Thread-safe once started: requests are answered on the HTTP layer's worker threads.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "HttpServer.h"
#include "HttpTypes.h"

class TPageCache;

struct TMervoliteServerConfig {
  using TContentFactory = std::function<std::unique_ptr<IServerService>(const QString& ABaseUrl)>;

  QString DatabasePath;   // the dictionary; its size and modification time make the build identity
  QString DataDir;        // served under /Data/; empty: not served
  QString ReleasesDir;    // served under /UpdateFile/mervolite/; empty: not served
  QString UsageDbPath;    // usage reports; empty: LoginLog.php is not answered (404)
  QString BaseUrl;        // the address clients use; empty: the bound address
  THttpServerOptions Http;
  int MaxAgeSeconds = 3600;          // Cache-Control max-age of cacheable pages
  TContentFactory ContentFactory;    // called once by Start with the base address; may be empty
  // Gzip for clients that accept it. Off for the in-process server: on loopback compressing
  // and inflating a page costs more than sending it whole.
  bool Gzip = true;
  // Whether a request may name the server "localhost" besides its listen address and the base
  // address's host. The in-process server answers its own "127.0.0.1:port" only.
  bool AnswerLocalhost = true;
  // Usage reports taken per client address (IPv6: per /64) and minute; 0: no limit.
  int UsageReportsPerMinute = 10;
  // Bound of the page cache in bytes; 0: no cache (the in-process server asks for each page
  // once or twice, and the browser keeps its own).
  qint64 CacheBytes = 0;
  // Release files being sent at once; beyond it a download is answered 503 with Retry-After.
  int MaxDownloads = 64;
};

class TMervoliteServer {
 public:
  using TLogger = THttpServer::TLogger;

  explicit TMervoliteServer(TMervoliteServerConfig AConfig, TLogger ALogger = {});
  ~TMervoliteServer();
  TMervoliteServer(const TMervoliteServer&) = delete;
  TMervoliteServer& operator=(const TMervoliteServer&) = delete;

  // Opens the usage file, binds, then builds the content service for the base address.
  // Throws EMervoliteError (or EDatabaseError for the usage file) when any of that fails.
  void Start();
  void Stop();

  // The base address clients use (the configured one, or the bound "http://127.0.0.1:port").
  QString BaseUrl() const;
  // The bound address, "http://127.0.0.1:port".
  QString BoundUrl() const;
  int Port() const;
  // Hex digest of the dictionary build that every page ETag derives from.
  QByteArray BuildIdentity() const { return FBuildId; }
  // What the page cache holds now, in bytes as it counts them, and in pages; 0 without one.
  qint64 CachedBytes() const;
  int CachedPages() const;

  // The answer to `ARequest` with caching, compression and the 404 page applied: what the HTTP
  // layer sends.
  TServerResponse Answer(const TServerRequest& ARequest) const;

  // The body gzip-compressed (RFC 1952).
  static QByteArray Gzip(const QByteArray& AData);
  // True when an Accept-Encoding value admits gzip.
  static bool AcceptsGzip(const QByteArray& AAcceptEncoding);

 private:
  // The service whose prefix or path `ARequest` names; nullptr when none. `ABadPath`: the path
  // has a "." or ".." segment, which names nothing here.
  IServerService* ServiceFor(const TServerRequest& ARequest, bool& ABadPath) const;
  TServerResponse Route(const TServerRequest& ARequest) const;
  // True when the Host header value `AHost` is one of the names in FHosts.
  bool NamesThisServer(const QByteArray& AHost) const;
  // The response with ETag, Vary, Cache-Control and compression applied: what the cache keeps.
  TServerResponse Compose(const TServerRequest& ARequest, bool AGzipAccepted) const;
  // 304 when If-None-Match names the response's page.
  static TServerResponse Conditional(TServerResponse AResponse, const TServerRequest& ARequest);
  QByteArray CacheKey(const TServerRequest& ARequest, bool AGzipAccepted) const;

  TMervoliteServerConfig FConfig;
  TLogger FLogger;
  QByteArray FBuildId;
  std::unique_ptr<IServerService> FData;
  std::unique_ptr<IServerService> FUsage;
  std::unique_ptr<IServerService> FReleases;
  std::unique_ptr<IServerService> FContent;
  std::atomic<IServerService*> FContentLive{nullptr};  // published once FContent exists
  std::unique_ptr<THttpServer> FHttp;
  std::unique_ptr<TPageCache> FCache;
  QString FBaseUrl;
  QList<QPair<QString, int>> FHosts;  // the names a request may use: lower-case host, port
};
