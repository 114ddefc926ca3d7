#pragma once
// A fresh temporary application directory for one test: GetAppDir() points at it for the
// test's lifetime and it is removed afterwards.

#include <QString>
#include <QTemporaryDir>

class TTestAppDir {
 public:
  TTestAppDir();
  ~TTestAppDir();
  TTestAppDir(const TTestAppDir&) = delete;
  TTestAppDir& operator=(const TTestAppDir&) = delete;

  // The directory, ending in '/'.
  QString Path() const;
  // Path of a file inside the directory.
  QString File(const QString& AName) const;
  // Creates Mervolite.db from the shipped schema (all tables empty), runs `AExtraSql`
  // (fixture rows) on it and returns its path. Throws std::runtime_error on SQL errors.
  QString CreateDatabase(const QString& AExtraSql = QString()) const;

 private:
  QTemporaryDir FDir;
};

// Runs SQL on a database file (created when missing). Throws std::runtime_error with
// SQLite's message on failure.
void ExecSqlFile(const QString& ADbPath, const QString& ASql);

// Text of the shipped schema (assets/schema.sql).
QString SchemaSql();

// Whole content of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& APath);
// Writes a file whole; throws std::runtime_error when it cannot.
void WriteFile(const QString& APath, const QByteArray& AData);
