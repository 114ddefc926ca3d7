/*
 * Produces test dictionaries in the StarDict and MDict (mdx) formats from in-memory entries. Small
 * byte writers (big- and little-endian) and zlib/LZO/iconv wrappers feed two builders:
 * WriteStarDict writes .ifo, .idx (optionally gzipped), .dict (optionally dictzipped) and .syn
 * files, and MdxBytes returns a whole mdx image. MdxBytes must lay out the records first, because
 * each key block stores the offset of its record in the concatenated record data.
 */
#include "UserDictWriters.h"

#include <iconv.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Ripemd128.h"
#include "TestAppDir.h"

namespace {

// Most significant byte first: 0x01020304 is written as 01 02 03 04.
void PutBE32(QByteArray& AOut, quint32 AValue) {
  for (int shift = 24; shift >= 0; shift -= 8) AOut.append(char((AValue >> shift) & 0xff));
}
// Low byte first; only the lower 16 bits of AValue are written.
void PutLE16(QByteArray& AOut, quint32 AValue) {
  AOut.append(char(AValue & 0xff));
  AOut.append(char((AValue >> 8) & 0xff));
}
void PutLE32(QByteArray& AOut, quint32 AValue) {
  PutLE16(AOut, AValue & 0xffff);
  PutLE16(AOut, AValue >> 16);
}

// g_ascii_strcasecmp, then strcmp: the order StarDict's tools write.
bool StarDictLess(const QByteArray& A, const QByteArray& B) {
  // Only ASCII A–Z are folded, so other bytes compare by raw value.
  const auto fold = [](char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; };
  // Past its end each string reads as 0, and equal zeros end the loop; "Apple" and "apple" tie
  // here and strcmp then puts "Apple" first ('A' is 65, 'a' is 97).
  for (qsizetype i = 0;; ++i) {
    const int a = i < A.size() ? quint8(fold(A[i])) : 0, b = i < B.size() ? quint8(fold(B[i])) : 0;
    if (a != b) return a < b;
    if (a == 0) break;
  }
  return std::strcmp(A.constData(), B.constData()) < 0;
}

}  // namespace

QByteArray GzipBytes(const QByteArray& AData) {
  z_stream zs{};
  // Window bits 31 (15 plus 16) make zlib write a gzip wrapper; the output is sized from
  // deflateBound so a single Z_FINISH call must complete, otherwise this throws.
  if (deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  QByteArray out(int(deflateBound(&zs, uLong(AData.size()))) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.constData()));
  zs.avail_in = uInt(AData.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(qsizetype(zs.total_out));
  deflateEnd(&zs);
  return out;
}

QByteArray DictZipBytes(const QByteArray& AData, int AChunkLength) {
  z_stream zs{};
  // Negative window bits give raw deflate with no zlib header, since the gzip header and trailer
  // are built by hand below.
  if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  QByteArray body;
  std::vector<quint32> sizes;
  // As dictzip writes it: every chunk ends with a full flush and is listed; the stream's end
  // comes after the last chunk and is not part of any.
  const auto run = [&](const char* AIn, qsizetype ALength, int AFlush) {
    QByteArray piece(int(deflateBound(&zs, uLong(ALength))) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AIn));
    zs.avail_in = uInt(ALength);
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = uInt(piece.size());
    deflate(&zs, AFlush);
    piece.resize(piece.size() - zs.avail_out);
    return piece;
  };
  // AChunkLength must be positive; 10000 bytes in 4096-byte chunks give pieces for 4096, 4096 and
  // 1808 input bytes, and each piece's compressed size is listed, so each must fit in 16 bits.
  for (qsizetype at = 0; at < AData.size(); at += AChunkLength) {
    const QByteArray piece = run(AData.constData() + at, std::min<qsizetype>(AChunkLength, AData.size() - at), Z_FULL_FLUSH);
    body += piece;
    sizes.push_back(quint32(piece.size()));
  }
  // The finishing piece closes the stream but gets no entry in the chunk list.
  body += run(nullptr, 0, Z_FINISH);
  deflateEnd(&zs);
  // The "RA" subfield holds its length (6 plus 2 per chunk, 12 for three chunks), version 1, the
  // chunk length, the chunk count and then each compressed chunk size.
  QByteArray extra("RA");
  PutLE16(extra, quint32(6 + 2 * sizes.size()));
  PutLE16(extra, 1);
  PutLE16(extra, quint32(AChunkLength));
  PutLE16(extra, quint32(sizes.size()));
  for (const quint32 size : sizes) PutLE16(extra, size);
  QByteArray out("\x1f\x8b\x08\x0c", 4);  // deflate; FEXTRA and FNAME
  PutLE32(out, 0);                          // no time
  out.append('\x02').append('\x03');        // best compression, Unix
  // XLEN, the size of the extra field that follows.
  PutLE16(out, quint32(extra.size()));
  out += extra;
  out += QByteArray("test.dict", 10);  // the name with its NUL
  out += body;
  // The gzip trailer is the CRC-32 and the length of the uncompressed data.
  PutLE32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(AData.constData()), uInt(AData.size()))));
  PutLE32(out, quint32(AData.size()));
  return out;
}

