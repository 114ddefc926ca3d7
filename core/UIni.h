#pragma once
// The program's settings, kept in `set.ini` in the application directory.
//
//   [Use]     TobrelU, TobrelP   two texts, read and written back unchanged
//   [Update]  UseCount           use count sent with the usage report (default 1)
//             ParentID           parent id sent with the usage report (default 8)
//             PublicKey          minisign public key that update releases must be signed
//                                with, in a build without a built-in one; ignored when the
//                                build has one (read only, never written)
//   [Server]  Content, Update    base addresses of the content and the update server
//                                (empty when missing; read only, never written). No Content:
//                                the program's own embedded server; no Update: no usage
//                                report and no update check.
//   [Pinyin]  FuzzyZZh, FuzzyCCh, FuzzySSh, FuzzyLN, FuzzyFH, FuzzyAnAng, FuzzyEnEng,
//             FuzzyInIng     fuzzy pairs of pinyin searches (z/zh, c/ch, s/sh, l/n, f/h,
//                                an/ang, en/eng, in/ing): 1 on, 0 or missing off (read only,
//                                never written)
//   [View]    Theme              light, dark or system (default: system, the desktop's
//                                colour scheme); written only by SaveViewTheme
//
// Typical use (main window, at start-up):
//   IniOptions.LoadFromFile(GetAppDir() + "set.ini");
//   ... report IniOptions.UpdateUseCount() and IniOptions.UpdateParentID() to
//       IniOptions.ServerUpdate() ...
//   if (confirmed) { IniOptions.SetUpdateUseCount(IniOptions.UpdateUseCount() + 1);
//                    IniOptions.SaveToFile(GetAppDir() + "set.ini"); }
//
// Not thread-safe: UI thread only.

#include <QString>

#include "Errors.h"

class TIniFile;

// set.ini exists but could not be read whole, so it was not saved over.
class ESettingsError : public EMervoliteError {
 public:
  using EMervoliteError::EMervoliteError;
};

namespace Mervolite {
// Where `mervolite-server` listens by default: the content server when set.ini names none and
// no embedded server runs.
inline constexpr char16_t kDefaultServerAddress[] = u"http://127.0.0.1:8770";
// The settings file's name inside the application directory.
inline constexpr char16_t kSettingsFileName[] = u"set.ini";
}  // namespace Mervolite

class TIniOptions {
 public:
  // Empty texts, both integers 0, no server addresses: what the program holds when set.ini
  // does not exist.
  TIniOptions();

  // Reads the four values and the two server addresses from `Ini`, in file order; a missing
  // key gives its default, a server key that is missing gives an empty address.
  // Does nothing when `Ini` is null.
  void LoadSettings(const TIniFile* Ini);
  // Writes the four values to `Ini`'s memory, in file order (the server keys are not
  // written; a file that has them keeps them). Does nothing when `Ini` is null.
  void SaveSettings(TIniFile* Ini) const;

  // LoadSettings from `FileName` when that file exists; otherwise nothing changes.
  void LoadFromFile(const QString& FileName);
  // Writes the four values into `FileName` (created when missing), keeping every other
  // section, key and comment of the file. Returns false when the file cannot be written.
  // A file that exists but cannot be read whole is left untouched: that raises ESettingsError
  // the first time in a run (for the general error display), later times it returns false.
  bool SaveToFile(const QString& FileName) const;

  QString UseTobrelU() const { return FUseTobrelU; }
  void SetUseTobrelU(const QString& AValue) { FUseTobrelU = AValue; }
  QString UseTobrelP() const { return FUseTobrelP; }
  void SetUseTobrelP(const QString& AValue) { FUseTobrelP = AValue; }
  int UpdateUseCount() const { return FUpdateUseCount; }
  void SetUpdateUseCount(int AValue) { FUpdateUseCount = AValue; }
  int UpdateParentID() const { return FUpdateParentID; }
  void SetUpdateParentID(int AValue) { FUpdateParentID = AValue; }
  // [Update] PublicKey: empty when set.ini does not name one.
  QString UpdatePublicKey() const { return FUpdatePublicKey; }
  void SetUpdatePublicKey(const QString& AValue) { FUpdatePublicKey = AValue; }

  // The fuzzy pairs that are on, bit i for the i-th key of [Pinyin] above (the bits of
  // TFuzzyPair); 0 when set.ini turns none on.
  unsigned FuzzyPinyin() const { return FFuzzyPinyin; }
  void SetFuzzyPinyin(unsigned AValue) { FFuzzyPinyin = AValue; }
  // [View] Theme as written in set.ini ("system" when missing).
  QString ViewTheme() const { return FViewTheme; }
  void SetViewTheme(const QString& AValue) { FViewTheme = AValue; }
  // Writes [View] Theme alone into `FileName` (created when missing), keeping everything else.
  // Returns false when the file cannot be read whole or written.
  bool SaveViewTheme(const QString& FileName) const;

  // Base address of the content server, as written in set.ini (no trailing '/' added).
  QString ServerContent() const { return FServerContent; }
  void SetServerContent(const QString& AValue) { FServerContent = AValue; }
  // Base address of the update server, as written in set.ini (no trailing '/' added).
  QString ServerUpdate() const { return FServerUpdate; }
  void SetServerUpdate(const QString& AValue) { FServerUpdate = AValue; }

 private:
  QString FUseTobrelU;
  QString FUseTobrelP;
  int FUpdateUseCount = 0;
  int FUpdateParentID = 0;
  QString FUpdatePublicKey;
  QString FServerContent;
  QString FServerUpdate;
  unsigned FFuzzyPinyin = 0;
  QString FViewTheme = QStringLiteral("system");
};

// The one settings object of the program, constructed before main() runs and destroyed
// after it returns.
extern TIniOptions IniOptions;
