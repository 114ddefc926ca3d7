/*
 * Reads StarDict dictionaries. ParseStarDictIfo checks the .ifo and Open finds the sibling files.
 * The constructor then scans the index and synonym files into tables of record start offsets,
 * checking every record so later accessors can parse without checks. Lookup binary-searches these
 * tables in StarDictCompare order, going through FIdxSorted when the index was not in that order
 * already. ArticleHtml converts the article bytes of each hit to HTML field by field.
 */
#include "StarDict.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>

namespace {

// StarDict limits a headword to less than 256 bytes; some files go beyond, none this far.
constexpr qint64 MaxWordBytes = 1024;
// Caps on the .ifo size and on idxfilesize, enforced by ParseStarDictIfo and ParseCount before any
// file is scanned.
constexpr qint64 MaxIfoBytes = 64 * 1024;
constexpr qint64 MaxIdxBytes = 4LL * 1024 * 1024 * 1024;
// Record positions are kept as qint32 in the sorted table.
constexpr qint64 MaxWords = 0x7fffffff;

// Folds only ASCII A-Z, so the bytes of multi-byte UTF-8 characters compare unchanged.
char AsciiLower(char AChar) { return AChar >= 'A' && AChar <= 'Z' ? char(AChar - 'A' + 'a') : AChar; }

// Accepts a trimmed decimal integer in 0..AMax. AResult is left untouched on failure.
bool ParseCount(const QByteArray& AValue, qint64 AMax, qint64& AResult) {
  bool ok = false;
  const qint64 value = AValue.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > AMax) return false;
  AResult = value;
  return true;
}

QString XdxfToHtml(const QString& AText) {
  static const QRegularExpression kref(QStringLiteral("<kref>([^<]*)</kref>"));
  QString html = AText;
  html.replace(kref, QStringLiteral("<a href=\"bword://\\1\">\\1</a>"));
  html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return html;
}

// Trailing NULs are dropped first. An empty result makes ArticleHtml leave the field out, which is
// how binary and unknown types disappear.
QString FieldHtml(char AType, QByteArrayView AData) {
  while (!AData.isEmpty() && AData.back() == '\0') AData.chop(1);
  const QString text = QString::fromUtf8(AData);
  switch (AType) {
    case 'h':
    case 'g':  // Pango markup is a small subset of HTML's inline tags
      return text;
    case 'x':
    case 'k':
      return XdxfToHtml(text);
    case 't':
      return QStringLiteral("<span class=\"phonetic\">[%1]</span>").arg(text.toHtmlEscaped());
    case 'm':
    case 'l':
    case 'y':
    case 'w':
    case 'n':
      return PlainTextToHtml(text);
    default:  // resource lists, sounds, pictures and unknown types
      return {};
  }
}

}  // namespace

// Example: "ab" against "ABC" folds equal over two bytes, then the shorter sorts first (-1).
// "Apple" against "apple" folds equal at the same length, so the raw bytes decide and 'A' sorts
// before 'a'. The result is 0 only for identical bytes, so exact duplicates sit together.
int StarDictCompare(QByteArrayView A, QByteArrayView B) {
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int a = quint8(AsciiLower(A[i])), b = quint8(AsciiLower(B[i]));
    if (a != b) return a - b;
  }
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  const int bytes = n == 0 ? 0 : std::memcmp(A.data(), B.data(), size_t(n));
  return bytes;
}

