// Quality of the built Mervolite.db: coverage of the standard character list against Unihan,
// readings, strokes and radicals, polyphonic characters, counts, known entries, the shape of
// the pinyin tree and of the stored HTML.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& AText, std::ostream* AOut) { *AOut << '"' << AText.toStdString() << '"'; }

namespace {

using TRow = std::vector<QString>;

class TDictDb {
 public:
  // Opens the file read-only. On failure SQLite can still hand back a handle, so the message is
  // read from it before closing it. FDb is then left null, which makes IsOpen false and leaves the
  // message in Error.
  explicit TDictDb(const QString& APath) {
    if (sqlite3_open_v2(APath.toUtf8().constData(), &FDb, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
      FError = QString::fromUtf8(sqlite3_errmsg(FDb));
      sqlite3_close(FDb);
      FDb = nullptr;
    }
  }
  // sqlite3_close is a no-op on a null handle, so a failed open needs no separate case here.
  // Copying is deleted because a copy would close the same handle a second time.
  ~TDictDb() { sqlite3_close(FDb); }
  TDictDb(const TDictDb&) = delete;
  TDictDb& operator=(const TDictDb&) = delete;

  bool IsOpen() const { return FDb != nullptr; }
  QString Error() const { return FError; }

  // Runs ASql with the texts AArgs bound in order; every column is read as text.
  std::vector<TRow> Rows(const char* ASql, const QStringList& AArgs = {}) const {
    // Each row is a vector of column texts in SELECT order, so callers index columns by position,
    // e.g. r[1] for the second selected column.
    std::vector<TRow> rows;
    sqlite3_stmt* stmt = nullptr;
    // A statement that does not prepare, such as one naming an unknown table, records a non-fatal
    // gtest failure and yields no rows, so the test goes on rather than stopping.
    if (sqlite3_prepare_v2(FDb, ASql, -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << ASql << ": " << sqlite3_errmsg(FDb);
      return rows;
    }
    // SQLite parameters are numbered from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, which is needed because v is destroyed at the end of each iteration.
    for (int i = 0; i < AArgs.size(); ++i) {
      const QByteArray v = AArgs[i].toUtf8();
      sqlite3_bind_text(stmt, i + 1, v.constData(), v.size(), SQLITE_TRANSIENT);
    }
    // rc is kept past the loop so that a normal end (SQLITE_DONE) can be told from an error that
    // stopped the scan.
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      TRow row;
      // A NULL column gives a null pointer from sqlite3_column_text and is stored as an empty
      // string, so the tests cannot tell NULL from ''.
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row.push_back(QString::fromUtf8(text ? text : ""));
      }
      rows.push_back(std::move(row));
    }
    // On an error part-way through, the rows read so far are still returned, with a failure
    // recorded.
    if (rc != SQLITE_DONE) ADD_FAILURE() << ASql << ": " << sqlite3_errmsg(FDb);
    sqlite3_finalize(stmt);
    return rows;
  }

  // Returns the first column of the first row, or a null QString when there is no row. Counts come
  // back as text such as "0", so callers compare with a literal or call toInt; a null string gives
  // 0 there.
  QString Scalar(const char* ASql, const QStringList& AArgs = {}) const {
    const auto rows = Rows(ASql, AArgs);
    return rows.empty() || rows[0].empty() ? QString() : rows[0][0];
  }

