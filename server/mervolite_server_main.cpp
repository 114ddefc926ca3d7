// mervolite-server: the dictionary's content and update server for whoever hosts it.
//
//   mervolite-server --db Mervolite.db [--listen 127.0.0.1:8770] [--releases DIR]
//                    [--usage-db FILE] [--usage-limit N] [--data-dir DIR] [--base-url URL]
//                    [--threads N] [--cache-mb N] [--max-downloads N]
//
// Prints the bound address on its first line, then one line per request. SIGINT or SIGTERM
// end it cleanly: no new connections, running requests finish, the usage file is closed.
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cstdio>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

#include "ContentServiceFactory.h"
#include "Errors.h"
#include "MervoliteServer.h"

namespace {

// Socket pair used as a self-pipe. The signal handler writes to end 1, and the event loop watches
// end 0.
int gSignalPipe[2] = {-1, -1};

// Only write() is called here, which is async-signal-safe. The byte's value carries no meaning;
// its arrival alone wakes the loop.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(gSignalPipe[1], &byte, 1);
}

// Splits at the last colon so that an IPv6 host keeps its own colons: "[::1]:8770" gives host
// "::1" and port 8770. Returns false when there is no colon or the host is empty (":8770"), or
// when the port is not a number from 0 to 65535.
bool SplitListen(const QString& AText, QString& AHost, int& APort) {
  const qsizetype colon = AText.lastIndexOf(u':');
  if (colon <= 0) return false;
  AHost = AText.left(colon);
  if (AHost.startsWith(u'[') && AHost.endsWith(u']')) AHost = AHost.mid(1, AHost.size() - 2);
  bool ok = false;
  APort = AText.mid(colon + 1).toInt(&ok);
  return ok && APort >= 0 && APort <= 65535;
}

