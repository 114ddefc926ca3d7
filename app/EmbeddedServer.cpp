/*
 * Runs the dictionary server in-process on loopback with a system-chosen port, starts it, and
 * publishes its address as the embedded content base. The destructor withdraws that address only
 * while it is still the one set, then stops the server. StartEmbeddedServer skips the server when
 * the settings file names a content server. It turns a start failure reported as EMervoliteError
 * into a null result with a logged warning.
 */
#include "EmbeddedServer.h"

#include <QLoggingCategory>

#include "AppLayout.h"
#include "ContentServiceFactory.h"
#include "ContentUrl.h"
#include "Errors.h"
#include "SystemCtrl.h"
#include "UIni.h"

namespace {
// Request lines are quiet unless asked for (QT_LOGGING_RULES="mervolite.server.info=true").
Q_LOGGING_CATEGORY(lcServer, "mervolite.server", QtWarningMsg)
}  // namespace

TEmbeddedServer::TEmbeddedServer(const QString& AAppDir, TMervoliteServerConfig::TContentFactory AContentFactory) {
  TMervoliteServerConfig config;
  config.DatabasePath = AAppDir + QStringLiteral("Mervolite.db");
  config.DataDir = AAppDir + QStringLiteral("Data");
  config.Http.Address = QStringLiteral("127.0.0.1");
  // Port 0 lets the system pick a free port, so the address is read from BaseUrl() only after
  // Start.
  config.Http.Port = 0;
  config.Http.Threads = 2;
  config.Http.ConnectionLimit = 64;
  config.Gzip = false;
  // The program asks for its pages at http://127.0.0.1:port only; no other name is its own.
  config.AnswerLocalhost = false;
  // An empty factory is replaced by one using Mervolite.db of AAppDir. The path is copied into the
  // lambda because config is moved into the server below.
  config.ContentFactory = AContentFactory ? std::move(AContentFactory)
                                          : [db = config.DatabasePath](const QString& ABase) {
                                              return MakeContentService(db, ABase);
                                            };
  FServer = std::make_unique<TMervoliteServer>(std::move(config),
                                               [](const QString& ALine) { qCInfo(lcServer).noquote() << ALine; });
  FServer->Start();
  SetEmbeddedContentBase(FServer->BaseUrl());
}

TEmbeddedServer::~TEmbeddedServer() {
  // Clears the shared base only when it still holds this server's address, so a base set since
  // then is left in place.
  if (EmbeddedContentBase() == FServer->BaseUrl()) SetEmbeddedContentBase(QString());
  FServer->Stop();
}

bool ContentServerConfigured(const QString& ASettingsFile) {
  TIniOptions settings;
  settings.LoadFromFile(ASettingsFile);
  // A whitespace-only value counts as unset: "  " trims to empty and yields false.
  return !settings.ServerContent().trimmed().isEmpty();
}

std::unique_ptr<TEmbeddedServer> StartEmbeddedServer(TMervoliteServerConfig::TContentFactory AContentFactory) {
  if (ContentServerConfigured(SettingsFileName())) return nullptr;
  try {
    return std::make_unique<TEmbeddedServer>(GetAppDir(), std::move(AContentFactory));
  } catch (const EMervoliteError& e) {
    qCWarning(lcServer).noquote() << "embedded server not started:" << e.Message();
    return nullptr;
  }
}
