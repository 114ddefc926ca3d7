/*
 * Finds the version text by walking the ELF section headers: it checks the file header, resolves
 * the section count and name-table index, reads the section header table and then the name table,
 * and returns the leading text of the first section with the wanted name. Every read goes through
 * ReadAt, and any failed check gives an empty string.
 */
#include "VersionInfo.h"

#include <elf.h>

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Upper bounds that keep a damaged or hostile file from making us read much.
constexpr quint64 kMaxSections = 1 << 16;
constexpr quint64 kMaxNameTable = 1 << 20;
constexpr quint64 kMaxVersionBytes = 256;

std::optional<QByteArray> ReadAt(QFile& AFile, quint64 AOffset, quint64 ASize) {
  const quint64 size = static_cast<quint64>(AFile.size());
  // Written as ASize > size - AOffset so the sum cannot overflow: in a 100-byte file, offset 90
  // with size 20 fails because 20 > 10.
  if (AOffset > size || ASize > size - AOffset) return std::nullopt;
  if (!AFile.seek(static_cast<qint64>(AOffset))) return std::nullopt;
  QByteArray data = AFile.read(static_cast<qint64>(ASize));
  if (static_cast<quint64>(data.size()) != ASize) return std::nullopt;
  return data;
}

}  // namespace

QString ReadFileVersionText(const QString& APath) {
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly)) return {};

  const auto header = ReadAt(file, 0, sizeof(Elf64_Ehdr));
  if (!header) return {};
  Elf64_Ehdr eh;
  std::memcpy(&eh, header->constData(), sizeof eh);
  // Accepts only 64-bit little-endian files whose section entries have the expected size; a zero
  // e_shoff means no section table.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shoff == 0)
    return {};

  // Section 0 holds the real count and name-table index when they do not fit the header.
  const auto first = ReadAt(file, eh.e_shoff, sizeof(Elf64_Shdr));
  if (!first) return {};
  Elf64_Shdr sh0;
  std::memcpy(&sh0, first->constData(), sizeof sh0);
  const quint64 count = eh.e_shnum != 0 ? eh.e_shnum : sh0.sh_size;
  const quint64 nameIndex = eh.e_shstrndx == SHN_XINDEX ? sh0.sh_link : eh.e_shstrndx;
  // At most 65536 entries of 64 bytes keep the table read to 4 MiB.
  if (count == 0 || count > kMaxSections || nameIndex >= count) return {};

  const auto table = ReadAt(file, eh.e_shoff, count * sizeof(Elf64_Shdr));
  if (!table) return {};
  std::vector<Elf64_Shdr> sections(count);
  std::memcpy(sections.data(), table->constData(), count * sizeof(Elf64_Shdr));

  const Elf64_Shdr& names = sections[nameIndex];
  if (names.sh_type == SHT_NOBITS || names.sh_size > kMaxNameTable) return {};
  const auto nameTable = ReadAt(file, names.sh_offset, names.sh_size);
  if (!nameTable) return {};

  static const QByteArray kWanted = QByteArrayLiteral(MERVOLITE_FILE_VERSION_SECTION);
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_name >= static_cast<quint64>(nameTable->size())) continue;
    const char* name = nameTable->constData() + s.sh_name;
    // Bounded by the bytes left in the table, so a name without its NUL at the end stops there.
    const auto nameLen = qstrnlen(name, static_cast<size_t>(nameTable->size() - s.sh_name));
    if (QByteArray(name, static_cast<qsizetype>(nameLen)) != kWanted) continue;
    if (s.sh_type == SHT_NOBITS) return {};
    const auto data = ReadAt(file, s.sh_offset, qMin<quint64>(s.sh_size, kMaxVersionBytes));
    if (!data) return {};
    // Up to the first NUL within at most 256 bytes, or all bytes read when there is none.
    const auto textLen = qstrnlen(data->constData(), static_cast<size_t>(data->size()));
    return QString::fromUtf8(data->constData(), static_cast<qsizetype>(textLen));
  }
  return {};
}
