/*
 * Builds every address the program asks the content and update servers for, and decides which page
 * URLs count as the program's own. ContentUrl and FillContentUrl look up a page's template in
 * kTemplates, fill its %s markers through Fill with percent-encoded values, and join the result to
 * the base through WithSlash. ContentServerBase and IsTrustedPageUrl both read [Server] Content
 * first and the embedded base second. Only ContentServerBase then falls back to the default
 * loopback address. gEmbeddedBase is the one piece of shared state, written by
 * SetEmbeddedContentBase and read at each call.
 */
#include "ContentUrl.h"

#include <QDir>
#include <QUrl>
#include <array>
#include <utility>

#include "SystemCtrl.h"
#include "UIni.h"

namespace {

// One entry per page; ContentTemplate searches this table linearly, so a page absent from it gets
// an empty template, no markers, and an address that is just the base and its slash.
constexpr std::array<std::pair<TContentPage, const char16_t*>, 21> kTemplates{{
    {TContentPage::Start, u"index.php?m=content&c=soft"},
    {TContentPage::Welcome, u"index.php?m=content&c=soft&a=welcome"},
    {TContentPage::Zi, u"index.php?m=content&c=soft&a=zi&q=%s"},
    {TContentPage::ZiBihua, u"index.php?m=content&c=soft&a=zi&bihua=%s"},
    {TContentPage::ListZi, u"index.php?m=content&c=soft&a=list_zi&zimu=%s"},
    {TContentPage::ZiShow, u"index.php?m=content&c=soft&a=zi_show&q=%s&unicode=%s"},
    {TContentPage::Whc, u"index.php?m=content&c=soft&a=whc"},
    {TContentPage::Ci, u"index.php?m=content&c=soft&a=ci&q=%s"},
    {TContentPage::ListCi, u"index.php?m=content&c=soft&a=list_ci&zimu=%s"},
    {TContentPage::CiShow, u"index.php?m=content&c=soft&a=ci_show&q=%s"},
    {TContentPage::IndexCiShow, u"index.php?m=content&c=soft&a=indexci_show&q=%s"},
    {TContentPage::CiBaohan, u"index.php?m=content&c=soft&a=ci_baohan&unicode=%s"},
    {TContentPage::Whcy, u"index.php?m=content&c=soft&a=whcy"},
    {TContentPage::Chengyu, u"index.php?m=content&c=soft&a=chengyu&q=%s"},
    {TContentPage::ListCy, u"index.php?m=content&c=soft&a=list_cy&zimu=%s"},
    {TContentPage::CyShow, u"index.php?m=content&c=soft&a=cy_show&q=%s"},
    {TContentPage::CyBaohan, u"index.php?m=content&c=soft&a=cy_baohan&unicode=%s"},
    {TContentPage::Wh, u"index.php?m=content&c=soft&a=wh"},
    {TContentPage::Tool, u"index.php?m=content&c=soft&a=tool"},
    {TContentPage::Online, u"index.php?m=content&c=soft&a=online"},
    {TContentPage::Pinyin, u"index.php?m=content&c=soft&a=pinyin&q=%s&mohu=%s"},
}};

const QString kMarker = QStringLiteral("%s");

// `ABase` and a single slash.
QString WithSlash(const QString& ABase) {
  QString base = ABase.trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  return base + u'/';
}

// Replaces the markers of `ATemplate` one by one; a value is never scanned for markers.
QString Fill(const QString& ATemplate, const QStringList& AValues) {
  QString out;
  qsizetype from = 0;
  int index = 0;
  // The search always runs on the template, never on the output, so a value that contains "%s" is
  // not filled again; from skips the two marker characters each turn.
  for (qsizetype at = ATemplate.indexOf(kMarker); at >= 0; at = ATemplate.indexOf(kMarker, from)) {
    out += QStringView(ATemplate).mid(from, at - from);
    // Missing values become empty text; values beyond the last marker are never read. For example,
    // "a=zi&q=%s" with {"a&b"} gives "a=zi&q=a%26b".
    out += EncodeUrlValue(index < AValues.size() ? AValues.at(index) : QString());
    ++index;
    from = at + kMarker.size();
  }
  // The text after the last marker, or the whole template when it has none.
  out += QStringView(ATemplate).mid(from);
  return out;
}

}  // namespace

QString EncodeUrlValue(const QString& AValue) {
  // toPercentEncoding leaves only unreserved characters (letters, digits, '-', '.', '_', '~') as
  // they are and encodes the UTF-8 bytes of everything else, so '&', '=', '/', '#' and ':' cannot
  // end a parameter.
  return QString::fromLatin1(QUrl::toPercentEncoding(AValue));
}

QString ContentTemplate(TContentPage APage) {
  for (const auto& [page, text] : kTemplates)
    if (page == APage) return QString::fromUtf16(text);
  return QString();
}

