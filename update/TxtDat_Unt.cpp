/*
 * Holds a delimited text file in memory as rows of fields. LoadFromFile picks the format from the
 * file name and passes the open file to LoadFromStream, which decodes the bytes, splits them into
 * lines and hands each line to Add. Both Add overloads end in Append, which stores the row and
 * records its first field in FHash. RowText and SaveFromFile join fields with the same separator
 * Add split on, so FileFormat and InLineSeprate must be the same at load and save. LoadList and
 * IndexOf only read the rows.
 */
#include "TxtDat_Unt.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTreeWidget>

#include "FileFun.h"
#include "FileServices.h"

namespace {

constexpr int kHashBuckets = 256;

// The byte-order mark chooses the encoding and is then dropped: three bytes for UTF-8, two for
// either UTF-16 order. Bytes with no mark are read as UTF-8.
QString DecodeText(const QByteArray& ABytes) {
  if (ABytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(ABytes.mid(3));
  if (ABytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder(ABytes.mid(2));
  }
  if (ABytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringDecoder::Utf16BE);
    return decoder(ABytes.mid(2));
  }
  return QString::fromUtf8(ABytes);
}

// Lines as a string list reads them: a final line break does not start another line.
QStringList SplitLines(const QString& AText) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype size = AText.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = AText[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(AText.mid(start, i - start));
    // A CR directly followed by LF is one break, so "a\r\nb" gives "a" and "b" with no empty line
    // between them.
    if (c == u'\r' && i + 1 < size && AText[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Text after the last break still forms a line, as "c" in "a\nc" does. A trailing break leaves
  // start equal to size, so it adds nothing, and empty text gives no lines.
  if (start < size) lines.append(AText.mid(start));
  return lines;
}

// Keeps a widget from repainting while its items change; restores it on every path.
class TUpdatesGuard {
 public:
  // Remembers the earlier state, so a widget that a caller had already frozen stays frozen after
  // the guard ends.
  explicit TUpdatesGuard(QWidget* AWidget) : FWidget(AWidget), FWas(AWidget->updatesEnabled()) {
    FWidget->setUpdatesEnabled(false);
  }
  ~TUpdatesGuard() { FWidget->setUpdatesEnabled(FWas); }
  TUpdatesGuard(const TUpdatesGuard&) = delete;
  TUpdatesGuard& operator=(const TUpdatesGuard&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

}  // namespace

EListIndexError::EListIndexError(qsizetype AIndex)
    : EMervoliteError(QStringLiteral("List index out of bounds (%1)").arg(AIndex)) {}

TTxtDatFile::TTxtDatFile() : FInLineSeprate(QStringLiteral("\t")) { FHash.reserve(kHashBuckets); }

// In a destructor the call resolves to this class's Clear even when a subclass overrides it.
TTxtDatFile::~TTxtDatFile() { TTxtDatFile::Clear(); }

QString TTxtDatFile::Separator() const {
  // Any value other than 1 uses FInLineSeprate, so an unknown format behaves like format 0.
  return FFileFormat == 1 ? QStringLiteral(",") : FInLineSeprate;
}

int TTxtDatFile::Append(std::unique_ptr<QStringList> ARow) {
  // Taken before push_back, so it is the new row's position.
  const int index = Count();
  FRows.push_back(std::move(ARow));
  const QStringList& row = *FRows.back();
  if (row.isEmpty()) throw EListIndexError(0);
  // QHash::insert replaces an existing key, so a later row with the same first field takes over
  // that entry.
  FHash.insert(row.first(), index);
  return index;
}

int TTxtDatFile::Add(const QString& sText) {
  auto row = std::make_unique<QStringList>();
  SplitTrimmed(sText, Separator(), *row);
  return Append(std::move(row));
}

int TTxtDatFile::Add(const QStringList& AValues) {
  return Append(std::make_unique<QStringList>(AValues));
}

QStringList* TTxtDatFile::Rows(int Index) {
  return Index >= 0 && Index < Count() ? FRows[static_cast<size_t>(Index)].get() : nullptr;
}

const QStringList* TTxtDatFile::Rows(int Index) const {
  return Index >= 0 && Index < Count() ? FRows[static_cast<size_t>(Index)].get() : nullptr;
}

QString TTxtDatFile::RowText(int Index) const {
  const QStringList* row = Rows(Index);
  if (!row) throw EListIndexError(Index);
  return row->join(Separator());
}

void TTxtDatFile::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListIndexError(Index);
  FRows.erase(FRows.begin() + Index);
}

void TTxtDatFile::Clear() {
  FHash.clear();
  FRows.clear();
}

void TTxtDatFile::LoadFromFile(const QString& sFileName) {
  const QString name = QFileInfo(sFileName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot >= 0 ? name.mid(dot).toLower() : QString();
  // "DATA.CSV" gives 1; "list.txt" or a name with no dot gives 0. The format is set before the
  // open, so a failed open still changes it.
  FFileFormat = ext == QStringLiteral(".csv") ? 1 : 0;

  QFile file(sFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileOpenError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(sFileName, file.errorString()));
  LoadFromStream(file);
}

void TTxtDatFile::LoadFromStream(QIODevice& AStream) {
  Clear();
  const QStringList lines = SplitLines(DecodeText(AStream.readAll()));
  for (const QString& line : lines) Add(line);
}

void TTxtDatFile::SaveFromFile(const QString& sFileName) const {
  QByteArray bytes;
  // Every row, the last one included, ends in CR LF. Reloading gives the same rows, because a
  // final break starts no line.
  for (int i = 0; i < Count(); ++i) bytes += RowText(i).toUtf8() + "\r\n";
  QSaveFile file(sFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFileCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(sFileName, file.errorString()));
}

void TTxtDatFile::LoadList(QTreeWidget* tTxtListView) const {
  // Created before clear, so repainting stays off through both removal and insertion and comes
  // back even if something throws.
  const TUpdatesGuard guard(tTxtListView);
  tTxtListView->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(Count());
  for (const auto& row : FRows) items.append(new QTreeWidgetItem(*row));
  tTxtListView->addTopLevelItems(items);
}

int TTxtDatFile::IndexOf(const QString& sText) const {
  for (int i = 0; i < Count(); ++i) {
    const QStringList& row = *FRows[static_cast<size_t>(i)];
    // An empty sText is contained in every string, so it matches the first row that has two
    // fields.
    if (row.size() >= 2 && row[1].contains(sText)) return i;
  }
  return -1;
}
