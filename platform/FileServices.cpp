/*
 * Implements the writability probe and the replacing copy with POSIX calls. TFd closes each
 * descriptor on every return path. WriteAll and CopyBytes move the bytes and retry reads and
 * writes interrupted by signals.
 */
#include "FileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {

// Owns one file descriptor.
class TFd {
 public:
  explicit TFd(int AFd) : FFd(AFd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Closes now and reports whether the close succeeded (a failed close can lose data).
  bool Close() {
    if (FFd < 0) return true;
    const int rc = ::close(FFd);
    FFd = -1;
    return rc == 0;
  }

 private:
  int FFd;
};

bool WriteAll(int AFd, const char* AData, size_t ASize) {
  while (ASize > 0) {
    // write may accept fewer bytes than asked; the loop advances past them and writes the rest.
    const ssize_t n = ::write(AFd, AData, ASize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    AData += n;
    ASize -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyBytes(int AFrom, int ATo) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(AFrom, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(ATo, buffer, static_cast<size_t>(n))) return false;
  }
}

}  // namespace

bool CanOpenForWriting(const QString& APath) {
  const int fd = ::open(QFile::encodeName(APath).constData(),
                        O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CopyFileReplacing(const QString& ASource, const QString& ADest) {
  const QByteArray source = QFile::encodeName(ASource);
  const QByteArray dest = QFile::encodeName(ADest);

  TFd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) return false;
  struct stat sourceStat {};
  if (::fstat(in.Get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) return false;
  // 07777 keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the file-type
  // bits.
  mode_t mode = sourceStat.st_mode & 07777;
  struct stat destStat {};
  if (::stat(dest.constData(), &destStat) == 0) mode = destStat.st_mode & 07777;

  const QFileInfo destInfo(ADest);
  // Placing the temporary file in the destination's own folder keeps the rename on one file
  // system; the leading dot hides it from plain listings.
  QByteArray temp = QFile::encodeName(destInfo.absolutePath() + QStringLiteral("/.") +
                                      destInfo.fileName() + QStringLiteral(".XXXXXX"));
  TFd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (!out.Valid()) return false;
  // mkostemp creates the file with mode 0600, hence the fchmod; fsync puts the bytes on disk
  // before the rename shows them under the destination's name.
  const bool written = CopyBytes(in.Get(), out.Get()) && ::fchmod(out.Get(), mode) == 0 &&
                       ::fsync(out.Get()) == 0;
  if (!out.Close() || !written || ::rename(temp.constData(), dest.constData()) != 0) {
    // errno is kept across unlink so LastSystemErrorText reports the step that failed, not the
    // cleanup.
    const int saved = errno;
    ::unlink(temp.constData());
    errno = saved;
    return false;
  }
  return true;
}

QString LastSystemErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }
