// TTxtDatFile with real files: formats, splitting, failures, writing back, list view.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "FileServices.h"
#include "TxtDat_Unt.h"

namespace {

// Each test gets a fresh temporary directory. Write truncates, so reusing a name in a loop
// replaces the earlier content, and Read yields an empty array when the file cannot be opened.
class TxtDatTest : public ::testing::Test {
 protected:
  QString Write(const QString& AName, const QByteArray& AData) {
    const QString path = FDir.filePath(AName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
    return path;
  }
  QByteArray Read(const QString& AName) {
    QFile f(FDir.filePath(AName));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Returns the marker list when Rows gives null, so a missing row fails the comparison visibly
  // instead of crashing.
  static QStringList Fields(const TTxtDatFile& AFile, int AIndex) {
    const QStringList* row = AFile.Rows(AIndex);
    return row ? *row : QStringList{"<null>"};
  }

  QTemporaryDir FDir;
};

}  // namespace

TEST_F(TxtDatTest, UpdateListFirstLineIsTheVersion) {
  TTxtDatFile f;
  f.LoadFromFile(Write("Update.txt", "1.0.2.7\r\nnotes\there\r\n"));
  EXPECT_EQ(f.FileFormat(), 0);
  ASSERT_EQ(f.Count(), 2);
  EXPECT_EQ(Fields(f, 0), QStringList{"1.0.2.7"});
  EXPECT_EQ(Fields(f, 1), (QStringList{"notes", "here"}));
}

// Each field is trimmed. A trailing empty field is dropped, as in "a\t" giving one field, while
// leading and inner empty fields are kept. A comma is not a separator in the text format.
TEST_F(TxtDatTest, TabLinesSplitIntoTrimmedFields) {
  struct Case {
    QByteArray line;
    QStringList fields;
  };
  const Case cases[] = {
      {"a\t\tb", {"a", "", "b"}},
      {"a\t", {"a"}},
      {"\tb", {"", "b"}},
      {" a \t b ", {"a", "b"}},
      {"   ", {""}},  // blanks only: one empty field, loads normally
      {"a,b", {"a,b"}},
  };
  for (const Case& c : cases) {
    TTxtDatFile f;
    f.LoadFromFile(Write("list.txt", c.line));
    ASSERT_EQ(f.Count(), 1) << c.line.constData();
    EXPECT_EQ(Fields(f, 0), c.fields) << c.line.constData();
  }
}

// The extension check ignores case. The CSV format splits on commas while InLineSeprate stays as
// set, so the ";" remains inside a field. Only the last extension counts, and each load sets the
// format from the name, undoing SetFileFormat(1).
TEST_F(TxtDatTest, CsvExtensionInAnyCaseUsesCommas) {
  for (const char* name : {"list.CSV", "list.csv", "list.Csv"}) {
    TTxtDatFile f;
    f.SetInLineSeprate(";");
    f.LoadFromFile(Write(name, "a, b ;c,\n"));
    EXPECT_EQ(f.FileFormat(), 1) << name;
    EXPECT_EQ(f.InLineSeprate(), ";");  // unchanged by the load
    EXPECT_EQ(Fields(f, 0), (QStringList{"a", "b ;c"})) << name;
  }
  TTxtDatFile f;
  f.SetFileFormat(1);
  f.LoadFromFile(Write("list.csv.txt", "a,b"));
  EXPECT_EQ(f.FileFormat(), 0);
}

// The separator may span several characters, and a lone "|" stays inside the field. RowText joins
// the fields back with the same separator.
TEST_F(TxtDatTest, CustomSeparatorForTextFiles) {
  TTxtDatFile f;
  f.SetInLineSeprate("||");
  f.LoadFromFile(Write("list.dat", "a||b|c"));
  EXPECT_EQ(Fields(f, 0), (QStringList{"a", "b|c"}));
  EXPECT_EQ(f.RowText(0), "a||b|c");
}

// CR, LF and CR LF each end a line, and a final line end adds no extra row. UTF-8 and both UTF-16
// byte-order marks are recognised, as is UTF-8 without a mark.
TEST_F(TxtDatTest, LineEndsAndEncodings) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QStringList firstFields;
    int rows;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a"}, 2},
      {"LF", "a\nb", {"a"}, 2},
      {"CR", "a\rb\r", {"a"}, 2},
      {"UTF-8 without mark", "墨\t言\n", {"墨", "言"}, 1},
      {"UTF-8 mark", "\xEF\xBB\xBF墨\n", {"墨"}, 1},
      {"UTF-16 LE mark", QByteArray("\xFF\xFE", 2) + QByteArray("x\0\t\0y\0\n\0", 8), {"x", "y"}, 1},
      {"UTF-16 BE mark", QByteArray("\xFE\xFF", 2) + QByteArray("\0x\0\t\0y", 6), {"x", "y"}, 1},
  };
  for (const Case& c : cases) {
    TTxtDatFile f;
    f.LoadFromFile(Write("list.txt", c.bytes));
    EXPECT_EQ(f.Count(), c.rows) << c.what;
    EXPECT_EQ(Fields(f, 0), c.firstFields) << c.what;
  }
  TTxtDatFile empty;
  empty.LoadFromFile(Write("empty.txt", ""));
  EXPECT_EQ(empty.Count(), 0);
}

