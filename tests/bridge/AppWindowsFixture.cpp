/*
 * Sets up and tears down the windows fixture and supplies its dictionary rows. The constructor
 * creates the database with the extra rows and writes a set.ini that names the loopback content
 * server for both Content and Update, then builds the window set. The destructor frees the windows
 * before it resets the global settings. DictionaryFixtureSql returns the INSERT statements for the
 * character, syllable, word and idiom tables.
 */
#include "AppWindowsFixture.h"

#include <QFile>
#include <stdexcept>

#include "AppWindows.h"
#include "UIni.h"

TAppWindows::TAppWindows(const QString& AExtraSql) {
  FDbPath = FAppDir.CreateDatabase(AExtraSql);
  QFile ini(FAppDir.File(QStringLiteral("set.ini")));
  // Failing here aborts the fixture before any window exists.
  if (!ini.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write set.ini");
  // The same base fills both %1 places, so updates and content go to one server.
  ini.write(QStringLiteral("[Server]\nContent=%1\nUpdate=%1\n").arg(FServer.Base()).toUtf8());
  ini.close();
  FWindows = std::make_unique<TAppWindowSet>();
}

TAppWindows::~TAppWindows() {
  // The windows go first, while IniOptions still names the test servers; the reset then leaves
  // clean settings for the next test.
  FWindows.reset();
  IniOptions = TIniOptions();
}

QString DictionaryFixtureSql() {
  return QStringLiteral(
      "INSERT INTO ziInfo (id, title, pinyin, bihua, bushou) VALUES"
      " (1, '好', 'hao', '6', '女'), (2, '女', 'nv', '3', '女'), (3, '号', 'hao', '5', '口');"
      "INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES"
      " (1, '<p>jiben-hao</p><a href=# title=''加入生词本'' class=\"bwladd\">加入生词本</a>',"
      "  '<p>xiangxi-hao</p>'),"
      " (2, '<p>女的基本解释</p>', ''), (3, '<p>号的基本解释</p>', '');"
      "INSERT INTO ol_pinyins (id, pinyin, parentid) VALUES"
      " (1, 'h', 0), (2, 'hao', 1), (3, 'hen', 1), (4, 'n', 0), (5, 'nv', 4);"
      "INSERT INTO ciInfo (id, title, pinyin) VALUES (1, '好人', 'hao'), (2, '好处', 'hao');"
      "INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES"
      " (1, '<p>jiben-haoren</p>', '<p>xiangxi-haoren</p>'), (2, '<p>好处的基本解释</p>', '');"
      "INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES (1, '好学不倦', 'hao', '好');"
      "INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES (1, '<p>好学不倦的解释</p>', '');");
}
