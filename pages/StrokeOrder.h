#pragma once
// The stroke-order block of character pages (local and server): hanzi-writer draws the
// character stroke by stroke from data carried in the page itself, so nothing is fetched
// but the library, which comes from the same place as the stylesheet.
//
// Plain text functions without state, safe on any thread.

#include <QString>

// Relative path of the library below the Data folder.
inline constexpr char16_t kStrokeScriptPath[] = u"js/hanzi-writer.min.js";

// The block for AChar with its hanzi-writer JSON AData, loading the library from AScriptSrc
// (an address, escaped here). Empty when AData is empty: a character without data shows
// nothing extra. The block stays hidden until the library has loaded and drawn it, and it
// floats right of the explanation it precedes.
QString StrokeOrderBlock(const QString& AChar, const QString& AData, const QString& AScriptSrc);
