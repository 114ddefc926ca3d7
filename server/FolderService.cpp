/*
 * Serves the files of one folder under a path prefix. Handle strips the prefix, ResolveInside
 * turns the rest into a real file path inside the folder, and the file is opened and checked
 * through its descriptor. Text that may be gzipped is read into memory. Any other file goes to
 * SendFile, which answers If-None-Match and a single Range (through ParseRange) and streams from
 * the descriptor. With MaxSending set, a counter shared between the service and each sending slot
 * bounds how many files go out at once; a slot gives its place back when the HTTP layer drops it.
 */
#include "FolderService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

namespace {

// The types that may be gzipped: "image/svg+xml" qualifies, "image/png" does not.
bool IsTextType(const QByteArray& AType) {
  return AType.startsWith("text/") || AType.startsWith("application/javascript") || AType.startsWith("image/svg");
}

// A missing file and a refused path get the same body, so a client cannot tell them apart.
TServerResponse NotFound() {
  TServerResponse r;
  r.Status = 404;
  r.ContentType = "text/plain; charset=utf-8";
  r.Body = "404 Not Found\n";
  r.Cacheable = false;
  r.Compressible = false;
  return r;
}

// Starts from NotFound to reuse its plain-text type and non-cacheable flags, then replaces the
// status and body.
TServerResponse PlainAnswer(int AStatus, const QByteArray& AText) {
  TServerResponse r = NotFound();
  r.Status = AStatus;
  r.Body = AText;
  r.Headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
  return r;
}

// A decimal number of at least one digit; past what qint64 holds it stays at the largest value.
bool ReadNumber(const QByteArray& AText, qint64& AValue) {
  // "12a" and "" fail. For "99999999999999999999", the check before each step keeps
  // AValue*10+digit within qint64, so the value stops at the maximum and stays there.
  if (AText.isEmpty()) return false;
  AValue = 0;
  for (const char c : AText) {
    if (c < '0' || c > '9') return false;
    if (AValue > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
      AValue = std::numeric_limits<qint64>::max();
    else
      AValue = AValue * 10 + (c - '0');
  }
  return true;
}

// One file in flight, counted until the HTTP layer lets go of it.
struct TSendingSlot {
  // The count is shared with the service, so it outlives the service while a file is still going
  // out.
  explicit TSendingSlot(std::shared_ptr<std::atomic<int>> ACount) : Count(std::move(ACount)) {}
  ~TSendingSlot() { --*Count; }
  // A copy would decrement the count twice for one file.
  TSendingSlot(const TSendingSlot&) = delete;
  TSendingSlot& operator=(const TSendingSlot&) = delete;
  std::shared_ptr<std::atomic<int>> Count;
};

}  // namespace

TFolderService::TFolderService(const TFolderServiceOptions& AOptions)
    : FOptions(AOptions),
      FCanonicalFolder(QFileInfo(AOptions.Folder).canonicalFilePath()),
      FSending(std::make_shared<std::atomic<int>>(0)) {}

// A plain, case-sensitive prefix match on the raw path.
bool TFolderService::Accepts(const TServerRequest& ARequest) const {
  return ARequest.Path.startsWith(FOptions.Prefix);
}

QString TFolderService::ResolveInside(const QString& AFolder, const QString& ARelative, bool ASubfolders) {
  // A folder that does not exist canonicalises to empty, so nothing inside it resolves.
  const QString folder = QFileInfo(AFolder).canonicalFilePath();
  if (folder.isEmpty() || ARelative.isEmpty()) return {};
  if (ARelative.contains(u'\\') || ARelative.contains(QChar(0))) return {};
  const QStringList segments = ARelative.split(u'/');
  // Without subfolders, "css/soft.css" has two segments and is refused.
  if (!ASubfolders && segments.size() != 1) return {};
  for (const QString& segment : segments)
    if (segment.isEmpty() || segment.startsWith(u'.')) return {};  // "", ".", "..", hidden names
  const QFileInfo file(folder + u'/' + ARelative);
  const QString real = file.canonicalFilePath();
  // Comparing with the folder plus '/' keeps a sibling such as "Data2" from passing as inside
  // "Data".
  if (real.isEmpty() || !real.startsWith(folder + u'/')) return {};  // missing, or a link out
  if (!QFileInfo(real).isFile()) return {};
  return real;
}

QByteArray TFolderService::ContentTypeOf(const QString& AFileName) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"css", "text/css; charset=utf-8"},   {"js", "application/javascript; charset=utf-8"},
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"}, {"png", "image/png"},
      {"gif", "image/gif"},                 {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},               {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},              {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},                  {"minisig", "text/plain; charset=utf-8"},
  };
  // Only the last suffix counts, in lower case: "STYLE.CSS" is CSS, while "a.tar.gz" ends in "gz"
  // and gets octet-stream.
  const QString suffix = QFileInfo(AFileName).suffix().toLower();
  for (const auto& [ext, type] : kTypes)
    if (suffix == QLatin1String(ext)) return type;
  return "application/octet-stream";
}

