#pragma once
// A small HTTP/1.1 server over libmicrohttpd: its own pool of worker threads, a limit on open
// connections, a per-connection idle timeout and a bound on the request line plus headers.
// It answers GET and HEAD only (405 otherwise), hands each request to one handler as a
// TServerRequest (path and query percent-decoded, the query as UTF-8) and sends the handler's
// TServerResponse as it stands, with its Content-Length (a HEAD gets the headers only). Every
// request ends in one log line: time, client, method, target, status, body bytes, milliseconds;
// method and target as sent, with bytes outside printable ASCII (and '\') written \xHH.
//
//   THttpServer server([](const TServerRequest& r) { ... return response; }, log);
//   server.Start({.Address = "127.0.0.1", .Port = 0});   // 0: the system picks the port
//   server.BaseUrl();                                    // "http://127.0.0.1:40123"
//
// The handler and the log callback run on the worker threads, several at once. Start and
// Stop belong to the owning thread; Stop waits for running requests to finish.

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

#include "HttpTypes.h"

struct THttpServerOptions {
  QString Address = QStringLiteral("127.0.0.1");  // numeric IPv4 or IPv6 address to listen on
  int Port = 0;                                   // 0: a free port chosen by the system
  int Threads = 4;                                // worker threads
  int ConnectionLimit = 256;                      // open connections at once
  int ConnectionTimeoutSeconds = 30;              // an idle connection is closed after this
  // Per-connection memory; the request line and the headers must fit in it, a larger request
  // is refused (431 or 414) before it reaches the handler.
  std::size_t RequestMemoryLimit = 64 * 1024;
};

class THttpServer {
 public:
  using THandler = std::function<TServerResponse(const TServerRequest&)>;
  using TLogger = std::function<void(const QString&)>;

  explicit THttpServer(THandler AHandler, TLogger ALogger = {});
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Binds and starts the workers. Throws EMervoliteError (with the reason) when the address
  // is not numeric or cannot be bound, or when the server runs already.
  void Start(const THttpServerOptions& AOptions);
  // Stops listening and ends the workers; does nothing when not running.
  void Stop();

  bool IsRunning() const;
  // The bound port (the system's choice for port 0); 0 while stopped.
  int Port() const;
  // "http://<address>:<port>" (IPv6 addresses in brackets), no trailing slash.
  QString BaseUrl() const;

  // Percent-decodes `AText` (%XX; with `APlusIsSpace` also '+'); a '%' not followed by two
  // hex digits stays as it is.
  static QByteArray PercentDecode(const QByteArray& AText, bool APlusIsSpace);
  // Splits a raw request target ("/path?a=1&b=%E5%A5%BD") into a decoded path and query.
  static void ParseTarget(const QByteArray& ATarget, QString& APath, QList<QPair<QString, QString>>& AQuery);

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};
