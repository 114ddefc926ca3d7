/*
 * Thin layer over the SQLite C API. TSqlConnection opens its file lazily (Open is called by
 * ExecSql and by Prepare), sets a busy timeout, and closes when it is pointed at another file or
 * destroyed. TSqlQuery prepares one statement through Prepare, which binds a QVariantList by
 * position. Its Open then reads every row into memory, so the statement is finalized before Open
 * returns, while its ExecSql steps to the end and returns the changed-row count. TSqlField
 * converts one cached value to int, string or double. TSqlTransaction begins at construction and
 * rolls back on destruction unless Commit succeeded. SQLite failures raise EDatabaseError carrying
 * SQLite's code, and failed conversions raise EConvertError.
 */
#include "SqliteDb.h"

#include <sqlite3.h>

#include <QLocale>
#include <cmath>
#include <limits>
#include <memory>

#include "Errors.h"

namespace {

// Lets a second writer (the other window's history store, the book) wait for a short lock
// instead of failing at once with "database is locked".
constexpr int kBusyTimeoutMs = 5000;

// With a handle, the connection's last error message is used; without one, only the generic text
// of the code is available.
[[noreturn]] void RaiseSqlite(sqlite3* ADb, int ACode) {
  const QString msg = ADb ? QString::fromUtf8(sqlite3_errmsg(ADb))
                          : QString::fromUtf8(sqlite3_errstr(ACode));
  throw EDatabaseError(msg, ACode);
}

struct TStmtDeleter {
  void operator()(sqlite3_stmt* AStmt) const noexcept { sqlite3_finalize(AStmt); }
};
using TStmtPtr = std::unique_ptr<sqlite3_stmt, TStmtDeleter>;

// Prepares the first statement of ASql and binds AParams to its markers.
TStmtPtr Prepare(TSqlConnection& ACon, const QString& ASql, const QVariantList& AParams) {
  ACon.Open();
  sqlite3* db = ACon.Handle();
  const QByteArray sql = ASql.toUtf8();
  sqlite3_stmt* raw = nullptr;
  // Only the first statement of ASql is compiled; any text after it is ignored. Empty or
  // comment-only SQL returns SQLITE_OK with a null statement, which the check below catches.
  const int rc = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr);
  // Wrapped before any check, so the statement is finalized on every later throw (parameter
  // mismatch, bind failure).
  TStmtPtr stmt(raw);
  if (rc != SQLITE_OK) RaiseSqlite(db, rc);
  if (!stmt) throw EDatabaseError(QStringLiteral("empty statement"), SQLITE_MISUSE);

  // Parameters are positional: AParams[0] binds marker index 1. A count mismatch in either
  // direction is an error, not a partial bind.
  const int want = sqlite3_bind_parameter_count(stmt.get());
  if (want != AParams.size())
    throw EDatabaseError(QStringLiteral("statement expects %1 parameters, got %2")
                             .arg(want)
                             .arg(AParams.size()),
                         SQLITE_RANGE);
  for (int i = 0; i < want; ++i) {
    const QVariant& v = AParams.at(i);
    const int pos = i + 1;
    int brc = SQLITE_OK;
    // A null variant binds NULL whatever its type; otherwise its type picks the bind call.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
      case QMetaType::UnknownType:
      case QMetaType::Nullptr:
        brc = sqlite3_bind_null(stmt.get(), pos);
        break;
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
        brc = sqlite3_bind_int64(stmt.get(), pos, v.toLongLong());
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        brc = sqlite3_bind_double(stmt.get(), pos, v.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, which is needed because b
        // is destroyed at the end of this case.
        brc = sqlite3_bind_blob64(stmt.get(), pos, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                  SQLITE_TRANSIENT);
        break;
      }
      default: {
        // Text, and anything else in its text form. constData() of an empty array is "" (not
        // null), so an empty text binds as '' rather than NULL.
        const QByteArray t = v.toString().toUtf8();
        brc = sqlite3_bind_text64(stmt.get(), pos, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
    }
    if (brc != SQLITE_OK) RaiseSqlite(db, brc);
  }
  return stmt;
}

// Maps the column's storage class in the current row. Integers always become qlonglong, so
// LongLong, Double, QString, QByteArray and invalid are the only kinds TSqlField sees from
// queries.
QVariant ColumnValue(sqlite3_stmt* AStmt, int ACol) {
  switch (sqlite3_column_type(AStmt, ACol)) {
    case SQLITE_INTEGER:
      return QVariant(static_cast<qlonglong>(sqlite3_column_int64(AStmt, ACol)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(AStmt, ACol));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(AStmt, ACol));
      // sqlite3_column_bytes is called after sqlite3_column_text, so it gives the byte length of
      // that UTF-8 text.
      return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(AStmt, ACol)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(AStmt, ACol));
      return QVariant(QByteArray(data, sqlite3_column_bytes(AStmt, ACol)));
    }
    default:
      return QVariant();
  }
}