  // Calls AVisit(text) for every value of one text column, as raw UTF-8.
  template <typename F>
  void EachText(const char* ASql, F AVisit) const {
    sqlite3_stmt* stmt = nullptr;
    // ASSERT_EQ inside a void helper returns from EachText only, not from the calling test, so a
    // bad statement ends the scan with AVisit never called.
    ASSERT_EQ(sqlite3_prepare_v2(FDb, ASql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so no strlen
      // is needed. The view is only valid until the next step, so AVisit must copy anything it
      // keeps.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      AVisit(std::string_view(text ? text : "", sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }

 private:
  sqlite3* FDb = nullptr;
  QString FError;
};

// The lookup key of a tone-marked syllable: lower case, no tone marks, v for ü.
QString TonelessKey(const QString& ASyllable) {
  // NFD splits each tone mark into a combining mark that can then be dropped. Example: "lǜ"
  // becomes l, u, U+0308, U+0300. The u+U+0308 pair becomes v, the grave is dropped, and the
  // result is "lv".
  QString d = ASyllable.normalized(QString::NormalizationForm_D).toLower();
  // This must run before the marks are removed. Otherwise ü would lose its diaeresis and lǜ and lù
  // would both give "lu", whereas the 绿 case expects the keys "lv" and "lu".
  d.replace(QStringLiteral("u\u0308"), QStringLiteral("v"));
  QString out;
  for (const QChar c : d) {
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  }
  return out;
}

QString CodeToChar(const QString& ACode) {
  // ACode is a Unihan code point field such as "U+597D". mid(2) drops the "U+" and the rest is
  // read as hex, so this example gives 好.
  const char32_t cp = ACode.mid(2).toUInt(nullptr, 16);
  return QString::fromUcs4(&cp, 1);
}

// Decompresses one Unihan file through an external bzip2 process. A timeout after 60 s or a
// nonzero exit gives an empty list, so a missing tool or file shows up later as the size assertion
// failing. Comment and blank lines are dropped by the callers' three-field check.
QStringList UnihanLines(const QString& AFile) {
  QProcess p;
  p.start(QStringLiteral("bzip2"), {QStringLiteral("-dc"),
                                    QStringLiteral(MERVOLITE_UNIHAN_DIR "/") + AFile});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

struct TStandardChar {
  QStringList Readings;  // tone-marked, NFC
  int Strokes = 0;
};

// The characters of the standard list (kTGHZ2013) with their readings and kTotalStrokes.
QHash<QString, TStandardChar> LoadStandardCharacters() {
  QHash<QString, TStandardChar> chars;
  // Unihan lines are code, field and value separated by tabs. Only kTGHZ2013 lines create entries,
  // so the hash keys are exactly the characters of that list.
  for (const QString& line : UnihanLines(QStringLiteral("Unihan_Readings.txt.bz2"))) {
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 3 || f[1] != QLatin1String("kTGHZ2013")) continue;
    TStandardChar& c = chars[CodeToChar(f[0])];
    // The value holds space-separated items. section(':', 1) keeps what follows the first ':'.
    // Readings are made NFC so they compare equal to the stored HTML text, and duplicates are
    // dropped while first-seen order is kept.
    for (const QString& item : f[2].split(QLatin1Char(' '))) {
      const QString reading = item.section(QLatin1Char(':'), 1).normalized(QString::NormalizationForm_C);
      if (!c.Readings.contains(reading)) c.Readings << reading;
    }
  }
  // This second pass only fills in characters that are already in the hash. When kTotalStrokes
  // holds several space-separated counts, the first one is taken.
  for (const QString& line : UnihanLines(QStringLiteral("Unihan_IRGSources.txt.bz2"))) {
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 3 || f[1] != QLatin1String("kTotalStrokes")) continue;
    auto it = chars.find(CodeToChar(f[0]));
    if (it != chars.end()) it->Strokes = f[2].section(QLatin1Char(' '), 0, 0).toInt();
  }
  return chars;
}

// Checks that an HTML fragment is made of known, balanced tags with quoted attributes,
// escaped text and no script element. Returns an empty string or the first problem.
std::string CheckFragment(std::string_view AHtml) {
  // The elements the stored HTML may use. Anything else, script included, fails at the name check
  // below.
  static const std::set<std::string, std::less<>> known = {
      "a", "b", "p", "ol", "li", "dl", "dt", "dd", "h2", "h3", "div"};
  // The stack of elements opened and not yet closed. Balance means that every closing tag must
  // match the top of the stack.
  std::vector<std::string> open;
  size_t i = 0;
  const size_t n = AHtml.size();
  // Names are lowercase ASCII letters and digits only, so "<P>" yields an empty name and is
  // reported as a raw '<'.
  auto isName = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  while (i < n) {
    const char c = AHtml[i];
    // Text must write '>' as &gt;. The '>' that ends a tag is consumed in the tag branch, so any
    // '>' reaching this point is bare text.
    if (c == '>') return "raw '>' in text";
    if (c == '&') {
      // An entity runs from '&' to the next ';' and must be one of the five listed. Example:
      // "&amp;" passes and "&nbsp;" fails. With no ';' at all the entity is empty and is rejected,
      // so the npos arithmetic below is never reached.
      const size_t semi = AHtml.find(';', i);
      const std::string_view ent = AHtml.substr(i, semi == std::string_view::npos ? 0 : semi - i + 1);
      if (ent != "&amp;" && ent != "&lt;" && ent != "&gt;" && ent != "&quot;" && ent != "&#39;") {
        return "unescaped '&'";
      }
      i = semi + 1;
      continue;
    }
    if (c != '<') {
      ++i;
      continue;
    }
    ++i;
    // Example: in "<p>1 < 2</p>" the '<' is followed by a space, so the name is empty and the text
    // is reported as a raw '<'.
    const bool closing = i < n && AHtml[i] == '/';
    if (closing) ++i;
    const size_t nameStart = i;
    while (i < n && isName(AHtml[i])) ++i;
    const std::string name(AHtml.substr(nameStart, i - nameStart));
    if (name.empty()) return "raw '<' in text";
    if (!known.count(name)) return "unexpected element <" + name + ">";
    if (closing) {
      // A closing tag must be followed directly by '>', so "</p >" is rejected. Example:
      // "<p><b>x</p></b>" fails at </p> because b is on top of the stack.
      if (i >= n || AHtml[i] != '>') return "malformed </" + name + ">";
      if (open.empty() || open.back() != name) return "unbalanced </" + name + ">";
      open.pop_back();
      ++i;
      continue;
    }
    // Attributes: name="..." or name='...', quotes holding no '<'.
    for (;;) {
      while (i < n && AHtml[i] == ' ') ++i;
      // The '>' that ends a start tag. "/>" is not accepted, because '/' is neither a name
      // character nor a space, so it is reported as a malformed attribute.
      if (i < n && AHtml[i] == '>') break;
      const size_t attrStart = i;
      while (i < n && (isName(AHtml[i]) || AHtml[i] == '-')) ++i;
      // Each attribute must be a name, then '=', then a quote with no spaces between them.
      // Example: in "<p title=x>" the character after '=' is 'x', so it is reported as unquoted.
      if (i == attrStart || i + 1 >= n || AHtml[i] != '=') return "malformed attribute in <" + name + ">";
      const char quote = AHtml[i + 1];
      if (quote != '"' && quote != '\'') return "unquoted attribute in <" + name + ">";
      // The value ends at the next quote of the same kind, so it may hold the other quote and '>'
      // but not '<'. Entities inside attribute values are not checked.
      const size_t end = AHtml.find(quote, i + 2);
      if (end == std::string_view::npos) return "unterminated attribute in <" + name + ">";
      if (AHtml.substr(i + 2, end - i - 2).find('<') != std::string_view::npos) {
        return "'<' inside an attribute of <" + name + ">";
      }
      i = end + 1;
    }
    // The element is pushed only once its start tag has parsed completely; ++i then steps past the
    // closing '>'.
    open.push_back(name);
    ++i;
  }
  // Anything still open at the end is reported, naming the most recently opened element.
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  return {};
}

// The database is opened once per suite and held in a static handle that every test shares. Its
// folder comes from the MERVOLITE_APPDIR environment variable.
class DictionaryData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString path = qEnvironmentVariable("MERVOLITE_APPDIR") + QStringLiteral("/Mervolite.db");
    ASSERT_TRUE(QFile::exists(path)) << "no built database at " << path.toStdString();
    // If the file does not exist, the assertion above returns before this line, FDb stays null,
    // and SetUp then stops each test.
    FDb = std::make_unique<TDictDb>(path);
  }
  static void TearDownTestSuite() { FDb.reset(); }

  void SetUp() override { ASSERT_TRUE(FDb && FDb->IsOpen()) << FDb->Error().toStdString(); }

  // The rows of one character in id order: id, pinyin, bihua, bushou, jiben, xiangxi.
  static std::vector<TRow> CharRows(const QString& AChar) {
    // Returns one row per reading key of the character. Tests read [1] as the toneless key, [3] as
    // the radical, [4] as the basic HTML and [5] as the detailed HTML.
    return FDb->Rows(
        "SELECT a.id, a.pinyin, a.bihua, a.bushou, b.jiben, b.xiangxi FROM ziInfo a "
        "JOIN ziInfo_Data b ON a.id = b.id WHERE a.title = ? ORDER BY a.id",
        {AChar});
  }

