#pragma once
// One HTTP exchange as the content and update services see it, free of any HTTP library, so the
// same services answer the embedded server, `mervolite-server` and the tests that call them directly.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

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

// A body that is sent from an open file instead of from memory, so a large file costs no
// memory per request. Owns the descriptor until the HTTP layer takes it; `Hold` (for example a
// download slot) is released when the last byte has gone out or the client has gone.
class TServerFile {
 public:
  TServerFile(int AFd, qint64 AOffset, qint64 ALength, std::shared_ptr<void> AHold = {});
  ~TServerFile();
  TServerFile(const TServerFile&) = delete;
  TServerFile& operator=(const TServerFile&) = delete;

  qint64 Offset() const { return FOffset; }
  qint64 Length() const { return FLength; }
  // The descriptor, now the caller's to close; -1 once taken.
  int TakeFd();

 private:
  int FFd;
  qint64 FOffset;
  qint64 FLength;
  std::shared_ptr<void> FHold;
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
  // When set, the body is this part of a file (Body stays empty) and goes out as it is.
  std::shared_ptr<TServerFile> File;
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

// An If-None-Match list holds `AEtag` (strong or weak form) or "*".
inline bool MatchesEtag(const QByteArray& AIfNoneMatch, const QByteArray& AEtag) {
  for (QByteArray tag : AIfNoneMatch.split(',')) {
    tag = tag.trimmed();
    if (tag.startsWith("W/")) tag = tag.mid(2);
    if (tag == "*" || tag == AEtag) return true;
  }
  return false;
}
