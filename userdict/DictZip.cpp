/*
 * Reads ranges of a dictzip file, a gzip file whose extra field carries an RA table of compressed
 * chunk sizes. The constructor parses the gzip header, collects the sizes and turns them into
 * FChunkOffsets, one start per chunk plus the end. Read maps an uncompressed range onto chunk
 * indexes and gathers bytes from Chunk. Chunk inflates one chunk as raw deflate and keeps it as
 * the single cached chunk.
 */
#include "DictZip.h"

#include <algorithm>

TDictZip::TDictZip(TDictFile AFile) : FFile(std::move(AFile)) {
  const auto bad = [this] { FFile.Fail(QStringLiteral("不是有效的 dictzip 文件")); };
  const QByteArrayView head = FFile.View(0, 10);
  // The ten-byte gzip header starts with the two magic bytes and compression method 8 (deflate);
  // byte 3 holds the flags.
  if (quint8(head[0]) != 0x1f || quint8(head[1]) != 0x8b || head[2] != 8) bad();
  const quint8 flags = quint8(head[3]);
  if (!(flags & 4)) bad();  // no extra field, so no chunk table
  qint64 pos = 10;
  const qint64 extraLength = ReadLE16(FFile.View(pos, 2).data());
  pos += 2;
  const QByteArrayView extra = FFile.View(pos, extraLength);
  pos += extraLength;
  std::vector<quint16> sizes;
  bool found = false;
  // Each extra-field subfield is a two-byte id, a two-byte little-endian length and the data; the
  // walk stops at the first RA subfield.
  for (qint64 at = 0; at + 4 <= extra.size();) {
    const qint64 length = ReadLE16(extra.data() + at + 2);
    if (length > extra.size() - at - 4) bad();
    if (extra[at] == 'R' && extra[at + 1] == 'A' && length >= 6) {
      const char* ra = extra.data() + at + 4;
      if (ReadLE16(ra) != 1) bad();  // only version 1 exists
      // RA data is a version, the chunk length, the chunk count, then one 16-bit compressed size
      // per chunk, so count chunks need 6 + 2 * count bytes.
      FChunkLength = ReadLE16(ra + 2);
      const qint64 count = ReadLE16(ra + 4);
      if (FChunkLength == 0 || 6 + 2 * count > length) bad();
      for (qint64 i = 0; i < count; ++i) sizes.push_back(ReadLE16(ra + 6 + 2 * i));
      found = true;
      break;
    }
    at += 4 + length;
  }
  if (!found) bad();
  const auto skipString = [&] {
    const QByteArrayView rest = FFile.View(pos, FFile.Size() - pos);
    const qsizetype end = rest.indexOf('\0');
    if (end < 0) bad();
    pos += end + 1;
  };
  if (flags & 8) skipString();   // file name
  if (flags & 16) skipString();  // comment
  if (flags & 2) pos += 2;       // header CRC
  FChunkOffsets.reserve(sizes.size() + 1);
  // Example: data starting at 40 with sizes 100 and 80 gives offsets 40, 140 and 220; the last one
  // is the end and must not pass the file's size.
  FChunkOffsets.push_back(pos);
  for (const quint16 size : sizes) {
    pos += size;
    FChunkOffsets.push_back(pos);
  }
  if (pos > FFile.Size()) bad();
}

const QByteArray& TDictZip::Chunk(qsizetype AIndex) {
  if (AIndex != FCachedIndex) {
    // Cleared first so that if inflating fails, the half-replaced FCached is never served under
    // the old index.
    FCachedIndex = -1;
    const qint64 start = FChunkOffsets[size_t(AIndex)];
    const QByteArrayView packed = FFile.View(start, FChunkOffsets[size_t(AIndex) + 1] - start);
    // Each chunk is a flushed, unfinished piece of raw deflate, capped at one chunk length.
    FCached = Inflate(packed, -15, false, FChunkLength, FFile);
    // Every chunk but the last is full; a short one would shift every later offset.
    const bool last = size_t(AIndex) + 2 == FChunkOffsets.size();
    if (!last && FCached.size() != qsizetype(FChunkLength))
      FFile.Fail(QStringLiteral("dictzip 数据块已损坏"));
    FCachedIndex = AIndex;
  }
  return FCached;
}

QByteArray TDictZip::Read(qint64 AOffset, qint64 ALength) {
  if (AOffset < 0 || ALength < 0 || ALength > UserDictMaxPiece || AOffset > MaxSize() ||
      ALength > MaxSize() - AOffset)
    FFile.Fail(QStringLiteral("词条位置超出了数据文件"));
  QByteArray out;
  out.reserve(ALength);
  qint64 at = AOffset;
  while (out.size() < ALength) {
    // With chunk length 1000, offset 2500 lies in chunk 2 at 500; the MaxSize check keeps every
    // index inside the table.
    const qsizetype index = qsizetype(at / FChunkLength);
    const QByteArray& chunk = Chunk(index);
    const qint64 within = at - qint64(index) * FChunkLength;
    // A short last chunk can leave the range past the real data; this is reported instead of
    // looping forever.
    if (within >= chunk.size()) FFile.Fail(QStringLiteral("词条位置超出了数据文件"));
    const qint64 take = std::min<qint64>(chunk.size() - within, ALength - out.size());
    out.append(chunk.constData() + within, take);
    at += take;
  }
  return out;
}
