#include "IniFile.h"

// Narrow (UTF-8) names and values only; the template code is compiled here, so nothing
// links the distribution's prebuilt library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <string>

struct TIniFile::TImpl {
  // Case-insensitive names, UTF-8 text, single values per key, multi-line values off.
  CSimpleIniA Ini{/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false};
};

TIniFile::TIniFile(const QString& AFileName)
    : FFileName(AFileName), FImpl(std::make_unique<TImpl>()) {
  FImpl->Ini.SetSpaces(false);
  // Only a file is read; a folder in its place is no settings file, and no file replaces it.
  if (!QFileInfo(AFileName).isFile()) return;
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    FReadWhole = false;
    return;
  }
  const QByteArray data = file.readAll();
  const bool complete =
      file.error() == QFileDevice::NoError && (file.size() <= 0 || data.size() == file.size());
  LoadFromData(data);
  if (!complete) FReadWhole = false;
}

void TIniFile::LoadFromData(const QByteArray& AData) {
  FImpl->Ini.Reset();
  // The parser stops at a NUL byte; whatever follows it would be lost on the next write.
  const bool parsed = FImpl->Ini.LoadData(AData.constData(), static_cast<size_t>(AData.size())) >= 0;
  FReadWhole = parsed && !AData.contains('\0');
}

QByteArray TIniFile::Text() const {
  QByteArray text;
  Serialize(text);
  return text;
}

bool TIniFile::Serialize(QByteArray& AText) const {
  std::string text;
  if (FImpl->Ini.Save(text, /*a_bAddSignature=*/false) < 0) return false;
  // SimpleIni separates sections with two blank lines; one is the usual INI layout. Values
  // are single lines, so only layout changes.
  for (size_t at; (at = text.find("\n\n\n")) != std::string::npos;) text.erase(at, 1);
  AText = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  return true;
}

TIniFile::~TIniFile() = default;

bool TIniFile::SectionExists(const QString& ASection) const {
  return FImpl->Ini.SectionExists(ASection.toUtf8().constData());
}

bool TIniFile::ValueExists(const QString& ASection, const QString& AKey) const {
  return FImpl->Ini.KeyExists(ASection.toUtf8().constData(), AKey.toUtf8().constData());
}

QString TIniFile::ReadString(const QString& ASection, const QString& AKey,
                             const QString& ADefault) const {
  const char* value =
      FImpl->Ini.GetValue(ASection.toUtf8().constData(), AKey.toUtf8().constData(), nullptr);
  return value ? QString::fromUtf8(value) : ADefault;
}

int TIniFile::ReadInteger(const QString& ASection, const QString& AKey, int ADefault) const {
  const QString text = ReadString(ASection, AKey, QString());
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : ADefault;
}

void TIniFile::WriteString(const QString& ASection, const QString& AKey, const QString& AValue) {
  FImpl->Ini.SetValue(ASection.toUtf8().constData(), AKey.toUtf8().constData(),
                      AValue.toUtf8().constData());
}

void TIniFile::WriteInteger(const QString& ASection, const QString& AKey, int AValue) {
  WriteString(ASection, AKey, QString::number(AValue));
}

bool TIniFile::UpdateFile() {
  QByteArray text;
  if (!Serialize(text)) return false;
  QSaveFile file(FFileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text);
  return file.commit();
}
