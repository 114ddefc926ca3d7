#pragma once
// Serves the files of one folder under a fixed path prefix: the stylesheet and pictures of the
// Data folder under /Data/, the release files under /UpdateFile/mervolite/.
//
// Only regular files inside the folder are served: a path with a "." or ".." segment, a
// hidden name, a backslash or a NUL, or one whose real location (after symbolic links) lies
// outside the folder gets 404, the same as a missing file. Each file carries an ETag from its
// size and modification time, so a cache can revalidate it.
//
// A file that may go out gzipped (text of the Data folder) is read into memory; every other
// file is sent from its descriptor, answers a single byte range (206, or 416 when the range
// cannot be met, so an interrupted download resumes) and, with MaxSending set, takes one of a
// bounded number of slots until its last byte has gone out (503 with Retry-After beyond it).

#include <QString>
#include <atomic>
#include <memory>

#include "HttpTypes.h"

struct TFolderServiceOptions {
  QString Prefix;            // path prefix, starting and ending with '/'
  QString Folder;            // the folder on disk
  QByteArray CacheControl;   // Cache-Control of every file
  bool Subfolders = true;    // false: only files directly in the folder
  bool Compressible = true;  // false: never gzip (release files go out byte for byte)
  int MaxSending = 0;        // files sent from disk at once; 0: no bound
  int RetryAfterSeconds = 30;
};

// A Range header against a file: the whole file (no header, another unit, several ranges or an
// If-Range that no longer holds), one part (First to Last, both inclusive), or a range that
// cannot be met (416).
struct TByteRange {
  enum TKind { Whole, Part, Unsatisfiable };
  TKind Kind = Whole;
  qint64 First = 0;
  qint64 Last = -1;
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
  // The range a Range header value asks of a file of `ASize` bytes.
  static TByteRange ParseRange(const QByteArray& AValue, qint64 ASize);

 private:
  TServerResponse SendFile(const TServerRequest& ARequest, int AFd, TServerResponse AResponse, qint64 ASize,
                           const QByteArray& AEtag);

  TFolderServiceOptions FOptions;
  QString FCanonicalFolder;
  std::shared_ptr<std::atomic<int>> FSending;  // files in flight; shared with their slots
};