// Sorting works on the caller's copy; each .idx entry is the word, a NUL, the article's offset in
// .dict (32 or 64 bits, big-endian) and its size. Returns the .ifo path.
QString WriteStarDict(const QString& AFolder, const QString& AName, std::vector<TStarDictArticle> AArticles,
                      const TStarDictOptions& AOptions) {
  if (AOptions.Sort)
    std::stable_sort(AArticles.begin(), AArticles.end(),
                     [](const TStarDictArticle& A, const TStarDictArticle& B) { return StarDictLess(A.Word, B.Word); });
  QByteArray dict, idx;
  for (const TStarDictArticle& article : AArticles) {
    idx += article.Word;
    idx.append('\0');
    // With 64-bit offsets the high word is written first.
    if (AOptions.Offsets64) PutBE32(idx, quint32(quint64(dict.size()) >> 32));
    PutBE32(idx, quint32(dict.size()));
    PutBE32(idx, quint32(article.Data.size()));
    dict += article.Data;
  }
  const QString base = AFolder + QLatin1Char('/') + AName;
  QByteArray ifo = "StarDict's dict ifo file\n";
  ifo += AOptions.Offsets64 ? "version=3.0.0\n" : "version=2.4.2\n";
  ifo += "bookname=" + AOptions.BookName + "\n";
  ifo += "wordcount=" + QByteArray::number(qsizetype(AArticles.size())) + "\n";
  // idxfilesize is the size of the uncompressed index even when it is saved gzipped.
  ifo += "idxfilesize=" + QByteArray::number(idx.size()) + "\n";
  if (AOptions.Offsets64) ifo += "idxoffsetbits=64\n";
  if (!AOptions.SameTypeSequence.isEmpty()) ifo += "sametypesequence=" + AOptions.SameTypeSequence + "\n";
  if (!AOptions.Synonyms.empty()) {
    // Synonym targets are written unchanged, so with Sort on they index the sorted article order.
    std::vector<TStarDictSynonym> synonyms = AOptions.Synonyms;
    std::stable_sort(synonyms.begin(), synonyms.end(),
                     [](const TStarDictSynonym& A, const TStarDictSynonym& B) { return StarDictLess(A.Word, B.Word); });
    QByteArray syn;
    for (const TStarDictSynonym& synonym : synonyms) {
      syn += synonym.Word;
      syn.append('\0');
      PutBE32(syn, quint32(synonym.Target));
    }
    WriteFile(base + QLatin1String(".syn"), syn);
    ifo += "synwordcount=" + QByteArray::number(qsizetype(synonyms.size())) + "\n";
  }
  WriteFile(base + QLatin1String(".ifo"), ifo);
  if (AOptions.IdxGzip) WriteFile(base + QLatin1String(".idx.gz"), GzipBytes(idx));
  else WriteFile(base + QLatin1String(".idx"), idx);
  if (AOptions.DictZip) WriteFile(base + QLatin1String(".dict.dz"), DictZipBytes(dict, AOptions.DictZipChunk));
  else WriteFile(base + QLatin1String(".dict"), dict);
  return base + QLatin1String(".ifo");
}

