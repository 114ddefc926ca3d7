// The engine floor: Qt WebEngine itself showing captured pages in a view that is already
// shown, from setHtml to loadFinished. Nothing of the dictionary runs. Run:
//   engine_floor <rounds> <base-url> page1.html page2.html ...
// Prints one JSON line: {"ms": [one figure per page per round]}.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: engine_floor <rounds> <base-url> page.html...\n");
    return 2;
  }
  const int rounds = QString::fromLocal8Bit(argv[1]).toInt();
  const QUrl base(QString::fromLocal8Bit(argv[2]));
  QList<QString> pages;
  for (int i = 3; i < argc; ++i) {
    QFile f(QString::fromLocal8Bit(argv[i]));
    if (!f.open(QIODevice::ReadOnly)) return 1;
    pages << QString::fromUtf8(f.readAll());
  }
  QWebEngineView view;
  view.resize(1000, 700);
  view.show();

  QElapsedTimer clock;
  const auto load = [&](const QString& AHtml) {
    QEventLoop loop;
    QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    clock.start();
    view.setHtml(AHtml, base);
    loop.exec();
    return clock.nsecsElapsed() / 1e6;
  };
  load(QStringLiteral("<html><body>warm</body></html>"));
  for (const QString& p : pages) load(p);  // first showing of each page, not counted

  QStringList out;
  for (int r = 0; r < rounds; ++r)
    for (const QString& p : pages) out << QString::number(load(p), 'f', 2);
  std::printf("{\"ms\": [%s]}\n", qPrintable(out.join(QStringLiteral(", "))));
  return 0;
}