  static std::unique_ptr<TDictDb> FDb;
};

std::unique_ptr<TDictDb> DictionaryData::FDb;

TEST_F(DictionaryData, EveryStandardCharacterHasItsReadingsStrokesAndRadical) {
  const QHash<QString, TStandardChar> standard = LoadStandardCharacters();
  // The standard list must load with 8105 characters. An empty hash, for example when bzip2 fails,
  // is caught here before any per-character check.
  ASSERT_EQ(standard.size(), 8105);

  struct TFound {
    QStringList Keys;
    QString Bihua, Bushou, Jiben;
  };
  // Rows are grouped by title. Keys collects each row's pinyin in id order, and the other fields
  // end up holding the last row's values.
  QHash<QString, TFound> found;
  for (const TRow& r : FDb->Rows("SELECT a.title, a.pinyin, a.bihua, a.bushou, b.jiben "
                                 "FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id ORDER BY a.id")) {
    TFound& f = found[r[0]];
    f.Keys << r[1];
    f.Bihua = r[2];
    f.Bushou = r[3];
    f.Jiben = r[4];
  }

  QStringList problems;
  for (auto it = standard.cbegin(); it != standard.cend(); ++it) {
    const QString& ch = it.key();
    const auto f = found.constFind(ch);
    if (f == found.cend()) {
      problems << ch + QStringLiteral(": missing");
      continue;
    }
    QSet<QString> expectedKeys;
    for (const QString& r : it->Readings) expectedKeys.insert(TonelessKey(r));
    const QSet<QString> keys(f->Keys.cbegin(), f->Keys.cend());
    // The keys are compared as a set and also by count, so a duplicate row is caught. Example: 好
    // with hǎo and hào expects the set {"hao"} and exactly one row.
    if (keys != expectedKeys || keys.size() != f->Keys.size()) {
      problems << ch + QStringLiteral(": keys ") + f->Keys.join(QLatin1Char(','));
    }
    // The Unihan count must also be positive, so a character that lacks kTotalStrokes is reported
    // instead of matching a stored 0.
    if (f->Bihua.toInt() != it->Strokes || it->Strokes <= 0) {
      problems << ch + QStringLiteral(": bihua ") + f->Bihua;
    }
    if (f->Bushou.isEmpty()) problems << ch + QStringLiteral(": no radical");
    // Each tone-marked reading must appear literally in the basic explanation, which relies on
    // both sides being NFC.
    for (const QString& r : it->Readings) {
      if (!f->Jiben.contains(r)) problems << ch + QStringLiteral(": jiben lacks ") + r;
    }
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems, first: "
                                  << problems.mid(0, 20).join(QLatin1Char(' ')).toStdString();
}

TEST_F(DictionaryData, PolyphonicCharactersAreListedUnderEachReadingMainFirst) {
  struct TCase {
    const char* Char;
    QStringList Keys;         // in row order, main reading first
    QStringList ToneMarked;   // all of them appear in the basic explanation
  };
  // 好's two readings share the key hao and so give a single row. 绿's lǜ and lù stay apart as lv
  // and lu.
  const TCase cases[] = {
      {"行", {"xing", "hang", "heng"}, {"xíng", "háng", "héng"}},
      {"长", {"chang", "zhang"}, {"cháng", "zhǎng"}},
      {"好", {"hao"}, {"hǎo", "hào"}},
      {"乐", {"le", "yue"}, {"lè", "yuè"}},
      {"还", {"hai", "huan"}, {"hái", "huán"}},
      {"绿", {"lv", "lu"}, {"lǜ", "lù"}},
  };
  for (const TCase& c : cases) {
    const QString ch = QString::fromUtf8(c.Char);
    SCOPED_TRACE(c.Char);
    const auto rows = CharRows(ch);
    QStringList keys;
    for (const TRow& r : rows) {
      keys << r[1];
      for (const QString& t : c.ToneMarked) EXPECT_TRUE(r[4].contains(t)) << t.toStdString();
      // Each row of a character is compared against the first row's detailed text, so a difference
      // between readings fails.
      EXPECT_EQ(r[5], rows[0][5]) << "every row carries the same detailed explanation";
    }
    EXPECT_EQ(keys, c.Keys);
    // The syllable pages find the character under each reading.
    for (const QString& key : c.Keys) {
      // This mirrors the query a syllable page runs, checked once for each expected key.
      EXPECT_FALSE(FDb->Rows("SELECT id FROM ziInfo WHERE pinyin = ? AND title = ?", {key, ch}).empty())
          << key.toStdString();
    }
  }
}

TEST_F(DictionaryData, CountsAreInTheExpectedRanges) {
  const int chars = FDb->Scalar("SELECT COUNT(DISTINCT title) FROM ziInfo").toInt();
  const int charRows = FDb->Scalar("SELECT COUNT(*) FROM ziInfo").toInt();
  const int words = FDb->Scalar("SELECT COUNT(*) FROM ciInfo").toInt();
  const int idioms = FDb->Scalar("SELECT COUNT(*) FROM chengyuInfo").toInt();
  EXPECT_GE(chars, 26000);
  EXPECT_LE(chars, 28000);
  // Polyphonic characters have one row per key, so there must be more rows than distinct titles.
  EXPECT_GT(charRows, chars);
  EXPECT_GE(words, 240000);
  EXPECT_LE(words, 260000);
  EXPECT_GE(idioms, 30000);
  EXPECT_LE(idioms, 31500);
  // Each kind's two tables pair up one to one.
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM ziInfo_Data").toInt(), charRows);
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM ciInfo_Data").toInt(), words);
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM chengyuInfo_Data").toInt(), idioms);
  // With the counts equal, the join matching every row means each ziInfo id has its own
  // ziInfo_Data row.
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id").toInt(),
            charRows);
  // Titles are unique among words and among idioms, and words are not idioms.
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(DISTINCT title) FROM ciInfo").toInt(), words);
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(DISTINCT title) FROM chengyuInfo").toInt(), idioms);
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM ciInfo WHERE title IN (SELECT title FROM chengyuInfo)")
                .toInt(),
            0);
  // History and vocabulary tables ship empty.
  for (const char* sql : {"SELECT COUNT(*) FROM ZiHistory", "SELECT COUNT(*) FROM CiHistory",
                          "SELECT COUNT(*) FROM ChengyuHistory", "SELECT COUNT(*) FROM ShengCiBen"}) {
    // Scalar returns text, so an empty table reads as "0".
    EXPECT_EQ(FDb->Scalar(sql), QStringLiteral("0")) << sql;
  }
}

