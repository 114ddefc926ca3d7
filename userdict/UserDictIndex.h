#pragma once
// The headwords of one dictionary file, indexed once in an SQLite file of their own inside a
// cache folder, so that a lookup never searches the dictionary file. The index remembers the
// file's path, size and modification time; when they change, it is no longer current and is
// built again.
//
// Ownership: owns its connection to the index file. One thread at a time: the worker that
// builds it, or the one that looks up.

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "UserDict.h"

class TSqlConnection;

class TUserDictIndex {
 public:
  // The index of ADictPath inside ACacheFolder (created when missing). Opens nothing yet.
  TUserDictIndex(const QString& ACacheFolder, const QString& ADictPath);
  ~TUserDictIndex();
  TUserDictIndex(const TUserDictIndex&) = delete;
  TUserDictIndex& operator=(const TUserDictIndex&) = delete;

  // The index file: the SHA-1 of the dictionary's absolute path, in the cache folder.
  const QString& IndexFile() const { return FIndexFile; }
  // True when the index file exists, is readable and was made from the dictionary file as it
  // is now (same path, size and modification time).
  bool IsCurrent();
  // Indexes every headword ADict lists (ADict is the file this index is for), calling
  // AProgress with the count so far every 10,000 headwords. The new index is written beside
  // the old one and replaces it only when complete, so a failure leaves the old one as it was.
  // Throws EUserDictError from the dictionary, EDatabaseError from SQLite.
  void Build(IUserDict& ADict, const std::function<void(qint64)>& AProgress = {});
  // The headwords equal to AHeadword ignoring case, with their entries' references, in the
  // dictionary's order. Empty when the index is missing or not current. Throws EDatabaseError.
  std::vector<std::pair<QString, TUserDictRef>> Find(const QString& AHeadword);
  // Headwords indexed (synonyms included); 0 when there is no current index.
  qint64 Count();

 private:
  TSqlConnection& Connection();
  QString FDictPath;
  QString FIndexFile;
  std::unique_ptr<TSqlConnection> FCon;
};
