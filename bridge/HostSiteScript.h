#pragma once
// Helpers shared by the host sites for the scripts they install on a page. UI thread only.

class QString;
class QWebEngineScriptCollection;

// Name of every script a host site installs (so the next site can find and remove them).
inline constexpr char kHostSiteScriptName[] = "mervolite-host-site";

// Removes every script a host site installed from `AScripts`.
void RemoveHostSiteScripts(QWebEngineScriptCollection& AScripts);
// Installs `ASource` to run in the page's main world at document creation, main frame only.
void InsertHostSiteScript(QWebEngineScriptCollection& AScripts, const QString& ASource);
