// The StarDict .ifo parser: any bytes. It accepts or throws EUserDictError naming the file;
// what it accepts is within the limits the index reader relies on.
#include "FuzzCheck.h"
#include "StarDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const TDictFile file = TDictFile::FromBytes(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)), "f.ifo");
  try {
    const TStarDictInfo info = ParseStarDictIfo(file);
    FUZZ_CHECK(info.IdxOffsetBits == 32 || info.IdxOffsetBits == 64);
    FUZZ_CHECK(info.WordCount >= 0 && info.WordCount <= 0x7fffffff);
    FUZZ_CHECK(info.IdxFileSize >= 0);
  } catch (const EUserDictError& e) {
    FUZZ_CHECK(e.File() == "f.ifo");
  }
  return 0;
}