// Decimal integer with an optional sign and nothing else.
int StrToIntStrict(const QString& AText) {
  bool ok = false;
  int value = 0;
  // Only ASCII digits with at most one leading sign pass; "-7" gives -7, while " 5", "+" and "1.0"
  // throw. A value beyond int range passes this check, but toInt then fails and it throws too.
  const bool digitsOnly = !AText.isEmpty() && [&] {
    for (qsizetype i = 0; i < AText.size(); ++i) {
      const QChar c = AText.at(i);
      if (c.isDigit() && c.unicode() < 128) continue;
      if (i == 0 && (c == u'-' || c == u'+') && AText.size() > 1) continue;
      return false;
    }
    return true;
  }();
  if (digitsOnly) value = AText.toInt(&ok, 10);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TSqlConnection::TSqlConnection(const QString& ADatabase) : FDatabase(ADatabase) {}

TSqlConnection::~TSqlConnection() { Close(); }

void TSqlConnection::SetDatabase(const QString& ADatabase) {
  if (ADatabase == FDatabase) return;
  Close();
  FDatabase = ADatabase;
}

void TSqlConnection::Open() {
  // Open does nothing while a handle exists; after Close or SetDatabase it reopens.
  if (FHandle) return;
  if (FDatabase.isEmpty()) throw EDatabaseError(QStringLiteral("No database file set"), SQLITE_MISUSE);
  sqlite3* db = nullptr;
  // Never creates a file: an empty database in place of a missing one would only fail later
  // with "no such table", and be there at the next start too.
  const int flags = FReadOnly ? SQLITE_OPEN_READONLY
                              : SQLITE_OPEN_READWRITE | (FCreateIfMissing ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(FDatabase.toUtf8().constData(), &db, flags, nullptr);
  // sqlite3_open_v2 can hand back a handle even on failure, and that handle must still be closed;
  // closing a null handle does nothing.
  if (rc != SQLITE_OK) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    throw EDatabaseError(msg, rc);
  }
  // Applies to every statement on this connection, including BEGIN IMMEDIATE.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  FHandle = db;
}

void TSqlConnection::Close() noexcept {
  if (!FHandle) return;
  sqlite3_close_v2(FHandle);
  // Cleared so IsOpen reports false and the next Open reopens.
  FHandle = nullptr;
}

void TSqlConnection::ExecSql(const QString& ASql) {
  Open();
  char* err = nullptr;
  // sqlite3_exec runs every statement in ASql in turn, unlike Prepare, and takes no parameters.
  // SQLite allocates err, which must be freed with sqlite3_free.
  const int rc = sqlite3_exec(FHandle, ASql.toUtf8().constData(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    throw EDatabaseError(msg, rc);
  }
}

// ---------------------------------------------------------------------------------------------

TSqlTransaction::TSqlTransaction(TSqlConnection& ACon) : FCon(ACon) {
  // IMMEDIATE takes the write lock up front, so a busy writer is waited for here rather than
  // failing half-way.
  FCon.ExecSql(QStringLiteral("BEGIN IMMEDIATE"));
}

TSqlTransaction::~TSqlTransaction() {
  // Raw sqlite3_exec rather than ExecSql, so the destructor never throws; autocommit reads 0 only
  // while a transaction is still open.
  if (FDone || !FCon.IsOpen()) return;
  // SQLite may have rolled back already after some errors.
  if (sqlite3_get_autocommit(FCon.Handle()) == 0)
    sqlite3_exec(FCon.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqlTransaction::Commit() {
  FCon.ExecSql(QStringLiteral("COMMIT"));
  // Set only after COMMIT succeeds, so a failed COMMIT still leaves the rollback to the
  // destructor.
  FDone = true;
}

// ---------------------------------------------------------------------------------------------

int TSqlField::AsInteger() const {
  // Null gives 0. Integers outside int range throw, for example 3000000000. Doubles truncate
  // toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN fails the negated comparison and throws.
  // Anything else goes through the strict text parse.
  switch (FValue.typeId()) {
    case QMetaType::UnknownType:
      return 0;
    case QMetaType::LongLong: {
      const qlonglong v = FValue.toLongLong();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
      return static_cast<int>(v);
    }
    case QMetaType::Double: {
      const double v = std::trunc(FValue.toDouble());
      if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FValue.toDouble()));
      return static_cast<int>(v);
    }
    default:
      return StrToIntStrict(AsString());
  }
}

QString TSqlField::AsString() const {
  switch (FValue.typeId()) {
    case QMetaType::UnknownType:
      return QString();
    case QMetaType::LongLong:
      return QString::number(FValue.toLongLong());
    case QMetaType::Double:
      // Fifteen significant digits print 0.1 as "0.1" rather than exposing binary noise.
      return QString::number(FValue.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
      return QString::fromUtf8(FValue.toByteArray());
    default:
      return FValue.toString();
  }
}

double TSqlField::AsFloat() const {
  switch (FValue.typeId()) {
    case QMetaType::UnknownType:
      return 0.0;
    case QMetaType::LongLong:
    case QMetaType::Double:
      return FValue.toDouble();
    default: {
      bool ok = false;
      const QString text = AsString();
      // The C locale makes "1.5" parse whatever the user's locale is, and "1,5" fail.
      const double v = QLocale::c().toDouble(text, &ok);
      if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
      return v;
    }
  }
}

// ---------------------------------------------------------------------------------------------

void TSqlQuery::Open(const QString& ASql, const QVariantList& AParams) {
  // Cleared first: if Prepare or a step throws, the query is left empty rather than holding the
  // previous results.
  Close();
  FSql = ASql;
  TStmtPtr stmt = Prepare(FCon, ASql, AParams);
  sqlite3_stmt* s = stmt.get();

  std::vector<QString> names;
  const int cols = sqlite3_column_count(s);
  names.reserve(static_cast<size_t>(cols));
  for (int c = 0; c < cols; ++c) names.push_back(QString::fromUtf8(sqlite3_column_name(s, c)));

  std::vector<std::vector<QVariant>> rows;
  for (;;) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) RaiseSqlite(FCon.Handle(), rc);
    std::vector<QVariant>& row = rows.emplace_back();
    row.reserve(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) row.push_back(ColumnValue(s, c));
  }
  // Results replace the fields only after every row was read; the statement is finalized when stmt
  // leaves scope.
  FFieldNames = std::move(names);
  FRows = std::move(rows);
  FRow = 0;
}

int TSqlQuery::ExecSql(const QString& ASql, const QVariantList& AParams) {
  Close();
  FSql = ASql;
  TStmtPtr stmt = Prepare(FCon, ASql, AParams);
  int rc;
  // Rows a statement returns are stepped through and dropped.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) RaiseSqlite(FCon.Handle(), rc);
  // sqlite3_changes reports the latest INSERT, UPDATE or DELETE on the connection, so a statement
  // that changes nothing returns the earlier count.
  return sqlite3_changes(FCon.Handle());
}

void TSqlQuery::Close() noexcept {
  FFieldNames.clear();
  FRows.clear();
  FRow = 0;
}

TSqlField TSqlQuery::FieldByName(const QString& AName) const {
  for (size_t c = 0; c < FFieldNames.size(); ++c) {
    // Names compare case-insensitively and the first matching column wins; a name that matches
    // nothing throws "not found" even when there is no current row.
    if (FFieldNames[c].compare(AName, Qt::CaseInsensitive) != 0) continue;
    if (Eof()) throw EDatabaseError(QStringLiteral("No current record"), 0);
    return TSqlField(FFieldNames[c], FRows[FRow][c]);
  }
  throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(AName), 0);
}
