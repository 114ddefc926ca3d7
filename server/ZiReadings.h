#pragma once
// Readings of characters and words as the dictionary writes them (tone marks), for the pages
// that show pinyin: the reading list of a character's basic explanation, the pinyin line of a
// word's, the tone of a syllable. Safe on any thread (the database is per thread).

#include <QString>
#include <QStringList>

class TContentDb;

// True for a code point of the Han script (what gets a reading or a stroke count).
bool IsHanCodePoint(char32_t ACodePoint);
// The tone-marked readings of AChar, its main reading first; empty when the dictionary lacks it.
QStringList ZiReadings(TContentDb& ADb, const QString& AChar);
// Tone-marked readings of a 拼音 paragraph of stored HTML ("hǎo　hào" → hǎo, hào).
QStringList ReadingsOfJiben(const QString& AJiben);
// The tone of a tone-marked syllable: 1 to 4, 0 for the neutral tone.
int ToneOf(const QString& ASyllable);
// A tone-marked syllable without its mark, ü kept ("lǜ" → "lü").
QString PlainSyllable(const QString& ASyllable);