namespace {

void PutBE16(QByteArray& AOut, quint32 AValue) {
  AOut.append(char((AValue >> 8) & 0xff));
  AOut.append(char(AValue & 0xff));
}

// "UTF-16" here means little-endian code units with no byte-order mark; other encodings go through
// iconv from UTF-8 into a buffer four times the input plus 16 bytes.
QByteArray Encode(const QString& AText, const QByteArray& AEncoding) {
  if (AEncoding == "UTF-8") return AText.toUtf8();
  if (AEncoding == "UTF-16") {
    QByteArray out;
    for (const QChar c : AText) PutLE16(out, c.unicode());
    return out;
  }
  iconv_t cd = iconv_open(AEncoding.constData(), "UTF-8");
  if (cd == iconv_t(-1)) throw std::runtime_error("iconv_open");
  QByteArray in = AText.toUtf8();
  QByteArray out(in.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) throw std::runtime_error("iconv");
  iconv_close(cd);
  out.resize(out.size() - qsizetype(outLeft));
  return out;
}

// A block is a little-endian compression type, the big-endian Adler-32 of the uncompressed data,
// then the payload: stored as is for 0, zlib at level 9 for 2, and LZO1X-1 for any other value.
QByteArray Block(const QByteArray& AData, int ACompression) {
  QByteArray out;
  PutLE32(out, quint32(ACompression));
  PutBE32(out, quint32(adler32(1, reinterpret_cast<const Bytef*>(AData.constData()), uInt(AData.size()))));
  if (ACompression == 0) return out + AData;
  if (ACompression == 2) {
    uLongf length = compressBound(uLong(AData.size()));
    QByteArray packed(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(AData.constData()),
              uLong(AData.size()), 9);
    return out + packed.left(qsizetype(length));
  }
  if (lzo_init() != LZO_E_OK) throw std::runtime_error("lzo_init");
  // The LZO output buffer allows for the worst-case growth of incompressible input.
  QByteArray packed(AData.size() + AData.size() / 16 + 64 + 3, '\0');
  QByteArray work(LZO1X_1_MEM_COMPRESS, '\0');
  lzo_uint length = 0;
  lzo1x_1_compress(reinterpret_cast<const uchar*>(AData.constData()), lzo_uint(AData.size()),
                   reinterpret_cast<uchar*>(packed.data()), &length, work.data());
  return out + packed.left(qsizetype(length));
}

// Keeps only letters and digits, lowercased: "Ab-c 1" becomes "abc1".
QString SortKey(const QString& AKey) {
  QString folded;
  for (const QChar c : AKey)
    if (c.isLetterOrNumber()) folded += c.toLower();
  return folded;
}

}  // namespace

