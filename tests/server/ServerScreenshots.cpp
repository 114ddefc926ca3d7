// Renders content-server pages from a real dictionary into HTML files beside a copy of the Data
// folder and saves a picture of each at the main window's browser width, for a look by eye.
// Usage (needs a display): xvfb-run -a server_screenshots <Mervolite.db> <output folder> [height]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

#include "ContentService.h"
#include "PagesTestSupport.h"

namespace {

// Runs a local event loop for AMs milliseconds so the view can load and paint; it waits a fixed
// time rather than for any signal from the page.
void Settle(int AMs) {
  QEventLoop loop;
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
}

// Splits on '&', dropping empty pieces, and cuts each piece at its first '=', percent-decoding
// both halves; "zimu=A" gives ("zimu", "A"), while a piece with no '=' gives the whole piece as
// both name and value, since indexOf returns -1, left(-1) returns the whole string and mid(0) does
// too.
QList<QPair<QString, QString>> ParseQuery(const QString& AQuery) {
  QList<QPair<QString, QString>> out;
  for (const QString& pair : AQuery.split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(u'=');
    out.append({QUrl::fromPercentEncoding(pair.left(eq).toUtf8()), QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8())});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before QApplication exists, so a bad call exits with 2 without needing a display.
  if (argc < 3) {
    std::fprintf(stderr, "usage: server_screenshots <Mervolite.db> <output folder> [height]\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString db = QString::fromLocal8Bit(argv[1]);
  const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
  // The height is the view's only variable dimension; a non-numeric third argument becomes 0
  // through toInt.
  const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 900;
  QDir().mkpath(out);
  CopyDataFolder(QStringLiteral(MERVOLITE_DATA_DIR), out + u'/');

  // A file:// base address puts the stylesheet at <out>/Data/css/soft.css.
  TContentService service(db, QUrl::fromLocalFile(out).toString());
  // Each pair is an output base name and a query: plain queries are sent to index.php after the
  // fixed module parameters, and a value starting with '/' carries its own path.
  const std::pair<const char*, const char*> shots[] = {
      {"start", ""},
      {"welcome", "a=welcome"},
      {"zi-hao", "a=zi&q=%E5%A5%BD"},
      {"zi-le", "a=zi_show&q=%E4%BA%86&unicode=4E86"},
      {"ci-yinhang", "a=ci&q=%E9%93%B6%E8%A1%8C"},
      {"ci-xihuan", "a=ci_show&q=%E5%96%9C%E6%AC%A2"},
      {"cy-shouzhudaitu", "a=chengyu&q=%E5%AE%88%E6%A0%AA%E5%BE%85%E5%85%94"},
      {"list-zi-a", "a=list_zi&zimu=A"},
      {"zi-bihua-5", "a=zi&bihua=5"},
      {"whc", "a=whc"},
      {"whcy", "a=whcy"},
      {"list-ci-y-2", "a=list_ci&zimu=Y&page=2"},
      {"ci-baohan-hao", "a=ci_baohan&unicode=597D"},
      {"notfound-ci", "a=ci_show&q=%E5%A5%BD%E5%A3%AB"},
      {"notfound-cy", "a=cy_show&q=%E5%A5%BD%E4%BA%BA"},
      {"error-404", "a=nope"},
      {"tool", "a=tool"},
      {"zi-bihua-12", "a=zi&bihua=12"},
      {"list-ci-y-50", "a=list_ci&zimu=Y&page=50"},
      {"ci-baohan-de", "a=ci_baohan&unicode=7684"},
      {"notfound-long", "a=ci_show&q=%E5%A5%BD%E5%A5%BD%E5%AD%A6%E4%B9%A0%E5%A4%A9%E5%A4%A9%E5%90%91%E4%B8%8A%E5%95%8A"},
      {"wh", "a=wh&seed=7"},
      {"online", "a=online"},
      {"tool-zhuyin", "a=tool&t=zhuyin&text=%E6%88%91%E5%9C%A8%E9%93%B6%E8%A1%8C%E5%B7%A5%E4%BD%9C%EF%BC%8C%E4%BB%96%E8%A1%8C%E8%B5%B0%E5%BE%88%E5%BF%AB%E3%80%82"},
      {"tool-jianfan", "a=tool&t=jianfan&conv=s2t&text=%E5%A4%B4%E5%8F%91%E7%9A%84%E5%8F%91%E5%B1%95"},
      {"tool-bihua", "a=tool&t=bihua&text=%E5%A5%BD%E5%AD%A6"},
      {"bushou", "a=bushou"},
      {"bushou-nv", "a=bushou&bs=%E5%A5%B3"},
      // A path of its own: the names page.
      {"names-hao", "/xingming/?q=%E5%A5%BD"},
  };
  // The view is shown at a fixed 600-pixel width so grab() has a painted widget to capture.
  QWebEngineView view;
  view.resize(600, height);
  view.move(0, 0);
  view.show();
  for (const auto& [name, query] : shots) {
    TServerRequest r;
    const QString q = QString::fromLatin1(query);
    // For "/xingming/?q=…" the path becomes the output folder's path plus "/xingming/", and only
    // the text after '?' is parsed as the query.
    if (q.startsWith(u'/')) {
      r.Path = QUrl::fromLocalFile(out).path() + q.section(u'?', 0, 0);
      r.Query = ParseQuery(q.section(u'?', 1));
    } else {
      r.Path = QUrl::fromLocalFile(out).path() + QStringLiteral("/index.php");
      // "a=whc" yields the pairs m=content, c=soft, a=whc; the "start" shot's empty query leaves a
      // trailing '&' whose empty piece ParseQuery skips.
      r.Query = ParseQuery(QStringLiteral("m=content&c=soft&") + q);
    }
    service.Handle(r);  // the first call opens the connection and fills the page cache
    QElapsedTimer timer;
    timer.start();
    // Only this second call is timed, so the figure leaves out the connection and cache set-up
    // done by the first.
    const TServerResponse response = service.Handle(r);
    const double ms = timer.nsecsElapsed() / 1e6;
    const QString html = out + QStringLiteral("/%1.html").arg(QString::fromLatin1(name));
    QFile file(html);
    // A failed open or short write ends the run with 1, leaving any earlier shots on disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(response.Body) != response.Body.size()) return 1;
    file.close();
    // The page is loaded from its file so its relative links resolve inside the output folder.
    view.load(QUrl::fromLocalFile(html));
    Settle(1200);
    const QString png = out + QStringLiteral("/%1.png").arg(QString::fromLatin1(name));
    if (!view.grab().save(png)) return 1;
    // One line per shot: image path, HTTP status, body size and the timed handling in
    // milliseconds.
    std::printf("%s %d %lld bytes %.1f ms\n", qPrintable(png), response.Status,
                static_cast<long long>(response.Body.size()), ms);
  }
  return 0;
}
