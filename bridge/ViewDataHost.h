#pragma once
// The windows that the script bridge acts on, seen through one small interface so that the
// bridge does not depend on the application's window classes. The application registers one
// implementation at start-up (over the main, mini and vocabulary windows); tests may register
// their own.
//
// The bridge never acts on the browser that called it: it asks this interface whether the main
// window is visible and then works on the main window's three tabs, or on the mini window's
// single browser and its three page controllers.
//
// UI thread only. The registered object is borrowed and must outlive its registration.

class QString;
class TWebBrowser;
class TShengciBen;

// The three dictionary categories of the main window: character, word, idiom.
enum class TViewCategory { Zi, Ci, Chengyu };

// What the bridge asks of the page controllers (TZiFrame, TCiFrame, TChengyuFrame implement
// these), so that it sits below them and they may own its containers.
class IZiPages {
 public:
  virtual ~IZiPages() = default;
  virtual void AddViewHistory(const QString& AChar) = 0;
  virtual void AddViewHistory(const QString& AChar, const QString& AMD5) = 0;
  virtual void ViewXiangxiChar(const QString& AChar) = 0;
  virtual void ViewKangxiChar(const QString& AChar) = 0;
  virtual void ViewPinyin(const QString& APinyin) = 0;
};

class ICiPages {
 public:
  virtual ~ICiPages() = default;
  virtual void AddViewHistory(const QString& AChar) = 0;
  virtual void ViewXiangxi(const QString& AChar) = 0;
  virtual void ViewPinyin(const QString& APinyin) = 0;
};

class IChengyuPages {
 public:
  virtual ~IChengyuPages() = default;
  virtual void AddViewHistory(const QString& AChar) = 0;
  virtual void ViewPinyin(const QString& APinyin) = 0;
};

// One window with the three page controllers and their browser(s).
class IViewWindow {
 public:
  virtual ~IViewWindow() = default;
  virtual IZiPages& Zi() = 0;
  virtual ICiPages& Ci() = 0;
  virtual IChengyuPages& Chengyu() = 0;
  // The browser that shows pages of `ACategory` (the mini window has one for all three).
  virtual TWebBrowser& Browser(TViewCategory ACategory) = 0;
};

class IViewDataHost {
 public:
  virtual ~IViewDataHost() = default;
  // True while the main window is visible; the mini window is in use otherwise.
  virtual bool MainVisible() const = 0;
  virtual IViewWindow& MainWindow() = 0;
  virtual IViewWindow& MiniWindow() = 0;
  // Presses the category's button of the main window and makes its tab page the active page.
  virtual void SwitchMainCategory(TViewCategory ACategory) = 0;
  // The main window's online probe (it serves the mini window too); never throws.
  virtual bool Online(const QString& AUrl) = 0;
  // The vocabulary book of the vocabulary window.
  virtual TShengciBen& Shengcibu() = 0;
};

// Registers the windows (null unregisters). Returns the previous registration.
IViewDataHost* SetViewDataHost(IViewDataHost* AHost);
// The registered windows; throws EMervoliteError when none are registered.
IViewDataHost& ViewDataHost();
