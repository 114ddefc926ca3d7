// The three escaping functions: any text. The result carries none of the characters that end
// an element text, an attribute or a script string, and reading it back gives the text again.
#include <QString>

#include "FuzzCheck.h"
#include "UPageCommon.h"

namespace {

// What a browser makes of the five character references the escaping writes.
QString DecodeReferences(const QString& AText) {
  QString out = AText;
  out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  out.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return out;
}

bool HasMarkup(const QString& AText) {
  for (const QChar c : AText)
    if (c == u'<' || c == u'>' || c == u'"' || c == u'\'') return true;
  return false;
}

// A JavaScript single-quoted string body back to its value; false when it would end early.
bool ReadJsString(const QString& ABody, QString& AValue) {
  AValue.clear();
  for (qsizetype i = 0; i < ABody.size(); ++i) {
    const QChar c = ABody[i];
    if (c == u'\'' || c == u'\n' || c == u'\r') return false;
    if (c != u'\\') {
      AValue += c;
      continue;
    }
    if (++i >= ABody.size()) return false;
    switch (ABody[i].unicode()) {
      case u'n': AValue += u'\n'; break;
      case u'r': AValue += u'\r'; break;
      default: AValue += ABody[i];
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(AData),
                                          static_cast<qsizetype>(ASize / 2));
  const QString html = EscapeHtmlText(text);
  FUZZ_CHECK(!HasMarkup(html));
  FUZZ_CHECK(DecodeReferences(html) == text);
  const QString attr = EscapeHtmlAttr(text);
  FUZZ_CHECK(!HasMarkup(attr));
  FUZZ_CHECK(DecodeReferences(attr) == text);
  const QString js = EscapeJsStringAttr(text);
  FUZZ_CHECK(!HasMarkup(js));
  QString back;
  FUZZ_CHECK(ReadJsString(DecodeReferences(js), back));
  FUZZ_CHECK(back == text);
  return 0;
}
