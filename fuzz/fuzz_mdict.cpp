// MDict: any bytes as an .mdx (header, key-block table and key blocks, record blocks). Opening
// accepts or throws EUserDictError naming the file; so does every lookup and walk after it.
#include "FuzzCheck.h"
#include "MDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QByteArray input(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  try {
    TMDict dict(TDictFile::FromBytes(input, "f.mdx"), std::nullopt);
    int visits = 0;
    dict.ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
      dict.Entry(AWord, ARef);
      if (visits < 3) dict.Lookup(AWord);
      return ++visits < 50;
    });
    dict.Lookup(QStringLiteral("a"));
  } catch (const EUserDictError& e) {
    FUZZ_CHECK(e.File() == "f.mdx");
  }
  return 0;
}
