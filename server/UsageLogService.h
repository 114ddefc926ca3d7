#pragma once
// LoginLog.php: stores each usage report (time, client address, Type, LoginCount, ParentID)
// in the server's own SQLite file and answers "ok". A report whose three values are not all
// present as decimal 32-bit integers gets 400 and nothing is stored. Answers are never cached.
//
// The file is opened (and created, in WAL mode, with its table) by the constructor, so a
// server that cannot write its usage file fails at start, not at the first report. Reports
// from several worker threads are written one after the other.

#include <QString>
#include <memory>
#include <mutex>

#include "HttpTypes.h"

class TSqlConnection;

class TUsageLogService : public IServerService {
 public:
  // Throws EDatabaseError when `AUsageDb` cannot be opened or prepared.
  explicit TUsageLogService(const QString& AUsageDb);
  ~TUsageLogService() override;

  bool Accepts(const TServerRequest& ARequest) const override;
  TServerResponse Handle(const TServerRequest& ARequest) override;

  // The report's path.
  static QString Path() { return QStringLiteral("/LoginLog.php"); }

 private:
  std::mutex FLock;
  std::unique_ptr<TSqlConnection> FCon;
};
