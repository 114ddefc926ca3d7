#include "LoopbackServer.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

TLoopbackServer::TLoopbackServer() : FServer(std::make_unique<httplib::Server>()) {
  FServer->Get(".*", [this](const httplib::Request& AReq, httplib::Response& ARes) {
    TLoopbackRequest request;
    request.Target = QString::fromStdString(AReq.target);
    request.Path = QString::fromStdString(AReq.path);
    for (const auto& [key, value] : AReq.params)
      request.Params.insert(QString::fromStdString(key), QString::fromStdString(value));
    for (const auto& [key, value] : AReq.headers)
      request.Headers.insert(QString::fromStdString(key).toLower(), QString::fromStdString(value));
    request.Version = QString::fromStdString(AReq.version);
    // The handler is copied under the lock and called after the lock is released, so a handler
    // that sleeps does not block SetHandler or Requests. The request is already recorded by then,
    // so WaitForTarget sees its target while the handler still runs.
    THandler handler;
    {
      std::lock_guard lock(FLock);
      FRequests.push_back(request);
      handler = FHandler;
    }
    const TLoopbackResponse answer = handler ? handler(request) : TLoopbackResponse();
    ARes.status = answer.Status;
    for (const auto& [name, value] : answer.Headers) ARes.set_header(name.toStdString(), value.toStdString());
    if (answer.Chunked) {
      const std::string body = answer.Body.toStdString();
      // The lambda keeps its own copy of the body because httplib calls it after this handler has
      // returned. Each call sends at most 4096 bytes from AOffset, so a 10000-byte body goes out
      // as 4096, 4096 and 1808 bytes and then done().
      ARes.set_chunked_content_provider(answer.ContentType.toStdString(),
                                        [body](size_t AOffset, httplib::DataSink& ASink) {
                                          if (AOffset >= body.size()) {
                                            ASink.done();
                                            return true;
                                          }
                                          const size_t n = std::min<size_t>(4096, body.size() - AOffset);
                                          return ASink.write(body.data() + AOffset, n);
                                        });
    } else if (answer.StallMs > 0) {
      const std::string body = answer.Body.toStdString();
      const int stall = answer.StallMs;
      // Each call waits StallMs and writes only the byte at AOffset, so a 30-byte body with
      // StallMs 100 takes about three seconds.
      ARes.set_content_provider(body.size(), answer.ContentType.toStdString(),
                                [body, stall](size_t AOffset, size_t, httplib::DataSink& ASink) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(stall));
                                  return ASink.write(body.data() + AOffset, 1);
                                });
    } else {
      ARes.set_content(answer.Body.toStdString(), answer.ContentType.toStdString());
    }
  });
  // One request per connection: stopping the server then never waits for an idle browser
  // connection to time out.
  FServer->set_keep_alive_max_count(1);
  FPort = FServer->bind_to_any_port("127.0.0.1");
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  while (!FServer->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TLoopbackServer::~TLoopbackServer() {
  FServer->stop();
  FThread.join();
}

QString TLoopbackServer::Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

void TLoopbackServer::SetHandler(THandler AHandler) {
  std::lock_guard lock(FLock);
  FHandler = std::move(AHandler);
}

std::vector<TLoopbackRequest> TLoopbackServer::Requests() const {
  std::lock_guard lock(FLock);
  return FRequests;
}

QStringList TLoopbackServer::Targets() const {
  QStringList targets;
  for (const TLoopbackRequest& r : Requests()) targets << r.Target;
  return targets;
}

void TLoopbackServer::ClearRequests() {
  std::lock_guard lock(FLock);
  FRequests.clear();
}

// Polls every 20 ms through QTest::qWait, which runs Qt events meanwhile, and checks once more
// after the deadline so that a request arriving at the last moment still counts.
bool TLoopbackServer::WaitForTarget(const QString& ATarget, int ATimeoutMs) const {
  QDeadlineTimer deadline(ATimeoutMs);
  while (!deadline.hasExpired()) {
    if (Targets().contains(ATarget)) return true;
    QTest::qWait(20);
  }
  return Targets().contains(ATarget);
}

int UnusedLoopbackPort() {
  // Bind without listening, read the port, close: connections to it are refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; if bind or getsockname fails, the result stays 0.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}
