#pragma once
// The program's own content server. When set.ini names no content server, the program runs
// the dictionary server in-process on 127.0.0.1 with a port the system picks, before the main
// window exists, and its address becomes the content server's base (ContentServerBase()).
//
//   auto server = StartEmbeddedServer();   // null when set.ini names a content server
//   ... windows ...                        // the server outlives them
//
// UI thread only (it sets the base address the UI reads).

#include <QString>
#include <functional>
#include <memory>

#include "MervoliteServer.h"

class TEmbeddedServer {
 public:
  // Starts the server on the dictionary and Data folder of `AAppDir`; throws EMervoliteError
  // when it cannot.
  TEmbeddedServer(const QString& AAppDir, TMervoliteServerConfig::TContentFactory AContentFactory);
  // Stops the server and clears the embedded base address.
  ~TEmbeddedServer();
  TEmbeddedServer(const TEmbeddedServer&) = delete;
  TEmbeddedServer& operator=(const TEmbeddedServer&) = delete;

  QString BaseUrl() const { return FServer->BaseUrl(); }
  TMervoliteServer& Server() const { return *FServer; }

 private:
  std::unique_ptr<TMervoliteServer> FServer;
};

// True when the settings file `ASettingsFile` names a content server ([Server] Content).
bool ContentServerConfigured(const QString& ASettingsFile);

// Starts the embedded server for the application directory unless its set.ini names a content
// server. `AContentFactory` makes the content service (default: MakeContentService on the
// directory's Mervolite.db). Returns null when a content server is configured or the server
// cannot start (the reason is logged; the program then composes its pages locally).
std::unique_ptr<TEmbeddedServer> StartEmbeddedServer(TMervoliteServerConfig::TContentFactory AContentFactory = {});
