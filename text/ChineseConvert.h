#pragma once
// Simplified ↔ traditional conversion with OpenCC's phrase tables. Loading a configuration
// reads several dictionaries, so each one is loaded once, on first use, and kept for the life
// of the process.
//
// Thread-safe: any thread may call ConvertChinese at the same time; each configuration is used
// by one thread at a time. Failures raise EConvertError with OpenCC's message.

#include <QString>
#include <QStringList>

// The configurations offered: s2t, t2s, s2tw, s2hk (files <name>.json of OpenCC's data).
QStringList ChineseConversions();
// AText converted with the configuration AName (one of ChineseConversions()).
QString ConvertChinese(const QString& AName, const QString& AText);
