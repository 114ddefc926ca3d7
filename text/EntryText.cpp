/*
 * Turns stored entry HTML into plain text with regular expressions and builds the vocabulary-book
 * link. EntryReading and EntryFirstSense pick a fragment according to the entry kind and then
 * flatten it with HtmlToPlainText. FillShengciLink finds the link slot and replaces it with
 * AddShengciLink, passing the reading that EntryReading takes from the same HTML; the escaping
 * comes from PageText.
 */
#include "EntryText.h"

#include <QRegularExpression>

#include "PageText.h"

namespace {

// Returns the first capture group of the first match, or an empty string when nothing matches.
QString Capture(const QString& AHtml, const QRegularExpression& APattern) {
  const QRegularExpressionMatch m = APattern.match(AHtml);
  return m.hasMatch() ? m.captured(1) : QString();
}

const QRegularExpression& HeadingReading() {
  // Matches the bold title inside the h2 heading and lazily captures everything after it up to
  // </h2>. [\s\S] lets the capture span line breaks.
  static const QRegularExpression re(QStringLiteral("<h2[^>]*>\\s*<b>[^<]*</b>([\\s\\S]*?)</h2>"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

}  // namespace

QString HtmlToPlainText(const QString& AHtml) {
  static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
  constexpr QChar kBreak = u'\x01';  // a <br> until the white space is tidied
  QString text = AHtml;
  // Any \x01 already in the input becomes a space, so that only real <br> tags turn into line
  // breaks at the split.
  text.replace(u'\x01', u' ');
  text.replace(breaks, QString(kBreak));
  text.remove(tags);
  // Numeric references first; &amp; last, so "&amp;lt;" stays "&lt;".
  QString decoded;
  qsizetype from = 0;
  for (auto it = numeric.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    bool ok = false;
    // The base is 16 when the x is present, otherwise 10: "&#65;" gives 65, which is 'A'. A
    // decimal reference with hex letters, such as "&#1F;", fails to parse and is kept as typed.
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    decoded += QStringView(text).mid(from, m.capturedStart() - from);
    // Zero, values above the last Unicode code point, and failed parses are copied through
    // verbatim.
    if (ok && code > 0 && code <= 0x10FFFF) {
      const char32_t c = code;
      decoded += QString::fromUcs4(&c, 1);
    } else {
      decoded += m.captured(0);
    }
    from = m.capturedEnd();
  }
  decoded += QStringView(text).mid(from);
  decoded.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
      .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  QStringList lines = decoded.split(kBreak);
  // simplified collapses runs of white space inside each line. The final trimmed drops blank lines
  // at either end but keeps blank lines in the middle.
  for (QString& line : lines) line = line.simplified();
  return lines.join(u'\n').trimmed();
}

QString EntryReading(int AKind, const QString& AHtml) {
  static const QRegularExpression firstParagraph(QStringLiteral("<p[^>]*>([\\s\\S]*?)</p>"),
                                                 QRegularExpression::CaseInsensitiveOption);
  // Characters and unknown kinds have no reading, so they return empty.
  if (AKind != kEntryCi && AKind != kEntryChengyu) return QString();
  QString reading = Capture(AHtml, HeadingReading());
  // A word without a heading falls back to its first paragraph. An idiom without a heading reading
  // stays empty.
  if (reading.isEmpty() && AKind == kEntryCi) reading = Capture(AHtml, firstParagraph);
  return HtmlToPlainText(reading);
}

QString EntryFirstSense(int AKind, const QString& AHtml) {
  switch (AKind) {
    case kEntryZi: {
      // "<b>英文</b>（hǎo）：good; appropriate; ..." — senses are separated by semicolons.
      static const QRegularExpression english(QStringLiteral("<b>英文</b>[^：]*：([\\s\\S]*?)</p>"));
      const QString senses = HtmlToPlainText(Capture(AHtml, english));
      // Keeps the text before the first semicolon: "good; appropriate" gives "good".
      return senses.section(u';', 0, 0).trimmed();
    }
    case kEntryCi: {
      // Skips the first paragraph, which holds the reading, and captures the second.
      static const QRegularExpression second(
          QStringLiteral("<p[^>]*>[\\s\\S]*?</p>\\s*<p[^>]*>([\\s\\S]*?)</p>"),
          QRegularExpression::CaseInsensitiveOption);
      return HtmlToPlainText(Capture(AHtml, second));
    }
    case kEntryChengyu: {
      static const QRegularExpression afterHeading(QStringLiteral("</h2>\\s*<p[^>]*>([\\s\\S]*?)</p>"),
                                                   QRegularExpression::CaseInsensitiveOption);
      static const QRegularExpression anyParagraph(QStringLiteral("<p[^>]*>([\\s\\S]*?)</p>"),
                                                   QRegularExpression::CaseInsensitiveOption);
      // Prefers the paragraph right after the heading, and otherwise takes the first paragraph
      // anywhere in the HTML.
      QString sense = Capture(AHtml, afterHeading);
      if (sense.isEmpty()) sense = Capture(AHtml, anyParagraph);
      return HtmlToPlainText(sense);
    }
    default:
      return QString();
  }
}

QString AddShengciLink(const QString& AID, const QString& ATitle, const QString& APinyin, int AKind) {
  // Every text value goes through EscapeJsStringAttr because it lands in a single-quoted script
  // string inside onclick. The kind is a plain number, and the title attribute only needs HTML
  // escaping.
  return QStringLiteral("<a href=\"javascript:void(0);\" onclick=\"window.external.DoAddShengci('") +
         EscapeJsStringAttr(AID) + QStringLiteral("','") + EscapeJsStringAttr(ATitle) + QStringLiteral("','") +
         EscapeJsStringAttr(APinyin) + QStringLiteral("','") + QString::number(AKind) +
         QStringLiteral("')\" title=\"") + EscapeHtmlAttr(ATitle) +
         QStringLiteral("\" class=\"bwladd\">加入生词本</a>");
}

QString FillShengciLink(const QString& AHtml, const QString& AID, const QString& ATitle, int AKind) {
  const QString slot = QString::fromUtf16(kShengciLinkSlot);
  // Only the first slot is replaced.
  const qsizetype at = AHtml.indexOf(slot);
  if (at < 0) return AHtml;
  QString html = AHtml;
  // The reading is taken from the unmodified AHtml, whose heading or first paragraph holds it.
  return html.replace(at, slot.size(), AddShengciLink(AID, ATitle, EntryReading(AKind, AHtml), AKind));
}
