#pragma once
// StarDict dictionaries: the .ifo description, the .idx headword index (plain or gzip), the
// optional .syn synonyms and the .dict articles (plain or dictzip). The index is read through
// a memory map (a gzip index is unpacked to a temporary file first); only a table of record
// positions, sorted for binary search, is held in memory. Articles are read when asked for.
//
// Ownership: a TStarDict owns its files. One thread at a time.

#include <optional>

#include "DictFile.h"
#include "DictZip.h"
#include "UserDict.h"

// The .ifo file's fields this program uses.
struct TStarDictInfo {
  QString BookName;
  qint64 WordCount = 0;
  qint64 SynWordCount = 0;
  qint64 IdxFileSize = 0;
  int IdxOffsetBits = 32;
  QByteArray SameTypeSequence;
};

// Parses an .ifo file. Throws EUserDictError through AFile when it is not one, lacks a
// required field or has a value out of range.
TStarDictInfo ParseStarDictIfo(const TDictFile& AFile);

// StarDict's headword order: ASCII letters compared without case, ties broken by bytes.
int StarDictCompare(QByteArrayView A, QByteArrayView B);

// The pieces of one StarDict dictionary, opened.
struct TStarDictFiles {
  TDictFile Ifo;
  TDictFile Idx;  // unpacked already when the file was .idx.gz
  std::optional<TDictFile> Syn;
  std::optional<TDictFile> Dict;        // plain .dict
  std::optional<TDictZip> DictZipped;   // or .dict.dz
};

class TStarDict : public IUserDict {
 public:
  // Opens the dictionary of an .ifo file with its .idx(.gz), .dict(.dz) and optional .syn.
  // Throws EUserDictError naming the file that is missing or damaged.
  static std::unique_ptr<TStarDict> Open(const QString& AIfoPath);
  // From opened pieces (tests, fuzzing). Throws EUserDictError.
  explicit TStarDict(TStarDictFiles AFiles);

  const TStarDictInfo& Info() const { return FInfo; }
  // Synonyms read from the .syn file.
  qint64 SynonymCount() const { return qint64(FSynStarts.size()); }

  QString Name() const override;
  QString Format() const override { return QStringLiteral("StarDict"); }
  qint64 HeadwordCount() const override { return qint64(FIdxStarts.size()); }
  std::vector<TUserDictEntry> Lookup(const QString& AHeadword) override;
  void ForEachHeadword(const THeadwordVisitor& AVisit) override;
  TUserDictEntry Entry(const QString& AHeadword, const TUserDictRef& ARef) override;

  // An article's fields as HTML, from its raw bytes and the dictionary's sametypesequence
  // (empty: every field carries its type). Unknown and binary fields are left out.
  static QString ArticleHtml(QByteArrayView AData, QByteArrayView ASameTypeSequence);

 private:
  struct TIdxRecord {
    QByteArrayView Word;
    TUserDictRef Ref;
  };
  // The record whose word starts at AStart in the index (checked when the index was read).
  TIdxRecord IdxRecord(qint64 AStart) const;
  QByteArrayView SynWord(qint64 AStart) const;
  qint64 SynTarget(qint64 AStart) const;
  void ReadIdx();
  void ReadSyn();
  QByteArray ReadArticle(const TUserDictRef& ARef);

  TStarDictFiles FFiles;
  TStarDictInfo FInfo;
  int FOffsetBytes = 4;
  // Where each record starts in the index, in file order; a sorting of them by headword
  // only when the file is not in StarDict order already (usually it is).
  std::vector<qint64> FIdxStarts;
  std::vector<qint32> FIdxSorted;
  std::vector<qint64> FSynStarts;  // sorted by headword
};
