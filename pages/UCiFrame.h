#pragma once
// TCiFrame: the page controller for words (词). It composes the local word pages (the words
// containing a text, one word's detailed page, the words of a syllable), keeps the word view
// history and loads pages into its browser. Its views never change the history: entries
// arrive only through AddViewHistory.
//
// Ownership: owns its query object, host site and history store. Borrows the panel (may be
// null), the history list, the browser and the connection, which must outlive it, and the
// shared TPinyinDAL set after construction. UI thread only. Views raise the data layer's
// errors to their caller.

#include <QString>
#include <memory>

#include "ViewDataHost.h"

class QListWidget;
class QWidget;
class TWebBrowser;
class TSqlConnection;
class TCiDAL;
class TPinyinDAL;
class TExternalContainer;
class TCiHistory;
class TCiDict;

class TCiFrame : public ICiPages {
 public:
  // As TZiFrame: query object, host site, history store loaded from the user database when it
  // exists, history list filled. Does not navigate the browser.
  TCiFrame(QWidget* APanel, QListWidget* AlvHistory, TWebBrowser* Awb, TSqlConnection& ACon);
  // Frees the history store, the host site, then the query object.
  ~TCiFrame() override;
  TCiFrame(const TCiFrame&) = delete;
  TCiFrame& operator=(const TCiFrame&) = delete;

  TPinyinDAL* PinyinDAL() const { return FPinyinDAL; }
  void SetPinyinDAL(TPinyinDAL* AValue) { FPinyinDAL = AValue; }

  // The view history, oldest first.
  const TCiHistory& History() const { return *FHistory; }

  // Offers AItem to the history: the rule of TZiFrame::AddViewHistory.
  void AddViewHistory(std::unique_ptr<TCiDict> AItem);
  // A record with Title AChar, offered also when AChar is empty.
  void AddViewHistory(const QString& AChar) override;
  // Empties the history, its stored table and the list, then compacts the database file.
  void ClearViewHistory();

  // The words whose title contains AChar.
  // ATyped: the traditional form the user typed, noted over the list.
  void ViewSearchTitle(const QString& AChar);
  void ViewSearchTitle(const QString& AChar, const QString& ATyped);
  // The detailed page of the word AChar.
  void ViewXiangxi(const QString& AChar) override;
  // The syllables sharing APinyin's first letter, then the words read APinyin.
  void ViewPinyin(const QString& APinyin) override;

 private:
  std::unique_ptr<TCiDAL> FCiDAL;
  TPinyinDAL* FPinyinDAL = nullptr;
  QWidget* FPnlCi;
  QListWidget* FlvHistory;
  TWebBrowser* Fwb;
  TSqlConnection& FCon;
  std::unique_ptr<TExternalContainer> FwbControl;
  std::unique_ptr<TCiHistory> FHistory;
};
