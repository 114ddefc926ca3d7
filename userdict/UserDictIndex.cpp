/*
 * Keeps a per-dictionary SQLite cache of headwords keyed by case-folded text. The constructor only
 * derives the cache file name. Connection opens the database lazily, and IsCurrent, Find and Count
 * share that connection. Build writes a complete replacement under a ".new" name, drops the shared
 * connection and renames the new file over the old one. Find and Count check IsCurrent first, so a
 * stale index gives an empty list or zero.
 */
#include "UserDictIndex.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SqliteDb.h"

namespace {

// Raised when the layout of the index file changes, so old files are built again.
constexpr int IndexVersion = 1;

// Case folding makes "Apple" and "APPLE" share one key, while the word column keeps the spelling
// as written.
QString Key(const QString& AHeadword) { return AHeadword.toCaseFolded(); }

}  // namespace

TUserDictIndex::TUserDictIndex(const QString& ACacheFolder, const QString& ADictPath)
    : FDictPath(QFileInfo(ADictPath).absoluteFilePath()) {
  QDir().mkpath(ACacheFolder);
  // Hashing the absolute path gives one fixed-length file name per dictionary path, whatever
  // characters the path holds.
  const QByteArray hash = QCryptographicHash::hash(FDictPath.toUtf8(), QCryptographicHash::Sha1).toHex();
  FIndexFile = QDir(ACacheFolder).filePath(QString::fromLatin1(hash) + QLatin1String(".sqlite"));
}

TUserDictIndex::~TUserDictIndex() = default;

TSqlConnection& TUserDictIndex::Connection() {
  if (!FCon) FCon = std::make_unique<TSqlConnection>(FIndexFile);
  return *FCon;
}

bool TUserDictIndex::IsCurrent() {
  // Checked before Connection so that no database is opened when there is no index file.
  if (!QFileInfo::exists(FIndexFile)) return false;
  const QFileInfo dict(FDictPath);
  if (!dict.isFile()) return false;
  try {
    TSqlQuery query(Connection());
    query.Open(QStringLiteral("select path, size, mtime, version from meta"));
    // A meta table without a row counts as not current.
    if (query.Eof()) return false;
    return query.FieldByName(QStringLiteral("path")).AsString() == FDictPath &&
           query.FieldByName(QStringLiteral("size")).Value().toLongLong() == dict.size() &&
           query.FieldByName(QStringLiteral("mtime")).Value().toLongLong() ==
               dict.lastModified().toMSecsSinceEpoch() &&
           query.FieldByName(QStringLiteral("version")).AsInteger() == IndexVersion;
  } catch (const EDatabaseError&) {
    // A damaged or foreign cache file is no index: it is built again.
    return false;
  }
}

void TUserDictIndex::Build(IUserDict& ADict, const std::function<void(qint64)>& AProgress) {
  const QFileInfo dict(FDictPath);
  // Size and time first: a file changed while it is read is indexed again next time.
  const qint64 size = dict.size();
  const qint64 mtime = dict.lastModified().toMSecsSinceEpoch();
  const QString fresh = FIndexFile + QLatin1String(".new");
  // Clears a leftover from an interrupted build so the new index starts empty.
  QFile::remove(fresh);
  // Deletes the partial file when anything below throws; Keep is set only after the rename
  // succeeds.
  struct TRemoveOnFailure {
    QString Path;
    bool Keep = false;
    ~TRemoveOnFailure() {
      if (!Keep) QFile::remove(Path);
    }
  } guard{fresh};
  {
    TSqlConnection con(fresh);
    con.SetCreateIfMissing(true);
    // Journaling and syncing are off because this file only matters once it is complete and
    // renamed.
    con.ExecSql(QStringLiteral("pragma journal_mode=off; pragma synchronous=off;"
                               "create table meta(path text, size integer, mtime integer, version integer);"
                               "create table headword(key text not null, word text not null, offset integer, "
                               "size integer);"));
    // One transaction around every insert keeps a large build from committing row by row.
    TSqlTransaction transaction(con);
    TSqlQuery insert(con);
    qint64 count = 0;
    ADict.ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
      insert.ExecSql(QStringLiteral("insert into headword values (?, ?, ?, ?)"),
                     {Key(AWord), AWord, ARef.Offset, ARef.Size});
      if (++count % 10000 == 0 && AProgress) AProgress(count);
      return true;
    });
    insert.ExecSql(QStringLiteral("insert into meta values (?, ?, ?, ?)"), {FDictPath, size, mtime, IndexVersion});
    transaction.Commit();
    // The key index is built once after the bulk insert, which is cheaper than updating it per
    // row.
    con.ExecSql(QStringLiteral("create index headword_key on headword(key);"));
    if (AProgress) AProgress(count);
  }
  // The inner scope has already closed the new file. This drops the connection to the old file
  // before that file is removed and replaced.
  FCon.reset();
  QFile::remove(FIndexFile);
  if (!QFile::rename(fresh, FIndexFile))
    throw EUserDictError(QFileInfo(FDictPath).fileName(), QStringLiteral("无法保存索引文件 %1").arg(FIndexFile));
  guard.Keep = true;
}

std::vector<std::pair<QString, TUserDictRef>> TUserDictIndex::Find(const QString& AHeadword) {
  std::vector<std::pair<QString, TUserDictRef>> found;
  if (!IsCurrent()) return found;
  TSqlQuery query(Connection());
  // Rowid order is insertion order, which is the order ForEachHeadword visited the headwords.
  query.Open(QStringLiteral("select word, offset, size from headword where key = ? order by rowid"), {Key(AHeadword)});
  for (; !query.Eof(); query.Next())
    found.push_back({query.FieldByName(QStringLiteral("word")).AsString(),
                     {query.FieldByName(QStringLiteral("offset")).Value().toLongLong(),
                      query.FieldByName(QStringLiteral("size")).Value().toLongLong()}});
  return found;
}

qint64 TUserDictIndex::Count() {
  if (!IsCurrent()) return 0;
  TSqlQuery query(Connection());
  query.Open(QStringLiteral("select count(*) as n from headword"));
  return query.FieldByName(QStringLiteral("n")).Value().toLongLong();
}
