#pragma once
// The program's windows for a test: a temporary application directory with a fixture database
// and a set.ini pointing both servers at a content server on 127.0.0.1, then the program's
// windows created as a normal start creates them, each set as its global.

#include <QString>
#include <memory>

#include "BridgeTestSupport.h"
#include "TestAppDir.h"

class TAppWindowSet;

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
  std::unique_ptr<TAppWindowSet> FWindows;
};

// Fixture rows: the character 好 (basic meaning "jiben-hao" with a 加入生词本 link of class
// bwladd, detailed meaning "xiangxi-hao"), 女, the syllables under h, the word 好人 ("jiben-haoren", "xiangxi-haoren") and the idiom 好学不倦.
QString DictionaryFixtureSql();
