/*
 * Records usage reports in an SQLite table after checks in a fixed order. The three parameters
 * must parse as 32-bit integers, a HEAD request stops after that check, and each client key gets a
 * per-minute share counted in memory. The constructor opens the file, switches it to WAL mode and
 * creates the table. Handle takes one mutex around both TakeReport, which expects it held, and the
 * insert, so rows are written one at a time.
 */
#include "UsageLogService.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QDateTime>
#include <QRegularExpression>

#include "Errors.h"
#include "SqliteDb.h"

namespace {

// A decimal 32-bit integer with an optional minus sign, nothing else.
bool ParseInt32(const QString& AText, int& AValue) {
  // At most ten digits, so toLongLong cannot overflow. The range check then rejects values such as
  // 9999999999 or -2147483649.
  static const QRegularExpression kInteger(QStringLiteral("^-?[0-9]{1,10}$"));
  if (!kInteger.match(AText).hasMatch()) return false;
  bool ok = false;
  const qlonglong value = AText.toLongLong(&ok);
  if (!ok || value < INT32_MIN || value > INT32_MAX) return false;
  AValue = static_cast<int>(value);
  return true;
}

// Whom a limit counts: an IPv4 address as it is, an IPv6 address by its first 64 bits (an
// IPv4-mapped one as the IPv4 address).
QString ClientKey(const QString& AAddress) {
  in6_addr v6{};
  const QByteArray text = AAddress.toLatin1();
  // Text that does not parse as IPv6, such as an IPv4 address, is its own key.
  if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return AAddress;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return AAddress.mid(AAddress.lastIndexOf(u':') + 1);
  // The first eight bytes as 16 hex digits plus ::/64, so every address in one /64 shares a key.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(v6.s6_addr), 8).toHex()) + QStringLiteral("::/64");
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

TUsageLogService::TUsageLogService(const QString& AUsageDb, TUsageLimit ALimit)
    : FCon(std::make_unique<TSqlConnection>(AUsageDb)), FLimit(std::move(ALimit)) {
  // The clock can be supplied for tests; otherwise the system clock is used.
  if (!FLimit.NowMs) FLimit.NowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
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
  // Held through TakeReport and the insert; the HEAD and malformed answers above need no lock.
  std::lock_guard<std::mutex> guard(FLock);
  if (!TakeReport(ClientKey(ARequest.ClientAddress))) {
    TServerResponse r = Answer(429, "too many reports\n");
    r.Headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("60")));
    return r;
  }
  TSqlQuery q(*FCon);
  // The row keeps the raw client address, not the key used for counting.
  q.ExecSql(QStringLiteral("INSERT INTO LoginLog (time, client, type, login_count, parent_id) VALUES (?, ?, ?, ?, ?)"),
            {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), ARequest.ClientAddress, type, count, parent});
  return Answer(200, "ok");
}

bool TUsageLogService::TakeReport(const QString& AClient) {
  // A PerMinute of zero or less takes every report and counts nothing.
  if (FLimit.PerMinute <= 0) return true;
  // Whole-minute buckets: NowMs 125000 gives minute 2. All counts reset when the minute changes,
  // rather than over a sliding window.
  const qint64 minute = FLimit.NowMs() / 60000;
  if (minute != FMinute) {
    FMinute = minute;
    FCounts.clear();
  }
  auto it = FCounts.find(AClient);
  if (it == FCounts.end()) {
    // A full table refuses only new clients; those already counted keep their share.
    if (FCounts.size() >= FLimit.MaxClients) return false;
    it = FCounts.insert(AClient, 0);
  }
  // With PerMinute 10, calls 1 to 10 return true and the 11th returns false until the next minute.
  if (it.value() >= FLimit.PerMinute) return false;
  ++it.value();
  return true;
}
