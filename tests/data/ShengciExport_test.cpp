// Export and import of the vocabulary book, on a real fixture dictionary and book: the CSV and
// Anki files, reading them back, and the round trip that leaves the book as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "DataTestUtil.h"
#include "DateTimeDays.h"
#include "EntryText.h"
#include "Errors.h"
#include "ShengciExport.h"
#include "TestAppDir.h"

namespace {

// Entries whose senses and readings hold what CSV must quote: commas, quotes, line breaks.
const char* kDictionary =
    "INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) VALUES (68, '好', 'hou', '6', '女'),"
    " (69, '好', 'hao', '6', '女'), (70, '行', 'hang', '6', '行'), (71, '行', 'xing', '6', '行');"
    "INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES"
    " (68, '<p>旧读音</p>', ''),"
    " (69, '<p><b>拼音</b>：hǎo</p><p><b>英文</b>（hǎo）：good; appropriate</p>', ''),"
    " (70, '<p><b>英文</b>（háng）：row; line</p>', ''), (71, '<p><b>英文</b>（xíng）：to walk</p>', '');"
    "INSERT INTO ciInfo (id, title, pinyin) VALUES (626, '银行', 'yin'), (627, '说\"是\"', 'shuo'),"
    " (628, '行行', 'hang');"
    "INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES"
    " (626, '<p>yín háng</p><p>bank, or a &quot;money&quot; house</p>', ''),"
    " (627, '<p>shuō shì</p><p>第一行<br>第二行, 还有\"引号\"</p>', ''),"
    " (628, '<p>háng háng</p><p>every trade</p>', '');"
    "INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (3095, '守株待兔', 'shou', '守'),"
    " (12, '一不做，二不休', 'yi', '一');"
    "INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES"
    " (3095, '<div class=\"box_content\"><p><a class=\"bwladd\">加入生词本</a></p><h2><b>守株待兔</b>"
    " shǒu zhū dài tù</h2><p>比喻死守狭隘经验，不知变通。</p></div>', ''),"
    " (12, '<div class=\"box_content\"><h2><b>一不做，二不休</b> yī bù zuò, èr bù xiū</h2><p>索性做到底。</p></div>', '');";

// InsertTime counts days with the fraction as the time of day: 46000.5 is noon and 46000.25 is
// 06:00. Every time falls on a whole second. Each ID points at a dictionary row, so 好 uses row 69
// (hao, sense "good") and not row 68.
const char* kBook =
    "INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) VALUES"
    " (69, '好', 'hao', 1, 46000.5), (71, '行', 'xing', 1, 46000.25),"
    " (626, '银行', 'yín háng', 2, 46001.125), (627, '说\"是\"', 'shuō shì', 2, 46001.75),"
    " (3095, '守株待兔', 'shǒu zhū dài tù', 3, 46002.0), (12, '一不做，二不休', 'yī bù zuò, èr bù xiū', 3, 46002.5);";

// The same database file serves as both the user connection and the content connection.
class ShengciExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDb = FDir.CreateDatabase(QString::fromUtf8(kDictionary) + QString::fromUtf8(kBook));
    FUser.SetDatabase(FDb);
    FContent.SetDatabase(FDb);
  }
  // One "ID|Title|Pinyin|Type" string per item, ordered by type and then ID.
  QStringList Book() const {
    return QueryRows(FDb, QStringLiteral("SELECT ID, Title, Pinyin, Type FROM ShengCiBen ORDER BY Type, ID"));
  }
  // Same order as Book(), so index i of each list describes the same item.
  std::vector<double> Dates() const {
    std::vector<double> dates;
    for (const QString& d : QueryRows(FDb, QStringLiteral("SELECT InsertTime FROM ShengCiBen ORDER BY Type, ID")))
      dates.push_back(d.toDouble());
    return dates;
  }

  TTestAppDir FDir;
  QString FDb;
  TSqlConnection FUser;
  TSqlConnection FContent;
};

}  // namespace

