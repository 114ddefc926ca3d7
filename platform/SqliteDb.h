#pragma once
// A thin SQL access layer over SQLite 3: a connection object whose database file is set
// separately and which opens on its first query, and a query object that binds every value
// as a parameter and reads the whole result before it returns (no statement stays open on
// the connection between calls).
//
// Ownership: TSqlConnection owns its sqlite3 handle. TSqlQuery borrows its connection, which
// must outlive it; it owns the rows of its last result. Neither is thread-safe: one thread
// (the UI thread) uses a connection and its queries.
//
// Failures raise EDatabaseError carrying SQLite's message and result code; a field value
// that cannot be converted raises EConvertError.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

struct sqlite3;

// One SQLite connection on one database file.
class TSqlConnection {
 public:
  TSqlConnection() = default;
  explicit TSqlConnection(const QString& ADatabase);
  ~TSqlConnection();
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;

  // The database file. Setting another file closes an open connection; setting the same
  // file leaves it open.
  const QString& Database() const { return FDatabase; }
  void SetDatabase(const QString& ADatabase);

  bool IsOpen() const { return FHandle != nullptr; }
  // Opens the existing file (never creates one; a read-only file opens for reading); does
  // nothing when open already.
  // Throws EDatabaseError when no file is set or SQLite cannot open it.
  void Open();
  void Close() noexcept;
  // For a database the program owns and sets up itself (the server's usage log): Open()
  // creates the file when it is missing.
  void SetCreateIfMissing(bool ACreate) { FCreateIfMissing = ACreate; }
  // For a database only looked things up in (the dictionary): Open() opens it read-only, so
  // no statement on this connection can change the file, its journal mode included. Takes
  // effect at the next Open().
  void SetReadOnly(bool AReadOnly) { FReadOnly = AReadOnly; }

  // Runs statements without parameters or result (for example "vacuum;"), opening the
  // connection first. Throws EDatabaseError.
  void ExecSql(const QString& ASql);

  // The raw handle for TSqlQuery and TSqlTransaction; null while closed.
  sqlite3* Handle() const { return FHandle; }

 private:
  QString FDatabase;
  sqlite3* FHandle = nullptr;
  bool FCreateIfMissing = false;
  bool FReadOnly = false;
};

// Scope guard for a transaction: BEGIN on construction (opening the connection first),
// COMMIT on Commit(), ROLLBACK on destruction when not committed (also while an exception
// leaves the scope). Throws EDatabaseError from the constructor and Commit().
class TSqlTransaction {
 public:
  explicit TSqlTransaction(TSqlConnection& ACon);
  ~TSqlTransaction();
  TSqlTransaction(const TSqlTransaction&) = delete;
  TSqlTransaction& operator=(const TSqlTransaction&) = delete;
  void Commit();

 private:
  TSqlConnection& FCon;
  bool FDone = false;
};

// One value of the current row, with the conversions of the data layer:
// AsInteger: NULL 0; integer as is (32-bit); real truncated; text a decimal integer or
//            EConvertError.
// AsString:  NULL empty; numbers in decimal (C locale); text as stored.
// AsFloat:   NULL 0.0; numbers as is; text a C-locale number or EConvertError.
class TSqlField {
 public:
  TSqlField(const QString& AName, const QVariant& AValue) : FName(AName), FValue(AValue) {}
  const QString& Name() const { return FName; }
  bool IsNull() const { return FValue.isNull(); }
  int AsInteger() const;
  QString AsString() const;
  double AsFloat() const;
  const QVariant& Value() const { return FValue; }

 private:
  QString FName;
  QVariant FValue;
};

// A statement on a borrowed connection. Each Open/ExecSql replaces the previous statement
// and discards its result. Parameters bind positionally to `?` markers: QString as text,
// integer types as integers, double as real, QByteArray as blob, a null QVariant as NULL.
class TSqlQuery {
 public:
  // `ACon` must outlive the query.
  explicit TSqlQuery(TSqlConnection& ACon) : FCon(ACon) {}
  TSqlQuery(const TSqlQuery&) = delete;
  TSqlQuery& operator=(const TSqlQuery&) = delete;

  TSqlConnection& Connection() const { return FCon; }

  // Runs a statement that returns rows, opening the connection when closed, and reads the
  // whole result; the cursor stands on the first row. Throws EDatabaseError (the previous
  // result is gone then too).
  void Open(const QString& ASql, const QVariantList& AParams = {});
  // Runs a statement without result rows; returns the number of rows changed.
  int ExecSql(const QString& ASql, const QVariantList& AParams = {});
  // Discards the result.
  void Close() noexcept;

  const QString& Sql() const { return FSql; }

  // Cursor over the result read by Open.
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  bool Eof() const { return FRow >= FRows.size(); }
  void First() { FRow = 0; }
  void Next() {
    if (FRow < FRows.size()) ++FRow;
  }
  int FieldCount() const { return static_cast<int>(FFieldNames.size()); }
  QString FieldName(int AIndex) const { return FFieldNames.at(AIndex); }
  // The field of the current row named `AName`, matched without regard to letter case;
  // the first column of that name wins. Throws EDatabaseError when there is no such column
  // or no current row.
  TSqlField FieldByName(const QString& AName) const;

 private:
  TSqlConnection& FCon;
  QString FSql;
  std::vector<QString> FFieldNames;
  std::vector<std::vector<QVariant>> FRows;
  size_t FRow = 0;
};
