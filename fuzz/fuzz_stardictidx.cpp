// The StarDict index, synonyms and articles: the input is split into an .idx, a .syn and a
// .dict (the first two bytes choose 32/64-bit offsets and a sametypesequence), then looked up
// and walked. Opening accepts or throws EUserDictError; so does every read after it.
#include "FuzzCheck.h"
#include "StarDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 6) return 0;
  const QByteArray input(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  const bool wide = AData[0] & 1;
  static const char* const sequences[] = {"", "m", "h", "tm", "x", "Wm", "g", "mt"};
  const QByteArray sequence = sequences[AData[1] % 8];
  // Two split points, from bytes 2..5, cut the rest into the three files.
  const QByteArray rest = input.mid(6);
  const qsizetype cut1 = rest.isEmpty() ? 0 : (quint8(AData[2]) << 8 | quint8(AData[3])) % (rest.size() + 1);
  const qsizetype cut2 = cut1 + (rest.size() - cut1 == 0 ? 0 : (quint8(AData[4]) << 8 | quint8(AData[5])) % (rest.size() - cut1 + 1));
  const QByteArray idx = rest.left(cut1), syn = rest.mid(cut1, cut2 - cut1), dict = rest.mid(cut2);
  qint64 words = 0;
  for (qsizetype at = 0; (at = idx.indexOf('\0', at)) >= 0; at += 1 + (wide ? 12 : 8)) ++words;
  QByteArray ifo = "StarDict's dict ifo file\nversion=" + QByteArray(wide ? "3.0.0" : "2.4.2") +
                   "\nbookname=fuzz\nwordcount=" + QByteArray::number(words) + "\nidxfilesize=" +
                   QByteArray::number(idx.size()) + "\n";
  if (wide) ifo += "idxoffsetbits=64\n";
  if (!sequence.isEmpty()) ifo += "sametypesequence=" + sequence + "\n";
  TStarDictFiles files{TDictFile::FromBytes(ifo, "f.ifo"), TDictFile::FromBytes(idx, "f.idx"), {}, {}, {}};
  if (!syn.isEmpty()) files.Syn.emplace(TDictFile::FromBytes(syn, "f.syn"));
  files.Dict.emplace(TDictFile::FromBytes(dict, "f.dict"));
  try {
    TStarDict star(std::move(files));
    FUZZ_CHECK(star.HeadwordCount() == words);
    int visits = 0;
    star.ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
      try {
        star.Entry(AWord, ARef);
        star.Lookup(AWord);
      } catch (const EUserDictError& e) {
        FUZZ_CHECK(e.File() == "f.dict" || e.File() == "f.idx");
      }
      return ++visits < 50;
    });
    for (const char* word : {"a", "", "好"}) star.Lookup(QString::fromUtf8(word));
  } catch (const EUserDictError& e) {
    FUZZ_CHECK(e.File().startsWith("f."));
  }
  return 0;
}
