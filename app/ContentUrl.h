#pragma once
// Every address the program asks the content and update servers for, in one place.
//
// A template's %s placeholders are filled in order with values percent-encoded as UTF-8, so a
// value holding '&', '#', '%', a space or Chinese text stays inside its own parameter. The
// result is one string that the probe and the browser both receive unchanged, so both fetch
// the same address. Base addresses come from the settings ([Server] Content and Update).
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

// An address on the update server: its base address, a slash and `APath`.
QString UpdateServerUrl(const QString& APath);
// The usage report: LoginLog.php?Type=0&LoginCount=..&ParentID=..
QString UsageReportUrl(int ALoginCount, int AParentID);
// The update folder, ending in a slash.
QString UpdateFolderUrl();

// Base addresses from the settings, falling back to the compiled-in loopback default.
QString ContentServerBase();
QString UpdateServerBase();

// Whether a page at `AUrl` is one of the program's own: a composed page, a file of the
// application directory, or a page of the content server's origin (scheme, host and port of
// ContentServerBase(), read at each call). Only such pages may be shown in the dictionary
// browsers and reach window.external.
class QUrl;
bool IsTrustedPageUrl(const QUrl& AUrl);

// Percent-encodes `AValue` as UTF-8 for use as one query value.
QString EncodeUrlValue(const QString& AValue);
