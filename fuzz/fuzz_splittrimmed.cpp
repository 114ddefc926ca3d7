// SplitTrimmed: any text at any separator. Pieces are trimmed, and there is one more piece than
// separators at most.
#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include "FileFun.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzedDataProvider data(AData, ASize);
  const QString separator = QString::fromUtf8(data.ConsumeRandomLengthString(4));
  const QString text = QString::fromUtf8(data.ConsumeRemainingBytesAsString());
  QStringList pieces{QStringLiteral("stale")};
  SplitTrimmed(text, separator, pieces);
  if (text.isEmpty()) FUZZ_CHECK(pieces.isEmpty());
  for (const QString& piece : pieces) {
    FUZZ_CHECK(piece.isEmpty() || (piece.front().unicode() > 32 && piece.back().unicode() > 32));
  }
  if (!separator.isEmpty()) FUZZ_CHECK(pieces.size() <= text.count(separator) + 1);
  return 0;
}
