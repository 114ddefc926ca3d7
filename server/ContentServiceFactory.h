#pragma once
// The one place where the server is told which service answers the dictionary pages
// (index.php, go.php, the names page).

#include <QString>
#include <memory>

#include "HttpTypes.h"

// The content service on the dictionary `ADbPath`, for a server reached at `ABaseUrl`
// ("http://host:port", no trailing slash).
std::unique_ptr<IServerService> MakeContentService(const QString& ADbPath, const QString& ABaseUrl);