TEST_F(DictionaryData, FiveElementClassesOfNameCharacters) {
  // cnchar-info classes about 6,900 characters; each row one of the five, each a character
  // of the dictionary.
  const int n = FDb->Scalar("SELECT COUNT(*) FROM ziWuxing").toInt();
  EXPECT_GE(n, 6500);
  EXPECT_LE(n, 7500);
  // Every row's class must be one of the five element characters.
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM ziWuxing WHERE wuxing NOT IN ('金', '木', '水', '火', '土')"),
            QStringLiteral("0"));
  EXPECT_EQ(FDb->Scalar("SELECT COUNT(*) FROM ziWuxing WHERE zi NOT IN (SELECT title FROM ziInfo)"), QStringLiteral("0"));
  // Each element character is itself classed under its own element, e.g. 金 under 金.
  for (const char* element : {"金", "木", "水", "火", "土"})
    EXPECT_EQ(FDb->Scalar("SELECT wuxing FROM ziWuxing WHERE zi = ?", {QString::fromUtf8(element)}),
              QString::fromUtf8(element));
}

TEST_F(DictionaryData, StrokeOrderDataOfCoveredCharactersOnly) {
  // hanzi-writer-data covers about 9,500 characters: the common ones, not the supplementary planes.
  const int n = FDb->Scalar("SELECT COUNT(*) FROM ziStrokes").toInt();
  EXPECT_GE(n, 9000);
  EXPECT_LE(n, 10000);
  struct TCase {
    const char* Char;
    int Strokes;  // 0: no data
  } const cases[] = {{"好", 6}, {"龙", 5}, {"𠀀", 0}};
  for (const TCase& c : cases) {
    // Stored deflated as qCompress writes it.
    const QByteArray packed = QByteArray::fromHex(
        FDb->Scalar("SELECT hex(data) FROM ziStrokes WHERE title = ?", {QString::fromUtf8(c.Char)}).toLatin1());
    const QString data = QString::fromUtf8(qUncompress(packed));
    SCOPED_TRACE(c.Char);
    if (c.Strokes == 0) {
      EXPECT_TRUE(packed.isEmpty());
      continue;
    }
    // One SVG path and one median per stroke.
    EXPECT_EQ(data.count(QStringLiteral("\"M ")), c.Strokes) << data.left(200).toStdString();
    EXPECT_TRUE(data.contains(QStringLiteral("\"medians\":[[[")));
  }
}

