#pragma once
// The four windows of a normal start, created in their binding order (the mini window uses
// objects of the main window) and destroyed in reverse. Each global window pointer is set once
// its window exists and cleared before it goes. UI thread only; one instance at a time.

#include <memory>

class TFrmMain;
class TFrmMini;
class TFrmShengciBu;
class TFrmUpdate;

class TAppWindowSet {
 public:
  // Creates the windows; a window constructor that throws leaves the ones already made to be
  // destroyed with the set, and the exception goes to the caller.
  TAppWindowSet();
  ~TAppWindowSet();
  TAppWindowSet(const TAppWindowSet&) = delete;
  TAppWindowSet& operator=(const TAppWindowSet&) = delete;

 private:
  void Release();

  std::unique_ptr<TFrmMain> FMain;
  std::unique_ptr<TFrmMini> FMini;
  std::unique_ptr<TFrmShengciBu> FShengciBu;
  std::unique_ptr<TFrmUpdate> FUpdate;
};