QByteArray MdxBytes(std::vector<TMdxEntry> AEntries, const TMdxOptions& AOptions) {
  // Version 2 files write every count and size as 64 bits (high word first); version 1 uses 32
  // bits.
  const bool v2 = AOptions.Version.startsWith("2");
  // Resource files are always UTF-16 and keep their records as raw bytes with no terminator.
  const QByteArray encoding = AOptions.Resources ? QByteArray("UTF-16") : AOptions.Encoding;
  const int unit = encoding == "UTF-16" ? 2 : 1;
  const auto number = [&](QByteArray& AOut, qint64 AValue) {
    if (v2) PutBE32(AOut, quint32(quint64(AValue) >> 32));
    PutBE32(AOut, quint32(AValue));
  };
  // Keys are ordered by their folded form, with ties broken by the full key, so the order is
  // total.
  std::stable_sort(AEntries.begin(), AEntries.end(), [](const TMdxEntry& A, const TMdxEntry& B) {
    const QString a = SortKey(A.Key), b = SortKey(B.Key);
    return a != b ? a < b : A.Key < B.Key;
  });

  // Encrypted is the explicit option if given, else "2" when the key table is hidden, else "0";
  // newlines in the stylesheet become &#10; inside the attribute.
  QString xml = QStringLiteral("<%1 GeneratedByEngineVersion=\"%2\" RequiredEngineVersion=\"%2\" Encrypted=\"%3\" "
                               "Encoding=\"%4\" Format=\"Html\" KeyCaseSensitive=\"No\" Title=\"%5\" StyleSheet=\"%6\"/>\r\n")
                    .arg(AOptions.Resources ? QStringLiteral("Library_Data") : QStringLiteral("Dictionary"),
                         QString::fromLatin1(AOptions.Version),
                         QString::fromLatin1(!AOptions.Encrypted.isEmpty() ? AOptions.Encrypted
                                             : AOptions.HideKeyTable    ? QByteArray("2")
                                                                        : QByteArray("0")),
                         AOptions.Resources ? QString() : QString::fromLatin1(encoding), AOptions.Title.toHtmlEscaped(),
                         AOptions.StyleSheet.toHtmlEscaped().replace("\n", "&#10;"));
  // The header is UTF-16LE with a terminating NUL unit, preceded by its byte length as big-endian
  // and followed by its Adler-32 as little-endian.
  QByteArray header;
  for (const QChar c : xml) PutLE16(header, c.unicode());
  PutLE16(header, 0);
  QByteArray out;
  PutBE32(out, quint32(header.size()));
  out += header;
  PutLE32(out, quint32(adler32(1, reinterpret_cast<const Bytef*>(header.constData()), uInt(header.size()))));

  // Records first, to know each key's offset.
  std::vector<QByteArray> records;
  std::vector<qint64> offsets;
  qint64 total = 0;
  // Offsets accumulate record sizes including the terminator: records of 6 and 4 bytes get offsets
  // 0 and 6, for a total of 10.
  for (const TMdxEntry& entry : AEntries) {
    QByteArray record = AOptions.Resources ? entry.Record : Encode(QString::fromUtf8(entry.Record), encoding);
    if (!AOptions.Resources) record += QByteArray(unit, '\0');
    offsets.push_back(total);
    total += record.size();
    records.push_back(record);
  }

  QByteArray keyTable, keyBlocks;
  qint64 blockCount = 0;
  // KeysPerBlock must be positive; 5 entries at 2 per block give blocks [0,2), [2,4) and [4,5),
  // each holding per entry the record offset and then the encoded key with a NUL.
  for (size_t first = 0; first < AEntries.size(); first += size_t(AOptions.KeysPerBlock)) {
    const size_t end = std::min(AEntries.size(), first + size_t(AOptions.KeysPerBlock));
    QByteArray data;
    for (size_t i = first; i < end; ++i) {
      number(data, offsets[i]);
      data += Encode(AEntries[i].Key, encoding) + QByteArray(unit, '\0');
    }
    const QByteArray block = Block(data, AOptions.Compression);
    // Each key-table row holds the entry count, the first and last keys, then the compressed and
    // uncompressed block sizes.
    number(keyTable, qint64(end - first));
    for (const size_t i : {first, end - 1}) {
      const QByteArray key = Encode(AEntries[i].Key, encoding);
      // Version 2 stores a big-endian 16-bit length in units plus a NUL-terminated key; version 1
      // stores a single length byte with no terminator, so its keys must stay under 256 units.
      if (v2) {
        PutBE16(keyTable, quint32(key.size() / unit));
        keyTable += key + QByteArray(unit, '\0');
      } else {
        keyTable.append(char(key.size() / unit));
        keyTable += key;
      }
    }
    number(keyTable, block.size());
    number(keyTable, data.size());
    keyBlocks += block;
    ++blockCount;
  }
  // In version 2 the key table is always zlib-packed as type 2, whatever Compression says; version
  // 1 leaves it raw.
  QByteArray packedTable = keyTable;
  if (v2) {
    packedTable = Block(keyTable, 2);
    if (AOptions.HideKeyTable) {
      // The scrambling key is the RIPEMD-128 of the packed table's checksum bytes (offsets 4 to 7)
      // plus four fixed bytes; every byte from offset 8 on is XORed with the previous scrambled
      // byte, its index and a key byte, then has its nibbles swapped, while the type and checksum
      // stay readable.
      const QByteArray key = Ripemd128(packedTable.mid(4, 4) + QByteArray("\x95\x36\x00\x00", 4));
      quint8 previous = 0x36;
      for (qsizetype i = 8; i < packedTable.size(); ++i) {
        const quint8 plain = quint8(packedTable[i]) ^ previous ^ quint8((i - 8) & 0xff) ^ quint8(key[(i - 8) % 16]);
        const quint8 hidden = quint8((plain >> 4) | (plain << 4));
        packedTable[i] = char(hidden);
        previous = hidden;
      }
    }
  }
  // The key header holds the block count, the entry count, the uncompressed table size (version 2
  // only), the packed table size and the size of the key blocks; version 2 follows it with its
  // big-endian Adler-32.
  QByteArray keyHead;
  number(keyHead, blockCount);
  number(keyHead, qint64(AEntries.size()));
  if (v2) number(keyHead, keyTable.size());
  number(keyHead, packedTable.size());
  number(keyHead, keyBlocks.size());
  out += keyHead;
  if (v2) PutBE32(out, quint32(adler32(1, reinterpret_cast<const Bytef*>(keyHead.constData()), uInt(keyHead.size()))));
  out += packedTable + keyBlocks;

  QByteArray recordTable, recordBlocks;
  qint64 recordBlockCount = 0;
  // Records are grouped RecordsPerBlock at a time, which must be positive; the table lists each
  // block's compressed and uncompressed size.
  for (size_t first = 0; first < records.size(); first += size_t(AOptions.RecordsPerBlock)) {
    QByteArray data;
    for (size_t i = first; i < std::min(records.size(), first + size_t(AOptions.RecordsPerBlock)); ++i) data += records[i];
    const QByteArray block = Block(data, AOptions.Compression);
    number(recordTable, block.size());
    number(recordTable, data.size());
    recordBlocks += block;
    ++recordBlockCount;
  }
  // The record section starts with the block count, the entry count, the table size and the total
  // block size, and then holds the table and the blocks.
  number(out, recordBlockCount);
  number(out, qint64(AEntries.size()));
  number(out, recordTable.size());
  number(out, recordBlocks.size());
  return out + recordTable + recordBlocks;
}