// The first line must be the magic line. Each later line is split at its first '='; lines without
// a key are skipped and unknown keys are ignored. A bad value fails at once, while the version and
// the two required counts are checked after all lines are read.
TStarDictInfo ParseStarDictIfo(const TDictFile& AFile) {
  if (AFile.Size() > MaxIfoBytes) AFile.Fail(QStringLiteral("不是 StarDict 的 .ifo 文件（太长）"));
  QList<QByteArray> lines = AFile.All().toByteArray().split('\n');
  if (lines.isEmpty() || lines.front().trimmed() != "StarDict's dict ifo file")
    AFile.Fail(QStringLiteral("不是 StarDict 的 .ifo 文件"));
  TStarDictInfo info;
  bool haveWordCount = false, haveIdxSize = false;
  QByteArray version;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QByteArray value = line.mid(eq + 1).trimmed();
    bool ok = true;
    if (key == "version") {
      version = value;
    } else if (key == "bookname") {
      info.BookName = QString::fromUtf8(value);
    } else if (key == "wordcount") {
      ok = ParseCount(value, MaxWords, info.WordCount);
      haveWordCount = true;
    } else if (key == "synwordcount") {
      ok = ParseCount(value, MaxWords, info.SynWordCount);
    } else if (key == "idxfilesize") {
      ok = ParseCount(value, MaxIdxBytes, info.IdxFileSize);
      haveIdxSize = true;
    } else if (key == "idxoffsetbits") {
      info.IdxOffsetBits = value == "64" ? 64 : value == "32" ? 32 : 0;
      ok = info.IdxOffsetBits != 0;
    } else if (key == "sametypesequence") {
      info.SameTypeSequence = value;
      for (const char c : value) ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    if (!ok) AFile.Fail(QStringLiteral(".ifo 文件中“%1”的值不对").arg(QString::fromUtf8(key)));
  }
  if (version != "2.4.2" && version != "3.0.0")
    AFile.Fail(QStringLiteral("不支持的 StarDict 版本“%1”").arg(QString::fromUtf8(version)));
  if (!haveWordCount || !haveIdxSize) AFile.Fail(QStringLiteral(".ifo 文件缺少 wordcount 或 idxfilesize"));
  // idxoffsetbits counts only in version 3.0.0. For 2.4.2 any value read is overwritten with 32.
  if (version != "3.0.0") info.IdxOffsetBits = 32;
  return info;
}

// Siblings are found by replacing the last four characters of AIfoPath. For example, "a/b.ifo"
// leads to "a/b.idx" or "a/b.idx.gz", "a/b.syn", and "a/b.dict" or "a/b.dict.dz", with the plain
// file preferred to the packed one.
std::unique_ptr<TStarDict> TStarDict::Open(const QString& AIfoPath) {
  TDictFile ifo = TDictFile::Open(AIfoPath);
  const TStarDictInfo info = ParseStarDictIfo(ifo);
  QString base = AIfoPath;
  base.chop(4);  // ".ifo"
  const auto exists = [](const QString& APath) { return QFileInfo(APath).isFile(); };
  std::optional<TDictFile> idx;
  if (exists(base + QLatin1String(".idx"))) {
    idx.emplace(TDictFile::Open(base + QLatin1String(".idx")));
  } else if (exists(base + QLatin1String(".idx.gz"))) {
    // Unpacked to a file and mapped, so a large index is not held in memory; the file is
    // unlinked when `unpacked` goes while the mapping keeps it readable.
    const TDictFile packed = TDictFile::Open(base + QLatin1String(".idx.gz"));
    QTemporaryFile unpacked;
    if (!unpacked.open()) packed.Fail(QStringLiteral("无法建立临时文件"));
    GunzipTo(packed.All(), unpacked, info.IdxFileSize, packed);
    // The written bytes must reach the file before it is opened again by name and mapped.
    if (!unpacked.flush()) packed.Fail(QStringLiteral("无法写入临时文件"));
    idx.emplace(TDictFile::Open(unpacked.fileName()));
    // The temporary file takes the .idx.gz name, so messages about the index name that file.
    idx->SetName(packed.Name());
  } else {
    ifo.Fail(QStringLiteral("缺少同名的 .idx 或 .idx.gz 文件"));
  }
  // idx is set here, because the branch that leaves it empty ends in Fail, which throws.
  TStarDictFiles files{std::move(ifo), std::move(*idx), {}, {}, {}};
  if (exists(base + QLatin1String(".syn"))) files.Syn.emplace(TDictFile::Open(base + QLatin1String(".syn")));
  if (exists(base + QLatin1String(".dict")))
    files.Dict.emplace(TDictFile::Open(base + QLatin1String(".dict")));
  else if (exists(base + QLatin1String(".dict.dz")))
    files.DictZipped.emplace(TDictFile::Open(base + QLatin1String(".dict.dz")));
  else
    files.Ifo.Fail(QStringLiteral("缺少同名的 .dict 或 .dict.dz 文件"));
  return std::make_unique<TStarDict>(std::move(files));
}

