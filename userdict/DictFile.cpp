/*
 * Gives readers bounded access to a dictionary's bytes and the decoders they need. A TDictFile
 * either maps a file read-only through the QFile it keeps or holds a QByteArray, and in both cases
 * FView spans the bytes. View hands out checked slices of FView, and Fail turns any problem into
 * an EUserDictError carrying the file's name. The byte readers turn big- or little-endian numbers
 * into integers, and Inflate, GunzipTo and LzoDecompress unpack compressed pieces; each refuses
 * output beyond its stated cap and reports damage through the TDictFile passed in.
 */
#include "DictFile.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>

#include "UserDict.h"

TDictFile TDictFile::Open(const QString& APath) {
  TDictFile result;
  result.FName = QFileInfo(APath).fileName();
  // The mapping belongs to the QFile, so the QFile is kept inside the result for as long as views
  // into it are used.
  result.FFile = std::make_unique<QFile>(APath);
  if (!result.FFile->open(QIODevice::ReadOnly))
    throw EUserDictError(result.FName, QStringLiteral("无法打开（%1）").arg(result.FFile->errorString()));
  const qint64 size = result.FFile->size();
  // An empty file is not mapped and FView stays empty, so any View with a nonzero length fails.
  if (size > 0) {
    const uchar* data = result.FFile->map(0, size);
    if (!data) throw EUserDictError(result.FName, QStringLiteral("无法读取（%1）").arg(result.FFile->errorString()));
    result.FView = QByteArrayView(reinterpret_cast<const char*>(data), size);
  }
  return result;
}

TDictFile TDictFile::FromBytes(const QByteArray& ABytes, const QString& AName) {
  TDictFile result;
  result.FName = AName;
  result.FBytes = ABytes;
  // FView points at this object's own copy of the bytes, not at the caller's array.
  result.FView = QByteArrayView(result.FBytes);
  return result;
}

TDictFile::TDictFile(TDictFile&&) noexcept = default;
TDictFile& TDictFile::operator=(TDictFile&&) noexcept = default;
TDictFile::~TDictFile() = default;

QByteArrayView TDictFile::View(qint64 AOffset, qint64 ALength) const {
  // Written as a subtraction so that AOffset + ALength cannot overflow. With 100 bytes, View(90,
  // 20) fails because 20 > 100 - 90, while View(100, 0) yields an empty view.
  if (AOffset < 0 || ALength < 0 || AOffset > FView.size() || ALength > FView.size() - AOffset)
    Fail(QStringLiteral("文件不完整或已损坏"));
  return FView.sliced(AOffset, ALength);
}

void TDictFile::Fail(const QString& AProblem) const { throw EUserDictError(FName, AProblem); }

