/*
 * Turns vocabulary-book rows into CSV and Anki text, and CSV text back into rows for the book.
 * ReadShengciRecords walks the book table in the user database. For each row, StoredExplanation
 * fetches the stored HTML from the dictionary so that EntryFirstSense can cut out the first sense.
 * ShengciCsv and ShengciAnkiTsv then write the records out. On the way in, ParseShengciCsv splits
 * the text with CsvRows, takes off the added apostrophes and checks each row. ImportShengciRecords
 * then finds each entry's dictionary ID and inserts only the new ones, in one transaction. Both
 * directions share kDateFormat and kHeader, so a file written here is read back with its header
 * skipped and its dates understood.
 */
#include "ShengciExport.h"

#include <QDateTime>

#include "DateTimeDays.h"
#include "EntryText.h"
#include "Errors.h"
#include "SqliteDb.h"

namespace {

// Used both to write and to parse dates. It has no unit below the second, so a date read back
// loses any fraction of a second it had.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Written as the first CSV row. On import, only the first cell of the first row is compared with
// it to spot a header.
const QStringList kHeader = {QStringLiteral("类别"), QStringLiteral("词条"), QStringLiteral("拼音"),
                             QStringLiteral("释义"), QStringLiteral("收藏时间")};

// The stored explanation that holds the first sense, found by ID and entry, else by entry.
QString StoredExplanation(TSqlQuery& AQuery, int AKind, int AID, const QString& AEntry) {
  QString table;
  QString column;
  // The kind picks the table and its explanation column. Any kind outside 1 to 3 gives an empty
  // string without running a query.
  switch (AKind) {
    case 1: table = QStringLiteral("ziInfo"); column = QStringLiteral("jiben"); break;
    case 2: table = QStringLiteral("ciInfo"); column = QStringLiteral("jiben"); break;
    case 3: table = QStringLiteral("chengyuInfo"); column = QStringLiteral("jieshi"); break;
    default: return QString();
  }
  // %2 is used twice, so each table is joined to its _Data partner. Table and column come only
  // from the switch above, never from the caller's text.
  const QString sql = QStringLiteral("SELECT b.%1 AS html FROM %2 a JOIN %2_Data b ON a.id = b.id WHERE ")
                          .arg(column, table);
  // First the row whose ID and title both match. If none does (the book's ID no longer names this
  // entry), the lowest-ID row with the same title.
  AQuery.Open(sql + QStringLiteral("a.id = ? AND a.title = ?"), {AID, AEntry});
  if (AQuery.RecordCount() == 0)
    AQuery.Open(sql + QStringLiteral("a.title = ? ORDER BY a.id LIMIT 1"), {AEntry});
  // Empty when neither query finds a row. The query is closed so that the same TSqlQuery can serve
  // the next book row.
  const QString html = AQuery.RecordCount() > 0 ? AQuery.FieldByName(QStringLiteral("html")).AsString() : QString();
  AQuery.Close();
  return html;
}

// A cell a spreadsheet would take for a formula: one that starts with =, +, -, @, a tab or a
// carriage return, after any apostrophes.
bool StartsLikeFormula(QStringView AValue) {
  // Leading apostrophes are skipped first. For "''=A1" i stops at 2 and the = makes it true; for
  // "'abc" it is false, and for "''" i reaches the end and it is false.
  qsizetype i = 0;
  while (i < AValue.size() && AValue.at(i) == u'\'') ++i;
  return i < AValue.size() && QStringView(u"=+-@\t\r").contains(AValue.at(i));
}

// Such a cell is written with an apostrophe in front, as spreadsheet-safe CSV writers do, so
// that a spreadsheet shows it as text. Counting the apostrophes already there keeps the round
// trip exact: reading takes off exactly the one added ('=1 is written ''=1).
QString SpreadsheetSafe(const QString& AValue) { return StartsLikeFormula(AValue) ? u'\'' + AValue : AValue; }
// Takes off one apostrophe only when the rest still starts like a formula. So "''=1" becomes
// "'=1", while a plain "'abc" keeps its apostrophe.
QString FromSpreadsheetSafe(const QString& AValue) {
  return AValue.startsWith(u'\'') && StartsLikeFormula(QStringView(AValue).mid(1)) ? AValue.mid(1) : AValue;
}

// The apostrophe is added before quoting is decided, so quoting sees the final text. A field with
// no comma, quote, CR or LF goes out bare; a"b becomes "a""b".
QString CsvField(const QString& ACell) {
  const QString value = SpreadsheetSafe(ACell);
  if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
    return value;
  QString quoted = value;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

// Every row, the header included, ends in CRLF. An empty list gives a bare CRLF.
QString CsvRow(const QStringList& AFields) {
  QStringList fields;
  for (const QString& f : AFields) fields << CsvField(f);
  return fields.join(u',') + QStringLiteral("\r\n");
}

// One Anki field: HTML text with line breaks as <br>, no tabs.
QString AnkiField(const QString& AValue) {
  // HTML is escaped first, so the <br> tags added afterwards stay tags. CRLF is replaced before
  // lone LF and CR, so one break gives one <br>, not two. Tabs become spaces because a tab
  // separates the two Anki fields.
  QString text = AValue.toHtmlEscaped();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
      .replace(u'\n', QStringLiteral("<br>"))
      .replace(u'\r', QStringLiteral("<br>"))
      .replace(u'\t', u' ');
  return text;
}

// The rows of a CSV text with the line each starts on; a quoted field that never ends raises.
QList<QStringList> CsvRows(const QString& AText, QList<int>& ALines) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  // quoted: inside a quoted part now. wasQuoted: this field already had its quoted part, so a
  // later quote is plain text.
  bool quoted = false;
  bool wasQuoted = false;
  // line counts physical lines, the breaks inside quoted fields included. rowLine is the line the
  // current row began on, used in errors and in ALines.
  int line = 1;
  int rowLine = 1;
  const auto endField = [&] {
    row << field;
    field.clear();
    wasQuoted = false;
  };
  const auto endRow = [&] {
    endField();
    rows << row;
    ALines << rowLine;
    row.clear();
  };
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText.at(i);
    if (quoted) {
      if (c == u'"') {
        // Inside quotes, a doubled quote is one literal quote, and i skips the second. A single
        // quote ends the quoted part.
        if (i + 1 < AText.size() && AText.at(i + 1) == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // A break inside quotes stays in the field but still advances the line count, so later
        // rows keep their true line numbers.
        if (c == u'\n') ++line;
        field += c;
      }
    } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
      // A quote opens a quoted part only at the very start of a field. Elsewhere it is kept as
      // text: ab"c stays ab"c.
      quoted = wasQuoted = true;
    } else if (c == u',') {
      endField();
    } else if (c == u'\r' || c == u'\n') {
      // CRLF counts as one break, so a CRLF file gives no empty rows between rows. A lone CR also
      // ends a row.
      if (c == u'\r' && i + 1 < AText.size() && AText.at(i + 1) == u'\n') ++i;
      endRow();
      rowLine = ++line;
    } else {
      field += c;
    }
  }
  // The error names the line where the unclosed row began, not the end of the text.
  if (quoted) throw EMervoliteError(QStringLiteral("第 %1 行：引号没有结束。").arg(rowLine));
  // A last row without a final line break still counts. Text that ends in a break adds no empty
  // row.
  if (!field.isEmpty() || !row.isEmpty()) endRow();
  return rows;
}

}  // namespace

