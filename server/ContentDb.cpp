/*
 * Runs read-only SQL against one SQLite file, with one connection for each calling thread.
 * ThreadConnection finds or opens the caller's connection under FLock. Select prepares each
 * distinct SQL text once on that connection and keeps the statement, binds the parameters, steps
 * through the rows and converts every column to a QVariant. Value takes the first cell of Select's
 * result. Every SQLite failure is turned into an EDatabaseError through Fail.
 */
#include "ContentDb.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>

#include "Errors.h"

// One thread's handle and its prepared statements, keyed by SQL text; destruction finalizes each
// cached statement and then closes the handle.
struct TContentDb::TConnection {
  sqlite3* Handle = nullptr;
  QHash<QString, sqlite3_stmt*> Statements;

  ~TConnection() {
    for (sqlite3_stmt* stmt : std::as_const(Statements)) sqlite3_finalize(stmt);
    sqlite3_close_v2(Handle);
  }
};

namespace {

[[noreturn]] void Fail(sqlite3* ADb, int ACode) {
  // With a handle, the connection's own last message is used; with a null handle only the generic
  // text of the code is available.
  const QString msg = ADb ? QString::fromUtf8(sqlite3_errmsg(ADb)) : QString::fromUtf8(sqlite3_errstr(ACode));
  throw EDatabaseError(msg, ACode);
}

// The four integer types go in as 64-bit integers and doubles as doubles; a null variant becomes
// SQL NULL, and anything else is bound as its UTF-8 string form. SQLITE_TRANSIENT makes SQLite
// copy the text, because the local QByteArray is gone when the branch ends.
void Bind(sqlite3* ADb, sqlite3_stmt* AStmt, int AIndex, const QVariant& AValue) {
  int rc = SQLITE_OK;
  switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      rc = sqlite3_bind_int64(AStmt, AIndex, AValue.toLongLong());
      break;
    case QMetaType::Double:
      rc = sqlite3_bind_double(AStmt, AIndex, AValue.toDouble());
      break;
    default:
      if (AValue.isNull()) {
        rc = sqlite3_bind_null(AStmt, AIndex);
      } else {
        const QByteArray text = AValue.toString().toUtf8();
        rc = sqlite3_bind_text(AStmt, AIndex, text.constData(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
      }
  }
  if (rc != SQLITE_OK) Fail(ADb, rc);
}

}  // namespace

TContentDb::TContentDb(const QString& AFileName) : FFileName(AFileName) {}

TContentDb::~TContentDb() = default;

// Returns the caller's connection when the map already has one. Otherwise it opens a new one
// outside the lock, so a slow open does not hold up other threads, and stores it under the lock.
// The reference stays valid because the map holds unique_ptrs and each entry is used by its own
// thread only.
TContentDb::TConnection& TContentDb::ThreadConnection() {
  const std::thread::id me = std::this_thread::get_id();
  {
    std::lock_guard lock(FLock);
    auto it = FConnections.find(me);
    if (it != FConnections.end()) return *it->second;
  }
  auto con = std::make_unique<TConnection>();
  // Read-only, and never created: a missing file is an error, not an empty database.
  const int rc = sqlite3_open_v2(FFileName.toUtf8().constData(), &con->Handle,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // On failure the unique_ptr destroys the half-made connection, which closes its handle, before
  // the exception leaves.
  if (rc != SQLITE_OK) Fail(con->Handle, rc);
  // A locked database is retried for up to 5000 ms before a statement fails as busy.
  sqlite3_busy_timeout(con->Handle, 5000);
  std::lock_guard lock(FLock);
  auto& slot = FConnections[me];
  slot = std::move(con);
  return *slot;
}

TContentRows TContentDb::Select(const QString& ASql, const QVariantList& AParams) {
  TConnection& con = ThreadConnection();
  // The reference into the cache lets a new statement be stored in place. When preparing fails,
  // the empty slot is removed so that a later call tries again instead of finding a null entry.
  sqlite3_stmt*& stmt = con.Statements[ASql];
  if (!stmt) {
    const QByteArray sql = ASql.toUtf8();
    const int rc = sqlite3_prepare_v3(con.Handle, sql.constData(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      stmt = nullptr;
      con.Statements.remove(ASql);
      Fail(con.Handle, rc);
    }
  }
  // Reset and cleared bindings give a clean start even when an earlier call threw halfway.
  // Parameters are 1-based, so AParams[0] binds ?1.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (int i = 0; i < AParams.size(); ++i) Bind(con.Handle, stmt, i + 1, AParams.at(i));

  TContentRows rows;
  const int columns = sqlite3_column_count(stmt);
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    // Any result other than a row or done is an error; the statement is reset before throwing so
    // the cached copy stays usable.
    if (rc != SQLITE_ROW) {
      sqlite3_reset(stmt);
      Fail(con.Handle, rc);
    }
    TContentRow row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: row.append(QVariant(qlonglong(sqlite3_column_int64(stmt, c)))); break;
        case SQLITE_FLOAT: row.append(QVariant(sqlite3_column_double(stmt, c))); break;
        case SQLITE_NULL: row.append(QVariant()); break;
        case SQLITE_BLOB: {
          const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
          row.append(QByteArray(data, sqlite3_column_bytes(stmt, c)));
          break;
        }
        default: {
          // The length comes from sqlite3_column_bytes after the text call, so the UTF-8 text is
          // read by byte count rather than up to a terminator.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.append(QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  // The column values were copied into the rows above, so resetting here cannot invalidate them;
  // it readies the cached statement for its next use.
  sqlite3_reset(stmt);
  return rows;
}

QVariant TContentDb::Value(const QString& ASql, const QVariantList& AParams) {
  const TContentRows rows = Select(ASql, AParams);
  // No row, or a first row with no columns, gives a null QVariant.
  return rows.empty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
}
