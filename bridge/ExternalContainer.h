#pragma once
// TExternalContainer: the host site that gives page scripts their window.external. It owns one
// TMyExternal and a web channel that carries the scripts' calls to it, and installs on the
// hosted browser's page a script, run at document creation in the page's own world, that
// defines window.external as an object resolving the IViewData2 names (in any letter case) to
// their dispatch numbers. Each call returns a promise that is fulfilled when the method has run
// and rejected with the method's error message when it failed.
//
// Every page controller creates one for its browser. Ownership and threading as for
// TNulWBContainer; the bridge object lives exactly as long as the container.

#include <memory>

#include "NulContainer.h"

class QWebChannel;
class TMyExternal;

class TExternalContainer : public TNulWBContainer {
 public:
  // Attaches the site, then creates the bridge object and offers it to the browser's pages.
  explicit TExternalContainer(QWebEngineView* AHostedBrowser);
  // Detaches first, then releases the channel and the bridge object.
  ~TExternalContainer() override;

  TMyExternal& ExternalObj() const { return *fExternalObj; }

  // Name under which the bridge object is registered on the channel.
  static QString ChannelObjectName();
  // The script installed on every page of a served browser (the channel's transport script
  // followed by the window.external definition).
  static QString ExternalScriptSource();

 protected:
  void InstallExternal(QWebEnginePage& APage) override;

 private:
  static QString BuildExternalScriptSource();

  std::unique_ptr<TMyExternal> fExternalObj;
  std::unique_ptr<QWebChannel> FChannel;
};
