#pragma once
// Small text helpers of the content server: code values of characters, reading stored HTML
// fields (first paragraph, idiom pinyin, tags removed) and toneless pinyin. Pure functions,
// safe on any thread.

#include <QString>
#include <QStringList>

// Number of Unicode code points of AText.
int CodePointCount(const QString& AText);
// The code value of AText's first character as upper-case hex, at least four digits ("597D").
QString CodeValueOf(const QString& AText);
// The character of a code value: hex digits (4 to 6), optionally after "U+"; a control
// character, a surrogate or a value above U+10FFFF is refused. Empty when refused.
QString CharOfCodeValue(const QString& AText);
// True for a single character that can head an entry (not blank, control or surrogate).
bool IsEntryChar(const QString& AText);
// True when AText is a pinyin syllable typed in letters (a-z, v or ü, any case).
bool IsLatinPinyin(const QString& AText);

// AText with every tag removed; character references stay as they are.
QString StripTags(const QString& AHtml);
// AText with its <a ...> and </a> tags removed, other markup kept.
QString StripLinks(const QString& AHtml);
// The inner HTML of the first <p> element, or empty.
QString FirstParagraph(const QString& AHtml);
// The whole first <p>...</p> element whose text contains AMarker, or empty.
QString ParagraphWith(const QString& AHtml, const QString& AMarker);
// The inner HTML of the first <li> or, without one, the second <p> of an entry body.
QString FirstSense(const QString& AHtml);
// The pinyin after the headword of an idiom or word body (<h2><b>..</b> pinyin</h2>).
QString HeadwordPinyin(const QString& AHtml);
// Tone-marked pinyin as toneless keys: lower case, ü as v, split at blanks.
QStringList TonelessSyllables(const QString& APinyin);
// At most AMax characters of AText, with "…" when cut; never splits a surrogate pair.
QString Shorten(const QString& AText, int AMax);
