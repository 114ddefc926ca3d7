#include "FolderService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool IsTextType(const QByteArray& AType) {
  return AType.startsWith("text/") || AType.startsWith("application/javascript") || AType.startsWith("image/svg");
}

TServerResponse NotFound() {
  TServerResponse r;
  r.Status = 404;
  r.ContentType = "text/plain; charset=utf-8";
  r.Body = "404 Not Found\n";
  r.Cacheable = false;
  r.Compressible = false;
  return r;
}

}  // namespace

TFolderService::TFolderService(const TFolderServiceOptions& AOptions)
    : FOptions(AOptions), FCanonicalFolder(QFileInfo(AOptions.Folder).canonicalFilePath()) {}

bool TFolderService::Accepts(const TServerRequest& ARequest) const {
  return ARequest.Path.startsWith(FOptions.Prefix);
}

QString TFolderService::ResolveInside(const QString& AFolder, const QString& ARelative, bool ASubfolders) {
  const QString folder = QFileInfo(AFolder).canonicalFilePath();
  if (folder.isEmpty() || ARelative.isEmpty()) return {};
  if (ARelative.contains(u'\\') || ARelative.contains(QChar(0))) return {};
  const QStringList segments = ARelative.split(u'/');
  if (!ASubfolders && segments.size() != 1) return {};
  for (const QString& segment : segments)
    if (segment.isEmpty() || segment.startsWith(u'.')) return {};  // "", ".", "..", hidden names
  const QFileInfo file(folder + u'/' + ARelative);
  const QString real = file.canonicalFilePath();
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
  const QString suffix = QFileInfo(AFileName).suffix().toLower();
  for (const auto& [ext, type] : kTypes)
    if (suffix == QLatin1String(ext)) return type;
  return "application/octet-stream";
}

TServerResponse TFolderService::Handle(const TServerRequest& ARequest) {
  const QString relative = ARequest.Path.mid(FOptions.Prefix.size());
  const QString path = ResolveInside(FOptions.Folder, relative, FOptions.Subfolders);
  if (path.isEmpty()) return NotFound();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return NotFound();
  const QFileInfo info(file);
  TServerResponse r;
  r.ContentType = ContentTypeOf(path);
  r.Body = file.readAll();
  r.Cacheable = true;
  r.Compressible = FOptions.Compressible && IsTextType(r.ContentType);
  const QByteArray tag = QByteArray::number(info.size(), 16) + '-' +
                         QByteArray::number(info.lastModified().toMSecsSinceEpoch(), 16);
  r.Headers.append(qMakePair(QByteArray("ETag"), '"' + tag + '"'));
  r.Headers.append(qMakePair(QByteArray("Cache-Control"), FOptions.CacheControl));
  return r;
}
