#pragma once
// A real HTTP server on 127.0.0.1 (a free port) for the application shell's tests. It records
// every request and answers through a replaceable handler (a page with status 200 by default).
// The server runs on its own thread; every member may be called from the test's thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

struct TLoopbackRequest {
  QString Target;                  // the request line's target, as sent (still percent-encoded)
  QString Path;                    // decoded path
  QMap<QString, QString> Params;   // decoded query values
  QMap<QString, QString> Headers;  // header names in lower case
  QString Version;                 // "HTTP/1.1"
};

struct TLoopbackResponse {
  int Status = 200;
  QByteArray Body = "<html><body>page</body></html>";
  QByteArray ContentType = "text/html; charset=utf-8";
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  // When > 0 the body is sent one byte every StallMs milliseconds (a slow server).
  int StallMs = 0;
  // When true the body is sent with chunked transfer encoding, without a length.
  bool Chunked = false;
};

class TLoopbackServer {
 public:
  using THandler = std::function<TLoopbackResponse(const TLoopbackRequest&)>;

  TLoopbackServer();
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  // "http://127.0.0.1:<port>"
  QString Base() const;
  int Port() const { return FPort; }
  void SetHandler(THandler AHandler);

  std::vector<TLoopbackRequest> Requests() const;
  // The targets received so far, oldest first.
  QStringList Targets() const;
  void ClearRequests();
  // Runs the Qt event loop until a request whose target is `ATarget` has arrived.
  bool WaitForTarget(const QString& ATarget, int ATimeoutMs = 15000) const;

 private:
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  mutable std::mutex FLock;
  THandler FHandler;
  std::vector<TLoopbackRequest> FRequests;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int UnusedLoopbackPort();
