/*
 * A TServerFile closes its descriptor on destruction unless TakeFd has handed it over, which
 * leaves -1 behind.
 */
#include "HttpTypes.h"

#include <unistd.h>

TServerFile::TServerFile(int AFd, qint64 AOffset, qint64 ALength, std::shared_ptr<void> AHold)
    : FFd(AFd), FOffset(AOffset), FLength(ALength), FHold(std::move(AHold)) {}

TServerFile::~TServerFile() {
  if (FFd >= 0) ::close(FFd);
}

int TServerFile::TakeFd() {
  const int fd = FFd;
  FFd = -1;
  return fd;
}
