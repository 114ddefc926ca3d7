#pragma once
// TChengyuFrame: the page controller for idioms (成语). It composes the local idiom pages (one
// idiom's explanation, the idioms of a syllable), keeps the idiom view history and loads pages
// into its browser. Its history has no length limit: an idiom viewed locally is appended
// unless the newest entry has the same ID, and the bridge's text overload always appends.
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
class TChengyuDAL;
class TPinyinDAL;
class TExternalContainer;
class TChengyuHistory;

class TChengyuFrame : public IChengyuPages {
 public:
  // As TZiFrame: query object, host site, history store loaded from the user database when it
  // exists, history list filled. Does not navigate the browser.
  TChengyuFrame(QWidget* APanel, QListWidget* AlvHistory, TWebBrowser* Awb,
                TSqlConnection& ACon);
  // Frees the history store, the host site, then the query object.
  ~TChengyuFrame() override;
  TChengyuFrame(const TChengyuFrame&) = delete;
  TChengyuFrame& operator=(const TChengyuFrame&) = delete;

  TPinyinDAL* PinyinDAL() const { return FPinyinDAL; }
  void SetPinyinDAL(TPinyinDAL* AValue) { FPinyinDAL = AValue; }

  // The view history, oldest first.
  const TChengyuHistory& History() const { return *FHistory; }

  // Appends a record with Title AChar (ID 0) with no duplicate test, saves and refreshes.
  void AddViewHistory(const QString& AChar) override;
  // Empties the history, its stored table and the list, then compacts the database file.
  void ClearViewHistory();

  // The explanation page of the idiom AChar; records the idiom in the history unless the
  // newest entry has its ID.
  // ATyped: the traditional form the user typed, noted over the entry.
  void ViewJieshi(const QString& AChar);
  void ViewJieshi(const QString& AChar, const QString& ATyped);
  // The syllables sharing APinyin's first letter, then the idioms read APinyin.
  void ViewPinyin(const QString& APinyin) override;

 private:
  QWidget* FPnlChengyu;
  std::unique_ptr<TChengyuDAL> FChengyuDAL;
  TPinyinDAL* FPinyinDAL = nullptr;
  QListWidget* FlvHistory;
  TWebBrowser* Fwb;
  TSqlConnection& FCon;
  std::unique_ptr<TExternalContainer> FwbControl;
  std::unique_ptr<TChengyuHistory> FHistory;
};
