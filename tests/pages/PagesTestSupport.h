#pragma once
// Shared pieces of the page tests: a small fixture dictionary, a fixture with a temporary
// application directory, a connection, a history list and a real browser, and helpers to
// run script in a page and to check page text.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "SqliteDb.h"
#include "TestAppDir.h"
#include "UMervoliteData.h"
#include "WebBrowser.h"

class QWebEngineView;

// Rows of the fixture dictionary (added to the shipped schema):
//  characters 好 (id 1, both explanations, a root-relative picture and a vocabulary link),
//  长 (id 2, basic explanation only), a picture character (id 3, empty title, pinyin hao),
//  号 (id 4, pinyin hao); syllables h: ha, hao, hai; z: zhang; x (no syllables under it)
//  words 好人, 好事 (hao), 美好 (mei), 好人好事 (basic only), 长城 (zhang, no explanation)
//  idioms 好高骛远 (id 1, hao), 一丝不苟 (id 2, yi), 空空如也 (id 3, empty explanation).
QString FixtureSql();

// Copies the folder `ASource` (a Data folder) to `AAppDir` + "Data/", keeping its tree.
void CopyDataFolder(const QString& ASource, const QString& AAppDir);

// The file:// address of GetAppDir() + "Data/" + ARelative, as pages write it.
QString DataUrlOf(const QString& ARelative);

// Runs AScript in the page's main world and returns its value; an invalid QVariant when the
// page did not answer within ATimeoutMs.
QVariant EvalJs(QWebEngineView& AView, const QString& AScript, int ATimeoutMs = 10000);

// Lets the event loop run for AMs milliseconds.
void Pump(int AMs);

// True when each piece occurs in APage after the end of the previous one; on failure
// names the first piece not found in order.
::testing::AssertionResult InOrder(const QString& APage, const QStringList& APieces);

// Captions of a history list, top to bottom.
QStringList Captions(const QListWidget& AList);

// A temporary application directory with the fixture dictionary, the connection the frames
// use, the shared pinyin queries, a history list and a browser.
class TPagesTest : public ::testing::Test {
 protected:
  TPagesTest();
  // The last composed page of the browser as text.
  QString Page() const { return QString::fromUtf8(FBrowser.LastPage()); }
  // Runs SQL on the fixture database.
  void Sql(const QString& ASql) const;
  // The titles stored in a history table, in iid order.
  QStringList StoredTitles(const QString& ATable) const;

  TTestAppDir FAppDir;
  QString FDbPath;
  TSqlConnection FCon;
  std::unique_ptr<TPinyinDAL> FPinyinDAL;
  QListWidget FList;
  TWebBrowser FBrowser;
};
