// TSqlConnection, TSqlQuery, TSqlField and TSqlTransaction on real database files.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "Errors.h"
#include "SqliteDb.h"
#include "TestAppDir.h"

namespace {

// Each test gets a new t.db holding table v with ten name/value rows: null, integer, negative,
// real, text, digit text, empty text, blob, 3000000000 and real-looking text. The counts of 10
// further down depend on these rows.
class SqliteDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPath = FDir.File(QStringLiteral("t.db"));
    ExecSqlFile(FPath,
                QStringLiteral("CREATE TABLE v (name TEXT, val);"
                               "INSERT INTO v VALUES ('null', NULL), ('int', 42), ('neg', -7),"
                               " ('real', 2.75), ('text', 'abc'), ('digits', '12'), ('empty', ''),"
                               " ('blob', x'6869'), ('big', 3000000000), ('textreal', '1.5');"));
    // SetDatabase only records the path, which is why the first test can expect IsOpen() to be
    // false here.
    FCon.SetDatabase(FPath);
  }

  // The name is bound as a parameter. The field comes from the first row of the query that FQuery
  // has just reopened.
  TSqlField Value(const QString& AName) {
    FQuery.Open(QStringLiteral("SELECT val FROM v WHERE name = ?"), {AName});
    return FQuery.FieldByName(QStringLiteral("val"));
  }

  TTestAppDir FDir;
  QString FPath;
  TSqlConnection FCon;
  // Members are built in declaration order, so FCon already exists when FQuery takes it.
  TSqlQuery FQuery{FCon};
};

// Opening is lazy: the first query opens the file. Setting the same path again keeps the
// connection open, while a different path closes it.
TEST_F(SqliteDbTest, ConnectionOpensOnFirstQueryAndStaysOpenForTheSameFile) {
  EXPECT_FALSE(FCon.IsOpen());
  FQuery.Open(QStringLiteral("SELECT 1"));
  EXPECT_TRUE(FCon.IsOpen());
  FCon.SetDatabase(FPath);
  EXPECT_TRUE(FCon.IsOpen());
  // No query runs on other.db, so the file need not exist; only the close is checked.
  FCon.SetDatabase(FDir.File(QStringLiteral("other.db")));
  EXPECT_FALSE(FCon.IsOpen());
}

// With no file set, both an explicit Open and the implicit open done by a query raise.
TEST_F(SqliteDbTest, OpenWithoutFileRaisesDatabaseError) {
  TSqlConnection con;
  EXPECT_THROW(con.Open(), EDatabaseError);
  TSqlQuery q(con);
  EXPECT_THROW(q.Open(QStringLiteral("SELECT 1")), EDatabaseError);
}

TEST_F(SqliteDbTest, ErrorsCarrySqliteMessageAndCode) {
  try {
    FQuery.Open(QStringLiteral("SELECT * FROM missing"));
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("no such table: missing"));
    EXPECT_EQ(e.Code(), 1);  // SQLITE_ERROR
  }
  // After a failed Open the query reports zero rows, not an older result.
  EXPECT_EQ(FQuery.RecordCount(), 0);
}

// Each case gives one stored value's null flag and its integer, string and float forms. For
// example, 2.75 becomes 2 as an integer, '12' stored as text becomes 12, and NULL becomes 0 and an
// empty string.
TEST_F(SqliteDbTest, FieldConversions) {
  struct Case {
    const char* name;
    bool isNull;
    int asInt;
    const char* asString;
    double asFloat;
  };
  const Case cases[] = {
      {"null", true, 0, "", 0.0},       {"int", false, 42, "42", 42.0},
      {"neg", false, -7, "-7", -7.0},   {"real", false, 2, "2.75", 2.75},
      {"digits", false, 12, "12", 12.0}, {"blob", false, 0, "hi", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSqlField f = Value(QString::fromUtf8(c.name));
    EXPECT_EQ(f.IsNull(), c.isNull);
    EXPECT_EQ(f.AsString(), QString::fromUtf8(c.asString));
    // Only the string form is checked for the blob.
    if (QByteArray(c.name) == "blob") continue;  // a blob has no number
    EXPECT_EQ(f.AsInteger(), c.asInt);
    EXPECT_DOUBLE_EQ(f.AsFloat(), c.asFloat);
  }
  // The text '1.5' converts to a float even though the next test shows it fails as an integer.
  EXPECT_DOUBLE_EQ(Value(QStringLiteral("textreal")).AsFloat(), 1.5);
}

// Integer conversion is strict. Non-numeric text, empty text, text with a fraction and 3000000000
// all raise EConvertError instead of giving a partial or wrapped value.
TEST_F(SqliteDbTest, TextThatIsNotAnIntegerFailsToConvert) {
  for (const char* name : {"text", "empty", "textreal", "big"}) {
    SCOPED_TRACE(name);
    const TSqlField f = Value(QString::fromUtf8(name));
    EXPECT_THROW(f.AsInteger(), EConvertError);
  }
  EXPECT_THROW(Value(QStringLiteral("text")).AsFloat(), EConvertError);
}

// FieldByName ignores the case of both the alias and the requested name. An unknown name, or a
// lookup once Eof is reached, raises.
TEST_F(SqliteDbTest, FieldNamesMatchWithoutCaseAndUnknownNamesRaise) {
  FQuery.Open(QStringLiteral("SELECT name AS Name, val FROM v WHERE name = 'int'"));
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("int"));
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("Val")).AsInteger(), 42);
  EXPECT_THROW(FQuery.FieldByName(QStringLiteral("nope")), EDatabaseError);
  FQuery.Next();
  EXPECT_TRUE(FQuery.Eof());
  EXPECT_THROW(FQuery.FieldByName(QStringLiteral("val")), EDatabaseError);
}

