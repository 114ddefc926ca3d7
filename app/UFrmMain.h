#pragma once
// TFrmMain: the application's main window. Created first at start-up; closing it ends the
// program. It holds the search bar, six grouped tab buttons over a page control with hidden
// tabs: three dictionary pages (character, word, idiom: a history list, a pinyin letter grid,
// for characters a stroke grid, and a browser) and three pages that show content-server pages.
//
// Every lookup is online-first: the search probes the content server (Online) and points the
// page's browser at the very same address, or has the page's controller compose the page
// from the local database.
//
// Ownership: the window owns its controls (QObject children), the three database connections,
// the probe client and the page controllers. The mini window and the script bridge borrow its
// controls, controllers, connections and probe; the window lives until the process ends.
// UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QButtonGroup;
class QStackedWidget;
class THttpClient;
class TPinyinDAL;
class TSqlConnection;
class TZiFrame;
class TCiFrame;
class TChengyuFrame;
class TCheckUpdateThread;
class TWebBrowser;
class TSkinForm;
class TLinkLabel;
class TLinkImage;
class TUsageReport;
class TSuggestPopup;
class QEvent;
class QShowEvent;

class TFrmMain : public QWidget {
  Q_OBJECT
 public:
  // Runs FormCreate: loads the settings, sends the usage report, creates the probe client, the
  // pinyin query object, the connections and the three page controllers. Database errors of
  // the controllers (a broken Mervolite.db) propagate as EDatabaseError.
  explicit TFrmMain(QWidget* AParent = nullptr);
  // Runs FormDestroy.
  ~TFrmMain() override;

  // True when a GET of AUrl with the probe client completes; false on any failure (no
  // connection, a timeout, a failed redirect, an HTTP error status), and without asking when
  // AUrl is not on the trusted content server (IsTrustedPageUrl). Never throws; blocks.
  bool Online(const QString& AUrl);

  TPinyinDAL* Pinyin() const { return FPinyin.get(); }
  TZiFrame* Zi() const { return FZi.get(); }
  TCiFrame* Ci() const { return FCi.get(); }
  TChengyuFrame* Chengyu() const { return FChengyu.get(); }
  // The update worker started by FormCreate; null when none was started or once it has
  // ended and freed itself.
  TCheckUpdateThread* UpdateThread() const;
  TSqlConnection& Con1() const { return *con1; }
  TSqlConnection& Con2() const { return *con2; }
  TSqlConnection& Con3() const { return *con3; }
  TSkinForm* Skin() const { return spdynmcsknfrm1; }
  // The suggestions under the search box.
  TSuggestPopup* Suggestions() const { return FSuggest; }
  // The usage report of this start (sent in the background), or null when none was sent.
  TUsageReport* UsageReport() const { return FUsageReport.get(); }

  // Event handlers, public so the keyboard, the skin and tests reach them the same way.
  void btnSearchClick();
  void btnZiClick();
  void btnCiClick();
  void btnChengyuClick();
  void btnWhtClick();
  void btnSytoolClick();
  void btnZxkcClick();
  void lblAClick(TLinkLabel* ASender);
  void lblciAClick(TLinkLabel* ASender);
  void lblChengyuAClick(TLinkLabel* ASender);
  void lblb1Click(TLinkLabel* ASender);
  void lvZiHistoryDblClick();
  void lvCiHistoryDblClick();
  void lvChengyuHistoryDblClick();
  void lblZiClearClick();
  void lblCiClearClick();
  void lblChengyuClearClick();
  void lblQiehuanClick();
  void lblShengciClick();
  void imglogoClick();
  void spdynmcsknfrm1ChangeSkinData();

  // Controls. Owned by the window through QObject parents; other parts may use them but never
  // delete or replace them.
  TLinkImage* imglogo = nullptr;
  TLinkLabel* lblQiehuan = nullptr;
  TLinkLabel* lblShengci = nullptr;
  QComboBox* cbbSearchType = nullptr;
  QLineEdit* edtsearch = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnZi = nullptr;
  QPushButton* btnCi = nullptr;
  QPushButton* btnChengyu = nullptr;
  QPushButton* btnWht = nullptr;
  QPushButton* btnSytool = nullptr;
  QPushButton* btnZxkc = nullptr;
  QButtonGroup* grpTabs = nullptr;
  QStackedWidget* pagectrl = nullptr;
  QWidget* ts_zi = nullptr;
  QWidget* ts_ci = nullptr;
  QWidget* ts_chengyu = nullptr;
  QWidget* ts_wanhuatong = nullptr;
  QWidget* ts_tool = nullptr;
  QWidget* ts_kecheng = nullptr;
  QListWidget* lvZiHistory = nullptr;
  QListWidget* lvCiHistory = nullptr;
  QListWidget* lvChengyuHistory = nullptr;
  TLinkLabel* lblZiClear = nullptr;
  TLinkLabel* lblCiClear = nullptr;
  TLinkLabel* lblChengyuClear = nullptr;
  QWidget* pnlZiChar = nullptr;
  QWidget* pnlZiBihua = nullptr;
  QWidget* pnlCiChar = nullptr;
  QWidget* pnlChengyuChar = nullptr;
  QWidget* pnlzi = nullptr;
  QWidget* pnlCi = nullptr;
  QWidget* pnlChengyu = nullptr;
  TWebBrowser* wbzi = nullptr;
  TWebBrowser* wbCi = nullptr;
  TWebBrowser* wbChengyu = nullptr;
  TWebBrowser* wbWanhuatong = nullptr;  // these three: null until their page is first shown
  TWebBrowser* wbTool = nullptr;
  TWebBrowser* wbkecheng = nullptr;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void WarmUpBrowsers();
  TWebBrowser* ServerPageBrowser(TWebBrowser*& ABrowser, QWidget* ASheet, const char* AName);
  void BuildControls();
  void FormCreate();
  void FormShow();
  bool edtsearchKeyDown(int AKey);
  // Pinyin typed in the search box: one syllable on the character page, several on the word
  // (or, searching idioms, the idiom) page; the server's page, else the local one.
  void SearchPinyinText(const QString& AText);
  // Traditional text to look up in its simplified form; empty to look it up as typed.
  QString SimplifiedText(int AKind, const QString& AText);
  // Starts the usage report with the use count and parent id; once the update server's answer
  // contains "OK" in any case, the start is counted and saved.
  void SendUsageReport(int AUseCount, int AParentID);
  // Navigates `ABrowser` to `AUrl` once: the first call sets its loaded flag (Tag) to 1 and
  // loads `AUrl`, unless the browser shows that very page already.
  static void NavigateFirstTime(TWebBrowser* ABrowser, const QString& AUrl);
  void ConfirmClearHistory(const std::function<void()>& AClear);

  TSkinForm* spdynmcsknfrm1 = nullptr;
  std::unique_ptr<TSqlConnection> con1;
  std::unique_ptr<TSqlConnection> con2;
  std::unique_ptr<TSqlConnection> con3;
  std::unique_ptr<THttpClient> FHttp;
  std::unique_ptr<TPinyinDAL> FPinyin;
  std::unique_ptr<TZiFrame> FZi;
  std::unique_ptr<TCiFrame> FCi;
  std::unique_ptr<TChengyuFrame> FChengyu;
  std::unique_ptr<TUsageReport> FUsageReport;
  TSuggestPopup* FSuggest = nullptr;
  // Started at the end of FormCreate; it frees itself when its run ends, which clears this.
  QPointer<TCheckUpdateThread> FUpdateThread;
};

// The one main window, alive from start-up to the end of the process (null before).
extern TFrmMain* FrmMain;
