#pragma once
// Serves the files of one folder under a fixed path prefix: the stylesheet and pictures of the
// Data folder under /Data/, the release files under /UpdateFile/mervolite/.
//
// Only regular files inside the folder are served: a path with a "." or ".." segment, a
// hidden name, a backslash or a NUL, or one whose real location (after symbolic links) lies
// outside the folder gets 404, the same as a missing file. Each file carries an ETag from its
// size and modification time, so a cache can revalidate it.

#include <QString>

#include "HttpTypes.h"

struct TFolderServiceOptions {
  QString Prefix;            // path prefix, starting and ending with '/'
  QString Folder;            // the folder on disk
  QByteArray CacheControl;   // Cache-Control of every file
  bool Subfolders = true;    // false: only files directly in the folder
  bool Compressible = true;  // false: never gzip (release files go out byte for byte)
};

class TFolderService : public IServerService {
 public:
  explicit TFolderService(const TFolderServiceOptions& AOptions);

  bool Accepts(const TServerRequest& ARequest) const override;
  TServerResponse Handle(const TServerRequest& ARequest) override;

  // The file `ARelative` names inside `AFolder`, or empty when it is not a regular file
  // safely inside it.
  static QString ResolveInside(const QString& AFolder, const QString& ARelative, bool ASubfolders);
  // Content type by file name extension.
  static QByteArray ContentTypeOf(const QString& AFileName);

 private:
  TFolderServiceOptions FOptions;
  QString FCanonicalFolder;
};
