#pragma once
// TNulWBContainer: the host site of a page browser. A browser that has a site of this class
// behaves as it does by default: the engine's own context menu, every key and drop handled by
// the engine, addresses used unchanged, and no window.external of the program's.
//
// At most one site is installed on a browser at a time: attaching a site replaces whatever site
// was installed before, and destroying any site (installed or not) leaves the browser with none.
// TExternalContainer (ExternalContainer.h) is the site that also offers window.external.
//
// Ownership: the browser is borrowed; the site must not outlive it in use, but survives it
// safely (a destroyed browser is simply no longer served). Not copyable. UI thread only.

#include <QPointer>
#include <QWebEngineView>

class TNulWBContainer {
 public:
  // Stores the browser (which must not be null) and attaches the site to it at once.
  explicit TNulWBContainer(QWebEngineView* AHostedBrowser);
  // Detaches: the browser is left with no site, whichever site was installed.
  virtual ~TNulWBContainer();
  TNulWBContainer(const TNulWBContainer&) = delete;
  TNulWBContainer& operator=(const TNulWBContainer&) = delete;

  QWebEngineView* HostedBrowser() const { return fHostedBrowser; }

  // The site installed on `ABrowser`, or null.
  static TNulWBContainer* SiteOf(const QWebEngineView* ABrowser);

 protected:
  // Installs `ASite` on the hosted browser, replacing any site there; null removes every site.
  // `ASite` must be this object or null. Documents loaded from then on see the new host; the
  // document shown at the moment keeps what it had.
  void AttachToBrowser(TNulWBContainer* ASite);
  // Adds what this site offers page scripts to `APage`; the neutral site offers nothing.
  virtual void InstallExternal(QWebEnginePage& APage);

 private:
  QPointer<QWebEngineView> fHostedBrowser;
};