// Kind 1 takes the English line and keeps the first sense before ';'; with no English line it
// gives empty. Kind 2 takes the paragraph after the reading, decodes entities and turns every <br>
// form into a newline; a reading alone gives empty. Kind 3 takes the paragraph after the h2, with
// newlines turned into spaces, or the whole text when there is no h2. Kind 4 gives empty.
TEST(EntryText, FirstSenseAndReadingOfStoredExplanations) {
  struct TCase {
    int Kind;
    const char* Html;
    const char* Sense;
  };
  const TCase cases[] = {
      {1, "<p><b>拼音</b>：hǎo</p><p><b>英文</b>（hǎo）：good; appropriate; proper</p>", "good"},
      {1, "<p><b>拼音</b>：mò</p><p><b>统一码</b>：U+9286</p>", ""},
      {2, "<p>yín háng</p><p>bank</p>", "bank"},
      {2, "<p>liǎo jiě</p><p>to &lt;understand&gt; &amp; &#20102;</p>", "to <understand> & 了"},
      {2, "<p>only a reading</p>", ""},
      {2, "<p>r</p><p> one<br/>two <BR> three </p>", "one\ntwo\nthree"},
      {3, "<div class=\"box_content\"><p><a>加入生词本</a></p><h2><b>守株待兔</b> shǒu zhū dài tù</h2>"
          "<p>比喻死守\n狭隘经验。</p></div>", "比喻死守 狭隘经验。"},
      {3, "<p>好学不倦的解释</p>", "好学不倦的解释"},
      {4, "<p>x</p>", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EntryFirstSense(c.Kind, QString::fromUtf8(c.Html)), QString::fromUtf8(c.Sense)) << c.Html;
  EXPECT_EQ(EntryReading(3, QStringLiteral("<p>x</p><h2><b>守株待兔</b> shǒu zhū dài tù</h2>")),
            QStringLiteral("shǒu zhū dài tù"));
  EXPECT_EQ(EntryReading(2, QStringLiteral("<p>yín háng</p><p>bank</p>")), QStringLiteral("yín háng"));
}

// The empty bwladd anchor gets an href, an onclick that calls DoAddShengci with id, title, the
// reading from the h2 and the kind, a title attribute and the link text. In the script string '
// becomes \&#39;, and " and < become entities. HTML without the slot comes back unchanged.
TEST(EntryText, TheLinkSlotOfAWordOrIdiomIsFilledWithItsOwnCall) {
  struct TCase {
    const char* Html;
    const char* Id;
    const char* Title;
    int Kind;
    const char* Expected;
  };
  const TCase cases[] = {
      {"<div><p><a class=\"bwladd\"></a></p><h2><b>银行</b> yín háng</h2></div>", "626", "银行", 2,
       "<div><p><a href=\"javascript:void(0);\" onclick=\"window.external.DoAddShengci('626','银行','yín háng','2')\" "
       "title=\"银行\" class=\"bwladd\">加入生词本</a></p><h2><b>银行</b> yín háng</h2></div>"},
      // Quotes in the title and the reading cannot end the script string or the attribute.
      {"<p><a class=\"bwladd\"></a></p><h2><b>x</b> xī&#39;ān</h2>", "5", "a'\"<b>", 3,
       "<p><a href=\"javascript:void(0);\" onclick=\"window.external.DoAddShengci('5','a\\&#39;&quot;&lt;b&gt;',"
       "'xī\\&#39;ān','3')\" title=\"a&#39;&quot;&lt;b&gt;\" class=\"bwladd\">加入生词本</a></p><h2><b>x</b> xī&#39;ān</h2>"},
      {"<h2><b>好人</b> hǎo rén</h2>", "1", "好人", 2, "<h2><b>好人</b> hǎo rén</h2>"},  // no slot: as it is
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FillShengciLink(QString::fromUtf8(c.Html), QString::fromUtf8(c.Id), QString::fromUtf8(c.Title), c.Kind),
              QString::fromUtf8(c.Expected))
        << c.Html;
}

// Items are grouped by kind and sorted by date within each kind, so 行 (46000.25) comes before 好
// (46000.5). Senses come from the dictionary and readings from the book. A field with a comma,
// quote or line break is quoted and its quotes doubled. An inner line break stays LF, while
// records end in CRLF.
TEST_F(ShengciExportTest, CsvHasABomAHeaderAndQuotesWhatMustBeQuoted) {
  const QList<TShengciRecord> records = ReadShengciRecords(FUser, FContent);
  ASSERT_EQ(records.size(), 6);
  const QByteArray csv = ShengciCsv(records);
  ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
  const QString text = QString::fromUtf8(csv.mid(3));
  const QString expected =
      QStringLiteral("类别,词条,拼音,释义,收藏时间\r\n") +
      QStringLiteral("生字,行,xing,to walk,%1\r\n").arg(ShengciDateColumn(46000.25)) +
      QStringLiteral("生字,好,hao,good,%1\r\n").arg(ShengciDateColumn(46000.5)) +
      QStringLiteral("生词,银行,yín háng,\"bank, or a \"\"money\"\" house\",%1\r\n").arg(ShengciDateColumn(46001.125)) +
      QStringLiteral("生词,\"说\"\"是\"\"\",shuō shì,\"第一行\n第二行, 还有\"\"引号\"\"\",%1\r\n")
          .arg(ShengciDateColumn(46001.75)) +
      QStringLiteral("成语,守株待兔,shǒu zhū dài tù,比喻死守狭隘经验，不知变通。,%1\r\n").arg(ShengciDateColumn(46002.0)) +
      QStringLiteral("成语,一不做，二不休,\"yī bù zuò, èr bù xiū\",索性做到底。,%1\r\n").arg(ShengciDateColumn(46002.5));
  EXPECT_EQ(text, expected);
  // The date column keeps whole seconds as "yyyy-MM-dd HH:mm:ss".
  EXPECT_EQ(ShengciDateColumn(DateTimeToDays(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)))),
            QStringLiteral("2026-12-14 09:05:07"));
}

