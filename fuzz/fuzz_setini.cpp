// The set.ini reader: any bytes as set.ini. Reading never fails; a text taken whole keeps the
// settings' values through a save and a second read. In memory: a file per input would make
// the file system, not the reader, the thing measured.
#include <QByteArray>

#include "FuzzCheck.h"
#include "IniFile.h"
#include "UIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QByteArray data(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
  TIniFile ini(QStringLiteral("/nonexistent/set.ini"));
  ini.LoadFromData(data);
  TIniOptions options;
  options.LoadSettings(&ini);
  if (data.contains('\0')) FUZZ_CHECK(!ini.ReadWhole());
  if (!ini.ReadWhole()) return 0;
  options.SaveSettings(&ini);
  TIniFile again(QStringLiteral("/nonexistent/set.ini"));
  again.LoadFromData(ini.Text());
  FUZZ_CHECK(again.ReadWhole());
  TIniOptions reread;
  reread.LoadSettings(&again);
  FUZZ_CHECK(reread.UseTobrelU() == options.UseTobrelU());
  FUZZ_CHECK(reread.UseTobrelP() == options.UseTobrelP());
  FUZZ_CHECK(reread.UpdateUseCount() == options.UpdateUseCount());
  FUZZ_CHECK(reread.UpdateParentID() == options.UpdateParentID());
  FUZZ_CHECK(reread.ServerContent() == options.ServerContent());
  FUZZ_CHECK(reread.ServerUpdate() == options.ServerUpdate());
  return 0;
}