// The .ifo is parsed again, so pieces passed in directly get the same checks. ReadIdx must run
// before ReadSyn, which checks synonym targets against the number of index records.
TStarDict::TStarDict(TStarDictFiles AFiles) : FFiles(std::move(AFiles)), FInfo(ParseStarDictIfo(FFiles.Ifo)) {
  if (!FFiles.Dict && !FFiles.DictZipped) FFiles.Ifo.Fail(QStringLiteral("缺少同名的 .dict 或 .dict.dz 文件"));
  FOffsetBytes = FInfo.IdxOffsetBits / 8;
  ReadIdx();
  if (FFiles.Syn) ReadSyn();
}

QString TStarDict::Name() const {
  if (!FInfo.BookName.isEmpty()) return FInfo.BookName;
  QString name = FFiles.Ifo.Name();
  name.chop(4);
  return name;
}

// Each index record is a NUL-terminated headword, a big-endian offset of 4 or 8 bytes and a 4-byte
// size. The scan records where each record starts and rejects empty, overlong or unterminated
// words and cut-off numbers. It also notes whether the words are already in StarDictCompare order.
void TStarDict::ReadIdx() {
  const TDictFile& idx = FFiles.Idx;
  if (idx.Size() != FInfo.IdxFileSize)
    idx.Fail(QStringLiteral("长度与 .ifo 中的 idxfilesize 不符（文件不完整或已损坏）"));
  const QByteArrayView all = idx.All();
  // The smallest record is a one-byte word, its NUL and the numbers. So a 1000-byte index with
  // 32-bit offsets reserves at most 1000/10+1 = 101 slots, whatever wordcount claims.
  FIdxStarts.reserve(size_t(std::min<qint64>(FInfo.WordCount, all.size() / (2 + FOffsetBytes + 4) + 1)));
  bool sorted = true;
  QByteArrayView previous;
  for (qint64 pos = 0; pos < all.size();) {
    const qsizetype end = all.indexOf('\0', pos);
    if (end < 0 || end - pos > MaxWordBytes || end == pos) idx.Fail(QStringLiteral("索引中的词头已损坏"));
    const QByteArrayView word = all.sliced(pos, end - pos);
    if (all.size() - (end + 1) < FOffsetBytes + 4) idx.Fail(QStringLiteral("索引文件不完整"));
    if (qint64(FIdxStarts.size()) >= MaxWords) idx.Fail(QStringLiteral("索引中的词条太多"));
    FIdxStarts.push_back(pos);
    if (sorted && !previous.isNull() && StarDictCompare(previous, word) > 0) sorted = false;
    previous = word;
    pos = end + 1 + FOffsetBytes + 4;
  }
  if (qint64(FIdxStarts.size()) != FInfo.WordCount)
    idx.Fail(QStringLiteral("词条数与 .ifo 中的 wordcount 不符"));
  // Only an unsorted index gets FIdxSorted, a permutation of record numbers. Stable sorting keeps
  // file order among equal words. qint32 suffices because the count is capped at MaxWords.
  if (!sorted) {
    FIdxSorted.resize(FIdxStarts.size());
    for (size_t i = 0; i < FIdxSorted.size(); ++i) FIdxSorted[i] = qint32(i);
    std::stable_sort(FIdxSorted.begin(), FIdxSorted.end(), [this](qint32 A, qint32 B) {
      return StarDictCompare(IdxRecord(FIdxStarts[size_t(A)]).Word, IdxRecord(FIdxStarts[size_t(B)]).Word) < 0;
    });
  }
}