QString ShengciKindName(int AKind) {
  switch (AKind) {
    case 1: return QStringLiteral("生字");
    case 2: return QStringLiteral("生词");
    case 3: return QStringLiteral("成语");
    // Any other kind gives an empty name, which ShengciKindOfName maps back to 0.
    default: return QString();
  }
}

int ShengciKindOfName(const QString& AName) {
  // Trimmed first, so spaces around a cell do not matter. Every name ShengciKindName gives maps
  // back to its own kind.
  const QString name = AName.trimmed();
  if (name == u"生字" || name == u"字" || name == u"1") return 1;
  if (name == u"生词" || name == u"词" || name == u"词语" || name == u"2") return 2;
  if (name == u"成语" || name == u"3") return 3;
  return 0;
}

QString ShengciDateColumn(double ADays) { return DaysToDateTime(ADays).toString(kDateFormat); }

QList<TShengciRecord> ReadShengciRecords(TSqlConnection& AUserDb, TSqlConnection& AContentDb) {
  TSqlQuery book(AUserDb);
  TSqlQuery dict(AContentDb);
  // Ties in InsertTime fall back to rowid, so rows with equal times keep their stored order and
  // the export order is stable.
  book.Open(QStringLiteral("SELECT ID, Title, Pinyin, Type, InsertTime FROM ShengCiBen "
                           "WHERE Type IN (1, 2, 3) ORDER BY Type, InsertTime, rowid"));
  QList<TShengciRecord> records;
  for (book.First(); !book.Eof(); book.Next()) {
    TShengciRecord r;
    r.Kind = book.FieldByName(QStringLiteral("Type")).AsInteger();
    r.Entry = book.FieldByName(QStringLiteral("Title")).AsString();
    r.Pinyin = book.FieldByName(QStringLiteral("Pinyin")).AsString();
    r.Date = book.FieldByName(QStringLiteral("InsertTime")).AsFloat();
    // One dictionary query per book row, or two when the stored ID no longer matches the title.
    r.Sense = EntryFirstSense(
        r.Kind, StoredExplanation(dict, r.Kind, book.FieldByName(QStringLiteral("ID")).AsInteger(), r.Entry));
    records << r;
  }
  book.Close();
  return records;
}

