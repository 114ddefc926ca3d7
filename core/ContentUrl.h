#pragma once
// Every address the program asks the content and update servers for, in one place.
//
// A template's %s placeholders are filled in order with values percent-encoded as UTF-8, so a
// value holding '&', '#', '%', a space or Chinese text stays inside its own parameter. The
// result is one string that the probe and the browser both receive unchanged, so both fetch
// the same address. Base addresses come from the settings ([Server] Content and Update); with
// no Content the embedded server's address is used, with no Update there is no update server.
// Free functions; call them from the UI thread (they read the global settings).

#include <QString>
#include <QStringList>

// Content-server pages, named after their action (`Start` has none).
enum class TContentPage {
  Start,        // index.php?m=content&c=soft
  Welcome,      // a=welcome
  Zi,           // a=zi&q=%s
  ZiBihua,      // a=zi&bihua=%s
  ListZi,       // a=list_zi&zimu=%s
  ZiShow,       // a=zi_show&q=%s&unicode=%s
  Whc,          // a=whc
  Ci,           // a=ci&q=%s
  ListCi,       // a=list_ci&zimu=%s
  CiShow,       // a=ci_show&q=%s
  IndexCiShow,  // a=indexci_show&q=%s
  CiBaohan,     // a=ci_baohan&unicode=%s
  Whcy,         // a=whcy
  Chengyu,      // a=chengyu&q=%s
  ListCy,       // a=list_cy&zimu=%s
  CyShow,       // a=cy_show&q=%s
  CyBaohan,     // a=cy_baohan&unicode=%s
  Wh,           // a=wh
  Tool,         // a=tool
  Online,       // a=online
  Pinyin,       // a=pinyin&q=%s&mohu=%s (the fuzzy pairs, comma-separated)
};

// The path and query of `APage` after the base address and its slash, with its %s markers.
QString ContentTemplate(TContentPage APage);
// Number of %s markers of `APage`.
int ContentValueCount(TContentPage APage);

// The complete address of `APage` on the content server. `AValues` fill the markers in order;
// missing values count as empty, extra ones are ignored.
QString ContentUrl(TContentPage APage, const QStringList& AValues = {});
QString ContentUrl(TContentPage APage, const QString& AValue);

// The same on an explicit base address (scheme and host, with or without a trailing slash).
QString FillContentUrl(const QString& ABase, TContentPage APage, const QStringList& AValues);

// The content server's home page (its base address and a slash).
QString ContentHomeUrl();
// The content server's redirect link to a partner site.
QString ContentGoUrl(const QString& APartnerUrl);
// The names page of `AChar` (how the character serves in personal names) on the server at
// `ABase`: the only address its redirect link leads to unless the server allows others.
QString FillNamesPageUrl(const QString& ABase, const QString& AChar);
// The redirect link of character pages: the content server's go.php to its own names page.
QString ContentNamesLink(const QString& AChar);

// An address on the update server: its base address, a slash and `APath`.
QString UpdateServerUrl(const QString& APath);
// The usage report: LoginLog.php?Type=0&LoginCount=..&ParentID=..; empty without update server.
QString UsageReportUrl(int ALoginCount, int AParentID);
// The update folder, ending in a slash; empty without update server.
QString UpdateFolderUrl();

// The content server: [Server] Content, else the embedded server, else the loopback address
// where mervolite-server listens by default.
QString ContentServerBase();
// The update server: [Server] Update, or empty when the settings name none.
QString UpdateServerBase();
// Whether the update check may run: an update server is configured.
bool UpdateServerConfigured();

// Base address of the server the program runs in-process ("http://127.0.0.1:<port>"), empty
// when none runs. Set by whoever starts it, cleared when it stops.
QString EmbeddedContentBase();
void SetEmbeddedContentBase(const QString& ABase);

// Whether a page at `AUrl` is one of the program's own: a composed page, a file of the
// application directory, or a page of the content server's origin (scheme, host and port of
// [Server] Content, else of the embedded server while it runs; read at each call). The
// default address alone is trusted by nobody: any local user may listen there. Only such
// pages may be shown in the dictionary browsers and reach window.external.
class QUrl;
bool IsTrustedPageUrl(const QUrl& AUrl);

// Percent-encodes `AValue` as UTF-8 for use as one query value.
QString EncodeUrlValue(const QString& AValue);