TEST_F(DictionaryData, KnownEntries) {
  {
    const auto rows = CharRows(QStringLiteral("好"));
    // 好 has a single row because both of its readings map to the key hao.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], QStringLiteral("hao"));
    EXPECT_EQ(rows[0][2], QStringLiteral("6"));
    EXPECT_EQ(rows[0][3], QStringLiteral("女"));
    // English per reading, from CC-CEDICT.
    EXPECT_TRUE(rows[0][4].contains(QStringLiteral("<b>英文</b>（hǎo）：good;"))) << rows[0][4].toStdString();
    EXPECT_TRUE(rows[0][4].contains(QStringLiteral("<b>英文</b>（hào）：to be fond of")));
    EXPECT_TRUE(rows[0][4].contains(QStringLiteral("CC-CEDICT")));
    EXPECT_TRUE(rows[0][5].contains(QStringLiteral("好吃"))) << "words with the character";
  }
  {
    const auto rows = CharRows(QStringLiteral("河"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][3], QStringLiteral("氵")) << "modern radical where cnchar has one";
  }

  struct TCase {
    const char* Sql;  // title -> pinyin key, HTML
    const char* Title;
    const char* Key;
    QStringList Html;
  };
  // The two HTML columns are joined into one string, so a single contains() call searches both.
  const char* word = "SELECT a.pinyin, b.xiangxi || b.jiben FROM ciInfo a "
                     "JOIN ciInfo_Data b ON a.id = b.id WHERE a.title = ?";
  // The third column, firstchar, is checked only for idioms.
  const char* idiom = "SELECT a.pinyin, b.jieshi, a.firstchar FROM chengyuInfo a "
                      "JOIN chengyuInfo_Data b ON a.id = b.id WHERE a.title = ?";
  const TCase cases[] = {
      {word, "银行", "yin", {"yín háng", "bank", "CC-CEDICT"}},
      {word, "国家", "guo", {"guó jiā", "country"}},
      {word, "好吃", "hao", {"hǎo chī", "谓食物味道好，可口。"}},
      {word, "行走", "xing", {"xíng zǒu"}},
      {word, "绿色", "lv", {"lǜ sè"}},
      {idiom, "一丝不苟", "yi", {"yī sī bù gǒu"}},
      {idiom, "好高骛远", "hao", {"hào gāo wù yuǎn"}},
      {idiom, "便宜行事", "bian", {"biàn yí xíng shì"}},
      {idiom, "一是一，二是二", "yi", {"yī shì yī, èr shì èr"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const auto rows = FDb->Rows(c.Sql, {QString::fromUtf8(c.Title)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], QString::fromUtf8(c.Key));
    for (const QString& h : c.Html) EXPECT_TRUE(rows[0][1].contains(h)) << h.toStdString();
    // This compares pointers. It holds exactly for the cases built from the idiom string above.
    if (c.Sql == idiom) {
      // firstchar must equal the title's first UTF-16 unit, e.g. 一 for 一丝不苟.
      EXPECT_EQ(rows[0][2], QString::fromUtf8(c.Title).left(1));
    }
  }
}

TEST_F(DictionaryData, CommonEntriesComeFirstInQueryOrder) {
  struct TCase {
    const char* Sql;
    const char* Key;
    const char* Title;
    // The title must appear among the first Within rows in the order SQLite returns them, since no
    // ORDER BY is given. Example: 行 must be among the first 3 rows for hang.
    size_t Within;
  };
  const TCase cases[] = {
      {"SELECT a.title FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id WHERE a.pinyin = ?", "de", "的", 1},
      {"SELECT a.title FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id WHERE a.pinyin = ?", "hao", "好", 1},
      {"SELECT a.title FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id WHERE a.pinyin = ?", "hang", "行", 3},
      {"SELECT a.title FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id WHERE a.pinyin = ?", "guo", "国家", 5},
      {"SELECT a.title FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id WHERE a.pinyin = ?", "yi",
       "一丝不苟", 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const auto rows = FDb->Rows(c.Sql, {QString::fromUtf8(c.Key)});
    // Asserting the row count first keeps the index below within range.
    ASSERT_GE(rows.size(), c.Within);
    bool seen = false;
    for (size_t i = 0; i < c.Within; ++i) seen = seen || rows[i][0] == QString::fromUtf8(c.Title);
    EXPECT_TRUE(seen);
  }
}

// The character page rewrites `<a href=... title='X' class="bwladd">` lazily from the first
// `<a href=`, so the vocabulary link must be the only link in that form, carry the character
// as its title and call the book with the row's own id and key.
TEST_F(DictionaryData, VocabularyLinkFitsThePageRewrite) {
  // The lazy [\w\W]*? groups match any character, newline included. Group 1 is the href value up
  // to the first " title='", and group 2 is the title.
  const QRegularExpression rewrite(QStringLiteral("<a href=([\\w\\W]*?) title='([\\w\\W]*?)' class=\"bwladd\">"));
  const QRegularExpression call(QStringLiteral("DoViewZiInclude\\('(\\d+)','([^']*)','([a-z]+)'\\)"));
  QStringList problems;
  const auto rows = FDb->Rows(
      "SELECT a.id, a.title, a.pinyin, b.jiben, b.xiangxi FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id");
  ASSERT_GT(rows.size(), 30000u);
  for (const TRow& r : rows) {
    const QString& jiben = r[3];
    const auto m = rewrite.match(jiben);
    // The match must start at the first "<a href=" in the text, because that is where the page's
    // rewrite starts.
    if (!m.hasMatch() || m.capturedStart() != jiben.indexOf(QStringLiteral("<a href="))) {
      problems << r[1] + QStringLiteral(": no rewritable link");
      continue;
    }
    if (jiben.count(QStringLiteral("<a href=")) != 1 || m.captured(2) != r[1]) {
      problems << r[1] + QStringLiteral(": link title or count");
    }
    // The href must call DoViewZiInclude with this row's id, title and key, e.g.
    // ('<id>','好','hao').
    const auto c = call.match(m.captured(1));
    if (!c.hasMatch() || c.captured(1) != r[0] || c.captured(2) != r[1] || c.captured(3) != r[2]) {
      problems << r[1] + QStringLiteral(": call arguments");
    }
    // The detailed text must have no link, and neither column may have a src attribute.
    if (r[4].contains(QStringLiteral("<a href=")) || jiben.contains(QStringLiteral("src=")) ||
        r[4].contains(QStringLiteral("src="))) {
      problems << r[1] + QStringLiteral(": stray link or picture");
    }
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems, first: "
                                  << problems.mid(0, 10).join(QLatin1Char(' ')).toStdString();
}

// Every word and idiom explanation leaves the pages one empty 加入生词本 link to fill, before the
// heading that shows the reading the link will store.
TEST_F(DictionaryData, WordAndIdiomExplanationsHaveOneVocabularyLinkSlot) {
  const QString slot = QStringLiteral("<div class=\"box_content\"><p><a class=\"bwladd\"></a></p>");
  // Anchored at the start, so the heading must directly follow the slot; the bold part may be
  // empty.
  const QRegularExpression heading(QStringLiteral("^<h2><b>[^<]*</b> [^<]+</h2>"));
  for (const char* sql : {"SELECT a.title, b.xiangxi FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id",
                          "SELECT a.title, b.jieshi FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id"}) {
    QStringList problems;
    const auto rows = FDb->Rows(sql);
    ASSERT_GT(rows.size(), 10000u);
    for (const TRow& r : rows) {
      // Exactly one "bwladd" anywhere, so no second vocabulary link sneaks in after the slot.
      if (!r[1].startsWith(slot) || r[1].count(QStringLiteral("bwladd")) != 1 ||
          !heading.match(r[1].mid(slot.size())).hasMatch())
        problems << r[0];
    }
    EXPECT_TRUE(problems.isEmpty()) << sql << ": " << problems.size() << " entries, first: "
                                    << problems.mid(0, 10).join(QLatin1Char(' ')).toStdString();
  }
}

TEST_F(DictionaryData, PinyinTreeHasLettersFirstAndEverySyllable) {
  const auto letters = FDb->Rows("SELECT id, pinyin FROM ol_pinyins WHERE parentid = 0 ORDER BY id");
  ASSERT_GE(letters.size(), 20u);
  QHash<QString, int> letterId;
  for (size_t i = 0; i < letters.size(); ++i) {
    // The letters must hold ids 1 to n with no gaps, in id order.
    EXPECT_EQ(letters[i][0].toInt(), int(i) + 1) << "letters take ids 1..n";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]$")).match(letters[i][1]).hasMatch());
    letterId[letters[i][1]] = letters[i][0].toInt();
  }
  const auto syllables = FDb->Rows("SELECT id, pinyin, parentid FROM ol_pinyins WHERE parentid <> 0");
  QSet<QString> known;
  for (const TRow& s : syllables) {
    EXPECT_GT(s[0].toInt(), int(letters.size()));
    // A syllable's parent is the letter of its first character. letterId.value gives 0 for an
    // unknown letter, which no row here can match because of the parentid <> 0 filter.
    EXPECT_EQ(letterId.value(s[1].left(1)), s[2].toInt()) << s[1].toStdString();
    known.insert(s[1]);
  }
  // A set no smaller than the row list means no syllable appears twice.
  EXPECT_EQ(known.size(), int(syllables.size())) << "each syllable once";
  for (const char* sql : {"SELECT DISTINCT pinyin FROM ziInfo", "SELECT DISTINCT pinyin FROM ciInfo",
                          "SELECT DISTINCT pinyin FROM chengyuInfo"}) {
    // Every key used by the three entry tables must be a node of the tree.
    for (const TRow& r : FDb->Rows(sql)) EXPECT_TRUE(known.contains(r[0])) << sql << ": " << r[0].toStdString();
  }

  // The syllables of an initial, as the pinyin pages ask for them; a, e and o find their letter.
  const char* byLetter =
      "SELECT pinyin FROM ol_pinyins WHERE parentid = (SELECT id FROM ol_pinyins WHERE pinyin = ?)";
  const std::vector<std::pair<const char*, QStringList>> cases = {
      {"a", {"a", "ai", "an", "ang", "ao"}},
      {"o", {"o", "ou"}},
      {"e", {"e", "ei", "en", "eng", "er"}},
  };
  for (const auto& [letter, expected] : cases) {
    QStringList got;
    for (const TRow& r : FDb->Rows(byLetter, {QString::fromLatin1(letter)})) got << r[0];
    // The expected lists are in the order the query returns them, so order is part of the check.
    EXPECT_EQ(got, expected) << letter;
  }
  const auto z = FDb->Rows(byLetter, {QStringLiteral("z")});
  EXPECT_GE(z.size(), 30u);
  EXPECT_EQ(z.front()[0], QStringLiteral("za"));
  // The result must be empty whether no "i" node exists (the subquery then gives NULL and matches
  // nothing) or it has no children.
  EXPECT_TRUE(FDb->Rows(byLetter, {QStringLiteral("i")}).empty());
}

TEST_F(DictionaryData, StoredHtmlIsWellFormed) {
  const char* columns[] = {
      "SELECT jiben FROM ziInfo_Data",  "SELECT xiangxi FROM ziInfo_Data",
      "SELECT jiben FROM ciInfo_Data",  "SELECT xiangxi FROM ciInfo_Data",
      "SELECT jieshi FROM chengyuInfo_Data",
  };
  for (const char* sql : columns) {
    SCOPED_TRACE(sql);
    int bad = 0;
    int seen = 0;
    std::string first;
    // Each column is scanned as raw UTF-8 without building QStrings.
    FDb->EachText(sql, [&](std::string_view html) {
      ++seen;
      std::string problem = CheckFragment(html);
      // The script check only runs when CheckFragment found nothing, so a fragment is counted
      // once.
      if (problem.empty() && html.find("<script") != std::string_view::npos) problem = "script";
      // bad++ == 0 keeps only the first problem, with up to 300 bytes of its fragment.
      if (!problem.empty() && bad++ == 0) first = problem + " in: " + std::string(html.substr(0, 300));
    });
    EXPECT_GT(seen, 0);
    EXPECT_EQ(bad, 0) << first;
  }
  // The checker itself rejects what it must.
  EXPECT_EQ(CheckFragment("<p>a &amp; b</p>"), "");
  EXPECT_NE(CheckFragment("<p>a & b</p>"), "");
  EXPECT_NE(CheckFragment("<script>x</script>"), "");
  EXPECT_NE(CheckFragment("<p><b>x</p></b>"), "");
  EXPECT_NE(CheckFragment("<p>1 < 2</p>"), "");
  EXPECT_NE(CheckFragment("<p title=x>y</p>"), "");
}

// The text of an HTML fragment, tags removed and the escapes decoded.
QString HtmlText(const QString& AHtml) {
  // Tags become a space instead of vanishing, so text in neighbouring elements does not run
  // together.
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString t = AHtml;
  t.replace(tag, QStringLiteral(" "));
  t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  t.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  // &amp; is decoded last. Example: "&amp;lt;" becomes "&lt;" rather than "<".
  t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return t;
}

// The garbling classes of the explanation source; none may reach the stored HTML. Latin that
// is none of these (pinyin, Sanskrit, variables such as x and y) is legitimate.
TEST_F(DictionaryData, NoGarblingClassRemainsInTheStoredHtml) {
  const std::vector<std::pair<const char*, QRegularExpression>> classes = {
      {"squeezed 。+character", QRegularExpression(QStringLiteral("[◇『』〓∮∠⊥§]|(?<![-=+\\w])→"))},
      {"small-form punctuation", QRegularExpression(QStringLiteral("[﹐﹑﹔﹕﹝﹞]"))},
      {"mojibake", QRegularExpression(QStringLiteral(
                       "[\\x{2500}-\\x{257f}\\x{2488}-\\x{249b}\\x{ff21}-\\x{ff3a}\\x{ff41}-\\x{ff5a}"
                       "\\x{fffd}\\x{e000}-\\x{f8ff}]|[\\x{4e00}-\\x{9fff}][\\x{3040}-\\x{30ff}]+"
                       "[\\x{4e00}-\\x{9fff}]|[\\x{4e00}-\\x{9fff}][\\x{0410}-\\x{042f}]"))},
      {"hex placeholder", QRegularExpression(QStringLiteral(
                              "[(（](?=[0-9a-f]*[a-f])(?=[0-9a-f]*[0-9])[0-9a-f]{4}[)）]|\\?\\?[0-9a-f]{2,}|"
                              "(?<=[\\x{4e00}-\\x{9fff}])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*[0-9])[0-9a-f]{4}"
                              "(?![A-Za-z0-9])"))},
      {"circled sense number", QRegularExpression(QStringLiteral("[①-⑳]"))},
      {"numbered sense run on", QRegularExpression(QStringLiteral("[。；”！？]\\s?\\d{1,2}[.．](?=[\\x{4e00}-\\x{9fff}])"))},
      {"print page reference", QRegularExpression(QStringLiteral("[(（]\\d{1,4}页[)）]"))},
      {"lower-cased formula", QRegularExpression(QStringLiteral("(化学式|分子式)(?![xy][A-Z])[a-z]"))},
      {"lower-cased letter before 股/型/超", QRegularExpression(QStringLiteral("(?<![A-Za-z])[a-z]”?(股|型|超)"))},
  };
  const char* columns[] = {"SELECT jiben FROM ziInfo_Data", "SELECT xiangxi FROM ziInfo_Data",
                           "SELECT jiben FROM ciInfo_Data", "SELECT xiangxi FROM ciInfo_Data",
                           "SELECT jieshi FROM chengyuInfo_Data"};
  // One extra counter sits at the end for the lost-opening-quote check, which is not in classes.
  std::vector<int> counts(classes.size() + 1, 0);
  QStringList samples;
  int seen = 0;
  for (const char* sql : columns) {
    FDb->EachText(sql, [&](std::string_view html) {
      ++seen;
      const QString text = HtmlText(QString::fromUtf8(html.data(), qsizetype(html.size())));
      for (size_t i = 0; i < classes.size(); ++i) {
        const auto m = classes[i].second.match(text);
        if (!m.hasMatch()) continue;
        // Only the first match of each class is sampled: 40 characters starting 20 before the
        // match, with qMax keeping the start at 0 or above.
        if (counts[i]++ == 0) samples << QString::fromUtf8(classes[i].first) + QStringLiteral(": ") +
                                             text.mid(qMax(0, int(m.capturedStart()) - 20), 40);
      }
      // A closing quote without its opening one: the source lost every opening “.
      if (text.count(QChar(0x201D)) > text.count(QChar(0x201C)) && counts.back()++ == 0) {
        samples << QStringLiteral("lost opening quote: ") + text.left(80);
      }
    });
  }
  // The total counts texts across all five columns.
  EXPECT_GT(seen, 300000);
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i], 0) << (i < classes.size() ? classes[i].first : "lost opening quote");
  }
  EXPECT_TRUE(samples.isEmpty()) << samples.join(QLatin1Char('\n')).toStdString();
}