// For a 1000-byte file: "bytes=500-" gives 500..999, "bytes=500-2000" gives 500..999,
// "bytes=1000-" is unsatisfiable, "items=0-5" and "bytes=0-0,5-9" give the whole file.
TByteRange TFolderService::ParseRange(const QByteArray& AValue, qint64 ASize) {
  TByteRange whole;
  TByteRange unsatisfiable;
  unsatisfiable.Kind = TByteRange::Unsatisfiable;
  const QByteArray value = AValue.trimmed();
  const qsizetype eq = value.indexOf('=');
  // A unit other than bytes is not understood, so the header does not count.
  if (eq < 0 || value.left(eq).trimmed().toLower() != "bytes") return whole;
  QList<QByteArray> specs;
  for (const QByteArray& spec : value.mid(eq + 1).split(','))
    if (!spec.trimmed().isEmpty()) specs.append(spec.trimmed());
  // "bytes=" or "bytes= , " names no range at all.
  if (specs.isEmpty()) return unsatisfiable;
  // Several ranges get the whole file: a download resumes with one.
  if (specs.size() > 1) return whole;
  const QByteArray& spec = specs.first();
  const qsizetype dash = spec.indexOf('-');
  if (dash < 0) return unsatisfiable;
  const QByteArray firstText = spec.left(dash).trimmed();
  const QByteArray lastText = spec.mid(dash + 1).trimmed();
  TByteRange part;
  part.Kind = TByteRange::Part;
  qint64 first = 0;
  qint64 last = 0;
  if (firstText.isEmpty()) {  // the last N bytes
    // For 1000 bytes, "-200" gives 800..999 and "-5000" gives 0..999; "-0" or an empty file is
    // unsatisfiable.
    if (!ReadNumber(lastText, last) || last == 0 || ASize <= 0) return unsatisfiable;
    part.First = last >= ASize ? 0 : ASize - last;
    part.Last = ASize - 1;
    return part;
  }
  if (!ReadNumber(firstText, first)) return unsatisfiable;
  if (lastText.isEmpty())
    last = std::numeric_limits<qint64>::max();
  else if (!ReadNumber(lastText, last) || last < first)
    return unsatisfiable;
  // A start at or past the end cannot be met, even with an open end.
  if (first >= ASize) return unsatisfiable;
  part.First = first;
  part.Last = qMin(last, ASize - 1);
  return part;
}

TServerResponse TFolderService::Handle(const TServerRequest& ARequest) {
  // For prefix "/Data/", "/Data/css/soft.css" leaves "css/soft.css".
  const QString relative = ARequest.Path.mid(FOptions.Prefix.size());
  const QString path = ResolveInside(FOptions.Folder, relative, FOptions.Subfolders);
  if (path.isEmpty()) return NotFound();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NotFound();
  struct stat info {};
  // The checks run on the opened descriptor, so they describe the file actually opened rather than
  // whatever the path names later.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return NotFound();
  }
  TServerResponse r;
  r.ContentType = ContentTypeOf(path);
  r.Cacheable = true;
  r.Compressible = FOptions.Compressible && IsTextType(r.ContentType);
  // Milliseconds since the epoch. A 4096-byte file contributes "1000" (hex) to the ETag, so a
  // change of size or time changes the tag.
  const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  const QByteArray etag =
      '"' + QByteArray::number(qint64(info.st_size), 16) + '-' + QByteArray::number(modified, 16) + '"';
  r.Headers.append(qMakePair(QByteArray("ETag"), etag));
  r.Headers.append(qMakePair(QByteArray("Cache-Control"), FOptions.CacheControl));
  if (r.Compressible) {
    // Small text that may go out gzipped: compressing needs it in memory.
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor itself; only when it fails to take it
    // does the descriptor need closing here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return NotFound();
    }
    r.Body = file.readAll();
    return r;
  }
  return SendFile(ARequest, fd, std::move(r), qint64(info.st_size), etag);
}

TServerResponse TFolderService::SendFile(const TServerRequest& ARequest, int AFd, TServerResponse AResponse,
                                         qint64 ASize, const QByteArray& AEtag) {
  // Owns the descriptor from here on, whichever way this ends.
  auto file = std::make_unique<TServerFile>(AFd, 0, ASize);
  TServerResponse& r = AResponse;
  r.Headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
  const QByteArray ifNoneMatch = ARequest.Header("if-none-match");
  // Answered before a slot is taken, so revalidations never count against MaxSending.
  if (!ifNoneMatch.isEmpty() && MatchesEtag(ifNoneMatch, AEtag)) {
    r.Status = 304;
    return r;
  }
  TByteRange range;
  const QByteArray rangeHeader = ARequest.Header("range");
  const QByteArray ifRange = ARequest.Header("if-range").trimmed();
  // Ranges belong to GET; an If-Range naming another version of the file asks for all of it.
  if (ARequest.Method == "GET" && !rangeHeader.isEmpty() && (ifRange.isEmpty() || ifRange == AEtag))
    range = ParseRange(rangeHeader, ASize);
  if (range.Kind == TByteRange::Unsatisfiable) {
    TServerResponse refused = PlainAnswer(416, "416 Range Not Satisfiable\n");
    refused.Headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(ASize)));
    return refused;
  }
  std::shared_ptr<void> slot;
  if (FOptions.MaxSending > 0) {
    // fetch_add returns the count before this file: with MaxSending 64 and 64 in flight, this one
    // sees 64, undoes its increment and is refused.
    if (FSending->fetch_add(1) >= FOptions.MaxSending) {
      --*FSending;
      TServerResponse busy = PlainAnswer(503, "503 Service Unavailable: too many downloads, try again later\n");
      busy.Headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(FOptions.RetryAfterSeconds)));
      return busy;
    }
    slot = std::make_shared<TSendingSlot>(FSending);
  }
  qint64 offset = 0;
  qint64 length = ASize;
  if (range.Kind == TByteRange::Part) {
    offset = range.First;
    // Both ends are inclusive: 800..999 is 200 bytes.
    length = range.Last - range.First + 1;
    r.Status = 206;
    r.Headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(range.First) + '-' +
                                                                QByteArray::number(range.Last) + '/' +
                                                                QByteArray::number(ASize)));
  }
  // The descriptor moves from `file` into the response's file, and the slot travels with it until
  // the HTTP layer lets go.
  r.File = std::make_shared<TServerFile>(file->TakeFd(), offset, length, std::move(slot));
  return AResponse;
}
