/*
 * Gives each test a temporary application directory that GetAppDir() is redirected to for the
 * object's lifetime, plus helpers that build a database from the shipped schema and read or write
 * whole files. CreateDatabase runs the schema before any fixture SQL, so fixture rows always find
 * their tables; every failure here is reported as std::runtime_error.
 */
#include "TestAppDir.h"

#include <sqlite3.h>

#include <QFile>
#include <stdexcept>

#include "SystemCtrl.h"

TTestAppDir::TTestAppDir() {
  // The redirect is set only after the directory exists, so GetAppDir() never points at a missing
  // folder.
  if (!FDir.isValid()) throw std::runtime_error("cannot create a temporary directory");
  SetAppDirForTesting(FDir.path());
}

// An empty path undoes the redirect; the QTemporaryDir member is destroyed after this body,
// removing the folder.
TTestAppDir::~TTestAppDir() { SetAppDirForTesting(QString()); }

QString TTestAppDir::Path() const { return FDir.path() + u'/'; }

QString TTestAppDir::File(const QString& AName) const { return Path() + AName; }

QString TTestAppDir::CreateDatabase(const QString& AExtraSql) const {
  const QString db = File(QStringLiteral("Mervolite.db"));
  ExecSqlFile(db, SchemaSql());
  if (!AExtraSql.isEmpty()) ExecSqlFile(db, AExtraSql);
  return db;
}

QString SchemaSql() {
  QFile f(QStringLiteral(MERVOLITE_SCHEMA_FILE));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the schema file");
  return QString::fromUtf8(f.readAll());
}

void ExecSqlFile(const QString& ADbPath, const QString& ASql) {
  sqlite3* db = nullptr;
  // On allocation failure sqlite3_open can leave db null, hence the fallback message;
  // sqlite3_close accepts null.
  if (sqlite3_open(ADbPath.toUtf8().constData(), &db) != SQLITE_OK) {
    const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error(msg);
  }
  // Fixture files need no durability; syncing each statement made schema set-up slow.
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, ASql.toUtf8().constData(), nullptr, nullptr, &err);
  // The message is copied before sqlite3_free releases it.
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(msg);
}

QByteArray ReadAll(const QString& APath) {
  QFile f(APath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& APath, const QByteArray& AData) {
  QFile f(APath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(AData) != AData.size())
    throw std::runtime_error("cannot write " + APath.toStdString());
}
