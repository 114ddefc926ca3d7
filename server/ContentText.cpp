/*
 * Pure text helpers for the content pages: they count and convert code points, check single entry
 * characters and typed pinyin, and pull pieces out of stored HTML bodies by plain string search.
 * The HTML readers share Element, which looks only for literal "<tag>" and "</tag>" and does not
 * read attributes or track nesting. CodePointCount and IsEntryChar pair surrogates so that one
 * astral character counts once. Shorten and TonelessSyllables work on single UTF-16 units.
 */
#include "ContentText.h"

#include <optional>

int CodePointCount(const QString& AText) {
  int n = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    // A high surrogate followed by a low one is a single code point, so the loop skips the second
    // half. A lone surrogate still counts as one. "好𠀀" has 3 units and gives 2.
    if (AText.at(i).isHighSurrogate() && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

QString CodeValueOf(const QString& AText) {
  if (AText.isEmpty()) return QString();
  // Two UTF-16 units are enough for one surrogate pair. "好" gives 0x597D, which becomes "597D".
  // "a" gives 0x61, which is padded to "0061".
  const QList<uint> ucs = AText.left(2).toUcs4();
  return QString::number(ucs.value(0), 16).toUpper().rightJustified(4, u'0');
}

QString CharOfCodeValue(const QString& AText) {
  QString hex = AText.trimmed();
  if (hex.startsWith(QStringLiteral("U+"), Qt::CaseInsensitive)) hex = hex.mid(2);
  // After the optional prefix only 4 to 6 digits are accepted, so "41" is refused while "0041"
  // gives "A".
  if (hex.size() < 4 || hex.size() > 6) return QString();
  // Every character must be an ASCII hex digit, so signs, blanks or other letters inside are
  // refused before the conversion.
  for (const QChar c : hex)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return QString();
  bool ok = false;
  const uint cp = hex.toUInt(&ok, 16);
  if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return QString();
  const char32_t value = cp;
  const QString ch = QString::fromUcs4(&value, 1);
  // A valid value still has to pass IsEntryChar, so "0009" (a tab) gives an empty string.
  return IsEntryChar(ch) ? ch : QString();
}

bool IsEntryChar(const QString& AText) {
  if (CodePointCount(AText) != 1) return false;
  const uint cp = AText.toUcs4().value(0);
  // Rejects C0 controls, DEL with the C1 range 0x7F–0x9F, and lone surrogate halves before the
  // category check.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  const QChar::Category cat = QChar::category(cp);
  return cat != QChar::Separator_Space && cat != QChar::Separator_Line &&
         cat != QChar::Separator_Paragraph && cat != QChar::Other_Control &&
         cat != QChar::Other_Format && cat != QChar::Other_NotAssigned;
}

bool IsLatinPinyin(const QString& AText) {
  // The length limit counts UTF-16 units. 'v' passes as an ordinary a–z letter, and 'ü' is allowed
  // explicitly.
  if (AText.isEmpty() || AText.size() > 8) return false;
  for (const QChar c : AText) {
    const QChar l = c.toLower();
    if (!((l >= u'a' && l <= u'z') || l == u'ü')) return false;
  }
  return true;
}

QString StripTags(const QString& AHtml) {
  QString out;
  out.reserve(AHtml.size());
  bool inTag = false;
  for (const QChar c : AHtml) {
    // A '<' always opens a tag, even inside one. A '>' outside a tag is kept as text, and an
    // unclosed '<' drops everything after it. "a<b>c" gives "ac".
    if (c == u'<') inTag = true;
    else if (c == u'>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}

QString StripLinks(const QString& AHtml) {
  QString out;
  out.reserve(AHtml.size());
  qsizetype i = 0;
  while (i < AHtml.size()) {
    // The match ignores case. The "<a " form needs the space, so "<abbr>" is kept.
    const bool open = AHtml.mid(i, 3).compare(QStringLiteral("<a "), Qt::CaseInsensitive) == 0;
    const bool close = AHtml.mid(i, 4).compare(QStringLiteral("</a>"), Qt::CaseInsensitive) == 0;
    if (open || close) {
      const qsizetype end = AHtml.indexOf(u'>', i);
      // When a link tag has no closing '>', the rest of the text is dropped.
      if (end < 0) break;
      i = end + 1;
      continue;
    }
    out += AHtml.at(i++);
  }
  return out;
}

namespace {

// The inner HTML of the ANth (from 0) <ATag> element; nothing when there are fewer.
std::optional<QString> Element(const QString& AHtml, const QString& ATag, int AN) {
  // Matching is literal, so "<p class=x>" is never found.
  const QString open = u'<' + ATag + u'>';
  const QString close = QStringLiteral("</") + ATag + u'>';
  qsizetype from = 0;
  for (int n = 0;; ++n) {
    const qsizetype start = AHtml.indexOf(open, from);
    if (start < 0) return std::nullopt;
    // The first close tag after the open one ends the element, so a nested element of the same tag
    // cuts the outer one short.
    const qsizetype end = AHtml.indexOf(close, start + open.size());
    if (end < 0) return std::nullopt;
    if (n == AN) return AHtml.mid(start + open.size(), end - start - open.size());
    from = end + close.size();
  }
}

}  // namespace

QString FirstParagraph(const QString& AHtml) {
  return Element(AHtml, QStringLiteral("p"), 0).value_or(QString());
}

QString ParagraphWith(const QString& AHtml, const QString& AMarker) {
  for (int n = 0;; ++n) {
    const std::optional<QString> p = Element(AHtml, QStringLiteral("p"), n);
    if (!p) return QString();
    // The marker is matched against the text with its tags removed, so markup inside the marker
    // does not hide it. The returned paragraph keeps its markup.
    if (StripTags(*p).contains(AMarker)) return QStringLiteral("<p>") + *p + QStringLiteral("</p>");
  }
}

QString FirstSense(const QString& AHtml) {
  if (const auto li = Element(AHtml, QStringLiteral("li"), 0)) return *li;
  // Word bodies without numbered senses: the headword line, then the sense paragraph.
  const int n = AHtml.contains(QStringLiteral("<h2>")) ? 0 : 1;
  return Element(AHtml, QStringLiteral("p"), n).value_or(QString());
}

QString HeadwordPinyin(const QString& AHtml) {
  const qsizetype h2 = AHtml.indexOf(QStringLiteral("<h2>"));
  if (h2 < 0) return QString();
  const qsizetype b = AHtml.indexOf(QStringLiteral("</b>"), h2);
  const qsizetype end = AHtml.indexOf(QStringLiteral("</h2>"), h2);
  // The pinyin is whatever follows the first </b> inside the h2. If either tag is missing, or the
  // </b> lies past </h2>, the result is empty. For "<h2><b>一心</b> yī xīn</h2>" the result is "yī
  // xīn".
  if (b < 0 || end < 0 || b > end) return QString();
  return StripTags(AHtml.mid(b + 4, end - b - 4)).trimmed();
}

QStringList TonelessSyllables(const QString& APinyin) {
  static const struct {
    char16_t From;
    char16_t To;
  } kMap[] = {
      {u'ā', u'a'}, {u'á', u'a'}, {u'ǎ', u'a'}, {u'à', u'a'}, {u'ē', u'e'}, {u'é', u'e'},
      {u'ě', u'e'}, {u'è', u'e'}, {u'ê', u'e'}, {u'ī', u'i'}, {u'í', u'i'}, {u'ǐ', u'i'},
      {u'ì', u'i'}, {u'ō', u'o'}, {u'ó', u'o'}, {u'ǒ', u'o'}, {u'ò', u'o'}, {u'ū', u'u'},
      {u'ú', u'u'}, {u'ǔ', u'u'}, {u'ù', u'u'}, {u'ǖ', u'v'}, {u'ǘ', u'v'}, {u'ǚ', u'v'},
      {u'ǜ', u'v'}, {u'ü', u'v'}, {u'ń', u'n'}, {u'ň', u'n'}, {u'ǹ', u'n'}, {u'ḿ', u'm'},
  };
  // The text is lowered first so that capital tone letters also match the lower-case table.
  QString plain = APinyin.toLower();
  for (QChar& c : plain) {
    for (const auto& m : kMap)
      if (c.unicode() == m.From) {
        c = QChar(m.To);
        break;
      }
    // Whatever is left that is not an ASCII letter becomes a blank split point. "Xī'ān" becomes
    // "xi an", which gives ["xi", "an"].
    if (!(c.isLetter() && c.unicode() < 128)) c = u' ';
  }
  return plain.split(u' ', Qt::SkipEmptyParts);
}

QString Shorten(const QString& AText, int AMax) {
  if (AText.size() <= AMax) return AText;
  qsizetype n = AMax;
  // AMax counts UTF-16 units. On "ab𠀀c" with AMax 3, unit 2 is a high surrogate, so the result is
  // "ab…".
  if (n > 0 && AText.at(n - 1).isHighSurrogate()) --n;
  return AText.left(n) + QStringLiteral("…");
}
