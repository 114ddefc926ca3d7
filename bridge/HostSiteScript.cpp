/*
 * Adds and removes host-site page scripts, which all carry one shared name so that any site can
 * find and remove another's.
 */
#include "HostSiteScript.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

void RemoveHostSiteScripts(QWebEngineScriptCollection& AScripts) {
  const QList<QWebEngineScript> found = AScripts.find(QString::fromLatin1(kHostSiteScriptName));
  for (const QWebEngineScript& script : found) AScripts.remove(script);
}

void InsertHostSiteScript(QWebEngineScriptCollection& AScripts, const QString& ASource) {
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kHostSiteScriptName));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  // Frames inside the page get no copy of the script.
  script.setRunsOnSubFrames(false);
  script.setSourceCode(ASource);
  AScripts.insert(script);
}
