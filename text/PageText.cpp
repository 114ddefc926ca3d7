/*
 * Escapes values for element text, attribute values and script strings inside attributes, and
 * fills %s markers in HTML pieces. EscapeJsStringAttr applies script escaping first and attribute
 * escaping second. ScriptLink3 feeds the three escapings of one value to FormatPiece in marker
 * order.
 */
#include "PageText.h"

QString EscapeHtmlText(const QString& AValue) {
  QString out;
  // Reserves one extra character per eight input characters as headroom for references.
  out.reserve(AValue.size() + AValue.size() / 8);
  for (const QChar c : AValue) {
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

QString EscapeHtmlAttr(const QString& AValue) { return EscapeHtmlText(AValue); }

QString EscapeJsStringAttr(const QString& AValue) {
  QString js;
  js.reserve(AValue.size() + 8);
  for (const QChar c : AValue) {
    switch (c.unicode()) {
      case u'\\': js += QLatin1String("\\\\"); break;
      case u'\'': js += QLatin1String("\\'"); break;
      case u'\n': js += QLatin1String("\\n"); break;
      case u'\r': js += QLatin1String("\\r"); break;
      default: js += c;
    }
  }
  // The order matters because the browser decodes the attribute before the script parses it: O'k
  // becomes O\'k and then O\&#39;k.
  return EscapeHtmlAttr(js);
}

QString FormatPiece(const QString& APiece, std::initializer_list<QString> AValues) {
  static const QString marker = QStringLiteral("%s");
  QString out;
  out.reserve(APiece.size() + 32);
  auto value = AValues.begin();
  qsizetype from = 0;
  // The search resumes in APiece after the previous marker, so inserted values are never scanned.
  // Values beyond the last marker are ignored.
  for (qsizetype at = APiece.indexOf(marker); at >= 0; at = APiece.indexOf(marker, from)) {
    out += QStringView(APiece).mid(from, at - from);
    if (value != AValues.end()) out += *value++;
    from = at + marker.size();
  }
  out += QStringView(APiece).mid(from);
  return out;
}

QString ScriptLink3(const QString& APiece, const QString& AValue) {
  return FormatPiece(APiece,
                     {EscapeHtmlAttr(AValue), EscapeJsStringAttr(AValue), EscapeHtmlText(AValue)});
}
