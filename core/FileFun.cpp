/*
 * Splits and trims text by code value rather than by Qt's idea of whitespace: TrimControls cuts
 * code units up to U+0020 from both ends, and SplitTrimmed cuts at each separator and passes every
 * piece through TrimControls.
 */
#include "FileFun.h"

QString TrimControls(const QString& AText) {
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (first < last && AText[first].unicode() <= 0x20) ++first;
  while (last > first && AText[last - 1].unicode() <= 0x20) --last;
  return AText.mid(first, last - first);
}

void SplitTrimmed(const QString& AText, const QString& ASeparator, QStringList& AList) {
  AList.clear();
  if (AText.isEmpty()) return;
  qsizetype start = 0;
  if (!ASeparator.isEmpty()) {
    for (qsizetype at; (at = AText.indexOf(ASeparator, start)) >= 0;
         start = at + ASeparator.size())
      AList.append(TrimControls(AText.mid(start, at - start)));
  }
  if (start < AText.size()) AList.append(TrimControls(AText.mid(start)));
}