// The empty line is appended as an empty row before EListIndexError is thrown, and the lines after
// it are never read. RowText of that row is a null string.
TEST_F(TxtDatTest, EmptyLineStopsTheLoadWithAnError) {
  TTxtDatFile f;
  EXPECT_THROW(f.LoadFromFile(Write("Update.txt", "1.0.2.7\r\n\r\nlater\r\n")), EListIndexError);
  ASSERT_EQ(f.Count(), 2);  // the rows before it plus the empty row
  EXPECT_EQ(Fields(f, 0), QStringList{"1.0.2.7"});
  EXPECT_TRUE(Fields(f, 1).isEmpty());
  EXPECT_EQ(f.RowText(1), QString());
}

// The open fails before the rows are cleared, so the existing row survives, and the error message
// names the file.
TEST_F(TxtDatTest, MissingFileRaisesAndKeepsTheRows) {
  TTxtDatFile f;
  f.Add("kept");
  try {
    f.LoadFromFile(FDir.filePath("missing.csv"));
    FAIL() << "no error";
  } catch (const EFileOpenError& e) {
    EXPECT_TRUE(e.Message().contains("missing.csv")) << e.Message().toStdString();
  }
  EXPECT_EQ(f.Count(), 1);
  EXPECT_EQ(f.FileFormat(), 1);  // set from the name before the open failed
}

// Add with a string splits and trims it, while Add with a list keeps the values as given. Empty
// input is appended and then raises, which is why Count grows to 4, valid indexes 0 to 3.
TEST_F(TxtDatTest, AddOverloadsDeleteAndClear) {
  TTxtDatFile f;
  EXPECT_EQ(f.Add(" x \t y "), 0);
  EXPECT_EQ(f.Add(QStringList{" raw ", ""}), 1);  // values kept untrimmed
  EXPECT_EQ(Fields(f, 1), (QStringList{" raw ", ""}));
  EXPECT_THROW(f.Add(QString()), EListIndexError);
  EXPECT_EQ(f.Count(), 3);  // the empty row was appended before the error
  EXPECT_THROW(f.Add(QStringList{}), EListIndexError);
  EXPECT_EQ(f.Count(), 4);

  EXPECT_EQ(f.Rows(-1), nullptr);
  EXPECT_EQ(f.Rows(4), nullptr);
  EXPECT_THROW(f.Delete(4), EListIndexError);
  EXPECT_THROW(f.Delete(-1), EListIndexError);
  f.Delete(0);
  EXPECT_EQ(f.Count(), 3);
  EXPECT_EQ(Fields(f, 0), (QStringList{" raw ", ""}));  // later rows moved down
  f.Clear();
  EXPECT_EQ(f.Count(), 0);
  EXPECT_EQ(f.Rows(0), nullptr);
}

