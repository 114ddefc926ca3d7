#pragma once
// Export and import of the vocabulary book: a CSV file (UTF-8 with a byte order mark, one row
// per item: kind, entry, pinyin, first sense, date) that spreadsheets open and that imports
// back, and a tab-separated file that Anki imports as notes (front: the entry; back: pinyin and
// first sense).
//
// The book keeps only ID, entry, pinyin, kind and date; the first sense comes from the
// dictionary, and an imported row finds its ID there by its entry. Free functions; UI thread
// (they use the caller's connections). Database errors raise EDatabaseError.

#include <QByteArray>
#include <QList>
#include <QString>

class TSqlConnection;

// One item of the book as the files carry it. Date is a day count (DateTimeDays.h).
struct TShengciRecord {
  int Kind = 0;  // 1 character, 2 word, 3 idiom
  QString Entry;
  QString Pinyin;
  QString Sense;
  double Date = 0.0;
  bool operator==(const TShengciRecord&) const = default;
};

// The kind's name in the files ("生字", "生词", "成语"), as the book window names it.
QString ShengciKindName(int AKind);
// The kind of a name: those names, the short forms 字, 词, 词语, and the digits 1 to 3; 0 for
// anything else.
int ShengciKindOfName(const QString& AName);

// The date column: local time, "yyyy-MM-dd HH:mm:ss".
QString ShengciDateColumn(double ADays);

// Every item of the book in AUserDb (all kinds: characters, words, idioms, oldest first in
// each), with its first sense looked up in the dictionary AContentDb (empty when the
// dictionary does not have the entry).
QList<TShengciRecord> ReadShengciRecords(TSqlConnection& AUserDb, TSqlConnection& AContentDb);

// The CSV file: byte order mark, a header row, then one row per record; rows end in CRLF;
// a field holding a comma, a quote or a line break is quoted, quotes doubled. A field that
// starts with =, +, -, @, a tab or a carriage return, after any apostrophes, gets one more
// apostrophe in front, so that a spreadsheet takes it for text and never for a formula.
QByteArray ShengciCsv(const QList<TShengciRecord>& ARecords);
// The Anki file: "#separator:tab" and "#html:true" header lines, then "entry<TAB>pinyin<br>sense"
// per record, with the text escaped as HTML and line breaks as <br>.
QByteArray ShengciAnkiTsv(const QList<TShengciRecord>& ARecords);

// Reads a CSV file of the form above (the byte order mark and the header row optional; LF or
// CRLF; quoted fields may hold commas, quotes and line breaks; the one apostrophe put before a
// field that would start like a formula is taken off again). Rows without text are
// skipped. Throws EMervoliteError naming the line for a row whose kind is unknown, whose entry
// is empty, or whose date cannot be read (an empty date is the time of the import), and for
// an unterminated quote.
QList<TShengciRecord> ParseShengciCsv(const QByteArray& AData);

struct TShengciImportResult {
  int Added = 0;
  int Present = 0;   // there already: same kind, and same ID or same entry
  int Unknown = 0;   // not in the dictionary, so without an ID
};

// Stores the records that are not in the book yet, with their own dates, in one transaction
// (all or none). A record's ID is that of its entry in the dictionary (for a character the
// reading that matches its pinyin, if any).
TShengciImportResult ImportShengciRecords(const QList<TShengciRecord>& ARecords, TSqlConnection& AUserDb,
                                          TSqlConnection& AContentDb);
