#pragma once
// One HTTP exchange as the content and update services see it, free of any HTTP library, so the
// same services answer the embedded server, `mervolite-server` and the tests that call them directly.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct TServerRequest {
  QByteArray Method = "GET";                 // GET or HEAD; the front end refuses others
  QString Path;                              // percent-decoded path, always starting with '/'
  QList<QPair<QString, QString>> Query;      // percent-decoded (UTF-8) query parameters, in order
  QList<QPair<QByteArray, QByteArray>> Headers;  // request headers, names in lower case
  QString ClientAddress;                     // peer address, for the usage log

  // The first value of parameter `AName` (exact, case-sensitive), or `ADefault` when absent.
  QString Param(const QString& AName, const QString& ADefault = {}) const {
    for (const auto& p : Query)
      if (p.first == AName) return p.second;
    return ADefault;
  }
  bool HasParam(const QString& AName) const {
    for (const auto& p : Query)
      if (p.first == AName) return true;
    return false;
  }
  QByteArray Header(const QByteArray& ALowerName) const {
    for (const auto& h : Headers)
      if (h.first == ALowerName) return h.second;
    return {};
  }
};

struct TServerResponse {
  int Status = 200;
  QByteArray ContentType = "text/html; charset=utf-8";
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;  // extra headers (Location, ...)
  // A page that depends only on the request and the database build: the front end gives it an
  // ETag and Cache-Control. Reports and anything stateful set this false.
  bool Cacheable = true;
  // Pages may be gzipped for a client that accepts it; release files must go out as they are.
  bool Compressible = true;
};

// What every service of the server implements. Handle is called from the HTTP layer's worker
// threads at the same time, so implementations are thread-safe.
class IServerService {
 public:
  virtual ~IServerService() = default;
  // True when this service answers `ARequest`'s path.
  virtual bool Accepts(const TServerRequest& ARequest) const = 0;
  virtual TServerResponse Handle(const TServerRequest& ARequest) = 0;
};