// The fault kinds of the second content pass; none may reach a word or idiom explanation.
TEST_F(DictionaryData, NoSecondPassFaultRemainsInTheExplanations) {
  // The last class is matched on the raw sense HTML, since it looks for tags; the others are
  // matched on decoded text.
  const std::vector<std::pair<const char*, QRegularExpression>> classes = {
      {"lost character", QRegularExpression(QStringLiteral(
                             "(?<=[\\x{3400}-\\x{9fff}“‘])\\?|\\?(?=[\\x{3400}-\\x{9fff}”’，。；、;])|[■□]"))},
      {"merged homograph", QRegularExpression(QStringLiteral("[\\x{3400}-\\x{9fff}][1-9] ?\\[[a-z\\x{e0}-\\x{1dc}·∥]+\\]"))},
      {"half-width ; or : in Chinese text",
       QRegularExpression(QStringLiteral("[\\x{3400}-\\x{9fff}][;:]|[;:][\\x{3400}-\\x{9fff}]"))},
      {"pointer to nothing",
       QRegularExpression(QStringLiteral("<(li|p)>(参见|见|同|即|亦作|也作)“[^“”<]+”。?</(li|p)>"))},
  };
  const char* columns[] = {"SELECT xiangxi FROM ciInfo_Data", "SELECT jieshi FROM chengyuInfo_Data"};
  std::vector<int> counts(classes.size(), 0);
  QStringList samples;
  // Each sense that is mostly Chinese: CC-CEDICT's English has its own punctuation.
  static const QRegularExpression sense(QStringLiteral("<(li|p)>(.*?)</\\1>"));
  static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  for (const char* sql : columns) {
    FDb->EachText(sql, [&](std::string_view html) {
      const QString page = QString::fromUtf8(html.data(), qsizetype(html.size()));
      for (auto it = sense.globalMatch(page); it.hasNext();) {
        const auto s = it.next();
        const QString raw = s.captured(0);
        const QString text = HtmlText(s.captured(2));
        // English senses are skipped, whether marked 英文 or holding more Latin letters than Han
        // characters.
        if (raw.contains(QStringLiteral("<b>英文</b>")) || text.count(latin) > text.count(han)) continue;
        for (size_t i = 0; i < classes.size(); ++i) {
          const bool onHtml = i + 1 == classes.size();
          const auto m = classes[i].second.match(onHtml ? raw : text);
          if (!m.hasMatch()) continue;
          if (counts[i]++ == 0) samples << QString::fromUtf8(classes[i].first) + QStringLiteral(": ") + raw.left(80);
        }
      }
    });
  }
  for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], 0) << classes[i].first;
  EXPECT_TRUE(samples.isEmpty()) << samples.join(QLatin1Char('\n')).toStdString();
  // The entries the pass was read on.
  const char* word = "SELECT b.xiangxi FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id WHERE a.title = ?";
  const char* idiom = "SELECT b.jieshi FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id WHERE a.title = ?";
  struct TCase {
    const char* Sql;
    const char* Title;
    QStringList Has;
    QStringList HasNot;
  };
  // Has lists text each entry must contain and HasNot text it must not.
  const TCase cases[] = {
      {idiom, "长治久安", {"治：太平；安：安定。"}, {}},
      {idiom, "忧心忡忡", {"忡忡：忧虑不安的样子。"}, {}},
      {word, "可以", {"<h3>可以¹ kě yǐ</h3>", "<h3>可以² kě yǐ</h3>"}, {"可以2", "[kěyǐ]", "可以1"}},
      {word, "沿海", {"顺着海边。"}, {"?"}},
      {word, "基地", {"<ol><li>[jī dì] base (of operations"}, {}},
      {word, "自己", {"知己亲近；关系密切"}, {"亲近;"}},
      {idiom, "息息相关", {"。呼吸也相互关联"}, {"◆"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const auto rows = FDb->Rows(c.Sql, {QString::fromUtf8(c.Title)});
    ASSERT_EQ(rows.size(), 1u);
    for (const QString& h : c.Has) EXPECT_TRUE(rows[0][0].contains(h)) << h.toStdString() << " in " << rows[0][0].toStdString();
    for (const QString& h : c.HasNot) EXPECT_FALSE(rows[0][0].contains(h)) << h.toStdString();
  }
  // Words whose every sense only repeated the headword are explained by CC-CEDICT or left out.
  for (const char* t : {"这样", "照顾", "美好"}) {
    for (const TRow& r : FDb->Rows(word, {QString::fromUtf8(t)})) {
      EXPECT_FALSE(r[0].contains(QStringLiteral("<p>") + QString::fromUtf8(t) + QStringLiteral("。</p>"))) << t;
    }
  }
}

TEST_F(DictionaryData, NoEntryRefersOnlyToItself) {
  const QStringList leads = {QStringLiteral("见"), QStringLiteral("参见"), QStringLiteral("同"),
                             QStringLiteral("即"), QStringLiteral("亦作"), QStringLiteral("也作")};
  QStringList problems;
  const auto check = [&](const char* sql) {
    for (const TRow& r : FDb->Rows(sql)) {
      for (const QString& lead : leads) {
        for (const char* end : {"。", ""}) {
          // Example: for the title 喜欢 and the lead 见, this builds "见“喜欢”。" and "见“喜欢”", each
          // checked inside <li> and inside <p>.
          const QString body = lead + QStringLiteral("“") + r[0] + QStringLiteral("”") + QString::fromUtf8(end);
          if (r[1].contains(QStringLiteral("<li>") + body + QStringLiteral("</li>")) ||
              r[1].contains(QStringLiteral("<p>") + body + QStringLiteral("</p>"))) {
            problems << r[0];
          }
        }
      }
      // Every entry explains something.
      if (!r[1].contains(QStringLiteral("<li>")) && !r[1].contains(QStringLiteral("</h2><p>"))) {
        problems << r[0] + QStringLiteral(" (empty)");
      }
    }
  };
  check("SELECT a.title, b.xiangxi FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id");
  check("SELECT a.title, b.jieshi FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id");
  EXPECT_TRUE(problems.isEmpty()) << problems.size() << " entries, first: "
                                  << problems.mid(0, 20).join(QLatin1Char(' ')).toStdString();
}

TEST_F(DictionaryData, CommonWordsReadCorrectly) {
  const char* word = "SELECT b.xiangxi FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id WHERE a.title = ?";
  const char* idiom = "SELECT b.jieshi FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id WHERE a.title = ?";
  struct TCase {
    const char* Sql;
    const char* Title;
    QStringList Has;
    QStringList HasNot;
  };
  const TCase cases[] = {
      {word, "喜欢", {"xǐ huan", "to like; to be fond of", "CC-CEDICT"}, {"见“喜欢”"}},
      {word, "身体", {"shēn tǐ", "the body", "CC-CEDICT"}, {"见“身体”"}},
      {word, "这里", {"zhè lǐ", "here", "CC-CEDICT"}, {"见“这里”"}},
      {word, "良好", {"令人满意；好：手术经过～｜养成讲卫生的～习惯。", "<b>英文</b>：good; favorable"}, {}},
      {idiom, "守株待兔", {"希望能再得到兔子。后用“守株待兔”比喻死守狭隘经验而不知变通。"}, {"◇", "兔子”"}},
      {word, "作用", {"对事物产生的影响、效果：副作用｜消极作用｜带头作用。", "用心，用意"}, {"┝", "Γ"}},
      {word, "使用", {"使人或器物等为某种目的服务", "使用工具"}, {"┯", "茫"}},
      {word, "擅长", {"to be good at", "CC-CEDICT"}, {"┗"}},
      {word, "中华人民共和国", {"简称“中国”。", "由五十六个民族组成。汉族约占总人口93%。"}, {"『"}},
      {word, "一氧化碳", {"化学式CO。"}, {"化学式co"}},
      {word, "校长", {"<b>英文</b>：(college, university) president; headmaster"}, {}},
      {word, "这里", {"<li>here</li>"}, {"variant of"}},
      {word, "一点儿", {"yī diǎnr"}, {"diǎn r"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const auto rows = FDb->Rows(c.Sql, {QString::fromUtf8(c.Title)});
    ASSERT_EQ(rows.size(), 1u);
    for (const QString& h : c.Has) EXPECT_TRUE(rows[0][0].contains(h)) << h.toStdString() << " in " << rows[0][0].toStdString();
    for (const QString& h : c.HasNot) EXPECT_FALSE(rows[0][0].contains(h)) << h.toStdString();
  }
  // A reference to an entry that exists is a link to it.
  const auto ref = FDb->Rows(idiom, {QStringLiteral("一发千钧")});
  ASSERT_EQ(ref.size(), 1u);
  // A reference to an idiom that exists must be a link with this exact title, href and onclick.
  EXPECT_TRUE(ref[0][0].contains(QStringLiteral("见“<a title=\"千钧一发\" href=\"javascript:void(0);\" "
                                                 "onclick=\"window.external.DoViewChengyuJieshi('千钧一发')\">千钧一发</a>”")))
      << ref[0][0].toStdString();
}

TEST_F(DictionaryData, EverydayWordsArePresent) {
  const char* words[] = {"道歉", "杯子", "米饭", "出租车", "电影院", "服务员", "手表", "不得不", "快递", "微信",
                         "国家", "世界", "学生", "技术", "银行", "喜欢", "身体", "这里", "那里", "奶奶", "想象"};
  QStringList missing;
  for (const char* w : words) {
    const auto rows = FDb->Rows("SELECT b.xiangxi FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id WHERE a.title = ?",
                                {QString::fromUtf8(w)});
    // "</h2><" means some element follows the heading, so a bare heading counts as missing.
    if (rows.size() != 1 || !rows[0][0].contains(QStringLiteral("</h2><"))) missing << QString::fromUtf8(w);
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DictionaryData, MainReadingsFormsAndRadicals) {
  // The first link after the 拼音 label holds the main reading.
  static const QRegularExpression firstReading(QStringLiteral("<b>拼音</b>：<a [^>]*>([^<]+)</a>"));
  static const QRegularExpression forms(QStringLiteral("<b>繁体</b>：(.*?)</p>"));
  const std::pair<const char*, const char*> mains[] = {
      {"了", "le"}, {"只", "zhǐ"}, {"量", "liàng"}, {"弹", "dàn"}, {"供", "gōng"}, {"夹", "jiā"}, {"长", "cháng"}};
  for (const auto& [ch, reading] : mains) {
    SCOPED_TRACE(ch);
    const auto rows = CharRows(QString::fromUtf8(ch));
    ASSERT_FALSE(rows.empty());
    const auto m = firstReading.match(rows[0][4]);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), QString::fromUtf8(reading));
    // Example: 长 with cháng must have "chang" as the key of its first row.
    EXPECT_EQ(rows[0][1], TonelessKey(QString::fromUtf8(reading))) << "the main reading's row comes first";
  }
  // Where more than one radical is accepted, any of the listed ones passes.
  const std::pair<const char*, QStringList> radicals[] = {
      {"现", {"王"}}, {"危", {"卩", "⺈"}}, {"禽", {"人"}}, {"玫", {"王"}}, {"簪", {"竹"}}, {"河", {"氵"}}, {"个", {"人"}}};
  for (const auto& [ch, allowed] : radicals) {
    const auto rows = CharRows(QString::fromUtf8(ch));
    ASSERT_FALSE(rows.empty()) << ch;
    EXPECT_TRUE(allowed.contains(rows[0][3])) << ch << " has " << rows[0][3].toStdString();
  }
  for (const char* ch : {"了", "出", "只"}) {
    const QString c = QString::fromUtf8(ch);
    const auto rows = CharRows(c);
    ASSERT_FALSE(rows.empty()) << ch;
    const auto m = forms.match(rows[0][4]);
    ASSERT_TRUE(m.hasMatch()) << ch;
    // The 繁体 part must link to the character itself and must not contain 戠.
    EXPECT_TRUE(m.captured(1).contains(QStringLiteral(">") + c + QStringLiteral("</a>"))) << ch << ": " << m.captured(1).toStdString();
    EXPECT_FALSE(m.captured(1).contains(QStringLiteral("戠"))) << ch;
  }
  // One English line per reading: 了 le before liǎo.
  const QString le = CharRows(QStringLiteral("了"))[0][4];
  const auto at = le.indexOf(QStringLiteral("（le）：(completed action marker)"));
  EXPECT_GE(at, 0);
  // The liǎo line must come after the le line.
  EXPECT_GT(le.indexOf(QStringLiteral("（liǎo）：to finish")), at);
}

TEST_F(DictionaryData, EveryLookupFilterIsAnIndexSearch) {
  const char* filters[] = {
      "SELECT * FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id WHERE a.pinyin = ?",
      "SELECT * FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id WHERE a.title = ?",
      "SELECT * FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id WHERE a.pinyin = ?",
      "SELECT * FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id WHERE a.title = ?",
      "SELECT * FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id WHERE a.pinyin = ?",
      "SELECT * FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id WHERE a.title = ?",
      "SELECT * FROM ol_pinyins WHERE parentid = (SELECT id FROM ol_pinyins WHERE pinyin = ?)",
  };
  for (const char* sql : filters) {
    QString plan;
    // EXPLAIN QUERY PLAN still needs its parameter, so "x" is bound. The last column of each plan
    // row is its detail text.
    for (const TRow& r : FDb->Rows((std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), {QStringLiteral("x")})) {
      plan += r.back() + QLatin1Char('\n');
    }
    // A "SCAN" in any step means a full table scan; a step that uses an index reads "SEARCH"
    // instead.
    EXPECT_FALSE(plan.contains(QStringLiteral("SCAN"))) << sql << "\n" << plan.toStdString();
  }
}

}  // namespace
