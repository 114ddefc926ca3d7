#include "NulContainer.h"

#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

#include "HostSiteScript.h"

namespace {

// The browser remembers its installed site here, so that a new site replaces it.
constexpr char kSiteProperty[] = "mervoliteHostSite";

}  // namespace

TNulWBContainer::TNulWBContainer(QWebEngineView* AHostedBrowser) : fHostedBrowser(AHostedBrowser) {
  Q_ASSERT_X(AHostedBrowser, "TNulWBContainer", "a host site needs a browser");
  AttachToBrowser(this);
}

TNulWBContainer::~TNulWBContainer() { AttachToBrowser(nullptr); }

TNulWBContainer* TNulWBContainer::SiteOf(const QWebEngineView* ABrowser) {
  if (!ABrowser) return nullptr;
  return reinterpret_cast<TNulWBContainer*>(ABrowser->property(kSiteProperty).value<quintptr>());
}

void TNulWBContainer::AttachToBrowser(TNulWBContainer* ASite) {
  Q_ASSERT_X(ASite == this || ASite == nullptr, "TNulWBContainer::AttachToBrowser",
             "only this site or none can be attached");
  QWebEngineView* browser = fHostedBrowser;
  if (!browser) return;
  QWebEnginePage* page = browser->page();

  // Whatever was installed goes first, so at most one site serves the browser.
  RemoveHostSiteScripts(page->scripts());
  page->setWebChannel(nullptr);
  browser->setProperty(kSiteProperty, QVariant());
  if (!ASite) return;

  // The neutral host policy: the engine's own context menu, keys and drops.
  browser->setContextMenuPolicy(Qt::DefaultContextMenu);
  InstallExternal(*page);
  browser->setProperty(kSiteProperty, QVariant::fromValue(reinterpret_cast<quintptr>(ASite)));
}

void TNulWBContainer::InstallExternal(QWebEnginePage& /*APage*/) {}
