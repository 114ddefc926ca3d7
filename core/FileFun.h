#pragma once
// Text helpers. Free functions without state; callable from any thread.

#include <QString>
#include <QStringList>

// Fills `AList` (cleared first) with the pieces of `AText` between occurrences of
// `ASeparator` (case-sensitive, may be longer than one character), each trimmed of
// characters up to U+0020. Empty pieces between separators or before a leading separator
// are kept; the piece after the last separator is kept only when it is not empty before
// trimming. An empty text gives an empty list; an empty separator never matches.
void SplitTrimmed(const QString& AText, const QString& ASeparator, QStringList& AList);

// `AText` without leading and trailing characters up to U+0020 (blanks and controls).
QString TrimControls(const QString& AText);
