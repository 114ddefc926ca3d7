// The set.ini reader: any bytes as set.ini. Loading never fails; a file read whole keeps the
// settings' values through a save and a second load.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>

#include "FuzzCheck.h"
#include "IniFile.h"
#include "UIni.h"

namespace {
QString Folder() {
  static const QString folder = [] {
    QByteArray tmpl = QDir::tempPath().toUtf8() + "/mervolite-fuzz-ini-XXXXXX";
    return QString::fromUtf8(::mkdtemp(tmpl.data()));
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QString path = Folder() + QStringLiteral("/set.ini");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(AData), static_cast<qint64>(ASize));
  }
  TIniOptions options;
  options.LoadFromFile(path);
  TIniFile ini(path);
  const bool whole = ini.ReadWhole();
  FUZZ_CHECK(whole == !QByteArray::fromRawData(reinterpret_cast<const char*>(AData),
                                              static_cast<qsizetype>(ASize)).contains('\0'));
  if (!whole) return 0;
  options.SaveSettings(&ini);
  if (!ini.UpdateFile()) return 0;
  TIniOptions again;
  again.LoadFromFile(path);
  FUZZ_CHECK(again.UseTobrelU() == options.UseTobrelU());
  FUZZ_CHECK(again.UseTobrelP() == options.UseTobrelP());
  FUZZ_CHECK(again.UpdateUseCount() == options.UpdateUseCount());
  FUZZ_CHECK(again.UpdateParentID() == options.UpdateParentID());
  return 0;
}
