// Glossaries: any bytes as a text file. Opening accepts or throws EUserDictError; every
// headword it lists is found again by a lookup.
#include "FuzzCheck.h"
#include "Glossary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QByteArray input(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  try {
    TGlossary glossary(TDictFile::FromBytes(input, "f.txt"));
    int visits = 0;
    glossary.ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
      glossary.Entry(AWord, ARef);
      // A headword that is valid UTF-8 round-trips and must be found.
      if (QString::fromUtf8(AWord.toUtf8()) == AWord && !AWord.contains(QChar::ReplacementCharacter))
        FUZZ_CHECK(!glossary.Lookup(AWord).empty());
      return ++visits < 100;
    });
    FUZZ_CHECK(glossary.HeadwordCount() > 0);
  } catch (const EUserDictError& e) {
    FUZZ_CHECK(e.File() == "f.txt");
  }
  return 0;
}
