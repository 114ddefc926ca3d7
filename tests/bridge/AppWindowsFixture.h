#pragma once
// The program's windows for a test: a temporary application directory with a fixture database
// and a set.ini pointing both servers at a content server on 127.0.0.1, then the main, mini
// and vocabulary windows created in the program's order, each set as its global. Destroyed in
// reverse order, the globals cleared.

#include <QString>
#include <memory>

#include "BridgeTestSupport.h"
#include "TestAppDir.h"

class TFrmMain;
class TFrmMini;
class TFrmShengciBu;

class TAppWindows {
 public:
  // `AExtraSql` adds fixture rows to the database made from the shipped schema.
  explicit TAppWindows(const QString& AExtraSql);
  ~TAppWindows();
  TAppWindows(const TAppWindows&) = delete;
  TAppWindows& operator=(const TAppWindows&) = delete;

  TContentServer& Server() { return FServer; }
  const TTestAppDir& AppDir() const { return FAppDir; }
  const QString& DbPath() const { return FDbPath; }

 private:
  TTestAppDir FAppDir;
  QString FDbPath;
  TContentServer FServer;
  std::unique_ptr<TFrmMain> FMain;
  std::unique_ptr<TFrmMini> FMini;
  std::unique_ptr<TFrmShengciBu> FShengciBu;
};

// Fixture rows: the character 好 (basic meaning "jiben-hao" with a 加入生词本 link of class
// bwladd, detailed meaning "xiangxi-hao"), 女, the syllables under h, the word 好人 ("jiben-haoren", "xiangxi-haoren") and the idiom 好学不倦.
QString DictionaryFixtureSql();
