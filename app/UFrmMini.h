#pragma once
// TFrmMini: the compact desktop-mode window, shown instead of the main window after the user
// switches to it. Its browser wb1 is served by three page controllers that share the main
// window's connections, history lists and pinyin query object; the script bridge uses them
// while the main window is hidden. Created hidden, second at start-up (after the main window,
// whose objects it borrows).
//
// Ownership: owns its controls and the three controllers; borrows the main window's objects,
// so the main window must outlive it. UI thread only.

#include <QWidget>
#include <memory>

class TWebBrowser;
class TZiFrame;
class TCiFrame;
class TChengyuFrame;
class TFrmMain;

class TFrmMini : public QWidget {
  Q_OBJECT
 public:
  // Runs FormCreate with the main window `AMain` (the global FrmMain when null, which must
  // exist then). Database errors of the controllers propagate as EDatabaseError.
  explicit TFrmMini(QWidget* AParent = nullptr, TFrmMain* AMain = nullptr);
  // Runs FormDestroy: frees the character, word and idiom controllers in that order.
  ~TFrmMini() override;

  TZiFrame* Zi() const { return FZi.get(); }
  TCiFrame* Ci() const { return FCi.get(); }
  TChengyuFrame* Chengyu() const { return FChengyu.get(); }

  // Controls. Owned by the window through QObject parents.
  QWidget* spsknpnl1 = nullptr;
  TWebBrowser* wb1 = nullptr;

 private:
  void FormCreate(TFrmMain& AMain);

  std::unique_ptr<TZiFrame> FZi;
  std::unique_ptr<TCiFrame> FCi;
  std::unique_ptr<TChengyuFrame> FChengyu;
};

// The one mini window, alive from start-up to the end of the process (null before).
extern TFrmMini* FrmMini;