TEST_F(TxtDatTest, RowsCanBeChangedInPlace) {
  TTxtDatFile f;
  f.Add("a\tb");
  // Rows gives a pointer into the stored row, so changes made through it show up in RowText.
  f.Rows(0)->append("c");
  EXPECT_EQ(f.RowText(0), "a\tb\tc");
}

// The match is a case-sensitive substring test on the second field only, and the first hit wins:
// "abcd" at index 0 contains "bc".
TEST_F(TxtDatTest, IndexOfSearchesTheSecondField) {
  TTxtDatFile f;
  f.Add(QStringList{"x", "abcd"});
  f.Add(QStringList{"y", "bc"});
  f.Add(QStringList{"bc"});
  EXPECT_EQ(f.IndexOf("bc"), 0);
  EXPECT_EQ(f.IndexOf("BC"), -1);  // case-sensitive
  EXPECT_EQ(f.IndexOf("x"), -1);   // the first field is not searched
  TTxtDatFile single;
  single.Add("bc");
  EXPECT_EQ(single.IndexOf("bc"), -1);  // a row with one field never matches
}

// Fields are joined with the format's separator after trimming, and every row ends with CR LF, the
// last one included. Quotes are written as literal text.
TEST_F(TxtDatTest, SaveWritesRowsJoinedWithCrLf) {
  TTxtDatFile f;
  f.LoadFromFile(Write("in.csv", "\"a\" , b\nc,d ,\n墨,言"));
  f.SaveFromFile(FDir.filePath("out.csv"));
  EXPECT_EQ(Read("out.csv"), "\"a\",b\r\nc,d\r\n墨,言\r\n");  // trimmed, no quoting added

  TTxtDatFile tabs;
  tabs.Add("a\t\tb");
  tabs.SaveFromFile(FDir.filePath("out.txt"));
  EXPECT_EQ(Read("out.txt"), "a\t\tb\r\n");

  TTxtDatFile back;
  // The round trip keeps the empty middle field.
  back.LoadFromFile(FDir.filePath("out.txt"));
  EXPECT_EQ(Fields(back, 0), (QStringList{"a", "", "b"}));

  EXPECT_THROW(f.SaveFromFile(FDir.filePath("no/such/folder/x.csv")), EFileCreateError);
}

// LoadList removes the existing "old" item, adds one item per row with one column per field, and
// leaves updates enabled.
TEST_F(TxtDatTest, LoadListFillsAReportView) {
  TTxtDatFile f;
  f.Add(QStringList{"1.0.2.7", "fix", "more"});
  f.Add(QStringList{"only"});
  QTreeWidget view;
  view.setColumnCount(3);
  view.addTopLevelItem(new QTreeWidgetItem(QStringList{"old"}));
  f.LoadList(&view);
  ASSERT_EQ(view.topLevelItemCount(), 2);
  EXPECT_EQ(view.topLevelItem(0)->text(0), "1.0.2.7");
  EXPECT_EQ(view.topLevelItem(0)->text(1), "fix");
  EXPECT_EQ(view.topLevelItem(0)->text(2), "more");
  EXPECT_EQ(view.topLevelItem(1)->text(0), "only");
  EXPECT_EQ(view.topLevelItem(1)->text(1), "");
  EXPECT_TRUE(view.updatesEnabled());
}

TEST_F(TxtDatTest, LoadFromStreamReplacesTheRows) {
  TTxtDatFile f;
  f.Add("old");
  QByteArray data("a,b\nc");
  QBuffer buffer(&data);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // A stream has no file name to derive the format from, so the format is set by hand first.
  // Loading the stream then replaces the earlier row.
  f.SetFileFormat(1);
  f.LoadFromStream(buffer);
  ASSERT_EQ(f.Count(), 2);
  EXPECT_EQ(Fields(f, 0), (QStringList{"a", "b"}));
  EXPECT_EQ(f.RowText(0), "a,b");
}
