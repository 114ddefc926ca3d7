#pragma once
// An INI file held in memory: sections of key=value lines. Reads keep the defaults the
// caller gives for missing keys; writes change only memory until UpdateFile() writes the
// whole file back. Sections, keys, comments and their order survive a read-write round
// trip; a new key goes to the end of its section, a new section to the end of the file.
// Section and key names compare ASCII case-insensitively. The file is UTF-8 (a byte-order
// mark is accepted on reading, never written). One thread at a time.

#include <QByteArray>
#include <QString>
#include <memory>

class TIniFile {
 public:
  // Reads `AFileName` when it exists and can be read; otherwise starts empty.
  explicit TIniFile(const QString& AFileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  QString FileName() const { return FFileName; }
  // Replaces what memory holds with the INI text `AData`, as if it had been read from the
  // file (ReadWhole() then says whether it could be taken whole).
  void LoadFromData(const QByteArray& AData);
  // The text UpdateFile() writes.
  QByteArray Text() const;
  // False when the file exists but could not be read whole (unreadable, a read error, an
  // embedded NUL byte, not INI text): memory then holds only part of it, or nothing, and
  // writing it back would lose the rest.
  bool ReadWhole() const { return FReadWhole; }

  bool SectionExists(const QString& ASection) const;
  bool ValueExists(const QString& ASection, const QString& AKey) const;

  // The value (trimmed of blanks), or `ADefault` when the key is missing.
  QString ReadString(const QString& ASection, const QString& AKey, const QString& ADefault) const;
  // The value as a decimal 32-bit integer (optional sign), or `ADefault` when the key is
  // missing or its value is not such a number.
  int ReadInteger(const QString& ASection, const QString& AKey, int ADefault) const;

  void WriteString(const QString& ASection, const QString& AKey, const QString& AValue);
  void WriteInteger(const QString& ASection, const QString& AKey, int AValue);

  // Writes the whole file atomically (a temporary file renamed over it). Returns false when
  // the file cannot be written; the old file is then unchanged.
  bool UpdateFile();

 private:
  bool Serialize(QByteArray& AText) const;

  struct TImpl;
  QString FFileName;
  bool FReadWhole = true;
  std::unique_ptr<TImpl> FImpl;
};
