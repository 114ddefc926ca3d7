/*
 * Turns the dictionary's tone-marked pinyin into reading lists, tone numbers and unmarked
 * syllables. ZiReadings looks a character up in the content database and parses the 拼音 paragraph
 * of its stored explanation through ReadingsOfJiben. ToneOf and PlainSyllable both work from the
 * same vowel tables.
 */
#include "ZiReadings.h"

#include <QRegularExpression>

#include "ContentDb.h"
#include "ContentText.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Vowels with a tone mark, tone by tone.
const QString kMarked[4] = {u"āēīōūǖĀĒĪŌŪǕ"_s, u"áéíóúǘÁÉÍÓÚǗ"_s, u"ǎěǐǒǔǚǍĚǏǑǓǙ"_s, u"àèìòùǜÀÈÌÒÙǛ"_s};
// Index-aligned with each kMarked string: position i holds the unmarked form of every table's
// vowel i.
const QString kPlain = u"aeiouüAEIOUÜ"_s;

}  // namespace

bool IsHanCodePoint(char32_t ACodePoint) { return QChar::script(ACodePoint) == QChar::Script_Han; }

QStringList ReadingsOfJiben(const QString& AJiben) {
  QString text = StripTags(ParagraphWith(AJiben, u"拼音"_s));
  const qsizetype colon = text.indexOf(u'：');
  if (colon < 0) return {};
  text = text.mid(colon + 1);
  // Separators are whitespace, the ideographic space, ASCII and full-width commas and semicolons,
  // 、 and /. Repeats are dropped and first-seen order is kept.
  static const QRegularExpression kSplit(u"[\\s\u3000,，、;；/]+"_s);
  QStringList out;
  for (const QString& s : text.split(kSplit, Qt::SkipEmptyParts))
    if (!out.contains(s)) out << s;
  return out;
}

QStringList ZiReadings(TContentDb& ADb, const QString& AChar) {
  const TContentRows rows = ADb.Select(
      u"SELECT b.jiben FROM ziInfo a INNER JOIN ziInfo_Data b ON a.id = b.id WHERE a.title = ? "
      "ORDER BY a.id LIMIT 1"_s,
      {AChar});
  // No row with that title gives an empty list.
  if (rows.empty()) return {};
  QStringList readings = ReadingsOfJiben(rows.front().at(0).toString());
  // Fallback: the pinyin column of every matching row, in id order, without duplicates.
  if (readings.isEmpty()) {
    // No 拼音 paragraph: the toneless keys are all there is.
    for (const TContentRow& r :
         ADb.Select(u"SELECT pinyin FROM ziInfo WHERE title = ? ORDER BY id"_s, {AChar}))
      if (!readings.contains(r.at(0).toString())) readings << r.at(0).toString();
  }
  return readings;
}

int ToneOf(const QString& ASyllable) {
  // The first marked vowel decides, e.g. "hǎo": ǎ sits in kMarked[2], giving tone 3.
  for (const QChar c : ASyllable)
    for (int t = 0; t < 4; ++t)
      if (kMarked[t].contains(c)) return t + 1;
  return 0;
}

QString PlainSyllable(const QString& ASyllable) {
  QString out = ASyllable;
  for (QChar& c : out)
    for (int t = 0; t < 4; ++t) {
      const qsizetype at = kMarked[t].indexOf(c);
      // "lǜ": ǜ is at index 5 of kMarked[3] and kPlain[5] is ü, giving "lü".
      if (at >= 0) c = kPlain.at(at);
    }
  return out;
}