// A cell that a spreadsheet would run as a formula (from an import, or a word added through
// the page) is written as text, with one apostrophe in front; reading it back takes exactly
// that apostrophe off, so every text comes back as it was.
TEST(ShengciCsv, FormulaCellsAreWrittenAsTextAndReadBackExactly) {
  struct TCase {
    QString Value;
    QString Written;  // the field in the file
  };
  // A leading =, +, -, @, tab or CR gets one apostrophe, and the CR also forces quoting. A run of
  // apostrophes gains one only when a formula character follows it. Plain text after apostrophes,
  // and bare apostrophes, are written and read back unchanged.
  const TCase cases[] = {
      {u"=1+2"_qs, u"'=1+2"_qs},
      {u"+1"_qs, u"'+1"_qs},
      {u"-1"_qs, u"'-1"_qs},
      {u"@SUM(A1)"_qs, u"'@SUM(A1)"_qs},
      {u"\t=1"_qs, u"'\t=1"_qs},
      {u"\r=1"_qs, u"\"'\r=1\""_qs},
      {u"=HYPERLINK(\"http://x\",\"y\")"_qs, u"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""_qs},
      // Apostrophes already in front: one more, so that reading takes off only that one.
      {u"'=1"_qs, u"''=1"_qs},
      {u"''-1"_qs, u"'''-1"_qs},
      // Nothing to neutralise.
      {u"'abc"_qs, u"'abc"_qs},
      {u"'"_qs, u"'"_qs},
      {u"''"_qs, u"''"_qs},
      {u"a=b"_qs, u"a=b"_qs},
      {u" =1"_qs, u" =1"_qs},
      {u"好-1"_qs, u"好-1"_qs},
      {QString(), QString()},
  };
  const double date = 46000.5;
  for (const TCase& c : cases) {
    // The value goes into both the reading and the sense columns, so both are checked against it.
    const TShengciRecord record{2, u"词"_qs, c.Value, c.Value, date};
    const QByteArray csv = ShengciCsv({record});
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)), u"类别,词条,拼音,释义,收藏时间\r\n生词,词,"_qs + c.Written + u',' +
                                                 c.Written + u',' + ShengciDateColumn(date) + u"\r\n"_qs)
        << c.Value.toStdString();
    const QList<TShengciRecord> back = ParseShengciCsv(csv);
    ASSERT_EQ(back.size(), 1) << c.Value.toStdString();
    EXPECT_EQ(back[0].Pinyin, c.Value);
    EXPECT_EQ(back[0].Sense, c.Value);
    EXPECT_EQ(back[0].Entry, u"词"_qs);
  }
  // The entry column too.
  const QList<TShengciRecord> back =
      ParseShengciCsv(ShengciCsv({TShengciRecord{3, u"-1"_qs, u"@"_qs, u"=x"_qs, date}}));
  // 1/86400/1000 of a day is one millisecond, so the date comes back to within a millisecond.
  ASSERT_EQ(back.size(), 1);
  EXPECT_EQ(back[0].Entry, u"-1"_qs);
  EXPECT_EQ(back[0].Pinyin, u"@"_qs);
  EXPECT_EQ(back[0].Sense, u"=x"_qs);
  EXPECT_NEAR(back[0].Date, date, 1.0 / 86400 / 1000);
}

