#include "AppWindows.h"

#include "Startup.h"
#include "UFrmMain.h"
#include "UFrmMini.h"
#include "UFrmShengciBu.h"
#include "UFrmUpdate.h"

TAppWindowSet::TAppWindowSet() {
  try {
    FMain = std::make_unique<TFrmMain>();
    FrmMain = FMain.get();
    FMini = std::make_unique<TFrmMini>();
    FrmMini = FMini.get();
    FShengciBu = std::make_unique<TFrmShengciBu>();
    FrmShengciBu = FShengciBu.get();
    FUpdate = std::make_unique<TFrmUpdate>();
    FrmUpdate = FUpdate.get();
  } catch (...) {
    Release();
    throw;
  }
  // Only the main and the mini window end the run when closed; the others are side windows.
  MakeSideWindow(FrmShengciBu);
  MakeSideWindow(FrmUpdate);
}

TAppWindowSet::~TAppWindowSet() { Release(); }

void TAppWindowSet::Release() {
  FUpdate.reset();
  FrmUpdate = nullptr;
  FShengciBu.reset();
  FrmShengciBu = nullptr;
  FMini.reset();
  FrmMini = nullptr;
  FMain.reset();
  FrmMain = nullptr;
}
