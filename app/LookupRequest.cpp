/*
 * Turns command-line arguments into a lookup request, cleans lookup text so that it fits on one
 * line, and reads the selection text the platform offers.
 */
#include "LookupRequest.h"

#include <QClipboard>
#include <QGuiApplication>

TLookupRequest ParseLookupArguments(const QStringList& AArgs) {
  static const QString lookup = QStringLiteral("--lookup");
  TLookupRequest request;
  // Later options win: for "--lookup a --selection" the result is a selection request. A trailing
  // --lookup gives an empty text.
  for (qsizetype i = 0; i < AArgs.size(); ++i) {
    const QString& arg = AArgs.at(i);
    if (arg == QStringLiteral("--selection")) {
      request = {TLookupRequest::kSelection, QString()};
    } else if (arg == lookup) {
      // ++i consumes the value, so a value such as "--selection" is taken as text and not as an
      // option.
      request = {TLookupRequest::kText, i + 1 < AArgs.size() ? AArgs.at(++i) : QString()};
    } else if (arg.startsWith(lookup + u'=')) {
      request = {TLookupRequest::kText, arg.mid(lookup.size() + 1)};
    }
  }
  return request;
}

QString LookupTextOf(const QString& ARaw) {
  QString text = ARaw;
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = u' ';
  text = text.simplified();
  // The text is cut at kLongestLookup code units. When the last kept unit is a high surrogate it
  // is dropped too, so no half of a surrogate pair remains.
  if (text.size() > kLongestLookup) {
    qsizetype end = kLongestLookup;
    if (text.at(end - 1).isHighSurrogate()) --end;
    text = text.left(end).trimmed();
  }
  return text;
}

QString PrimarySelectionText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return QString();
  // Where the platform has no selection, the clipboard text is used instead.
  return clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
}
