#pragma once
// Files: the exclusive-open test and a copy that never leaves a half-written destination.
// Stateless; callable from any thread.

#include <QString>

#include "Errors.h"

// A file could not be opened for reading; the message names the file and gives the
// system's reason.
class EFileOpenError : public EMervoliteError {
 public:
  using EMervoliteError::EMervoliteError;
};

// A file could not be created or written.
class EFileCreateError : public EMervoliteError {
 public:
  using EMervoliteError::EMervoliteError;
};

// True when the existing file `APath` can be opened for writing right now. False when it
// is missing, is a running executable (ETXTBSY), is not writable for this user, or any
// other reason makes the open fail. Nothing is written or truncated.
bool CanOpenForWriting(const QString& APath);

// Copies `ASource` over `ADest`: the bytes go to a temporary file in the destination's
// folder, which then replaces `ADest` in one rename, so `ADest` is at every moment either
// the old file or the complete new one. The result keeps the mode bits of the old `ADest`,
// or takes the source's when `ADest` did not exist. Returns false (and leaves no temporary
// file) when any step fails.
bool CopyFileReplacing(const QString& ASource, const QString& ADest);

// The system's text for the last error (errno) of the calling thread.
QString LastSystemErrorText();