// Each value is bound as a parameter and its storage class is read back with typeof(). A QString
// binds as text, even when it is a null QString. An invalid QVariant binds as NULL, an int as
// integer, a double as real and a QByteArray as blob.
TEST_F(SqliteDbTest, ParametersBindByTypeAndKeepTextExact) {
  FQuery.ExecSql(QStringLiteral("CREATE TABLE p (k INTEGER, v)"));
  // The text mixes quotes, a comment marker, a semicolon and a non-ASCII character. It must be
  // stored exactly and never run as SQL; the final count of 10 rows in v shows the DROP inside it
  // did nothing.
  const QString quoted = QStringLiteral("it's \"x\" -- ; DROP TABLE v; 好");
  const QVariantList values{quoted, QString(), QVariant(), 7, 2.5, QByteArray("\x01\x02", 2)};
  const char* types[] = {"text", "text", "null", "integer", "real", "blob"};
  for (int i = 0; i < values.size(); ++i)
    FQuery.ExecSql(QStringLiteral("INSERT INTO p VALUES (?, ?)"), {i, values.at(i)});
  FQuery.Open(QStringLiteral("SELECT k, typeof(v) AS t, v FROM p ORDER BY k"));
  ASSERT_EQ(FQuery.RecordCount(), values.size());
  // ORDER BY k lines row i up with types[i].
  for (int i = 0; !FQuery.Eof(); FQuery.Next(), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FQuery.FieldByName(QStringLiteral("t")).AsString(), QString::fromUtf8(types[i]));
  }
  FQuery.Open(QStringLiteral("SELECT v FROM p WHERE v = ?"), {quoted});
  ASSERT_EQ(FQuery.RecordCount(), 1);
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("v")).AsString(), quoted);
  FQuery.Open(QStringLiteral("SELECT count(*) AS n FROM v"));
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("n")).AsInteger(), 10);
}

TEST_F(SqliteDbTest, ParameterCountMismatchRaises) {
  EXPECT_THROW(FQuery.Open(QStringLiteral("SELECT ?"), {}), EDatabaseError);
  EXPECT_THROW(FQuery.Open(QStringLiteral("SELECT 1"), {1}), EDatabaseError);
}

// A default locale that prints 2.5 as "2,5" must not change how a double is bound. The value has
// to arrive as a real equal to 46000.75.
TEST_F(SqliteDbTest, DoubleBindsAsRealUnderACommaLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The C library may lack de_DE here; Qt's default locale is what the program formats with.
  const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // This confirms the locale switch took effect, so the check below tests something real.
  ASSERT_EQ(QLocale().toString(2.5), QStringLiteral("2,5"));
  FQuery.ExecSql(QStringLiteral("CREATE TABLE d (x REAL)"));
  FQuery.ExecSql(QStringLiteral("INSERT INTO d VALUES (?)"), {46000.75});
  FQuery.Open(QStringLiteral("SELECT typeof(x) AS t, x FROM d"));
  // Both locales are restored right after the query. The fields read afterwards come from the
  // result that Open already fetched.
  std::setlocale(LC_NUMERIC, oldNumeric.c_str());
  QLocale::setDefault(before);
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("t")).AsString(), QStringLiteral("real"));
  EXPECT_DOUBLE_EQ(FQuery.FieldByName(QStringLiteral("x")).AsFloat(), 46000.75);
}

// Open reads the whole result and ends its statement. Another query on the same connection can
// then drop the table while the earlier rows stay readable.
TEST_F(SqliteDbTest, NoStatementStaysOpenAfterAQuery) {
  FQuery.Open(QStringLiteral("SELECT * FROM v"));
  ASSERT_EQ(FQuery.RecordCount(), 10);
  // DROP fails with "database table is locked" while a statement reads the table.
  TSqlQuery other(FCon);
  EXPECT_NO_THROW(other.ExecSql(QStringLiteral("DROP TABLE v")));
  // The result read before stays readable.
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("null"));
}

// A TSqlTransaction that leaves scope without Commit rolls back; a committed one keeps its change.
TEST_F(SqliteDbTest, TransactionRollsBackUnlessCommitted) {
  {
    TSqlTransaction t(FCon);
    FQuery.ExecSql(QStringLiteral("DELETE FROM v"));
  }
  FQuery.Open(QStringLiteral("SELECT count(*) AS n FROM v"));
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("n")).AsInteger(), 10);
  {
    TSqlTransaction t(FCon);
    FQuery.ExecSql(QStringLiteral("DELETE FROM v WHERE name = ?"), {QStringLiteral("int")});
    t.Commit();
  }
  FQuery.Open(QStringLiteral("SELECT count(*) AS n FROM v"));
  // Ten rows minus the one committed delete leaves 9.
  EXPECT_EQ(FQuery.FieldByName(QStringLiteral("n")).AsInteger(), 9);
}

// ExecSql returns the number of changed rows: 'int' and 'neg' match one row each, so the result is
// 2.
TEST_F(SqliteDbTest, ExecSqlReportsChangedRows) {
  EXPECT_EQ(FQuery.ExecSql(QStringLiteral("UPDATE v SET val = 0 WHERE name IN (?, ?)"),
                           {QStringLiteral("int"), QStringLiteral("neg")}),
            2);
}

}  // namespace