// Relies on ReadIdx having checked the NUL and the numbers after it. An 8-byte offset above
// INT64_MAX is clamped to it.
TStarDict::TIdxRecord TStarDict::IdxRecord(qint64 AStart) const {
  const QByteArrayView all = FFiles.Idx.All();
  const qsizetype end = all.indexOf('\0', AStart);
  TIdxRecord record;
  record.Word = all.sliced(AStart, end - AStart);
  const char* numbers = all.data() + end + 1;
  if (FOffsetBytes == 8) {
    record.Ref.Offset = qint64(std::min<quint64>(ReadBE64(numbers), quint64(INT64_MAX)));
    record.Ref.Size = ReadBE32(numbers + 8);
  } else {
    record.Ref.Offset = ReadBE32(numbers);
    record.Ref.Size = ReadBE32(numbers + 4);
  }
  return record;
}

// Each synonym record is a NUL-terminated word and a big-endian 4-byte number of the index record
// it points to, counted in file order as in FIdxStarts. All records are checked here, then sorted
// by word for Lookup.
void TStarDict::ReadSyn() {
  const TDictFile& syn = *FFiles.Syn;
  const QByteArrayView all = syn.All();
  for (qint64 pos = 0; pos < all.size();) {
    const qsizetype end = all.indexOf('\0', pos);
    if (end < 0 || end - pos > MaxWordBytes || end == pos) syn.Fail(QStringLiteral("同义词文件中的词头已损坏"));
    if (all.size() - (end + 1) < 4) syn.Fail(QStringLiteral("同义词文件不完整"));
    if (ReadBE32(all.data() + end + 1) >= FIdxStarts.size())
      syn.Fail(QStringLiteral("同义词指向不存在的词条"));
    if (qint64(FSynStarts.size()) >= MaxWords) syn.Fail(QStringLiteral("同义词太多"));
    FSynStarts.push_back(pos);
    pos = end + 5;
  }
  std::stable_sort(FSynStarts.begin(), FSynStarts.end(),
                   [this](qint64 A, qint64 B) { return StarDictCompare(SynWord(A), SynWord(B)) < 0; });
}

QByteArrayView TStarDict::SynWord(qint64 AStart) const {
  const QByteArrayView all = FFiles.Syn->All();
  return all.sliced(AStart, all.indexOf('\0', AStart) - AStart);
}

qint64 TStarDict::SynTarget(qint64 AStart) const {
  const QByteArrayView all = FFiles.Syn->All();
  return ReadBE32(all.data() + all.indexOf('\0', AStart) + 1);
}

// Sizes above UserDictMaxPiece are refused before any bytes are read.
QByteArray TStarDict::ReadArticle(const TUserDictRef& ARef) {
  if (ARef.Size > UserDictMaxPiece) FFiles.Idx.Fail(QStringLiteral("词条太长"));
  if (FFiles.Dict) return FFiles.Dict->View(ARef.Offset, ARef.Size).toByteArray();
  return FFiles.DictZipped->Read(ARef.Offset, ARef.Size);
}

// Headwords are searched first, then synonyms. Each search finds the first record not below the
// key and takes records whose bytes equal the key exactly, so "apple" skips the neighbouring
// "Apple". Articles are deduplicated by offset.
std::vector<TUserDictEntry> TStarDict::Lookup(const QString& AHeadword) {
  const QByteArray key = AHeadword.toUtf8();
  std::vector<TUserDictEntry> result;
  QSet<qint64> seen;  // article offsets, so a synonym of a found headword adds nothing
  const auto add = [&](const TIdxRecord& ARecord) {
    if (seen.contains(ARecord.Ref.Offset)) return;
    seen.insert(ARecord.Ref.Offset);
    result.push_back(Entry(QString::fromUtf8(ARecord.Word), ARecord.Ref));
  };
  const qint64 count = qint64(FIdxStarts.size());
  // Maps a rank in sorted order to a record start, through FIdxSorted when the index needed
  // sorting.
  const auto startAt = [&](qint64 ARank) {
    return FIdxStarts[size_t(FIdxSorted.empty() ? ARank : FIdxSorted[size_t(ARank)])];
  };
  qint64 lo = 0, hi = count;
  while (lo < hi) {
    const qint64 mid = lo + (hi - lo) / 2;
    if (StarDictCompare(IdxRecord(startAt(mid)).Word, key) < 0) lo = mid + 1; else hi = mid;
  }
  for (; lo < count; ++lo) {
    const TIdxRecord record = IdxRecord(startAt(lo));
    if (record.Word != QByteArrayView(key)) break;
    add(record);
  }
  const auto synIt = std::lower_bound(FSynStarts.begin(), FSynStarts.end(), key,
                                      [this](qint64 A, const QByteArray& B) { return StarDictCompare(SynWord(A), B) < 0; });
  for (auto it = synIt; it != FSynStarts.end() && SynWord(*it) == QByteArrayView(key); ++it)
    add(IdxRecord(FIdxStarts[size_t(SynTarget(*it))]));
  return result;
}

