#include "UsageLogService.h"

#include <QDateTime>
#include <QRegularExpression>

#include "Errors.h"
#include "SqliteDb.h"

namespace {

// A decimal 32-bit integer with an optional minus sign, nothing else.
bool ParseInt32(const QString& AText, int& AValue) {
  static const QRegularExpression kInteger(QStringLiteral("^-?[0-9]{1,10}$"));
  if (!kInteger.match(AText).hasMatch()) return false;
  bool ok = false;
  const qlonglong value = AText.toLongLong(&ok);
  if (!ok || value < INT32_MIN || value > INT32_MAX) return false;
  AValue = static_cast<int>(value);
  return true;
}

TServerResponse Answer(int AStatus, const QByteArray& ABody) {
  TServerResponse r;
  r.Status = AStatus;
  r.ContentType = "text/plain; charset=utf-8";
  r.Body = ABody;
  r.Cacheable = false;
  r.Compressible = false;
  return r;
}

}  // namespace

TUsageLogService::TUsageLogService(const QString& AUsageDb) : FCon(std::make_unique<TSqlConnection>(AUsageDb)) {
  FCon->SetCreateIfMissing(true);  // the server's own file, made on first start
  TSqlQuery q(*FCon);
  q.Open(QStringLiteral("PRAGMA journal_mode=WAL"));
  FCon->ExecSql(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS LoginLog ("
      " id INTEGER PRIMARY KEY,"
      " time TEXT NOT NULL,"        // UTC, ISO 8601 with milliseconds
      " client TEXT NOT NULL,"
      " type INTEGER NOT NULL,"
      " login_count INTEGER NOT NULL,"
      " parent_id INTEGER NOT NULL)"));
}

TUsageLogService::~TUsageLogService() = default;

bool TUsageLogService::Accepts(const TServerRequest& ARequest) const { return ARequest.Path == Path(); }

TServerResponse TUsageLogService::Handle(const TServerRequest& ARequest) {
  int type = 0, count = 0, parent = 0;
  if (!ParseInt32(ARequest.Param(QStringLiteral("Type")), type) ||
      !ParseInt32(ARequest.Param(QStringLiteral("LoginCount")), count) ||
      !ParseInt32(ARequest.Param(QStringLiteral("ParentID")), parent))
    return Answer(400, "malformed report\n");
  // A HEAD asks about the answer; it is no report.
  if (ARequest.Method == "HEAD") return Answer(200, "ok");
  std::lock_guard<std::mutex> guard(FLock);
  TSqlQuery q(*FCon);
  q.ExecSql(QStringLiteral("INSERT INTO LoginLog (time, client, type, login_count, parent_id) VALUES (?, ?, ?, ?, ?)"),
            {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), ARequest.ClientAddress, type, count, parent});
  return Answer(200, "ok");
}
