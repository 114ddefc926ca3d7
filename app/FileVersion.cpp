// The FileVersion of this build, in the executable's version section where
// GetFileVersionText finds it. Linked into the executable only.
#include "VersionInfo.h"

MERVOLITE_EMBED_FILE_VERSION(MERVOLITE_FILE_VERSION);