int ContentValueCount(TContentPage APage) {
  // ZiShow and Pinyin give 2, Start gives 0, and a page missing from the table gives 0.
  return static_cast<int>(ContentTemplate(APage).count(kMarker));
}

QString FillContentUrl(const QString& ABase, TContentPage APage, const QStringList& AValues) {
  return WithSlash(ABase) + Fill(ContentTemplate(APage), AValues);
}

QString ContentUrl(TContentPage APage, const QStringList& AValues) {
  return FillContentUrl(ContentServerBase(), APage, AValues);
}

QString ContentUrl(TContentPage APage, const QString& AValue) {
  return ContentUrl(APage, QStringList{AValue});
}

QString ContentHomeUrl() { return WithSlash(ContentServerBase()); }

QString ContentGoUrl(const QString& APartnerUrl) {
  // The whole partner address is encoded as one value, so its own query and fragment stay inside
  // url=.
  return WithSlash(ContentServerBase()) + QStringLiteral("go.php?url=") + EncodeUrlValue(APartnerUrl);
}

QString FillNamesPageUrl(const QString& ABase, const QString& AChar) {
  return WithSlash(ABase) + QStringLiteral("xingming/?q=") + EncodeUrlValue(AChar);
}

QString ContentNamesLink(const QString& AChar) {
  // Both parts use the same content base, giving base/go.php?url= followed by the encoded
  // base/xingming/?q= and the encoded character.
  return ContentGoUrl(FillNamesPageUrl(ContentServerBase(), AChar));
}

QString UpdateServerUrl(const QString& APath) { return WithSlash(UpdateServerBase()) + APath; }

QString UsageReportUrl(int ALoginCount, int AParentID) {
  // Without [Server] Update there is no address, and empty text is returned instead of a path with
  // no server in front of it.
  if (UpdateServerBase().isEmpty()) return QString();
  return UpdateServerUrl(
      QStringLiteral("LoginLog.php?Type=%1&LoginCount=%2&ParentID=%3").arg(0).arg(ALoginCount).arg(AParentID));
}

QString UpdateFolderUrl() {
  if (UpdateServerBase().isEmpty()) return QString();
  return UpdateServerUrl(QStringLiteral("UpdateFile/mervolite/"));
}

namespace {
QString gEmbeddedBase;  // UI thread only, like the settings
}  // namespace

QString EmbeddedContentBase() { return gEmbeddedBase; }

void SetEmbeddedContentBase(const QString& ABase) { gEmbeddedBase = ABase; }

QString ContentServerBase() {
  // A configured address wins even while the embedded server runs; only text that is empty after
  // trimming falls through.
  const QString configured = IniOptions.ServerContent().trimmed();
  if (!configured.isEmpty()) return configured;
  if (!gEmbeddedBase.isEmpty()) return gEmbeddedBase;
  return QString::fromUtf16(Mervolite::kDefaultServerAddress);
}

QString UpdateServerBase() { return IniOptions.ServerUpdate().trimmed(); }

bool UpdateServerConfigured() { return !UpdateServerBase().isEmpty(); }

namespace {
// The port an address of that scheme means when it names none.
int EffectivePort(const QUrl& AUrl) {
  const QString scheme = AUrl.scheme().toLower();
  return AUrl.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}
}  // namespace

bool IsTrustedPageUrl(const QUrl& AUrl) {
  if (!AUrl.isValid()) return false;
  const QString scheme = AUrl.scheme().toLower();
  // Composed pages (the browser's private scheme).
  if (scheme == u"mvpage") return true;
  if (scheme == u"file") {
    // A file URL that names a host is refused, whatever its path.
    if (!AUrl.host().isEmpty()) return false;
    const QString path = QDir::cleanPath(AUrl.toLocalFile());
    const QString dir = QDir::cleanPath(GetAppDir());
    // cleanPath resolves "..", so a path that climbs out of the application directory no longer
    // starts with it; the directory itself, which has no trailing slash, does not match either.
    return !path.isEmpty() && path.startsWith(dir + u'/');
  }
  if (scheme != u"http" && scheme != u"https") return false;
  // The server the settings name, or the program's own while it listens. Not the default
  // address without either: whoever binds that port first would serve the pages.
  QString trusted = IniOptions.ServerContent().trimmed();
  if (trusted.isEmpty()) trusted = gEmbeddedBase;
  if (trusted.isEmpty()) return false;
  // Only the scheme, host and effective port of the base are compared; any path in the setting is
  // ignored.
  const QUrl base(trusted, QUrl::TolerantMode);
  return base.isValid() && base.scheme().compare(scheme, Qt::CaseInsensitive) == 0 &&
         !base.host().isEmpty() && base.host().compare(AUrl.host(), Qt::CaseInsensitive) == 0 &&
         EffectivePort(base) == EffectivePort(AUrl);
}