TEST_F(ShengciExportTest, AnkiFileHasOneNotePerItemWithPinyinAndSenseOnTheBack) {
  const QString tsv = QString::fromUtf8(ShengciAnkiTsv(ReadShengciRecords(FUser, FContent)));
  const QStringList lines = tsv.split(u'\n');
  ASSERT_EQ(lines.size(), 9);  // two header lines, six notes, the empty rest after the last \n
  EXPECT_EQ(lines[0], QStringLiteral("#separator:tab"));
  EXPECT_EQ(lines[1], QStringLiteral("#html:true"));
  EXPECT_EQ(lines[4], QStringLiteral("银行\tyín háng<br>bank, or a &quot;money&quot; house"));
  EXPECT_EQ(lines[5], QStringLiteral("说&quot;是&quot;\tshuō shì<br>第一行<br>第二行, 还有&quot;引号&quot;"));
  EXPECT_EQ(lines[6], QStringLiteral("守株待兔\tshǒu zhū dài tù<br>比喻死守狭隘经验，不知变通。"));
  EXPECT_EQ(lines[8], QString());
  for (int i = 2; i < 8; ++i) EXPECT_EQ(lines[i].count(u'\t'), 1) << lines[i].toStdString();
}

// Export, empty the book, import: the book is as it was, dates included (to the second, which
// is what the file keeps). Importing again into the full book changes nothing.
TEST_F(ShengciExportTest, ExportThenImportLeavesTheBookUnchanged) {
  const QStringList before = Book();
  const std::vector<double> datesBefore = Dates();
  // The CSV is exported before the book is emptied, so it carries all six items and their dates.
  const QByteArray csv = ShengciCsv(ReadShengciRecords(FUser, FContent));

  ExecSqlFile(FDb, QStringLiteral("DELETE FROM ShengCiBen"));
  ASSERT_TRUE(Book().isEmpty());
  const TShengciImportResult first = ImportShengciRecords(ParseShengciCsv(csv), FUser, FContent);
  EXPECT_EQ(first.Added, 6);
  EXPECT_EQ(first.Present, 0);
  EXPECT_EQ(first.Unknown, 0);
  EXPECT_EQ(Book(), before);
  const std::vector<double> datesAfter = Dates();
  ASSERT_EQ(datesAfter.size(), datesBefore.size());
  // The fixture times are whole seconds, so the second-precision file gives them back within a
  // millisecond.
  for (size_t i = 0; i < datesBefore.size(); ++i) EXPECT_NEAR(datesAfter[i], datesBefore[i], 1.0 / 86400 / 1000);

  // A second import finds every item already in the book: it adds nothing, and the export comes
  // out byte for byte the same.
  const TShengciImportResult again = ImportShengciRecords(ParseShengciCsv(csv), FUser, FContent);
  EXPECT_EQ(again.Added, 0);
  EXPECT_EQ(again.Present, 6);
  EXPECT_EQ(Book(), before);
  EXPECT_EQ(ShengciCsv(ReadShengciRecords(FUser, FContent)), csv);
}

