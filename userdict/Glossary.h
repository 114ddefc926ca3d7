#pragma once
// The reader's own notes as a UTF-8 text file: `headword<TAB>HTML` per line, or lines in
// CC-CEDICT's form `traditional simplified [pin1 yin1] /gloss/gloss/`, which are found under
// both forms. Empty lines and lines starting with '#' are skipped, and so is any other line.
// The file is mapped, not read; in memory is one small record per headword, sorted.
//
// Ownership: owns its file. One thread at a time.

#include "DictFile.h"
#include "UserDict.h"

class TGlossary : public IUserDict {
 public:
  // Throws EUserDictError naming the file when it cannot be read or has no entry at all.
  static std::unique_ptr<TGlossary> Open(const QString& APath);
  // From a file's bytes (tests, fuzzing). Throws EUserDictError.
  explicit TGlossary(TDictFile AFile);

  QString Name() const override;
  // "CC-CEDICT" when every entry is a CC-CEDICT line, else "Glossary".
  QString Format() const override;
  qint64 HeadwordCount() const override { return FEntryCount; }
  std::vector<TUserDictEntry> Lookup(const QString& AHeadword) override;
  void ForEachHeadword(const THeadwordVisitor& AVisit) override;
  TUserDictEntry Entry(const QString& AHeadword, const TUserDictRef& ARef) override;

 private:
  struct TKey {
    qint64 WordStart;
    qint32 WordLength;
    qint32 LineLength;
    qint64 LineStart;
  };
  QByteArrayView Word(const TKey& AKey) const { return FFile.All().sliced(AKey.WordStart, AKey.WordLength); }
  TDictFile FFile;
  std::vector<TKey> FKeys;  // sorted by headword bytes, then by line
  qint64 FEntryCount = 0;
  bool FAllCedict = true;
};
