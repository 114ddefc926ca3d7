#pragma once
// TFrmMini: the compact desktop-mode window, shown instead of the main window after the user
// switches to it: a search bar (type, text, button), one browser and a fold button that hides
// the browser and leaves only the search bar. Its search is online only: it probes the content
// server through the main window and shows the server's page, or reports a network error.
//
// Its browser wb1 is served by three page controllers that share the main window's
// connections, history lists and pinyin query object; the script bridge uses them while the
// main window is hidden. Created hidden, second at start-up (after the main window, whose
// objects it borrows). Closing it ends the program.
//
// Ownership: owns its controls and the three controllers; borrows the main window's objects,
// so the main window must outlive it. UI thread only.

#include <QSize>
#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSizeGrip;
class TWebBrowser;
class TZiFrame;
class TCiFrame;
class TChengyuFrame;
class TFrmMain;
class TLinkLabel;
class TSkinForm;

class TFrmMini : public QWidget {
  Q_OBJECT
 public:
  // Stored skins: the expanded look (applied at creation) and the folded look.
  static constexpr char kExpandedSkin[] = "mervolitemini.ini";
  static constexpr char kFoldedSkin[] = "mervoliteminifold.ini";
  // Skin elements of btnDownUp that tell the two states apart.
  static constexpr char kElementExpanded[] = "btnUp";
  static constexpr char kElementFolded[] = "btnDown";
  static constexpr int kFormWidth = 454;
  static constexpr int kFormHeight = 305;
  static constexpr int kFoldedHeight = 103;

  // Runs FormCreate with the main window `AMain` (the global FrmMain when null, which must
  // exist then). Database errors of the controllers propagate as EDatabaseError.
  explicit TFrmMini(QWidget* AParent = nullptr, TFrmMain* AMain = nullptr);
  // Runs FormDestroy: frees the character, word and idiom controllers in that order.
  ~TFrmMini() override;

  TZiFrame* Zi() const { return FZi.get(); }
  TCiFrame* Ci() const { return FCi.get(); }
  TChengyuFrame* Chengyu() const { return FChengyu.get(); }
  TSkinForm* Skin() const { return spdynmcsknfrm1; }

  // Folded when the fold button carries the element "btnDown".
  bool IsFolded() const;
  // Whether the window may take the size `ANewSize`: folded, only the height 103; expanded,
  // any height; never another width. The window's size limits follow this rule.
  bool FormCanResize(const QSize& ANewSize) const;
  // Rolled up to its caption bar by the caption's roll-up button.
  bool IsRolledUp() const { return FRolledUp; }

  // Event handlers, public so the keyboard, the skin and tests reach them the same way.
  void btnSearchClick();
  void btnDownUpClick();
  void lbl1Click();
  void RollUpClick();

  // Controls. Owned by the window through QObject parents; other parts may use them but never
  // delete or replace them.
  TLinkLabel* lbl1 = nullptr;
  QPushButton* btnDownUp = nullptr;
  QWidget* spsknpnl1 = nullptr;
  TWebBrowser* wb1 = nullptr;
  QWidget* pnlsearch = nullptr;
  QComboBox* cbbSearchType = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void BuildControls();
  void FormCreate(TFrmMain& AMain);
  void FormClose();
  bool edtSearchKeyDown(int AKey);
  void spsknpnl1CanResize(const QSize& ANewSize);
  // Shows the browser again with the expanded skin (step 2 of btnDownUpClick).
  void Expand();
  void Fold();
  void Unroll();
  // Sets the window's size limits from the current state.
  void ApplySizeRules();
  // The short hint wb1 shows until the first search.
  void ShowStartHint();

  TFrmMain* FMain = nullptr;
  TSkinForm* spdynmcsknfrm1 = nullptr;
  QWidget* FBody = nullptr;  // everything below the caption bar
  QSizeGrip* FGrip = nullptr;
  bool FRolledUp = false;
  int FExpandedHeight = kFormHeight;  // height to return to after folding or rolling up
  std::unique_ptr<TZiFrame> FZi;
  std::unique_ptr<TCiFrame> FCi;
  std::unique_ptr<TChengyuFrame> FChengyu;
};

// The one mini window, alive from start-up to the end of the process (null before).
extern TFrmMini* FrmMini;
