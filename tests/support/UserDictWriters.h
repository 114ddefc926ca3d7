#pragma once
// Small writers of dictionary files for the tests, written from the formats' descriptions
// and independent of the readers in userdict/ (they share no code with them).

#include <QByteArray>
#include <QString>
#include <vector>

// One StarDict article: its headword and the bytes stored in .dict for it.
struct TStarDictArticle {
  QByteArray Word;
  QByteArray Data;
};

struct TStarDictSynonym {
  QByteArray Word;
  int Target;  // position of the article in headword order
};

struct TStarDictOptions {
  QByteArray BookName = "Test";
  QByteArray SameTypeSequence = "m";
  bool Offsets64 = false;
  bool IdxGzip = false;
  bool DictZip = false;
  int DictZipChunk = 64;  // small chunks so articles cross chunk borders
  bool Sort = true;       // false: the index keeps the given order
  std::vector<TStarDictSynonym> Synonyms;
};

// Writes AFolder/AName.ifo, .idx or .idx.gz, .dict or .dict.dz and, with synonyms, .syn.
// Returns the .ifo path. Throws std::runtime_error when a file cannot be written.
QString WriteStarDict(const QString& AFolder, const QString& AName, std::vector<TStarDictArticle> AArticles,
                      const TStarDictOptions& AOptions = {});

// The dictzip form of AData with chunks of AChunkLength bytes (one deflate stream, a full
// flush after every chunk, the chunk sizes in the gzip header's "RA" field).
QByteArray DictZipBytes(const QByteArray& AData, int AChunkLength);
// gzip of AData.
QByteArray GzipBytes(const QByteArray& AData);

// One MDict key and its record, the record as text (an .mdx) or bytes (an .mdd).
struct TMdxEntry {
  QString Key;
  QByteArray Record;  // .mdx: UTF-8 text, converted to the file's encoding by the writer
};

struct TMdxOptions {
  QByteArray Version = "2.0";      // or "1.2"
  QByteArray Encoding = "UTF-8";   // "UTF-16", "GBK"
  int Compression = 2;             // 0 plain, 1 LZO, 2 zlib
  bool HideKeyTable = false;       // Encrypted="2"
  QByteArray Encrypted;            // the attribute as written, when set
  int KeysPerBlock = 2;
  int RecordsPerBlock = 2;
  QString Title = "Test MDict";
  QString StyleSheet;
  bool Resources = false;          // an .mdd: keys in UTF-16, records as given
};

// An .mdx or .mdd file's bytes. Keys are sorted as MDict writers sort them.
QByteArray MdxBytes(std::vector<TMdxEntry> AEntries, const TMdxOptions& AOptions = {});
