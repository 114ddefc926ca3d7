/*
 * Reads MDict dictionaries: an entry file and, beside it, an optional resource file of the same
 * name. TMDictContainer parses one file in a fixed order: header attributes, then the key block
 * table, then the record block table. It keeps only block summaries and unpacks headwords and
 * records one block at a time on demand. Each key carries an offset into the records laid end to
 * end, and its size is the distance to the next key's offset. TMDict sits on top: it follows link
 * records, applies the style sheet, and looks up resources in the second container.
 */
#include "MDict.h"

#include <zlib.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

#include "Ripemd128.h"

namespace {

constexpr qint64 MaxHeaderBytes = 4 * 1024 * 1024;
constexpr qint64 MaxEntries = 0x7fffffff;

QString XmlUnescape(QString AText) {
  // Numeric character references are replaced first and entity names afterwards, with &amp; last,
  // so "&amp;lt;" ends as "&lt;", not "<". Example: "&#x41;" becomes "A"; a zero, surrogate or
  // out-of-range code is dropped.
  static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]{1,6});"));
  QString out;
  qsizetype last = 0;
  for (auto it = numeric.globalMatch(AText); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += AText.mid(last, m.capturedStart() - last);
    bool ok = false;
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
      const char32_t c = code;
      out += QString::fromUcs4(&c, 1);
    }
    last = m.capturedEnd();
  }
  out += AText.mid(last);
  out.replace(QLatin1String("&lt;"), QLatin1String("<"));
  out.replace(QLatin1String("&gt;"), QLatin1String(">"));
  out.replace(QLatin1String("&quot;"), QLatin1String("\""));
  out.replace(QLatin1String("&apos;"), QLatin1String("'"));
  out.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return out;
}

// The key-block table's hiding: a byte-wise scramble keyed by RIPEMD-128 of the block's
// checksum and a fixed salt.
void UnhideKeyBlockTable(QByteArray& ATable) {
  // The first eight bytes stay as they are, and bytes 4 to 7 feed the key. Every later byte has
  // its nibbles swapped, then is XORed with the previous stored byte, its position past byte 8 and
  // a key byte.
  if (ATable.size() < 8) return;
  const QByteArray key = Ripemd128(ATable.mid(4, 4) + QByteArray("\x95\x36\x00\x00", 4));
  quint8 previous = 0x36;
  for (qsizetype i = 8; i < ATable.size(); ++i) {
    const quint8 b = quint8(ATable[i]);
    quint8 t = quint8((b >> 4) | (b << 4));
    t ^= previous ^ quint8((i - 8) & 0xff) ^ quint8(key[(i - 8) % key.size()]);
    previous = b;
    ATable[i] = char(t);
  }
}

}  // namespace

TMDictContainer::TMDictContainer(TDictFile AFile, bool AResources) : FFile(std::move(AFile)), FResources(AResources) {
  qint64 pos = 0;
  ReadHeader(pos);
  ReadKeyBlockTable(pos);
  ReadRecordBlockTable(pos);
}

