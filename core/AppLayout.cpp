#include "AppLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "SqliteDb.h"
#include "SystemCtrl.h"
#include "UIni.h"

namespace {

const QString kDbFileName = QStringLiteral("Mervolite.db");
const QString kUserDbFileName = QStringLiteral("user.db");
const QString kFolderName = QStringLiteral("mervolite");

// The user's own tables, as in Mervolite.db. IF NOT EXISTS: an older user database keeps its rows.
constexpr const char* kUserSchema[] = {
    // Only takes effect on a new file: deleted rows then give their pages back in place.
    "PRAGMA auto_vacuum = INCREMENTAL",
    "CREATE TABLE IF NOT EXISTS ZiHistory (iid INTEGER NOT NULL, id INTEGER NOT NULL DEFAULT 0,"
    " title TEXT, Pic_Url TEXT, unicode TEXT)",
    "CREATE INDEX IF NOT EXISTS ZiHistory_iid ON ZiHistory(iid)",
    "CREATE TABLE IF NOT EXISTS CiHistory (iid INTEGER NOT NULL, id INTEGER NOT NULL DEFAULT 0,"
    " title TEXT, pinyin TEXT)",
    "CREATE INDEX IF NOT EXISTS CiHistory_iid ON CiHistory(iid)",
    "CREATE TABLE IF NOT EXISTS ChengyuHistory (iid INTEGER NOT NULL, id INTEGER NOT NULL DEFAULT 0,"
    " title TEXT, pinyin TEXT)",
    "CREATE INDEX IF NOT EXISTS ChengyuHistory_iid ON ChengyuHistory(iid)",
    "CREATE TABLE IF NOT EXISTS ShengCiBen (ID INTEGER NOT NULL, Title TEXT, Pinyin TEXT,"
    " Type INTEGER NOT NULL, InsertTime REAL NOT NULL)",
    "CREATE INDEX IF NOT EXISTS ShengCiBen_ID ON ShengCiBen(ID)",
};

QString UserDataDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + kFolderName + u'/';
}

QString UserConfigDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + kFolderName + u'/';
}

}  // namespace

bool IsPathWritable(const QString& APath) {
  const QByteArray path = QFile::encodeName(APath);
  // AT_EACCESS: the effective user decides, as for the open() that would follow.
  if (faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) return false;
  // Root passes every access test; a mode without write bits still means "keep out".
  struct stat st {};
  if (stat(path.constData(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool IsPortableLayout() {
  // The marker, not the mode, decides for an installed tree: root may write a 0755 folder.
  if (QFileInfo::exists(GetAppDir() + QString::fromUtf16(kInstalledMarkerName))) return false;
  return IsPathWritable(GetAppDir());
}

QString ContentDbFileName() { return GetAppDir() + kDbFileName; }

QString UserDbFileName() {
  return IsPortableLayout() ? ContentDbFileName() : UserDataDir() + kUserDbFileName;
}

QString SettingsFileName() {
  const QString name = QString::fromUtf16(Mervolite::kSettingsFileName);
  return IsPortableLayout() ? GetAppDir() + name : UserConfigDir() + name;
}

void PrepareUserData() {
  if (IsPortableLayout()) return;
  // A folder that cannot be made shows up as the database error below, or as an unsaved set.ini.
  QDir().mkpath(UserConfigDir());
  QDir().mkpath(UserDataDir());
  TSqlConnection con(UserDbFileName());
  con.SetCreateIfMissing(true);  // the user's own database, made on first start
  for (const char* statement : kUserSchema) con.ExecSql(QString::fromLatin1(statement));
}

bool CanReplaceProgram() { return IsPortableLayout() && IsPathWritable(GetAppExeName()); }