TEST_F(ShengciExportTest, ImportSkipsWhatIsThereAndWhatTheDictionaryLacks) {
  // Only the two words stay, so 银行 counts as present and the rest as new or unknown.
  ExecSqlFile(FDb, QStringLiteral("DELETE FROM ShengCiBen WHERE Type <> 2"));
  // LF line ends, a blank line, the kind names 字 and 词语, the digit 3 as a kind, and an ISO date
  // with T all have to be accepted. 行 with reading hang matches row 70 and not 71 (xing).
  const QByteArray csv =
      "\xEF\xBB\xBF"
      "类别,词条,拼音,释义,收藏时间\n"
      "生词,银行,yín háng,bank,2026-01-02 03:04:05\n"   // there (same entry, same kind)
      "字,行,hang,row,2026-01-02 03:04:06\n"             // the reading of its pinyin
      "词语,行行,háng háng,,\n"                           // no date: the time of the import
      "成语,画蛇添足,huà shé tiān zú,多此一举,2026-01-02 03:04:07\n"  // not in this dictionary
      "\n"
      "3,守株待兔,shǒu zhū dài tù,,2026-01-02T03:04:08\n";
  const double before = NowAsDays();
  const TShengciImportResult r = ImportShengciRecords(ParseShengciCsv(csv), FUser, FContent);
  EXPECT_EQ(r.Added, 3);
  EXPECT_EQ(r.Present, 1);
  EXPECT_EQ(r.Unknown, 1);
  EXPECT_EQ(Book(), (QStringList{"70|行|hang|1", "626|银行|yín háng|2", "627|说\"是\"|shuō shì|2",
                                 "628|行行|háng háng|2", "3095|守株待兔|shǒu zhū dài tù|3"}));
  const QStringList dates =
      QueryRows(FDb, QStringLiteral("SELECT InsertTime FROM ShengCiBen WHERE ID IN (70, 628) ORDER BY ID"));
  EXPECT_EQ(ShengciDateColumn(dates[0].toDouble()), QStringLiteral("2026-01-02 03:04:06"));
  // An item with no date gets the import time, which is no earlier than the moment read just
  // before, with a slack of 1e-6 day.
  EXPECT_GE(dates[1].toDouble(), before - 1e-6);
}

TEST_F(ShengciExportTest, AMalformedFileImportsNothingAndNamesTheLine) {
  struct TCase {
    const char* Csv;
    const char* Message;
  };
  const TCase cases[] = {
      {"生词,银行,yin,,\n动词,跑,pao,,\n", "第 2 行：不认识的类别“动词”。"},
      {"生词,银行,yin,,\n生词,,yin,,\n", "第 2 行：没有词条。"},
      {"生词,\"银\n行\",yin,,\n生词,好人,hao,,昨天\n", "第 3 行：无法读取日期“昨天”。"},
      {"生词,银行,\"yin,,\n", "第 1 行：引号没有结束。"},
  };
  const QStringList before = Book();
  for (const TCase& c : cases) {
    try {
      ImportShengciRecords(ParseShengciCsv(QByteArray(c.Csv)), FUser, FContent);
      ADD_FAILURE() << "no error for " << c.Csv;
    } catch (const EMervoliteError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message)) << c.Csv;
    }
    EXPECT_EQ(Book(), before);
  }
}
