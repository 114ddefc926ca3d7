// IsNewerVersion: any two version texts. A version is never newer than itself, of two versions
// at most one is newer, and texts with different numbers of pieces or that are no versions never
// count as newer.
#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include "FileFun.h"
#include "FuzzCheck.h"
#include "SystemCtrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzedDataProvider data(AData, ASize);
  const QString current = QString::fromUtf8(data.ConsumeRandomLengthString(64));
  const QString candidate = QString::fromUtf8(data.ConsumeRemainingBytesAsString());
  const bool newer = IsNewerVersion(current, candidate);
  FUZZ_CHECK(!IsNewerVersion(current, current));
  QStringList a;
  QStringList b;
  SplitTrimmed(current, QStringLiteral("."), a);
  SplitTrimmed(candidate, QStringLiteral("."), b);
  if (a.size() != b.size()) FUZZ_CHECK(!newer);
  // Never both ways; a text that is no version is never newer, nor older.
  if (newer) FUZZ_CHECK(!IsNewerVersion(candidate, current));
  QList<quint64> numbers;
  if (!ReadVersionNumbers(candidate, numbers) || !ReadVersionNumbers(current, numbers)) FUZZ_CHECK(!newer);
  FUZZ_CHECK(IsSameVersion(current, current) == ReadVersionNumbers(current, numbers));
  if (IsSameVersion(current, candidate)) FUZZ_CHECK(!newer);
  return 0;
}
