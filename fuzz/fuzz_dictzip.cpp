// dictzip random access: any bytes as a .dict.dz. Opening accepts or throws EUserDictError;
// reads of ranges inside the allowed size return exactly that many bytes or throw.
#include "DictZip.h"
#include "FuzzCheck.h"
#include "UserDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QByteArray input(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  try {
    TDictZip zip(TDictFile::FromBytes(input, "f.dict.dz"));
    const qint64 size = zip.MaxSize();
    for (const qint64 offset : {qint64(0), size / 3, size / 2, size - 1}) {
      for (const qint64 length : {qint64(1), qint64(100), size - offset}) {
        if (offset < 0 || length < 0 || offset + length > size || length > 1 << 20) continue;
        try {
          FUZZ_CHECK(zip.Read(offset, length).size() == length);
        } catch (const EUserDictError& e) {
          FUZZ_CHECK(e.File() == "f.dict.dz");
        }
      }
    }
  } catch (const EUserDictError& e) {
    FUZZ_CHECK(e.File() == "f.dict.dz");
  }
  return 0;
}
