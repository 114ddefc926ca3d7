#pragma once
// TContentService: the dictionary pages of the content server, composed from Mervolite.db.
// It answers index.php?m=content&c=soft[&a=<action>...] for every action the program asks
// for, go.php?url= (a redirect to allowed addresses only) and the names page of a character.
//
// Pages link the server's own stylesheet (<base path>/Data/css/soft.css) and reach the program
// through the same window.external methods as the local pages. Every value from the request
// or the database lands escaped for its place; stored HTML fields go in as they are.
//
// Threads: Handle runs on the HTTP layer's workers at the same time; each thread reads the
// database on its own read-only connection. Configure (SetPageSize, SetAllowedRedirects)
// before the first request.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <optional>

#include "HttpTypes.h"

class TContentDb;

class TContentService : public IServerService {
 public:
  // ADbFile: Mervolite.db (opened read-only, never created). ABaseUrl: the address the
  // program reaches this server at (scheme, host, port, optional path), for absolute links.
  TContentService(const QString& ADbFile, const QString& ABaseUrl);
  ~TContentService() override;
  TContentService(const TContentService&) = delete;
  TContentService& operator=(const TContentService&) = delete;

  bool Accepts(const TServerRequest& ARequest) const override;
  TServerResponse Handle(const TServerRequest& ARequest) override;

  // Entries per page of the long lists (at least 1).
  int PageSize() const { return FPageSize; }
  void SetPageSize(int AValue) { FPageSize = AValue < 1 ? 1 : AValue; }
  // Further address prefixes go.php may redirect to, beside this server's names page. Only
  // absolute http(s) prefixes that end in '/' count; others are ignored.
  void SetAllowedRedirects(const QStringList& APrefixes);
  const QStringList& AllowedRedirects() const { return FAllowedRedirects; }

  // The names page of AChar on this server (what go.php redirects to by default).
  QString NamesPageUrl(const QString& AChar) const;
  const QString& BaseUrl() const { return FBaseUrl; }

 private:
  using THandler = TServerResponse (TContentService::*)(const TServerRequest&);

  TServerResponse Dispatch(const TServerRequest& ARequest);
  TServerResponse Go(const TServerRequest& ARequest);
  TServerResponse NamesPage(const TServerRequest& ARequest);

  // Actions of index.php.
  TServerResponse StartPage(const TServerRequest& ARequest);
  TServerResponse WelcomePage(const TServerRequest& ARequest);
  TServerResponse ZiPage(const TServerRequest& ARequest);
  TServerResponse ZiShowPage(const TServerRequest& ARequest);
  TServerResponse ListZiPage(const TServerRequest& ARequest);
  TServerResponse WhcPage(const TServerRequest& ARequest);
  TServerResponse CiPage(const TServerRequest& ARequest);
  TServerResponse ListCiPage(const TServerRequest& ARequest);
  TServerResponse CiShowPage(const TServerRequest& ARequest);
  TServerResponse IndexCiShowPage(const TServerRequest& ARequest);
  TServerResponse CiBaohanPage(const TServerRequest& ARequest);
  TServerResponse WhcyPage(const TServerRequest& ARequest);
  TServerResponse ChengyuPage(const TServerRequest& ARequest);
  TServerResponse ListCyPage(const TServerRequest& ARequest);
  TServerResponse CyShowPage(const TServerRequest& ARequest);
  TServerResponse CyBaohanPage(const TServerRequest& ARequest);
  // Pinyin typed in the search box: q, and mohu, the fuzzy pairs (FuzzyPairsText).
  TServerResponse PinyinPage(const TServerRequest& ARequest);
  // The side tabs, the radical index and the names page live in files of their own
  // (DiscoveryPages, ToolPages, CoursePages, RadicalIndex, NamesPage).
  TServerResponse WhPage(const TServerRequest& ARequest);
  TServerResponse ToolPage(const TServerRequest& ARequest);
  TServerResponse OnlinePage(const TServerRequest& ARequest);
  TServerResponse BushouPage(const TServerRequest& ARequest);

  // Page pieces that need the database or the base address.
  TServerResponse BihuaPage(const TServerRequest& ARequest, int ABihua);
  // ATyped: the traditional form the user typed, shown with the simplified entry.
  TServerResponse ZiEntry(const QString& AChar, const QString& ATyped = {});
  TServerResponse CiEntry(const QString& AWord, const QString& ATyped = {});
  TServerResponse CyEntry(const QString& AIdiom, const QString& ATyped = {});
  TServerResponse EntryOf(bool AIdiom, const QString& AText, const QString& ATyped = {});
  // ci / chengyu, ci_show / cy_show, ci_baohan / cy_baohan.
  TServerResponse LookupPage(const TServerRequest& ARequest, bool AIdiom);
  TServerResponse ShowPage(const TServerRequest& ARequest, bool AIdiom);
  TServerResponse BaohanPage(const TServerRequest& ARequest, bool AIdiom);
  // The words (or idioms) matching AWhere on table alias a, paged; nothing when none match.
  std::optional<TServerResponse> WordList(const TServerRequest& ARequest, const QString& AHeading,
                                          const QString& AWhere, const QVariantList& AParams,
                                          bool AIdioms);
  TServerResponse LetterList(const TServerRequest& ARequest, const QString& ATable, int AKind);
  TServerResponse NotFound(int AKind, const QString& AText);
  QString Head(const QString& ATitle) const;
  QString LetterGrid(const QString& AAction) const;
  QString StrokeGrid() const;
  QString NamesLink(const QString& AChar) const;
  // The stroke-order block of AChar (the library comes from this server's Data folder).
  QString StrokeBlock(const QString& AChar);
  QStringList KeysOf(const QString& AChar);
  QStringList SamePinyin(int AKind, const QString& AText);

  std::unique_ptr<TContentDb> FDb;
  std::atomic<int> FHasStrokes{-1};  // whether the file has the stroke table: -1 not yet known
  QString FBaseUrl;   // without a trailing slash
  QString FBasePath;  // path part of FBaseUrl, without a trailing slash ("" at the root)
  QStringList FAllowedRedirects;
  int FPageSize = 500;
};