QString TMDictContainer::Attribute(const QString& AName) const {
  for (const auto& [name, value] : FAttributes)
    if (name.compare(AName, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// Numbers are big-endian, eight bytes from version 2.0 on and four bytes before; APos advances
// past the number read.
qint64 TMDictContainer::ReadNumber(QByteArrayView AData, qint64& APos) const {
  if (AData.size() - APos < FNumberBytes) FFile.Fail(QStringLiteral("文件不完整或已损坏"));
  const quint64 value = FNumberBytes == 8 ? ReadBE64(AData.data() + APos) : ReadBE32(AData.data() + APos);
  APos += FNumberBytes;
  // No size or count in a file can come near 2^62; a larger one is damage.
  if (value > (quint64(1) << 62)) FFile.Fail(QStringLiteral("文件中的数值超出范围（已损坏）"));
  return qint64(value);
}

void TMDictContainer::ReadHeader(qint64& APos) {
  // The header is a four-byte big-endian length, UTF-16LE text of that many bytes, then four more
  // bytes. An odd length cannot be UTF-16.
  const qint64 length = ReadBE32(FFile.View(0, 4).data());
  if (length > MaxHeaderBytes || length % 2 != 0) FFile.Fail(QStringLiteral("不是 MDict 词典文件（文件头不对）"));
  QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
  QString header = decoder.decode(FFile.View(4, length));
  while (header.endsWith(QChar(0))) header.chop(1);
  APos = 4 + length + 4;  // the header's checksum follows it
  static const QRegularExpression start(QStringLiteral("^\\s*<(Dictionary|Library_Data)\\s"));
  if (!start.match(header).hasMatch()) FFile.Fail(QStringLiteral("不是 MDict 词典文件（文件头不对）"));
  static const QRegularExpression attribute(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*\"([^\"]*)\""));
  // Only attributes inside the opening tag, up to its first '>', are collected.
  const qsizetype end = header.indexOf(QLatin1Char('>'));
  const QString tag = end < 0 ? header : header.left(end);
  for (auto it = attribute.globalMatch(tag); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    FAttributes.emplace_back(m.captured(1), XmlUnescape(m.captured(2)));
  }
  bool ok = false;
  FVersion = Attribute(QStringLiteral("GeneratedByEngineVersion")).trimmed().toDouble(&ok);
  // Versions from 1.0 up to but not including 3.0 are accepted; 2.0 and later use eight-byte
  // numbers.
  if (!ok || FVersion < 1.0 || FVersion >= 3.0)
    FFile.Fail(QStringLiteral("不支持的 MDict 版本“%1”").arg(Attribute(QStringLiteral("GeneratedByEngineVersion"))));
  FNumberBytes = FVersion >= 2.0 ? 8 : 4;
  const QString encrypted = Attribute(QStringLiteral("Encrypted")).trimmed();
  if (encrypted == QLatin1String("1") || encrypted == QLatin1String("3") ||
      encrypted.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
    FFile.Fail(QStringLiteral("词条已加密，需要词典作者发给用户的注册码才能打开，墨言通不支持这类词典"));
  // A resource file's keys are always read as UTF-16LE, whatever its Encoding attribute says.
  if (FResources) {
    FEncoding = TDictEncoding::Utf16Le;
  } else if (!DictEncodingFromName(Attribute(QStringLiteral("Encoding")), FEncoding)) {
    FFile.Fail(QStringLiteral("不支持的文字编码“%1”").arg(Attribute(QStringLiteral("Encoding"))));
  }
  FCaseSensitive = Attribute(QStringLiteral("KeyCaseSensitive")).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

QByteArray TMDictContainer::UnpackBlock(QByteArrayView ABlock, qint64 ASize) {
  // A block starts with a little-endian type and a big-endian Adler-32 of the unpacked bytes. Type
  // 0 is stored, 1 is LZO1X and 2 is zlib. The result must be exactly ASize bytes and match the
  // checksum.
  if (ABlock.size() < 8 || ASize < 0 || ASize > UserDictMaxPiece) FFile.Fail(QStringLiteral("数据块已损坏"));
  const quint32 type = ReadLE32(ABlock.data());
  const quint32 checksum = ReadBE32(ABlock.data() + 4);
  const QByteArrayView data = ABlock.sliced(8);
  QByteArray out;
  if (type == 0) out = data.toByteArray();
  else if (type == 1) out = LzoDecompress(data, ASize, FFile);
  else if (type == 2) out = Inflate(data, 15, true, ASize, FFile);
  else FFile.Fail(QStringLiteral("未知的压缩方式"));
  if (out.size() != ASize) FFile.Fail(QStringLiteral("数据块的长度不对（已损坏）"));
  if (adler32(1, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != checksum)
    FFile.Fail(QStringLiteral("数据块的校验和不对（已损坏）"));
  return out;
}

void TMDictContainer::ReadKeyBlockTable(qint64& APos) {
  const bool v2 = FVersion >= 2.0;
  // Version 2 has five eight-byte numbers and four further bytes that are not read; version 1 has
  // four four-byte numbers.
  const QByteArrayView head = FFile.View(APos, v2 ? 44 : 16);
  APos += v2 ? 44 : 16;
  qint64 at = 0;
  const qint64 blockCount = ReadNumber(head, at);
  FEntryCount = ReadNumber(head, at);
  const qint64 tableSize = v2 ? ReadNumber(head, at) : -1;
  const qint64 tablePackedSize = ReadNumber(head, at);
  const qint64 blocksSize = ReadNumber(head, at);
  if (FEntryCount > MaxEntries || tablePackedSize > UserDictMaxPiece || (v2 && tableSize > UserDictMaxPiece))
    FFile.Fail(QStringLiteral("词头表太大（已损坏）"));
  const QByteArrayView packed = FFile.View(APos, tablePackedSize);
  APos += tablePackedSize;
  QByteArray table;
  if (v2) {
    QByteArray hidden = packed.toByteArray();
    // Only version 2 tables can be hidden or compressed; version 1 tables are stored as they are.
    if (Attribute(QStringLiteral("Encrypted")).trimmed() == QLatin1String("2")) UnhideKeyBlockTable(hidden);
    table = UnpackBlock(hidden, tableSize);
  } else {
    table = packed.toByteArray();
  }
  const int unit = DictEncodingUnit(FEncoding);
  // A key is a length followed by text. In version 2 the length is a 16-bit count of units plus
  // one for the terminator; in version 1 it is one byte without the terminator. With two-byte
  // units, a version 2 count of 3 reads 8 bytes. Keys are folded so Find can compare them with the
  // folded search word.
  const auto readKey = [&](qint64& APosInTable) {
    qint64 chars;
    if (v2) {
      if (table.size() - APosInTable < 2) FFile.Fail(QStringLiteral("词头表不完整"));
      chars = ReadBE16(table.constData() + APosInTable) + 1;  // with its terminator
      APosInTable += 2;
    } else {
      if (table.size() - APosInTable < 1) FFile.Fail(QStringLiteral("词头表不完整"));
      chars = quint8(table[APosInTable]);
      APosInTable += 1;
    }
    const qint64 bytes = chars * unit;
    if (table.size() - APosInTable < bytes) FFile.Fail(QStringLiteral("词头表不完整"));
    QString key = DecodeDictText(QByteArrayView(table).sliced(APosInTable, bytes), FEncoding);
    while (key.endsWith(QChar(0))) key.chop(1);
    APosInTable += bytes;
    return Fold(key);
  };
  qint64 fileOffset = APos;
  qint64 entries = 0;
  qint64 pos = 0;
  // Each block's record in the table takes more than one byte, so a larger count is rejected at
  // once.
  if (blockCount > table.size()) FFile.Fail(QStringLiteral("词头表不完整"));
  for (qint64 i = 0; i < blockCount; ++i) {
    TKeyBlock block;
    block.Entries = ReadNumber(table, pos);
    block.First = readKey(pos);
    block.Last = readKey(pos);
    block.PackedSize = ReadNumber(table, pos);
    block.Size = ReadNumber(table, pos);
    if (block.Size > UserDictMaxPiece || block.PackedSize > blocksSize || block.Entries > MaxEntries)
      FFile.Fail(QStringLiteral("词头块太大（已损坏）"));
    // Key blocks lie back to back after the table, so each block's file offset is the running sum
    // of packed sizes. Checking inside the loop stops at the first block that overruns the
    // declared totals.
    block.FileOffset = fileOffset;
    fileOffset += block.PackedSize;
    entries += block.Entries;
    if (fileOffset - APos > blocksSize || entries > FEntryCount) FFile.Fail(QStringLiteral("词头表与词头块不符"));
    FKeyBlocks.push_back(block);
  }
  if (fileOffset - APos != blocksSize || entries != FEntryCount) FFile.Fail(QStringLiteral("词头表与词头块不符"));
  // Only checks that the key blocks lie within the file; the view is discarded.
  FFile.View(APos, blocksSize);  // all there
  APos += blocksSize;
}

void TMDictContainer::ReadRecordBlockTable(qint64 APos) {
  const QByteArrayView head = FFile.View(APos, 4 * FNumberBytes);
  APos += 4 * FNumberBytes;
  qint64 at = 0;
  const qint64 blockCount = ReadNumber(head, at);
  ReadNumber(head, at);  // entry count, as in the key part
  const qint64 tableSize = ReadNumber(head, at);
  const qint64 blocksSize = ReadNumber(head, at);
  // Each block is described by two numbers, so the table must be exactly blockCount * 2 *
  // FNumberBytes bytes. The count is first bounded by the file size, which also limits the reserve
  // below.
  if (blockCount > FFile.Size() || tableSize != blockCount * 2 * FNumberBytes)
    FFile.Fail(QStringLiteral("记录表已损坏"));
  const QByteArrayView table = FFile.View(APos, tableSize);
  APos += tableSize;
  FFile.View(APos, blocksSize);  // all there
  qint64 pos = 0;
  qint64 fileOffset = APos;
  FRecordBlocks.reserve(size_t(blockCount));
  for (qint64 i = 0; i < blockCount; ++i) {
    TRecordBlock block;
    block.PackedSize = ReadNumber(table, pos);
    block.Size = ReadNumber(table, pos);
    if (block.Size > UserDictMaxPiece || block.PackedSize > blocksSize - (fileOffset - APos))
      FFile.Fail(QStringLiteral("记录块与记录表不符"));
    block.FileOffset = fileOffset;
    // Offset is the block's start in the records laid end to end: sizes 100 and 50 give offsets 0
    // and 100 and a total of 150.
    block.Offset = FRecordTotal;
    fileOffset += block.PackedSize;
    FRecordTotal += block.Size;
    FRecordBlocks.push_back(block);
  }
  if (fileOffset - APos != blocksSize) FFile.Fail(QStringLiteral("记录块与记录表不符"));
}

QString TMDictContainer::Fold(const QString& AKey) const {
  // The order MDict writers keep: case and punctuation ignored.
  QString folded;
  folded.reserve(AKey.size());
  // Example: "Ice-Cream 2" folds to "icecream2".
  for (const QChar c : AKey)
    if (c.isLetterOrNumber()) folded += c.toLower();
  return folded;
}

std::vector<std::pair<qint64, QString>> TMDictContainer::KeyBlockEntries(size_t AIndex) {
  const TKeyBlock& block = FKeyBlocks[AIndex];
  const QByteArray data = UnpackBlock(FFile.View(block.FileOffset, block.PackedSize), block.Size);
  const int unit = DictEncodingUnit(FEncoding);
  std::vector<std::pair<qint64, QString>> entries;
  qint64 pos = 0;
  // Each entry is a record offset followed by text ending in one zero unit (one zero byte for
  // one-byte units, otherwise two zero bytes); the terminator is skipped.
  while (pos < data.size()) {
    const qint64 offset = ReadNumber(data, pos);
    qint64 end = pos;
    while (end + unit <= data.size() && !(data[end] == 0 && (unit == 1 || data[end + 1] == 0))) end += unit;
    if (end + unit > data.size()) FFile.Fail(QStringLiteral("词头块已损坏"));
    entries.emplace_back(offset, DecodeDictText(QByteArrayView(data).sliced(pos, end - pos), FEncoding));
    pos = end + unit;
  }
  // The count must agree with the one in the key block table.
  if (qint64(entries.size()) != block.Entries) FFile.Fail(QStringLiteral("词头块中的词条数不对"));
  return entries;
}

void TMDictContainer::ForEachKey(const std::function<bool(const TKey&)>& AVisit) {
  std::optional<TKey> pending;
  // A key's size is known only once the next key's offset is seen, so each key is held back one
  // step and the last one runs to FRecordTotal.
  const auto finish = [&](qint64 ANextOffset) {
    if (!pending) return true;
    pending->Ref.Size = ANextOffset - pending->Ref.Offset;
    if (pending->Ref.Size < 0) FFile.Fail(QStringLiteral("词头块中的记录位置不对"));
    return AVisit(*pending);
  };
  for (size_t i = 0; i < FKeyBlocks.size(); ++i) {
    for (auto& [offset, text] : KeyBlockEntries(i)) {
      // A false return from the visitor stops the walk at once.
      if (!finish(offset)) return;
      pending = TKey{std::move(text), {offset, 0}};
    }
  }
  finish(FRecordTotal);
}

std::vector<TMDictContainer::TKey> TMDictContainer::Find(const QString& AKey) {
  const QString folded = Fold(AKey);
  std::vector<TKey> found;
  for (size_t i = 0; i < FKeyBlocks.size(); ++i) {
    const TKeyBlock& block = FKeyBlocks[i];
    // Blocks are skipped by folded range only when their bounds are in order; other blocks are
    // always scanned. The entry itself is then compared unfolded, honouring KeyCaseSensitive.
    const bool ordered = block.First <= block.Last;
    if (ordered && (folded < block.First || block.Last < folded)) continue;
    const std::vector<std::pair<qint64, QString>> entries = KeyBlockEntries(i);
    for (size_t j = 0; j < entries.size(); ++j) {
      if (entries[j].second.compare(AKey, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0) continue;
      // The record ends where the next key's record starts: at the next entry in this block, else
      // at the first entry of the next non-empty block, else at the end of all records.
      qint64 next = FRecordTotal;
      if (j + 1 < entries.size()) {
        next = entries[j + 1].first;
      } else {
        for (size_t k = i + 1; k < FKeyBlocks.size(); ++k) {
          if (FKeyBlocks[k].Entries == 0) continue;
          next = KeyBlockEntries(k).front().first;
          break;
        }
      }
      if (next < entries[j].first) FFile.Fail(QStringLiteral("词头块中的记录位置不对"));
      // Every matching key is returned, so duplicates yield several entries.
      found.push_back({entries[j].second, {entries[j].first, next - entries[j].first}});
    }
  }
  return found;
}

QByteArray TMDictContainer::Record(const TUserDictRef& ARef) {
  if (ARef.Offset < 0 || ARef.Size < 0 || ARef.Size > UserDictMaxPiece || ARef.Offset > FRecordTotal ||
      ARef.Size > FRecordTotal - ARef.Offset)
    FFile.Fail(QStringLiteral("记录位置超出了文件"));
  QByteArray out;
  qint64 at = ARef.Offset;
  // upper_bound finds the first block starting after the offset, so the block before it holds the
  // offset. With blocks at 0 and 100, offset 120 gives index 2, then 1, and reading starts 20
  // bytes into block 1.
  auto it = std::upper_bound(FRecordBlocks.begin(), FRecordBlocks.end(), at,
                             [](qint64 AOffset, const TRecordBlock& B) { return AOffset < B.Offset; });
  size_t index = size_t(it - FRecordBlocks.begin());
  index = index == 0 ? 0 : index - 1;
  while (out.size() < ARef.Size) {
    if (index >= FRecordBlocks.size()) FFile.Fail(QStringLiteral("记录位置超出了文件"));
    const TRecordBlock& block = FRecordBlocks[index];
    if (FCachedBlock != qsizetype(index)) {
      // Reset before unpacking so a failed unpack never leaves FCached labelled with the new
      // index.
      FCachedBlock = -1;
      FCached = UnpackBlock(FFile.View(block.FileOffset, block.PackedSize), block.Size);
      FCachedBlock = qsizetype(index);
    }
    const qint64 within = at - block.Offset;
    const qint64 take = std::min<qint64>(block.Size - within, ARef.Size - out.size());
    if (within < 0 || take < 0) FFile.Fail(QStringLiteral("记录位置超出了文件"));
    out.append(FCached.constData() + within, take);
    at += take;
    ++index;
  }
  return out;
}

std::unique_ptr<TMDict> TMDict::Open(const QString& AMdxPath) {
  TDictFile mdx = TDictFile::Open(AMdxPath);
  // The resource file shares the entry file's name with its last four characters replaced, so
  // dict.mdx looks for dict.mdd.
  const QString mddPath = AMdxPath.left(AMdxPath.size() - 4) + QLatin1String(".mdd");
  std::optional<TDictFile> mdd;
  if (QFileInfo(mddPath).isFile()) mdd.emplace(TDictFile::Open(mddPath));
  return std::make_unique<TMDict>(std::move(mdx), std::move(mdd));
}

TMDict::TMDict(TDictFile AMdx, std::optional<TDictFile> AMdd) : FMdx(std::move(AMdx), false) {
  if (AMdd) FMdd.emplace(std::move(*AMdd), true);
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  const QStringList lines = FMdx.Attribute(QStringLiteral("StyleSheet")).split(lineBreak);
  // StyleSheet lines come in threes: a number, the text opening the style and the text closing it.
  // A trailing incomplete group is ignored.
  for (qsizetype i = 0; i + 2 < lines.size(); i += 3) FStyles.insert(lines[i].trimmed(), {lines[i + 1], lines[i + 2]});
}

QString TMDict::Name() const {
  const QString title = FMdx.Attribute(QStringLiteral("Title")).trimmed();
  // A title still starting with the template's placeholder text counts as none, and the file name
  // is used instead.
  if (!title.isEmpty() && !title.startsWith(QLatin1String("Title (No HTML code allowed)"))) return title;
  return QFileInfo(FMdx.File().Name()).completeBaseName();
}

QString TMDict::RecordText(const TUserDictRef& ARef) {
  QString text = DecodeDictText(FMdx.Record(ARef), FMdx.Encoding());
  while (text.endsWith(QChar(0))) text.chop(1);
  return text;
}

QString TMDict::ApplyStyleSheet(const QString& AText) const {
  if (FStyles.isEmpty()) return AText;
  static const QRegularExpression marker(QStringLiteral("`(\\d+)`"));
  QString out;
  QString pendingEnd;
  qsizetype last = 0;
  // Each marker, a number between backquote characters, opens its style, and the style's closing
  // text is emitted just before the next marker or at the end. With 1 as <b>,</b> and 2 as
  // <i>,</i>, the text 1a2b with each number marked becomes <b>a</b><i>b</i>; an unknown number
  // drops the marker.
  for (auto it = marker.globalMatch(AText); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += AText.mid(last, m.capturedStart() - last) + pendingEnd;
    const std::pair<QString, QString> style = FStyles.value(m.captured(1));
    out += style.first;
    pendingEnd = style.second;
    last = m.capturedEnd();
  }
  return out + AText.mid(last) + pendingEnd;
}

void TMDict::LookupInto(const QString& AHeadword, int ADepth, std::vector<TUserDictEntry>& AResult) {
  static const QLatin1String link("@@@LINK=");
  for (const TMDictContainer::TKey& key : FMdx.Find(AHeadword)) {
    const QString text = RecordText(key.Ref);
    // A link record names another headword on its first line, and that headword's entries are
    // added in its place.
    if (text.startsWith(link)) {
      // A chain longer than this is a loop or damage: the entry is left out.
      if (ADepth < MaxLinkDepth) LookupInto(text.mid(link.size()).section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed(), ADepth + 1, AResult);
      continue;
    }
    AResult.push_back({key.Text, ApplyStyleSheet(text)});
  }
}

std::vector<TUserDictEntry> TMDict::Lookup(const QString& AHeadword) {
  std::vector<TUserDictEntry> result;
  // An empty headword finds nothing and reads no key block.
  if (!AHeadword.isEmpty()) LookupInto(AHeadword, 0, result);
  return result;
}

void TMDict::ForEachHeadword(const THeadwordVisitor& AVisit) {
  FMdx.ForEachKey([&](const TMDictContainer::TKey& AKey) { return AVisit(AKey.Text, AKey.Ref); });
}

TUserDictEntry TMDict::Entry(const QString& AHeadword, const TUserDictRef& ARef) {
  const QString text = RecordText(ARef);
  if (!text.startsWith(QLatin1String("@@@LINK="))) return {AHeadword, ApplyStyleSheet(text)};
  std::vector<TUserDictEntry> targets;
  // Starts at depth 1 because the link itself is one step, and shows the first target's HTML, or
  // nothing when the link leads nowhere.
  LookupInto(text.mid(8).section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed(), 1, targets);
  return {AHeadword, targets.empty() ? QString() : targets.front().Html};
}

QByteArray TMDict::Resource(const QString& AName) {
  if (!FMdd || AName.isEmpty()) return {};
  QString key = AName;
  // Resource keys use backslashes and begin with one, so img/a.png is looked up as \img\a.png; the
  // first match's bytes are returned, or empty bytes when there is none.
  key.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (!key.startsWith(QLatin1Char('\\'))) key.prepend(QLatin1Char('\\'));
  const std::vector<TMDictContainer::TKey> found = FMdd->Find(key);
  return found.empty() ? QByteArray() : FMdd->Record(found.front().Ref);
}
