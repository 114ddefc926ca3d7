#include <gtest/gtest.h>

#include <QStringList>

#include "FileFun.h"

TEST(SplitTrimmed, PiecesTable) {
  struct Case {
    QString text;
    QString separator;
    QStringList pieces;
  };
  const Case cases[] = {
      {"a . b..c.", ".", {"a", "b", "", "c"}},
      {".a", ".", {"", "a"}},
      {"a. ", ".", {"a", ""}},      // a blank after the last separator is a piece, trimmed
      {"a.", ".", {"a"}},           // nothing after the last separator: no piece
      {"", ".", {}},
      {"abc", ".", {"abc"}},
      {"  abc\t", ".", {"abc"}},
      {"a\t\tb", "\t", {"a", "", "b"}},
      {"a\t", "\t", {"a"}},
      {"\tb", "\t", {"", "b"}},
      {"x::y::", "::", {"x", "y"}},   // separators longer than one character
      {"A.a", "a", {"A."}},           // case-sensitive search
      {"1.0.2.7", ".", {"1", "0", "2", "7"}},
      {QString::fromUtf8("\x01 x \x1f"), ",", {"x"}},          // controls trimmed
      {QString::fromUtf8("\u3000x\u3000"), ",", {QString::fromUtf8("\u3000x\u3000")}},  // only up to U+0020
      {"a.b", "", {"a.b"}},          // an empty separator never matches
  };
  for (const Case& c : cases) {
    QStringList list{"stale"};
    SplitTrimmed(c.text, c.separator, list);
    EXPECT_EQ(list, c.pieces) << c.text.toStdString() << " / " << c.separator.toStdString();
  }
}