// Passed to the server as its line writer, so the mutex keeps lines from concurrent callers whole.
// The flush makes each line appear at once even when stdout is a pipe.
void Print(const QString& ALine) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::fputs((ALine + u'\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("mervolite-server"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Content and update server of Mervolite."));
  parser.addHelpOption();
  const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Dictionary database (Mervolite.db)."),
                              QStringLiteral("file"));
  const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port (default 127.0.0.1:8770)."),
                                  QStringLiteral("address:port"), QStringLiteral("127.0.0.1:8770"));
  const QCommandLineOption releases(QStringLiteral("releases"),
                                    QStringLiteral("Release folder served under /UpdateFile/mervolite/."),
                                    QStringLiteral("dir"));
  const QCommandLineOption usage(QStringLiteral("usage-db"), QStringLiteral("SQLite file for usage reports."),
                                 QStringLiteral("file"));
  const QCommandLineOption usageLimit(QStringLiteral("usage-limit"),
                                      QStringLiteral("Usage reports taken per client address and minute (default 10; 0: no limit)."),
                                      QStringLiteral("n"), QStringLiteral("10"));
  const QCommandLineOption data(QStringLiteral("data-dir"),
                                QStringLiteral("Data folder served under /Data/ (default: Data beside the database)."),
                                QStringLiteral("dir"));
  const QCommandLineOption base(QStringLiteral("base-url"),
                                QStringLiteral("Address clients use, when a proxy stands in front (default: the bound one)."),
                                QStringLiteral("url"));
  const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Worker threads (default 4)."),
                                   QStringLiteral("n"), QStringLiteral("4"));
  const QCommandLineOption cacheMb(QStringLiteral("cache-mb"),
                                   QStringLiteral("Memory for composed pages kept for repeats, in MiB (default 64; 0: none)."),
                                   QStringLiteral("n"), QStringLiteral("64"));
  const QCommandLineOption maxDownloads(
      QStringLiteral("max-downloads"),
      QStringLiteral("Release files sent at once; beyond it 503 with Retry-After (default 64)."), QStringLiteral("n"),
      QStringLiteral("64"));
  parser.addOptions({db, listen, releases, usage, usageLimit, data, base, threads, cacheMb, maxDownloads});
  parser.process(app);

  // Exit code 2 marks a bad command line, and 1 marks a failure while starting.
  if (!parser.isSet(db)) {
    std::fputs("mervolite-server: --db is required\n", stderr);
    return 2;
  }
  TMervoliteServerConfig config;
  config.DatabasePath = parser.value(db);
  if (!QFileInfo(config.DatabasePath).isFile()) {
    std::fprintf(stderr, "mervolite-server: no database: %s\n", qPrintable(config.DatabasePath));
    return 2;
  }
  // Without --data-dir, the Data folder beside the database is used: "/srv/Mervolite.db" gives
  // "/srv/Data".
  config.DataDir = parser.isSet(data) ? parser.value(data) : QFileInfo(config.DatabasePath).absolutePath() + "/Data";
  config.ReleasesDir = parser.value(releases);
  config.UsageDbPath = parser.value(usage);
  config.BaseUrl = parser.value(base);
  bool limitOk = false;
  config.UsageReportsPerMinute = parser.value(usageLimit).toInt(&limitOk);
  // A value of 0 is accepted and means no limit. Negative or non-numeric values are rejected.
  if (!limitOk || config.UsageReportsPerMinute < 0) {
    std::fprintf(stderr, "mervolite-server: bad --usage-limit value: %s\n", qPrintable(parser.value(usageLimit)));
    return 2;
  }
  if (!SplitListen(parser.value(listen), config.Http.Address, config.Http.Port)) {
    std::fprintf(stderr, "mervolite-server: bad --listen value: %s\n", qPrintable(parser.value(listen)));
    return 2;
  }
  // A non-numeric value makes toInt return 0, which qMax raises to one thread instead of rejecting
  // it.
  config.Http.Threads = qMax(1, parser.value(threads).toInt());
  bool ok = false;
  const qint64 megabytes = parser.value(cacheMb).toLongLong(&ok);
  // The upper bound of 1024 × 1024 MiB (1 TiB) keeps the byte count well inside qint64.
  if (!ok || megabytes < 0 || megabytes > 1024 * 1024) {
    std::fprintf(stderr, "mervolite-server: bad --cache-mb value: %s\n", qPrintable(parser.value(cacheMb)));
    return 2;
  }
  // For example, the default 64 becomes 67108864 bytes, and 0 disables the cache.
  config.CacheBytes = megabytes * 1024 * 1024;
  // Reuses ok from the cache parse; toInt resets it.
  config.MaxDownloads = parser.value(maxDownloads).toInt(&ok);
  if (!ok || config.MaxDownloads < 1) {
    std::fprintf(stderr, "mervolite-server: bad --max-downloads value: %s\n", qPrintable(parser.value(maxDownloads)));
    return 2;
  }
  // The path is captured by value, so the factory stays valid after config is copied. Each call
  // builds a content service for the given base address.
  config.ContentFactory = [path = config.DatabasePath](const QString& ABase) { return MakeContentService(path, ABase); };

  // Created before the handlers are installed, so a signal can never reach OnSignal with an
  // invalid descriptor.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Readability of the read end is turned into an orderly quit of the Qt event loop in the main
  // thread.
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

  TMervoliteServer server(config, &Print);
  try {
    // Start reports failure, such as an unusable address, by throwing EMervoliteError.
    server.Start();
  } catch (const EMervoliteError& e) {
    std::fprintf(stderr, "mervolite-server: %s\n", qPrintable(e.Message()));
    return 1;
  }
  Print(QStringLiteral("mervolite-server listening on %1").arg(server.BoundUrl()));
  // exec returns after a signal. Stop then runs outside the loop, and its return code becomes the
  // exit code.
  const int code = app.exec();
  server.Stop();
  Print(QStringLiteral("mervolite-server stopped"));
  return code;
}