quint32 ReadBE32(const char* AData) {
  const auto* p = reinterpret_cast<const uchar*>(AData);
  // Example: bytes 01 02 03 04 give 0x01020304 here and 0x04030201 from ReadLE32.
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
// The first four bytes form the high half.
quint64 ReadBE64(const char* AData) { return (quint64(ReadBE32(AData)) << 32) | ReadBE32(AData + 4); }
quint16 ReadBE16(const char* AData) {
  const auto* p = reinterpret_cast<const uchar*>(AData);
  return quint16((p[0] << 8) | p[1]);
}
quint32 ReadLE32(const char* AData) {
  const auto* p = reinterpret_cast<const uchar*>(AData);
  return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}
quint16 ReadLE16(const char* AData) {
  const auto* p = reinterpret_cast<const uchar*>(AData);
  return quint16((p[1] << 8) | p[0]);
}

namespace {

// One inflate run; AWrite takes each produced piece. AWhole: the data must end the stream
// (otherwise a flushed piece of a longer stream, as a dictzip chunk is, ends with the input).
template <typename TWrite>
qint64 RunInflate(QByteArrayView AData, int AWindowBits, bool AWhole, qint64 AMaxOut, const TDictFile& AFile,
                  TWrite&& AWrite) {
  z_stream zs{};
  if (inflateInit2(&zs, AWindowBits) != Z_OK) AFile.Fail(QStringLiteral("解压缩失败"));
  struct TEnd {
    z_stream* Z;
    ~TEnd() { inflateEnd(Z); }
  } end{&zs};
  const char* next = AData.data();
  qint64 inLeft = AData.size();
  qint64 total = 0;
  char buffer[64 * 1024];
  for (;;) {
    // avail_in is a uInt, so input is handed over at most 1 GiB at a time; whatever inflate leaves
    // unread is offered again on the next pass.
    const uInt take = uInt(std::min<qint64>(inLeft, 1 << 30));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
    zs.avail_in = take;
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    // Z_SYNC_FLUSH makes inflate emit everything it can decode so far, so a flushed piece of a
    // longer stream still yields all its output.
    const int rc = inflate(&zs, Z_SYNC_FLUSH);
    next += take - zs.avail_in;
    inLeft -= take - zs.avail_in;
    const qint64 produced = qint64(sizeof buffer) - zs.avail_out;
    // Checked before adding, so total never passes AMaxOut: with AMaxOut 100 and 90 already
    // produced, a pass giving 11 more fails.
    if (produced > AMaxOut - total) AFile.Fail(QStringLiteral("压缩数据超出应有的长度"));
    total += produced;
    if (produced > 0) AWrite(buffer, produced);
    if (rc == Z_STREAM_END) break;
    // Input counts as finished only when it is all consumed and the output buffer was not filled;
    // a full buffer may mean inflate still has output to give.
    const bool inputDone = inLeft == 0 && zs.avail_out != 0;
    if (rc == Z_OK && !inputDone) continue;
    // Running out of input without a stream end is accepted for a flushed piece but is a failure
    // when a whole stream is required.
    if ((rc == Z_OK || rc == Z_BUF_ERROR) && inputDone) {
      if (AWhole) AFile.Fail(QStringLiteral("压缩数据不完整"));
      break;
    }
    AFile.Fail(QStringLiteral("压缩数据已损坏"));
  }
  return total;
}

}  // namespace

QByteArray Inflate(QByteArrayView AData, int AWindowBits, bool AWhole, qint64 AMaxOut, const TDictFile& AFile) {
  QByteArray out;
  RunInflate(AData, AWindowBits, AWhole, AMaxOut, AFile, [&](const char* APiece, qint64 ALength) {
    out.append(APiece, ALength);
  });
  return out;
}

qint64 GunzipTo(QByteArrayView AData, QIODevice& ATarget, qint64 AMaxOut, const TDictFile& AFile) {
  // Window bits 31 selects gzip framing, and the data must be a whole stream.
  return RunInflate(AData, 31, true, AMaxOut, AFile, [&](const char* APiece, qint64 ALength) {
    if (ATarget.write(APiece, ALength) != ALength) AFile.Fail(QStringLiteral("无法写入临时文件"));
  });
}

QByteArray LzoDecompress(QByteArrayView AData, qint64 AOutSize, const TDictFile& AFile) {
  // lzo_init runs once per process; the static keeps its outcome for every later call.
  static const bool initialised = lzo_init() == LZO_E_OK;
  if (!initialised) AFile.Fail(QStringLiteral("LZO 解压缩库无法启动"));
  // LZO1X cannot expand more than about 256 times; a larger claim is a lie.
  if (AOutSize < 0 || AOutSize > UserDictMaxPiece || AOutSize > AData.size() * 256 + 64)
    AFile.Fail(QStringLiteral("压缩数据的长度不对"));
  QByteArray out(AOutSize, Qt::Uninitialized);
  // outLen carries the buffer size in and the decoded length out; anything but exactly AOutSize is
  // treated as damage.
  lzo_uint outLen = lzo_uint(AOutSize);
  const int rc = lzo1x_decompress_safe(reinterpret_cast<const uchar*>(AData.data()), lzo_uint(AData.size()),
                                       reinterpret_cast<uchar*>(out.data()), &outLen, nullptr);
  if (rc != LZO_E_OK || outLen != lzo_uint(AOutSize)) AFile.Fail(QStringLiteral("压缩数据已损坏"));
  return out;
}
