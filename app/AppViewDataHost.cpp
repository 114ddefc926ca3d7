/*
 * Adapts the main, mini and vocabulary windows to the bridge interfaces. Every accessor reads the
 * global window pointer at the moment of the call, and Existing turns a null one into
 * EMervoliteError instead of a null reference. TAppViewDataHost owns one adapter per window and
 * hands them out by reference. InstallAppViewDataHost registers a single host object with the
 * bridge.
 */
#include "AppViewDataHost.h"

#include <QPushButton>
#include <QStackedWidget>

#include "Errors.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UFrmMain.h"
#include "UFrmMini.h"
#include "UFrmShengciBu.h"
#include "ViewDataHost.h"
#include "UZiFrame.h"
#include "WebBrowser.h"

namespace {

// Returns *AObject, or throws with the name inserted, e.g. "The main window does not exist.", when
// the pointer is null.
template <typename T>
T& Existing(T* AObject, const char* AName) {
  if (!AObject)
    throw EMervoliteError(QStringLiteral("The %1 does not exist.").arg(QString::fromLatin1(AName)));
  return *AObject;
}

TFrmMain& Main() { return Existing(FrmMain, "main window"); }
TFrmMini& Mini() { return Existing(FrmMini, "mini window"); }

class TMainViewWindow : public IViewWindow {
 public:
  TZiFrame& Zi() override { return Existing(Main().Zi(), "character page"); }
  TCiFrame& Ci() override { return Existing(Main().Ci(), "word page"); }
  TChengyuFrame& Chengyu() override { return Existing(Main().Chengyu(), "idiom page"); }
  // Zi maps to wbzi and Ci to wbCi; Chengyu and any other value fall through to wbChengyu. The
  // browsers are not passed through Existing.
  TWebBrowser& Browser(TViewCategory ACategory) override {
    switch (ACategory) {
      case TViewCategory::Zi: return *Main().wbzi;
      case TViewCategory::Ci: return *Main().wbCi;
      case TViewCategory::Chengyu: break;
    }
    return *Main().wbChengyu;
  }
};

class TMiniViewWindow : public IViewWindow {
 public:
  TZiFrame& Zi() override { return Existing(Mini().Zi(), "mini character page"); }
  TCiFrame& Ci() override { return Existing(Mini().Ci(), "mini word page"); }
  TChengyuFrame& Chengyu() override { return Existing(Mini().Chengyu(), "mini idiom page"); }
  // One browser shows every kind of page.
  TWebBrowser& Browser(TViewCategory) override { return *Mini().wb1; }
};

class TAppViewDataHost : public IViewDataHost {
 public:
  bool MainVisible() const override { return Main().isVisible(); }
  IViewWindow& MainWindow() override { return FMain; }
  IViewWindow& MiniWindow() override { return FMini; }

  // Starts from the Zi button and page and replaces both only for Ci or Chengyu, so any other
  // category shows the character tab.
  void SwitchMainCategory(TViewCategory ACategory) override {
    TFrmMain& main = Main();
    QAbstractButton* button = main.btnZi;
    QWidget* page = main.ts_zi;
    if (ACategory == TViewCategory::Ci) {
      button = main.btnCi;
      page = main.ts_ci;
    } else if (ACategory == TViewCategory::Chengyu) {
      button = main.btnChengyu;
      page = main.ts_chengyu;
    }
    // Pressing the button releases the others of its group; its click handler does not run.
    button->setChecked(true);
    main.pagectrl->setCurrentWidget(page);
  }

  bool Online(const QString& AUrl) override { return Main().Online(AUrl); }

  TShengciBen& Shengcibu() override {
    return Existing(FrmShengciBu, "vocabulary window").Shengcibu();
  }

 private:
  TMainViewWindow FMain;
  TMiniViewWindow FMini;
};

}  // namespace

void InstallAppViewDataHost() {
  // A function-local static is built on the first call and reused afterwards, so repeated calls
  // register the same object, which lives until program exit.
  static TAppViewDataHost host;
  SetViewDataHost(&host);
}
