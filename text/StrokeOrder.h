#pragma once
// The stroke-order block of character pages (local and server): hanzi-writer draws the
// character stroke by stroke from data carried in the page itself, so nothing is fetched
// but the library, which comes from the same place as the stylesheet.
//
// Plain text functions without state, safe on any thread.

#include <QString>
#include <QVariant>

// Relative path of the library below the Data folder.
inline constexpr char16_t kStrokeScriptPath[] = u"js/hanzi-writer.min.js";

// The block for AChar with its hanzi-writer JSON AData, loading the library from AScriptSrc
// (an address, escaped here). Empty when AData is empty: a character without data shows
// nothing extra. The block stays hidden until the library has loaded and drawn it, and it
// floats right of the explanation it precedes.
QString StrokeOrderBlock(const QString& AChar, const QString& AData, const QString& AScriptSrc);

// The hanzi-writer JSON of a stored ziStrokes value: the JSON deflated as qCompress writes it
// (a BLOB), or plain text as older dictionaries kept it. Empty for NULL or damaged data.
QString StrokeJson(const QVariant& AStored);