QByteArray ShengciCsv(const QList<TShengciRecord>& ARecords) {
  QString text = CsvRow(kHeader);
  for (const TShengciRecord& r : ARecords)
    text += CsvRow({ShengciKindName(r.Kind), r.Entry, r.Pinyin, r.Sense, ShengciDateColumn(r.Date)});
  // The byte order mark goes before the UTF-8 text. ParseShengciCsv takes it off again.
  return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray ShengciAnkiTsv(const QList<TShengciRecord>& ARecords) {
  // These header lines declare the tab separator and HTML fields, which is why every field goes
  // through AnkiField.
  QString text = QStringLiteral("#separator:tab\n#html:true\n");
  for (const TShengciRecord& r : ARecords) {
    QString back = AnkiField(r.Pinyin);
    // The <br> goes in only when both parts exist: empty pinyin with sense "x" gives a back of
    // just "x".
    if (!r.Sense.isEmpty()) back += (back.isEmpty() ? QString() : QStringLiteral("<br>")) + AnkiField(r.Sense);
    text += AnkiField(r.Entry) + u'\t' + back + u'\n';
  }
  return text.toUtf8();
}

QList<TShengciRecord> ParseShengciCsv(const QByteArray& AData) {
  QByteArray data = AData;
  // The mark is dropped before decoding, so it does not stick to the first cell and stop the
  // header from being recognised.
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QList<int> lines;
  QList<QStringList> rows = CsvRows(QString::fromUtf8(data), lines);
  // Apostrophes come off before any check, so the header and kind comparisons see the cells as the
  // user typed them.
  for (QStringList& row : rows)
    for (QString& field : row) field = FromSpreadsheetSafe(field);
  QList<TShengciRecord> records;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QStringList& row = rows.at(i);
    // Rows whose cells are all blank are skipped, such as the row a blank line gives.
    if (row.join(QString()).trimmed().isEmpty()) continue;
    // Only row index 0 can be the header. A header row that comes after a blank line reaches the
    // kind check instead.
    if (i == 0 && row.value(0).trimmed() == kHeader.at(0)) continue;
    const auto fail = [&](const QString& AWhy) {
      // lines.at(i) is the physical line the row began on, so multi-line quoted fields do not
      // shift the numbers of later rows.
      return EMervoliteError(QStringLiteral("第 %1 行：%2").arg(lines.at(i)).arg(AWhy));
    };
    TShengciRecord r;
    r.Kind = ShengciKindOfName(row.value(0));
    if (r.Kind == 0) throw fail(QStringLiteral("不认识的类别“%1”。").arg(row.value(0)));
    // Only the entry is trimmed; pinyin and sense are kept exactly as read.
    r.Entry = row.value(1).trimmed();
    if (r.Entry.isEmpty()) throw fail(QStringLiteral("没有词条。"));
    r.Pinyin = row.value(2);
    r.Sense = row.value(3);
    const QString date = row.value(4).trimmed();
    if (date.isEmpty()) {
      r.Date = NowAsDays();
    } else {
      // The export format is tried first, then ISO 8601, so a date written with a T between day
      // and time is also accepted.
      QDateTime when = QDateTime::fromString(date, kDateFormat);
      if (!when.isValid()) when = QDateTime::fromString(date, Qt::ISODate);
      if (!when.isValid()) throw fail(QStringLiteral("无法读取日期“%1”。").arg(date));
      r.Date = DateTimeToDays(when);
    }
    records << r;
  }
  return records;
}