// Visits headwords in file order, then synonyms in sorted order, each with its target's reference.
// Stops as soon as AVisit returns false.
void TStarDict::ForEachHeadword(const THeadwordVisitor& AVisit) {
  for (const qint64 start : FIdxStarts) {
    const TIdxRecord record = IdxRecord(start);
    if (!AVisit(QString::fromUtf8(record.Word), record.Ref)) return;
  }
  for (const qint64 start : FSynStarts)
    if (!AVisit(QString::fromUtf8(SynWord(start)), IdxRecord(FIdxStarts[size_t(SynTarget(start))]).Ref)) return;
}

TUserDictEntry TStarDict::Entry(const QString& AHeadword, const TUserDictRef& ARef) {
  return {AHeadword, ArticleHtml(ReadArticle(ARef), FInfo.SameTypeSequence)};
}

// With a sametypesequence, the type letters come from it and the last field runs to the end of the
// data; without one, each field starts with its type letter. Lowercase types are NUL-terminated
// text; uppercase types are a 4-byte big-endian length followed by that many bytes. A short or
// overlong length ends the parse, keeping the fields read so far.
QString TStarDict::ArticleHtml(QByteArrayView AData, QByteArrayView ASameTypeSequence) {
  QStringList parts;
  const auto addField = [&](char AType, QByteArrayView AField) {
    const QString html = FieldHtml(AType, AField);
    if (!html.isEmpty()) parts << html;
  };
  const auto isLower = [](char AType) { return AType >= 'a' && AType <= 'z'; };
  qint64 pos = 0;
  const qint64 size = AData.size();
  // One field at pos of the given type; ALast: it runs to the end without a terminator.
  const auto takeField = [&](char AType, bool ALast) -> bool {
    if (ALast) {
      addField(AType, AData.sliced(pos));
      pos = size;
      return true;
    }
    if (isLower(AType)) {
      const qsizetype end = AData.indexOf('\0', pos);
      const qint64 stop = end < 0 ? size : end;
      addField(AType, AData.sliced(pos, stop - pos));
      pos = end < 0 ? size : end + 1;
      return true;
    }
    if (size - pos < 4) return false;
    const qint64 length = ReadBE32(AData.data() + pos);
    pos += 4;
    if (length > size - pos) return false;
    addField(AType, AData.sliced(pos, length));
    pos += length;
    return true;
  };
  // Example: sequence "tm" with data "ipa\0meaning" gives a phonetic field "ipa" and a last field
  // "meaning" that runs to the end. These two parts are each wrapped in a div.
  if (!ASameTypeSequence.isEmpty()) {
    for (qsizetype i = 0; i < ASameTypeSequence.size() && pos <= size; ++i)
      if (!takeField(ASameTypeSequence[i], i + 1 == ASameTypeSequence.size())) break;
  } else {
    while (pos < size) {
      const char type = AData[pos++];
      if (!takeField(type, false)) break;
    }
  }
  if (parts.size() == 1) return parts.front();
  QString html;
  for (const QString& part : parts) html += QStringLiteral("<div>%1</div>").arg(part);
  return html;
}
