#pragma once
// LoginLog.php: stores each usage report (time, client address, Type, LoginCount, ParentID)
// in the server's own SQLite file and answers "ok". A report whose three values are not all
// present as decimal 32-bit integers gets 400 and nothing is stored. Answers are never cached.
//
// The file is opened (and created, in WAL mode, with its table) by the constructor, so a
// server that cannot write its usage file fails at start, not at the first report. Reports
// from several worker threads are written one after the other.
//
// A report is one GET anybody can send, so each client address (IPv6: its /64, which one
// subscriber holds) gets a few per minute; further ones get 429 and are not stored. The
// counts of the current minute live in a table of bounded size: once it is full, clients not
// in it wait for the next minute.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "HttpTypes.h"

class TSqlConnection;

struct TUsageLimit {
  int PerMinute = 10;      // reports taken per client and minute; 0: no limit
  int MaxClients = 4096;   // clients counted per minute
  std::function<qint64()> NowMs;  // milliseconds since the epoch; empty: the system clock
};

class TUsageLogService : public IServerService {
 public:
  // Throws EDatabaseError when `AUsageDb` cannot be opened or prepared.
  explicit TUsageLogService(const QString& AUsageDb, TUsageLimit ALimit = {});
  ~TUsageLogService() override;

  bool Accepts(const TServerRequest& ARequest) const override;
  TServerResponse Handle(const TServerRequest& ARequest) override;

  // The report's path.
  static QString Path() { return QStringLiteral("/LoginLog.php"); }

 private:
  // Counts a report of `AClient` for this minute; false when the client has had its share
  // or the table is full. Called with FLock held.
  bool TakeReport(const QString& AClient);

  std::mutex FLock;
  std::unique_ptr<TSqlConnection> FCon;
  TUsageLimit FLimit;
  qint64 FMinute = -1;           // the minute FCounts belong to
  QHash<QString, int> FCounts;   // reports per client key in that minute
};
