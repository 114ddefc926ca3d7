/*
 * Builds the content service for a dictionary path and a base URL.
 */
#include "ContentServiceFactory.h"

#include "ContentService.h"

std::unique_ptr<IServerService> MakeContentService(const QString& ADbPath, const QString& ABaseUrl) {
  return std::make_unique<TContentService>(ADbPath, ABaseUrl);
}
