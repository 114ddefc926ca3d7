/*
 * Holds the program's one settings object and moves its fields to and from set.ini through
 * TIniFile. LoadFromFile fills every field from the file. SaveToFile and SaveViewTheme first read
 * the whole file, change only their own keys in memory, and then write it back with UpdateFile, so
 * keys this class never writes survive a save.
 */
#include "UIni.h"

#include <QFileInfo>
#include <iterator>
#include <utility>

#include "IniFile.h"

TIniOptions IniOptions;

namespace {
const QString kUse = QStringLiteral("Use");
const QString kUpdate = QStringLiteral("Update");
const QString kServer = QStringLiteral("Server");
const QString kPinyin = QStringLiteral("Pinyin");
// In the order of the fuzzy-pair bits.
const char* const kFuzzyKeys[] = {"FuzzyZZh", "FuzzyCCh", "FuzzySSh", "FuzzyLN",
                                  "FuzzyFH", "FuzzyAnAng", "FuzzyEnEng", "FuzzyInIng"};
const QString kView = QStringLiteral("View");

QString ReadAddress(const TIniFile& AIni, const QString& AKey) {
  // Trimmed, so a value of only blanks counts as no address at all.
  return AIni.ReadString(kServer, AKey, QString()).trimmed();
}
}  // namespace

TIniOptions::TIniOptions() = default;

void TIniOptions::LoadSettings(const TIniFile* Ini) {
  if (!Ini) return;
  // Every field is overwritten on each load: a key that is missing gives its default, not the
  // value held before.
  FUseTobrelU = Ini->ReadString(kUse, QStringLiteral("TobrelU"), QString());
  FUseTobrelP = Ini->ReadString(kUse, QStringLiteral("TobrelP"), QString());
  FUpdateUseCount = Ini->ReadInteger(kUpdate, QStringLiteral("UseCount"), 1);
  FUpdateParentID = Ini->ReadInteger(kUpdate, QStringLiteral("ParentID"), 8);
  FUpdatePublicKey = Ini->ReadString(kUpdate, QStringLiteral("PublicKey"), QString());
  FServerContent = ReadAddress(*Ini, QStringLiteral("Content"));
  FServerUpdate = ReadAddress(*Ini, QStringLiteral("Update"));
  // Cleared before the bits are set, so a pair removed from the file turns off. Only the exact
  // value 1 sets a bit: FuzzyCCh=1 and FuzzyLN=1 give bits 1 and 3, which is 0x0A.
  FFuzzyPinyin = 0;
  for (unsigned i = 0; i < std::size(kFuzzyKeys); ++i)
    if (Ini->ReadInteger(kPinyin, QString::fromLatin1(kFuzzyKeys[i]), 0) == 1) FFuzzyPinyin |= 1u << i;
  FViewTheme = Ini->ReadString(kView, QStringLiteral("Theme"), QStringLiteral("system")).trimmed();
}

void TIniOptions::SaveSettings(TIniFile* Ini) const {
  if (!Ini) return;
  Ini->WriteString(kUse, QStringLiteral("TobrelU"), FUseTobrelU);
  Ini->WriteString(kUse, QStringLiteral("TobrelP"), FUseTobrelP);
  Ini->WriteInteger(kUpdate, QStringLiteral("UseCount"), FUpdateUseCount);
  Ini->WriteInteger(kUpdate, QStringLiteral("ParentID"), FUpdateParentID);
}

void TIniOptions::LoadFromFile(const QString& FileName) {
  // A folder of that name is no settings file: nothing to load.
  if (!QFileInfo(FileName).isFile()) return;
  const TIniFile ini(FileName);
  LoadSettings(&ini);
}

bool TIniOptions::SaveToFile(const QString& FileName) const {
  TIniFile ini(FileName);
  if (!ini.ReadWhole()) {
    static bool reported = false;
    // std::exchange returns the old flag and sets it. The first failure in a process throws, and
    // later ones return false without a message, whatever the file name.
    if (std::exchange(reported, true)) return false;
    throw ESettingsError(
        QStringLiteral("无法完整读取设置文件 %1，为免丢失其中的内容，本次未保存设置。").arg(FileName));
  }
  SaveSettings(&ini);
  return ini.UpdateFile();
}

bool TIniOptions::SaveViewTheme(const QString& FileName) const {
  TIniFile ini(FileName);
  // The same read-before-write guard, but here a failure only returns false.
  if (!ini.ReadWhole()) return false;
  ini.WriteString(kView, QStringLiteral("Theme"), FViewTheme);
  return ini.UpdateFile();
}
