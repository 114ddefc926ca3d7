#pragma once
// TZiFrame: the page controller for characters (字). It composes the local character pages
// (basic, detailed and Kangxi views of one character, and the characters of a syllable),
// keeps the character view history and loads pages into its browser.
//
// Ownership: owns its query object, host site and history store. Borrows the panel (may be
// null), the history list, the browser and the connection, which must outlive it, and the
// shared TPinyinDAL set after construction. UI thread only. Views raise the data layer's
// errors to their caller (EDatabaseError, EConvertError).

#include <QString>
#include <memory>

#include "ViewDataHost.h"

class QListWidget;
class QWidget;
class TWebBrowser;
class TSqlConnection;
class TZiDAL;
class TPinyinDAL;
class TExternalContainer;
class TZiHistory;
class TZiDict;

class TZiFrame : public IZiPages {
 public:
  // Stores the references, creates the query object on ACon, the host site on Awb and the
  // history store, loads the history from the user database (UserDbFileName) when that file
  // exists, and fills AlvHistory from it. Does not navigate the browser.
  TZiFrame(QWidget* APanel, QListWidget* AlvHistory, TWebBrowser* Awb, TSqlConnection& ACon);
  // Frees the history store, the host site, then the query object.
  ~TZiFrame() override;
  TZiFrame(const TZiFrame&) = delete;
  TZiFrame& operator=(const TZiFrame&) = delete;

  TPinyinDAL* PinyinDAL() const { return FPinyinDAL; }
  void SetPinyinDAL(TPinyinDAL* AValue) { FPinyinDAL = AValue; }
  TZiDAL* ZiDAL() const { return FZiDAL.get(); }
  void SetZiDAL(std::unique_ptr<TZiDAL> AValue);

  // The view history, oldest first.
  const TZiHistory& History() const { return *FHistory; }

  // Offers AItem to the history: not appended when its title equals the newest entry's; a
  // history of more than 50 entries loses its 11 oldest first. Saves and refreshes the list
  // after an append. A record not appended (or a null one) is freed.
  void AddViewHistory(std::unique_ptr<TZiDict> AItem);
  // A record with Title AChar (and Unicode AMD5); an empty AChar adds nothing.
  void AddViewHistory(const QString& AChar) override;
  void AddViewHistory(const QString& AChar, const QString& AMD5) override;
  // Empties the history, its stored table and the list, then compacts the database file.
  void ClearViewHistory();

  // The basic page (基本解释) of AChar; records a character with a title in the history.
  // ATyped: the traditional form the user typed, noted over the entry.
  void ViewJibenChar(const QString& AChar);
  void ViewJibenChar(const QString& AChar, const QString& ATyped);
  // The detailed page (详细解释) of AChar.
  void ViewXiangxiChar(const QString& AChar) override;
  // The Kangxi page of AChar: header and tabs, empty body.
  void ViewKangxiChar(const QString& AChar) override;
  // The syllables sharing APinyin's first letter, then the characters read APinyin.
  void ViewPinyin(const QString& APinyin) override;

  // Address of a partner site about characters in personal names, reached through the content
  // server's redirect link on character pages. Empty (the default): the content server's own
  // names page of the character.
  const QString& NamesPartnerUrl() const { return FNamesPartnerUrl; }
  void SetNamesPartnerUrl(const QString& AValue) { FNamesPartnerUrl = AValue; }

 private:
  // The detailed page (with the stored detailed explanation) or the Kangxi page (tabs only).
  void ViewDetailPage(const QString& AChar, bool AKangxi);
  QString NoResultPage(const QString& AChar) const;
  QString NamesLink(const QString& AChar) const;
  // The stroke-order block of a text character, empty without data.
  QString StrokeBlock(const QString& ATitle);

  std::unique_ptr<TZiDAL> FZiDAL;
  TPinyinDAL* FPinyinDAL = nullptr;
  QWidget* FPnlzi;
  QListWidget* FlvHistory;
  TWebBrowser* Fwb;
  TSqlConnection& FCon;
  std::unique_ptr<TExternalContainer> FwbControl;
  std::unique_ptr<TZiHistory> FHistory;
  QString FNamesPartnerUrl;
};