TShengciImportResult ImportShengciRecords(const QList<TShengciRecord>& ARecords, TSqlConnection& AUserDb,
                                          TSqlConnection& AContentDb) {
  TShengciImportResult result;
  TSqlQuery dict(AContentDb);
  TSqlQuery book(AUserDb);
  // Commit is reached only after every record. A throw from any query skips it, so no insert of
  // this call is committed.
  TSqlTransaction transaction(AUserDb);
  for (const TShengciRecord& r : ARecords) {
    // Each kind looks its title up in its own dictionary table. The lowest id wins among equal
    // titles, so one title always gets the same ID.
    switch (r.Kind) {
      case 1:
        // Of a character's readings, the one of its pinyin.
        dict.Open(QStringLiteral("SELECT id FROM ziInfo WHERE title = ? ORDER BY pinyin = ? DESC, id LIMIT 1"),
                  {r.Entry, r.Pinyin});
        break;
      case 2:
        dict.Open(QStringLiteral("SELECT id FROM ciInfo WHERE title = ? ORDER BY id LIMIT 1"), {r.Entry});
        break;
      case 3:
        dict.Open(QStringLiteral("SELECT id FROM chengyuInfo WHERE title = ? ORDER BY id LIMIT 1"), {r.Entry});
        break;
      default:
        // An unknown kind counts as Unknown and runs no query.
        ++result.Unknown;
        continue;
    }
    // An entry missing from the dictionary has no ID to store, so it is counted and skipped.
    if (dict.RecordCount() == 0) {
      ++result.Unknown;
      dict.Close();
      continue;
    }
    const int id = dict.FieldByName(QStringLiteral("id")).AsInteger();
    dict.Close();
    // Matching on ID or title finds a book row stored under another ID for the same title. Unlike
    // TShengciBen::Add, the kind is part of the check for characters too.
    book.Open(QStringLiteral("SELECT 1 FROM ShengCiBen WHERE Type = ? AND (ID = ? OR Title = ?)"),
              {r.Kind, id, r.Entry});
    const bool present = book.RecordCount() > 0;
    book.Close();
    if (present) {
      ++result.Present;
      continue;
    }
    // The record's own date is stored, not the time of the import.
    book.ExecSql(QStringLiteral("INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) VALUES (?, ?, ?, ?, ?)"),
                 {id, r.Entry, r.Pinyin, r.Kind, r.Date});
    ++result.Added;
  }
  transaction.Commit();
  return result;
}
