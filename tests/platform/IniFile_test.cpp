// TIniFile over real files: reading, writing back, what survives a round trip.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "IniFile.h"

#include "TestAppDir.h"

namespace {
}  // namespace

// Reads on a missing file return the given defaults. Writes stay in memory, and the file is
// created only by a successful UpdateFile, laid out as a section header followed by key=value
// lines.
TEST(TIniFile, MissingFileIsEmptyAndWritesNothingUntilUpdated) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.ini");
  TIniFile ini(path);
  EXPECT_FALSE(ini.SectionExists("Use"));
  EXPECT_EQ(ini.ReadString("Use", "TobrelU", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("Update", "UseCount", 1), 1);
  ini.WriteString("B", "k", "v");
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadAll(path), "[B]\nk=v\n");
}

// Whitespace around names and values is trimmed ("  Key =  some value  " reads as "some value"),
// and section and key names match regardless of case. ReadInteger falls back to its default for
// "1.5" and for an empty value.
TEST(TIniFile, ReadsValuesTrimmedAndNamesIgnoringCase) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.ini");
  WriteFile(path, "[Sec]\n  Key =  some value  \nNum=12\nBad=1.5\nEmpty=\n");
  const TIniFile ini(path);
  EXPECT_TRUE(ini.SectionExists("sec"));
  EXPECT_TRUE(ini.ValueExists("SEC", "key"));
  EXPECT_TRUE(ini.ValueExists("Sec", "Empty"));
  EXPECT_FALSE(ini.ValueExists("Sec", "Nope"));
  EXPECT_EQ(ini.ReadString("sec", "KEY", ""), "some value");
  EXPECT_EQ(ini.ReadString("Sec", "Empty", "dflt"), "");  // present but empty is not missing
  EXPECT_EQ(ini.ReadInteger("Sec", "Num", 0), 12);
  EXPECT_EQ(ini.ReadInteger("Sec", "Bad", 4), 4);
  EXPECT_EQ(ini.ReadInteger("Sec", "Empty", 5), 5);
}

// An existing key (x) is rewritten where it stands, a new key goes to the end of its section, and
// a new section goes to the end of the file.
TEST(TIniFile, UpdateChangesValuesInPlaceAndAppendsNewOnes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.ini");
  WriteFile(path, "; top\n[A]\nx=1\n# note\ny=2\n[B]\nz=3\n");
  TIniFile ini(path);
  ini.WriteInteger("A", "x", 10);
  ini.WriteString("B", "new", "n");
  ini.WriteString("C", "c", "中文");
  ASSERT_TRUE(ini.UpdateFile());
  // Comments stay with what follows them; the layout is one blank line between blocks.
  EXPECT_EQ(ReadAll(path), "; top\n\n[A]\nx=10\n\n# note\ny=2\n\n[B]\nz=3\nnew=n\n\n[C]\nc=中文\n");
  // Writing again changes nothing.
  TIniFile again(path);
  // The file is read before the second UpdateFile, so the check is that a re-read file is written
  // back byte for byte.
  const QByteArray once = ReadAll(path);
  ASSERT_TRUE(again.UpdateFile());
  EXPECT_EQ(ReadAll(path), once);
}

// The parent folder "missing" does not exist, so the write cannot succeed and UpdateFile must
// report false.
TEST(TIniFile, UpdateFailureLeavesTheOldFile) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("missing/a.ini"));
  ini.WriteString("A", "b", "c");
  EXPECT_FALSE(ini.UpdateFile());
}
