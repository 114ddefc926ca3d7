/*
 * Converts dictionary text between bytes and QString in four encodings. UTF-8 and UTF-16LE go
 * through Qt's stateless converters; GB18030 and Big5 go through iconv, with UTF-8 on the other
 * side.
 */
#include "TextCodec.h"

#include <errno.h>
#include <iconv.h>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* IconvName(TDictEncoding AEncoding) { return AEncoding == TDictEncoding::Big5 ? "BIG5" : "GB18030"; }

// One iconv conversion; an unconvertible byte is skipped and AReplacement written instead.
QByteArray Iconv(QByteArrayView ABytes, const char* AFrom, const char* ATo, QByteArrayView AReplacement) {
  iconv_t cd = iconv_open(ATo, AFrom);
  if (cd == iconv_t(-1)) return {};
  QByteArray out;
  out.reserve(ABytes.size() * 2);
  char* in = const_cast<char*>(ABytes.data());
  size_t inLeft = size_t(ABytes.size());
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, qsizetype(sizeof buffer - outLeft));
    if (rc == size_t(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (cut short): skip one byte.
      out.append(AReplacement);
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

// Matching ignores case and surrounding spaces. An empty name means UTF-8, GBK and GB2312 are read
// as GB18030, and UTF-16 as little-endian. Any other name returns false and leaves AResult alone.
bool DictEncodingFromName(const QString& AName, TDictEncoding& AResult) {
  const QString name = AName.trimmed().toUpper();
  if (name.isEmpty() || name == QLatin1String("UTF-8") || name == QLatin1String("UTF8")) AResult = TDictEncoding::Utf8;
  else if (name == QLatin1String("UTF-16") || name == QLatin1String("UTF-16LE")) AResult = TDictEncoding::Utf16Le;
  else if (name == QLatin1String("GBK") || name == QLatin1String("GB2312") || name == QLatin1String("GB18030"))
    AResult = TDictEncoding::Gb18030;
  else if (name == QLatin1String("BIG5") || name == QLatin1String("BIG-5")) AResult = TDictEncoding::Big5;
  else return false;
  return true;
}

// Bytes per code unit: 2 for UTF-16LE, 1 for the byte-oriented encodings.
int DictEncodingUnit(TDictEncoding AEncoding) { return AEncoding == TDictEncoding::Utf16Le ? 2 : 1; }

QString DecodeDictText(QByteArrayView ABytes, TDictEncoding AEncoding) {
  switch (AEncoding) {
    case TDictEncoding::Utf8:
      return QString::fromUtf8(ABytes);
    case TDictEncoding::Utf16Le: {
      // Stateless: each call starts fresh and carries nothing over from an earlier call.
      QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
      return decoder.decode(ABytes);
    }
    default:
      // Bytes iconv cannot convert become a replacement sequence instead of ending the decode.
      return QString::fromUtf8(Iconv(ABytes, IconvName(AEncoding), "UTF-8", "\xEF\xBF\xBD"));
  }
}

QByteArray EncodeDictText(const QString& AText, TDictEncoding AEncoding) {
  switch (AEncoding) {
    case TDictEncoding::Utf8:
      return AText.toUtf8();
    case TDictEncoding::Utf16Le: {
      QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
      return encoder.encode(AText);
    }
    default:
      return Iconv(AText.toUtf8(), "UTF-8", IconvName(AEncoding), "");
  }
}
