#pragma once
// Read-only access to Mervolite.db for the content server: one SQLite connection per calling
// thread (the HTTP layer's workers), opened read-only on first use, with its prepared
// statements kept for reuse. Every value is bound as a parameter.
//
// Thread-safe: the connection table is locked; each connection is used by its own thread only.
// Failures raise EDatabaseError with SQLite's message.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

using TContentRow = QVariantList;
using TContentRows = std::vector<TContentRow>;

class TContentDb {
 public:
  explicit TContentDb(const QString& AFileName);
  ~TContentDb();
  TContentDb(const TContentDb&) = delete;
  TContentDb& operator=(const TContentDb&) = delete;

  const QString& FileName() const { return FFileName; }
  // Every row of ASql with AParams bound in order (QString as text, integers as integers).
  // Columns come back as QString (text), qlonglong (integers), double, QByteArray (blobs) or a
  // null QVariant.
  TContentRows Select(const QString& ASql, const QVariantList& AParams = {});
  // The first column of the first row, or a null QVariant when there is no row.
  QVariant Value(const QString& ASql, const QVariantList& AParams = {});

 private:
  struct TConnection;
  TConnection& ThreadConnection();

  QString FFileName;
  std::mutex FLock;
  std::unordered_map<std::thread::id, std::unique_ptr<TConnection>> FConnections;
};
