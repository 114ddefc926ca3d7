#pragma once
// Random access into a dictzip file (.dict.dz): a gzip file whose header lists the sizes of
// independently compressed chunks, so a range is read by inflating only the chunks it
// touches. The last chunk read is kept for the next read, which is usually nearby.
//
// Ownership: borrows nothing; owns its file. One thread at a time.

#include <QByteArray>
#include <vector>

#include "DictFile.h"

class TDictZip {
 public:
  // Reads and checks the header. Throws EUserDictError naming the file when it is not a
  // dictzip file or its chunk table does not fit the file.
  explicit TDictZip(TDictFile AFile);

  // The uncompressed length the chunk table allows for (chunk length times chunk count).
  qint64 MaxSize() const { return qint64(FChunkLength) * qint64(FChunkOffsets.size() - 1); }
  // ALength uncompressed bytes at AOffset. Throws EUserDictError when they lie beyond the
  // data or a chunk is damaged.
  QByteArray Read(qint64 AOffset, qint64 ALength);
  const TDictFile& File() const { return FFile; }

 private:
  const QByteArray& Chunk(qsizetype AIndex);
  TDictFile FFile;
  quint32 FChunkLength = 0;
  std::vector<qint64> FChunkOffsets;  // start of every chunk in the file, then the end
  qsizetype FCachedIndex = -1;
  QByteArray FCached;
};
