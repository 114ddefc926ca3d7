#pragma once
// Bounded reading of an untrusted dictionary file: a read-only view of the whole file
// (memory-mapped, so the file is never copied into memory) or of bytes the caller holds,
// with every read checked against the end, and the decompressors the formats use, each
// with a cap on what it produces.
//
// Ownership: TDictFile owns its mapping (or its byte array); views it returns live as long
// as it does. Not thread-safe for the same object.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class QFile;
class QIODevice;

// The largest single piece (one entry, one compressed block, one table) any reader
// allocates at once on the word of a file.
inline constexpr qint64 UserDictMaxPiece = 64LL * 1024 * 1024;

class TDictFile {
 public:
  // Maps the file read-only. Throws EUserDictError naming the file when it cannot be opened.
  static TDictFile Open(const QString& APath);
  // A file's bytes held in memory (tests, fuzzing); AName is used in messages.
  static TDictFile FromBytes(const QByteArray& ABytes, const QString& AName);

  TDictFile(TDictFile&&) noexcept;
  TDictFile& operator=(TDictFile&&) noexcept;
  ~TDictFile();

  // The file's name (without folder) for messages.
  const QString& Name() const { return FName; }
  // For a file unpacked to a temporary one: messages name the file the reader chose.
  void SetName(const QString& AName) { FName = AName; }
  qint64 Size() const { return FView.size(); }
  QByteArrayView All() const { return FView; }
  // ALength bytes at AOffset. Throws EUserDictError ("truncated") when they are not all
  // inside the file.
  QByteArrayView View(qint64 AOffset, qint64 ALength) const;
  // Throws EUserDictError naming this file with the problem.
  [[noreturn]] void Fail(const QString& AProblem) const;

 private:
  TDictFile() = default;
  QString FName;
  std::unique_ptr<QFile> FFile;
  QByteArray FBytes;
  QByteArrayView FView;
};

// Big- and little-endian numbers from a view; the caller has checked the length.
quint32 ReadBE32(const char* AData);
quint64 ReadBE64(const char* AData);
quint16 ReadBE16(const char* AData);
quint32 ReadLE32(const char* AData);
quint16 ReadLE16(const char* AData);

// zlib stream (AWindowBits 15), raw deflate (-15) or gzip (31). AWhole: the data must be a
// whole stream; otherwise it may be a flushed piece of one (a dictzip chunk). Returns at most
// AMaxOut bytes; throws EUserDictError through AFile when the data is damaged or longer.
QByteArray Inflate(QByteArrayView AData, int AWindowBits, bool AWhole, qint64 AMaxOut, const TDictFile& AFile);
// gzip data into ATarget, at most AMaxOut bytes written; returns the count. Throws as above.
qint64 GunzipTo(QByteArrayView AData, QIODevice& ATarget, qint64 AMaxOut, const TDictFile& AFile);
// LZO1X data that decompresses to exactly AOutSize bytes. Throws as above.
QByteArray LzoDecompress(QByteArrayView AData, qint64 AOutSize, const TDictFile& AFile);
