#pragma once
// TTxtDatFile: a small delimited text file held in memory as rows of trimmed fields.
// Reads tab-separated text files (format 0, separator InLineSeprate) and naive comma files
// (format 1, no quoting), writes them back and fills a report-style list view. Used for the
// update list Update.txt. Owns its rows. One thread at a time.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Errors.h"

class QIODevice;
class QTreeWidget;

// An index outside the list, or a row that has no field where one is needed.
class EListIndexError : public EMervoliteError {
 public:
  explicit EListIndexError(qsizetype AIndex);
};

class TTxtDatFile {
 public:
  TTxtDatFile();
  virtual ~TTxtDatFile();
  TTxtDatFile(const TTxtDatFile&) = delete;
  TTxtDatFile& operator=(const TTxtDatFile&) = delete;

  // 0: fields separated by InLineSeprate; 1: comma-separated. LoadFromFile sets it.
  int FileFormat() const { return FFileFormat; }
  void SetFileFormat(int AValue) { FFileFormat = AValue; }
  // Field separator of format 0; a tab by default.
  QString InLineSeprate() const { return FInLineSeprate; }
  void SetInLineSeprate(const QString& AValue) { FInLineSeprate = AValue; }

  int Count() const { return static_cast<int>(FRows.size()); }

  // Splits `sText` (SplitTrimmed at the format's separator) into a new last row and returns
  // its index. Throws EListIndexError when the text gives no field (the empty text); the
  // empty row has been appended by then.
  int Add(const QString& sText);
  // Appends a row of `AValues`, unchanged and untrimmed, and returns its index. Throws
  // EListIndexError for an empty list; the empty row has been appended by then.
  int Add(const QStringList& AValues);

  // The row's fields, owned by this object; null when `Index` is outside 0..Count()-1.
  QStringList* Rows(int Index);
  const QStringList* Rows(int Index) const;
  // The row's fields joined by the format's separator, without quoting. Throws
  // EListIndexError when `Index` is out of range.
  QString RowText(int Index) const;

  // Removes the row; later rows move down. Throws EListIndexError when out of range.
  void Delete(int Index);
  // Removes every row.
  virtual void Clear();

  // Sets FileFormat from the name (1 when the extension is ".csv" in any case, else 0) and
  // loads the file. Throws EFileOpenError when it cannot be opened (rows left as they were),
  // and whatever LoadFromStream throws.
  void LoadFromFile(const QString& sFileName);
  // Clear, then Add every line of `AStream` in order. Lines end with CR LF, LF or CR; a
  // UTF-8 or UTF-16 byte-order mark selects that encoding, otherwise the text is UTF-8.
  // An empty line stops the load with EListIndexError (the rows before it and an empty row
  // stay).
  void LoadFromStream(QIODevice& AStream);
  // Writes RowText of every row, each line ended by CR LF, UTF-8 without byte-order mark,
  // replacing the file atomically. Throws EFileCreateError when it cannot be written.
  void SaveFromFile(const QString& sFileName) const;

  // Replaces the items of the report-style view with one item per row: field 0 in the first
  // column, the following fields in the next columns.
  void LoadList(QTreeWidget* tTxtListView) const;

  // Index of the first row with at least two fields whose second field contains `sText`
  // (case-sensitive); -1 when there is none.
  int IndexOf(const QString& sText) const;

 private:
  QString Separator() const;
  int Append(std::unique_ptr<QStringList> ARow);

  int FFileFormat = 0;
  QString FInLineSeprate;
  // First field of each added row -> its index. Kept as rows are added, never consulted.
  QHash<QString, int> FHash;
  std::vector<std::unique_ptr<QStringList>> FRows;
};
