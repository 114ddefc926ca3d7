#pragma once
// MDict dictionaries (.mdx, format versions 1.2 and 2.0) and their resource files (.mdd,
// the same container with binary records): a UTF-16 XML header, a table of key blocks (which
// may be hidden with the "Encrypted=2" scheme), the key blocks of headwords and record
// offsets, and the record blocks; blocks are stored plain, zlib or LZO.
//
// The file is mapped; in memory are the two block tables (a few bytes per block) and the
// last record block unpacked. A headword is looked up in the key blocks whose first and last
// keys enclose it, one block unpacked at a time.
//
// Ownership: owns its files. One thread at a time.

#include <QHash>
#include <optional>
#include <vector>

#include "DictFile.h"
#include "TextCodec.h"
#include "UserDict.h"

// The container shared by .mdx and .mdd: keys and raw records.
class TMDictContainer {
 public:
  // Reads the header and both block tables. AResources: an .mdd (keys in UTF-16, records
  // binary). Throws EUserDictError naming the file when it is damaged, of an unknown version
  // or record-encrypted.
  TMDictContainer(TDictFile AFile, bool AResources);

  const TDictFile& File() const { return FFile; }
  double Version() const { return FVersion; }
  TDictEncoding Encoding() const { return FEncoding; }
  // A header attribute ("Title", "StyleSheet", ...); empty when absent.
  QString Attribute(const QString& AName) const;
  qint64 EntryCount() const { return FEntryCount; }

  // A key and where its record lies in the unpacked record data.
  struct TKey {
    QString Text;
    TUserDictRef Ref;
  };
  // Every key in file order; AVisit returns false to stop. Throws EUserDictError.
  void ForEachKey(const std::function<bool(const TKey&)>& AVisit);
  // The keys equal to AKey (ignoring case unless the file says keys are case-sensitive).
  std::vector<TKey> Find(const QString& AKey);
  // The raw bytes of a record. Throws EUserDictError when the reference does not fit.
  QByteArray Record(const TUserDictRef& ARef);

 private:
  struct TKeyBlock {
    qint64 FileOffset, PackedSize, Size, Entries;
    QString First, Last;  // compared folded
  };
  struct TRecordBlock {
    qint64 FileOffset, PackedSize, Offset, Size;
  };
  void ReadHeader(qint64& APos);
  void ReadKeyBlockTable(qint64& APos);
  void ReadRecordBlockTable(qint64 APos);
  // The block's entries: record offset and key, in order.
  std::vector<std::pair<qint64, QString>> KeyBlockEntries(size_t AIndex);
  QByteArray UnpackBlock(QByteArrayView ABlock, qint64 ASize);
  QString Fold(const QString& AKey) const;
  qint64 ReadNumber(QByteArrayView AData, qint64& APos) const;

  TDictFile FFile;
  bool FResources;
  double FVersion = 0;
  int FNumberBytes = 8;
  TDictEncoding FEncoding = TDictEncoding::Utf8;
  bool FCaseSensitive = false;
  std::vector<std::pair<QString, QString>> FAttributes;
  qint64 FEntryCount = 0;
  std::vector<TKeyBlock> FKeyBlocks;
  std::vector<TRecordBlock> FRecordBlocks;
  qint64 FRecordTotal = 0;
  qsizetype FCachedBlock = -1;
  QByteArray FCached;
};

class TMDict : public IUserDict {
 public:
  // Opens an .mdx and, when there is one beside it with the same name, its .mdd. Throws
  // EUserDictError naming the file at fault.
  static std::unique_ptr<TMDict> Open(const QString& AMdxPath);
  // From opened files (tests, fuzzing). Throws EUserDictError.
  TMDict(TDictFile AMdx, std::optional<TDictFile> AMdd);

  QString Name() const override;
  QString Format() const override { return QStringLiteral("MDict"); }
  qint64 HeadwordCount() const override { return FMdx.EntryCount(); }
  std::vector<TUserDictEntry> Lookup(const QString& AHeadword) override;
  void ForEachHeadword(const THeadwordVisitor& AVisit) override;
  TUserDictEntry Entry(const QString& AHeadword, const TUserDictRef& ARef) override;
  // A file from the .mdd by the name entries use ("img/a.png", "/img/a.png" and
  // "\\img\\a.png" are the same). Empty without an .mdd or when it lacks the name.
  QByteArray Resource(const QString& AName) override;

  // Redirects ("@@@LINK=headword") followed in a row at most.
  static constexpr int MaxLinkDepth = 5;

 private:
  QString RecordText(const TUserDictRef& ARef);
  void LookupInto(const QString& AHeadword, int ADepth, std::vector<TUserDictEntry>& AResult);
  QString ApplyStyleSheet(const QString& AText) const;

  TMDictContainer FMdx;
  std::optional<TMDictContainer> FMdd;
  // The header's StyleSheet: number -> the markup put before and after text marked `number`.
  QHash<QString, std::pair<QString, QString>> FStyles;
};
