// The dictionary server over real HTTP on 127.0.0.1: caching, compression, methods, limits,
// the usage report, the release folder and path traversal, with a small content service of
// the test's own.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include "Errors.h"
#include "MervoliteServer.h"
#include "RawHttp.h"
#include "SqliteDb.h"
#include "TestAppDir.h"
#include "UsageLogService.h"

namespace {

// Answers /index.php with a page naming the action and q (escaped), long enough to be gzipped.
class TEchoService : public IServerService {
 public:
  // Only the exact path /index.php is taken and the query plays no part. Every other path falls to
  // the server's own handlers or its 404 page.
  bool Accepts(const TServerRequest& ARequest) const override { return ARequest.Path == QLatin1String("/index.php"); }
  TServerResponse Handle(const TServerRequest& ARequest) override {
    // Calls counts every composed page, and tests compare it before and after requests to tell
    // whether the service ran. It is atomic because the concurrency test reaches it from many
    // connections at once.
    ++Calls;
    TServerResponse r;
    // q=missing lets tests see a 404 chosen by the content service itself, which the server must
    // pass on unchanged.
    if (ARequest.Param("q") == QLatin1String("missing")) r.Status = 404;
    // a and q are HTML-escaped, so a query holding <b>&x shows up as &lt;b&gt;&amp;x. The Chinese
    // paragraph repeated 100 times makes the page large enough that gzip shrinks it, which the
    // gzip test checks with EXPECT_LT.
    r.Body = QStringLiteral("<html><body><p>a=%1 q=%2</p>%3</body></html>")
                 .arg(ARequest.Param("a").toHtmlEscaped(), ARequest.Param("q").toHtmlEscaped(),
                      QStringLiteral("<p>墨言通 页面</p>").repeated(100))
                 .toUtf8();
    return r;
  }
  std::atomic<int> Calls{0};
};

class MervoliteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Root = FDir.path() + u'/';
    // TEchoService never reads this content, but it still matters:
    // AnotherDictionaryBuildGivesOtherTags rewrites the file and expects a different
    // BuildIdentity.
    WriteFile(Root + "Mervolite.db", "not read by the echo service");
    QDir(Root).mkpath("Data/css");
    WriteFile(Root + "Data/css/soft.css", QByteArray("body { color: #333; }\n").repeated(40));
    WriteFile(Root + "Data/.hidden", "hidden");
    WriteFile(Root + "secret.txt", "SECRET-OUTSIDE");
    QDir(Root).mkpath("releases");
    WriteFile(Root + "releases/Update.txt", "1.0.0.2\n");
    // 300 * 1024 = 307200 random bytes. Random data barely compresses, and any changed or lost
    // byte fails the release test's byte-for-byte comparison.
    Program.resize(300 * 1024);
    for (char& c : Program) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    WriteFile(Root + "releases/mervolite", Program);
    WriteFile(Root + "releases/mervolite.minisig", "untrusted comment: signature\nRWQ=\n");
    // A symbolic link inside releases that points at secret.txt. The traversal test expects it to
    // be refused even though its name has no dot-dot.
    QFile::link(Root + "secret.txt", Root + "releases/link-out");

    TMervoliteServerConfig config;
    config.DatabasePath = Root + "Mervolite.db";
    config.DataDir = Root + "Data";
    config.ReleasesDir = Root + "releases";
    config.UsageDbPath = Root + "usage.db";
    // 16 KiB, so the 40 KiB header and the 40 KiB request line of the oversized-request test both
    // go past it.
    config.Http.RequestMemoryLimit = 16 * 1024;
    // The concurrency test sends 72 reports from 127.0.0.1 within a second.
    config.UsageReportsPerMinute = 1000;
    // The factory receives the base address the server settled on, which is kept in FBaseSeen for
    // the first test. FEcho is a pointer without ownership, since the unique_ptr is handed to the
    // server.
    config.ContentFactory = [this](const QString& ABase) {
      FBaseSeen = ABase;
      auto service = std::make_unique<TEchoService>();
      FEcho = service.get();
      return service;
    };
    // The callback can run on the server's threads while the test reads the log. FLog is therefore
    // only touched under FLogLock, and Log() hands back a copy.
    FServer = std::make_unique<TMervoliteServer>(std::move(config), [this](const QString& ALine) {
      std::lock_guard<std::mutex> guard(FLogLock);
      FLog << ALine;
    });
    FServer->Start();
    // Port is read after Start, once the system has assigned it.
    Port = FServer->Port();
  }

  TRawResponse Get(const QByteArray& ATarget, const QList<QByteArray>& AHeaders = {}) {
    return RawGet(Port, ATarget, AHeaders);
  }

  // Each call opens a fresh connection, so each count sees what the server has committed by then.
  int UsageRows() {
    TSqlConnection con(Root + "usage.db");
    TSqlQuery q(con);
    q.Open("SELECT count(*) AS n FROM LoginLog");
    return q.FieldByName("n").AsInteger();
  }

  QStringList Log() {
    std::lock_guard<std::mutex> guard(FLogLock);
    return FLog;
  }

  QTemporaryDir FDir;
  QString Root;
  QByteArray Program;
  int Port = 0;
  QString FBaseSeen;
  TEchoService* FEcho = nullptr;
  std::unique_ptr<TMervoliteServer> FServer;
  std::mutex FLogLock;
  QStringList FLog;
};

// The q value is the percent-encoded UTF-8 of 好, which the page test expects to see decoded as
// "q=好".
const QByteArray kZi = "/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD";

TEST_F(MervoliteServerTest, BindsToAPortTheSystemPicksAndTellsTheContentServiceItsAddress) {
  EXPECT_GT(Port, 0);
  EXPECT_EQ(FServer->BaseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(Port));
  EXPECT_EQ(FBaseSeen, FServer->BaseUrl());
}

TEST_F(MervoliteServerTest, PagesCarryLengthEtagAndCacheControlAndRevalidateTo304) {
  const TRawResponse page = Get(kZi);
  ASSERT_EQ(page.Status, 200);
  EXPECT_TRUE(QString::fromUtf8(page.Body).contains(QStringLiteral("a=zi q=好")));
  EXPECT_EQ(page.Header("content-length").toLongLong(), page.Body.size());
  EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.Header("cache-control"), "public, max-age=3600");
  const QByteArray etag = page.Header("etag");
  ASSERT_TRUE(etag.startsWith('"') && etag.endsWith('"')) << etag.toStdString();
  EXPECT_FALSE(page.HasHeader("content-encoding"));

  // The same request gives the same tag; another request another one.
  EXPECT_EQ(Get(kZi).Header("etag"), etag);
  EXPECT_NE(Get("/index.php?m=content&c=soft&a=zi&q=%E4%BA%86").Header("etag"), etag);

  const int before = FEcho->Calls;
  // Four forms must all match: the exact tag, its weak W/ form, a list holding another tag first,
  // and the wildcard *.
  for (const QByteArray& match : {etag, "W/" + etag, "\"other\", " + etag, QByteArray("*")}) {
    const TRawResponse again = Get(kZi, {"If-None-Match: " + match});
    EXPECT_EQ(again.Status, 304) << match.toStdString();
    EXPECT_TRUE(again.Body.isEmpty());
    EXPECT_EQ(again.Header("etag"), etag);
  }
  EXPECT_EQ(Get(kZi, {"If-None-Match: \"stale\""}).Status, 200);
  // Four 304 answers plus one 200 make five. In this fixture, every one of these requests reached
  // the content service, including those answered with 304.
  EXPECT_EQ(FEcho->Calls, before + 5);
}

TEST_F(MervoliteServerTest, AnotherDictionaryBuildGivesOtherTags) {
  const QByteArray etag = Get(kZi).Header("etag");
  WriteFile(Root + "Mervolite.db", "a newer build of the dictionary");
  TMervoliteServerConfig config;
  config.DatabasePath = Root + "Mervolite.db";
  config.ContentFactory = [](const QString&) { return std::make_unique<TEchoService>(); };
  // A second server runs on the same, rewritten file. It has no DataDir, ReleasesDir or usage
  // database, and this test needs none of them.
  TMervoliteServer rebuilt(std::move(config));
  rebuilt.Start();
  // FServer started before the rewrite, so the two identities differ, and the tag from the old
  // build no longer revalidates.
  EXPECT_NE(rebuilt.BuildIdentity(), FServer->BuildIdentity());
  const TRawResponse page = RawGet(rebuilt.Port(), kZi, {"If-None-Match: " + etag});
  EXPECT_EQ(page.Status, 200);
  EXPECT_NE(page.Header("etag"), etag);
}

TEST_F(MervoliteServerTest, PagesAreGzippedOnlyForClientsThatAcceptIt) {
  const TRawResponse plain = Get(kZi);
  ASSERT_EQ(plain.Status, 200);
  // Vary: Accept-Encoding is sent on the plain page too, since the answer depends on that header.
  EXPECT_EQ(plain.Header("vary"), "Accept-Encoding");
  struct TCase {
    QByteArray Accept;
    bool Gzip;
  };
  // gzip is chosen when it is listed with a weight above zero, when * covers it, or under its
  // alias x-gzip. q=0 refuses it, and deflate or identity alone leave the page plain.
  const TCase cases[] = {
      {"gzip", true},          {"deflate, gzip;q=0.5", true}, {"br, *", true}, {"x-gzip", true},
      {"gzip;q=0", false},     {"deflate", false},            {"identity", false},
  };
  for (const TCase& c : cases) {
    const TRawResponse r = Get(kZi, {"Accept-Encoding: " + c.Accept});
    ASSERT_EQ(r.Status, 200) << c.Accept.toStdString();
    EXPECT_EQ(r.Header("content-length").toLongLong(), r.Body.size());
    if (c.Gzip) {
      EXPECT_EQ(r.Header("content-encoding"), "gzip") << c.Accept.toStdString();
      EXPECT_LT(r.Body.size(), plain.Body.size());
      EXPECT_EQ(Gunzip(r.Body), plain.Body);
      EXPECT_NE(r.Header("etag"), plain.Header("etag"));  // another representation
    } else {
      EXPECT_FALSE(r.HasHeader("content-encoding")) << c.Accept.toStdString();
      EXPECT_EQ(r.Body, plain.Body);
    }
  }
  // Either tag revalidates the page.
  const QByteArray gzTag = Get(kZi, {"Accept-Encoding: gzip"}).Header("etag");
  EXPECT_EQ(Get(kZi, {"Accept-Encoding: gzip", "If-None-Match: " + gzTag}).Status, 304);
  EXPECT_EQ(Get(kZi, {"If-None-Match: " + gzTag}).Status, 304);
}

TEST_F(MervoliteServerTest, HeadSendsTheHeadersOfGetWithoutBody) {
  for (const QList<QByteArray>& headers : {QList<QByteArray>{}, QList<QByteArray>{"Accept-Encoding: gzip"}}) {
    const TRawResponse get = Get(kZi, headers);
    // Each check runs once plain and once with gzip, because content-length and etag differ
    // between the two.
    const TRawResponse head = RawGet(Port, kZi, headers, "HEAD");
    ASSERT_EQ(head.Status, 200);
    EXPECT_EQ(head.Header("content-length"), get.Header("content-length"));
    EXPECT_EQ(head.Header("etag"), get.Header("etag"));
    EXPECT_EQ(head.Header("content-encoding"), get.Header("content-encoding"));
    // Raw read: nothing followed the headers.
    EXPECT_TRUE(RawRequest(Port, "HEAD " + kZi + " HTTP/1.1\r\nHost: " + RawHost(Port) + "\r\nConnection: close\r\n\r\n").Body.isEmpty());
  }
}

TEST_F(MervoliteServerTest, OneConnectionCarriesSeveralRequests) {
  // Two requests in one go: both are answered on the same connection, then it closes.
  const QByteArray one = "GET " + kZi + " HTTP/1.1\r\nHost: " + RawHost(Port) + "\r\n\r\n";
  const QByteArray two = "GET /Data/css/soft.css HTTP/1.1\r\nHost: " + RawHost(Port) + "\r\nConnection: close\r\n\r\n";
  // Two requests are sent at once: the first keeps the connection open and the second asks to
  // close it. RawRequest reads until the socket closes, so its Body holds the first body followed
  // by the whole second answer.
  const TRawResponse r = RawRequest(Port, one + two);
  ASSERT_EQ(r.Status, 200);
  EXPECT_NE(r.Header("connection").toLower(), "close");
  const qsizetype second = r.Body.indexOf("HTTP/1.1 200 OK\r\n");
  ASSERT_GT(second, 0);
  EXPECT_EQ(second, r.Header("content-length").toLongLong());  // the first body, then the second answer
  EXPECT_TRUE(r.Body.endsWith(ReadAll(Root + "Data/css/soft.css")));
}

TEST_F(MervoliteServerTest, OnlyGetAndHeadAreAnswered) {
  const int before = FEcho->Calls;
  // Each method carries Content-Length: 0 so the request is complete. All get 405, with Allow
  // naming GET and HEAD.
  for (const QByteArray method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"}) {
    const TRawResponse r = RawGet(Port, kZi, {"Content-Length: 0"}, method);
    EXPECT_EQ(r.Status, 405) << method.toStdString();
    EXPECT_EQ(r.Header("allow"), "GET, HEAD");
  }
  // A POST to the usage report with a five-byte body must neither be stored nor reach the content
  // service.
  const TRawResponse post = RawRequest(
      Port, "POST /LoginLog.php?Type=0&LoginCount=1&ParentID=1 HTTP/1.1\r\nHost: " + RawHost(Port) + "\r\nConnection: close\r\n"
            "Content-Length: 5\r\n\r\nhello");
  EXPECT_EQ(post.Status, 405);
  EXPECT_EQ(FEcho->Calls, before);
  EXPECT_EQ(UsageRows(), 0);
}

TEST_F(MervoliteServerTest, OversizedRequestHeadersAreRefusedBeforeTheServices) {
  const int before = FEcho->Calls;
  // 40 * 1024 = 40960 bytes in one header, past the 16384-byte limit set in SetUp. The next
  // request does the same in the request line.
  const TRawResponse big = Get(kZi, {"X-Filler: " + QByteArray(40 * 1024, 'x')});
  EXPECT_GE(big.Status, 400);
  EXPECT_LT(big.Status, 500);
  const TRawResponse longLine = Get(kZi + "&pad=" + QByteArray(40 * 1024, 'y'));
  EXPECT_GE(longLine.Status, 400);
  EXPECT_LT(longLine.Status, 500);
  EXPECT_EQ(FEcho->Calls, before);
  EXPECT_EQ(Get(kZi).Status, 200);  // the server goes on
  EXPECT_TRUE(Log().filter(QStringLiteral("refused")).size() >= 1) << Log().join('\n').toStdString();
}

TEST_F(MervoliteServerTest, QueryIsDecodedAsUtf8AndEveryRequestIsLogged) {
  // %3C, %3E and %26 decode to <, > and &, and + decodes to a space. q therefore becomes "好
  // <b>&x", which TEchoService escapes.
  const TRawResponse r = Get("/index.php?a=zi&q=%E5%A5%BD+%3Cb%3E%26x");
  ASSERT_EQ(r.Status, 200);
  EXPECT_TRUE(QString::fromUtf8(r.Body).contains(QStringLiteral("q=好 &lt;b&gt;&amp;x")));
  Get("/nothing/here");
  // The log line is written when the answer has gone out.
  QThread::msleep(100);
  const QStringList log = Log();
  // The log keeps the target as sent, still percent-encoded. It comes after the client address and
  // method and is followed by the status, the body size and a duration ending in ms.
  const QStringList zi = log.filter(QStringLiteral(" 127.0.0.1 GET /index.php?a=zi&q=%E5%A5%BD+%3Cb%3E%26x 200 "));
  ASSERT_EQ(zi.size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(zi.first().contains(QStringLiteral(" %1 ").arg(r.Body.size())));
  EXPECT_TRUE(zi.first().endsWith(QStringLiteral("ms")));
  EXPECT_EQ(log.filter(QStringLiteral("GET /nothing/here 404 ")).size(), 1);
}

TEST_F(MervoliteServerTest, UnknownPathsGetAChinese404Page) {
  const TRawResponse r = Get("/nothing/here");
  EXPECT_EQ(r.Status, 404);
  EXPECT_TRUE(QString::fromUtf8(r.Body).contains(QStringLiteral("页面不存在")));
  EXPECT_EQ(r.Header("content-length").toLongLong(), r.Body.size());
  // The 404 page carries no etag, so it cannot be revalidated.
  EXPECT_FALSE(r.HasHeader("etag"));
  // The content service's own 404 stays a 404.
  EXPECT_EQ(Get("/index.php?a=zi&q=missing").Status, 404);
}

TEST_F(MervoliteServerTest, UsageReportIsStoredAndConfirmed) {
  const TRawResponse r = Get("/LoginLog.php?Type=0&LoginCount=41&ParentID=-8");
  ASSERT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "ok");
  // no-store, no etag and no compression: every report must reach the server and be answered
  // plainly.
  EXPECT_EQ(r.Header("cache-control"), "no-store");
  EXPECT_FALSE(r.HasHeader("etag"));
  EXPECT_FALSE(r.HasHeader("content-encoding"));

  TSqlConnection con(Root + "usage.db");
  TSqlQuery q(con);
  q.Open("PRAGMA journal_mode");
  // The usage database must be in write-ahead logging mode.
  EXPECT_EQ(q.FieldByName("journal_mode").AsString(), "wal");
  q.Open("SELECT time, client, type, login_count, parent_id FROM LoginLog");
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("client").AsString(), "127.0.0.1");
  EXPECT_EQ(q.FieldByName("type").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("login_count").AsInteger(), 41);
  EXPECT_EQ(q.FieldByName("parent_id").AsInteger(), -8);
  // time is stored as ISO 8601 text with milliseconds and must lie within a minute of the current
  // UTC time.
  const QDateTime time = QDateTime::fromString(q.FieldByName("time").AsString(), Qt::ISODateWithMs);
  ASSERT_TRUE(time.isValid());
  EXPECT_LT(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST_F(MervoliteServerTest, MalformedUsageReportsAreRefusedAndNotStored) {
  // Each of these must be refused with 400. The list covers missing fields, non-numeric,
  // fractional, empty and plus-prefixed values, a count of 99999999999 beyond the 32-bit limit of
  // 2147483647, and text shaped like SQL.
  const QByteArray bad[] = {
      "/LoginLog.php",
      "/LoginLog.php?Type=0&LoginCount=41",
      "/LoginLog.php?Type=0&LoginCount=abc&ParentID=8",
      "/LoginLog.php?Type=0&LoginCount=99999999999&ParentID=8",
      "/LoginLog.php?Type=0.5&LoginCount=1&ParentID=8",
      "/LoginLog.php?Type=&LoginCount=1&ParentID=8",
      "/LoginLog.php?Type=0&LoginCount=+1&ParentID=8",
      "/LoginLog.php?Type=0&LoginCount=1%27;DROP%20TABLE%20LoginLog;--&ParentID=8",
  };
  for (const QByteArray& target : bad) {
    const TRawResponse r = Get(target);
    EXPECT_EQ(r.Status, 400) << target.toStdString();
    // Upper-casing first catches both "ok" and "OK" in a refusal.
    EXPECT_FALSE(r.Body.toUpper().contains("OK")) << target.toStdString();
    EXPECT_EQ(r.Header("cache-control"), "no-store");
  }
  EXPECT_EQ(UsageRows(), 0);
  // One valid report afterwards yields exactly one row. This shows the table exists and that the
  // refused reports left nothing behind.
  EXPECT_EQ(Get("/LoginLog.php?Type=0&LoginCount=1&ParentID=8").Status, 200);
  EXPECT_EQ(UsageRows(), 1);
}

TEST_F(MervoliteServerTest, ReleaseFilesAreServedByteForByteAndNeverCompressed) {
  struct TCase {
    QByteArray Name;
    QByteArray Content;
  };
  const TCase cases[] = {
      {"Update.txt", "1.0.0.2\n"},
      {"mervolite", Program},
      {"mervolite.minisig", "untrusted comment: signature\nRWQ=\n"},
  };
  for (const TCase& c : cases) {
    // The update client offers gzip and deflate; a compressed body would count as incomplete.
    const TRawResponse r = Get("/UpdateFile/mervolite/" + c.Name, {"Accept-Encoding: deflate, gzip"});
    ASSERT_EQ(r.Status, 200) << c.Name.toStdString();
    EXPECT_FALSE(r.HasHeader("content-encoding"));
    EXPECT_EQ(r.Header("content-length").toLongLong(), c.Content.size());
    EXPECT_TRUE(r.Body == c.Content) << c.Name.toStdString();
    // Release files are sent with no-cache and an etag, so a client must revalidate and gets 304
    // while the file is unchanged.
    EXPECT_EQ(r.Header("cache-control"), "no-cache");
    ASSERT_FALSE(r.Header("etag").isEmpty());
    EXPECT_EQ(Get("/UpdateFile/mervolite/" + c.Name, {"If-None-Match: " + r.Header("etag")}).Status, 304);
  }
}

TEST_F(MervoliteServerTest, NothingOutsideTheFoldersIsServed) {
  // The targets cover plain and percent-encoded dot-dot in either case, encoded slashes and
  // backslashes, the symbolic link, and an absolute path with and without an encoded leading
  // slash. They also cover a NUL byte, the release folder itself and a ./ segment, plus, in Data,
  // a dot-dot, a hidden file and a directory.
  const QByteArray targets[] = {
      "/UpdateFile/mervolite/../../secret.txt",
      "/UpdateFile/mervolite/%2e%2e/%2e%2e/secret.txt",
      "/UpdateFile/mervolite/%2E%2E%2F%2E%2E%2Fsecret.txt",
      "/UpdateFile/mervolite/..%2f..%2fsecret.txt",
      "/UpdateFile/mervolite/link-out",
      "/UpdateFile/mervolite/" + QFile::encodeName(Root + "secret.txt"),
      "/UpdateFile/mervolite/%2F" + QFile::encodeName(Root + "secret.txt").mid(1),
      "/UpdateFile/mervolite/..%5C..%5Csecret.txt",
      "/UpdateFile/mervolite/Update.txt%00.png",
      "/UpdateFile/mervolite/",
      "/UpdateFile/mervolite/./Update.txt",
      "/Data/../secret.txt",
      "/Data/css/%2e%2e/%2e%2e/secret.txt",
      "/Data/.hidden",
      "/Data/css",
  };
  for (const QByteArray& target : targets) {
    const TRawResponse r = Get(target);
    EXPECT_GE(r.Status, 400) << target.toStdString();
    EXPECT_LT(r.Status, 500) << target.toStdString();
    // Bodies are searched as well as statuses, so a 4xx page that still carried the file's content
    // would fail.
    EXPECT_FALSE(r.Body.contains("SECRET")) << target.toStdString();
    EXPECT_FALSE(r.Body.contains("hidden")) << target.toStdString();
  }
  // What is inside is served.
  const TRawResponse css = Get("/Data/css/soft.css", {"Accept-Encoding: gzip"});
  ASSERT_EQ(css.Status, 200);
  // soft.css is served from Data as text/css and, unlike release files, is compressed when the
  // client asks.
  EXPECT_EQ(css.Header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(Gunzip(css.Body), ReadAll(Root + "Data/css/soft.css"));
}

// 8 threads send 25 requests each, 200 in all. Every third request (i = 0, 3, ..., 24, nine per
// thread) is a usage report and the rest are pages, so 8 * 9 = 72 rows are expected.
TEST_F(MervoliteServerTest, ConcurrentRequestsEachGetTheirOwnPage) {
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // t * 1000 + i is unique per request, so a page delivered to the wrong connection fails
        // the check on "q=" + q + "</p>".
        const QByteArray q = QByteArray::number(t * 1000 + i);
        const TRawResponse r = (i % 3 == 0) ? RawGet(Port, "/LoginLog.php?Type=0&LoginCount=" + q + "&ParentID=1")
                                            : RawGet(Port, "/index.php?a=ci&q=" + q, {"Accept-Encoding: gzip"});
        // Some pages come back gzipped and are inflated before the comparison.
        const QByteArray body = r.Header("content-encoding") == "gzip" ? Gunzip(r.Body) : r.Body;
        if (r.Status == 200 && (body == "ok" || body.contains("q=" + q + "</p>"))) ++good;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good, kThreads * kEach);
  EXPECT_EQ(UsageRows(), kThreads * ((kEach + 2) / 3));
}

TEST_F(MervoliteServerTest, ControlCharactersInATargetCannotForgeLogLines) {
  struct TCase {
    QByteArray Target;
    QString Logged;
  };
  // Each control byte, DEL and the backslash are written as \x with two lower-case hex digits. The
  // C1 character U+009B is escaped as its two UTF-8 bytes, \xc2 and \x9b.
  const TCase cases[] = {
      {"/esc\x1b[2J\x1b]0;title\x07", "/esc\\x1b[2J\\x1b]0;title\\x07"},
      {"/cr\rforged", "/cr\\x0dforged"},
      {"/tab\tx", "/tab\\x09x"},
      {"/back\\x41", "/back\\x5cx41"},  // a backslash too, so that no escape can be faked
      {"/c1\xc2\x9b" "31m\x7f", "/c1\\xc2\\x9b31m\\x7f"},
  };
  for (const TCase& c : cases)
    RawRequest(Port, "GET " + c.Target + " HTTP/1.1\r\nHost: " + RawHost(Port) + "\r\nConnection: close\r\n\r\n");
  QThread::msleep(100);  // the log line is written when the answer has gone out
  const QStringList log = Log();
  // Every character of every log line must fall outside the Unicode category Cc, whatever the
  // request held.
  for (const QString& line : log)
    for (const QChar ch : line)
      ASSERT_NE(ch.category(), QChar::Other_Control) << "control character in: " << line.toStdString();
  for (const TCase& c : cases)
    EXPECT_EQ(log.filter(QStringLiteral(" GET ") + c.Logged).size(), 1) << c.Logged.toStdString() << "\n"
                                                                         << log.join('\n').toStdString();
}

TEST_F(MervoliteServerTest, OnlyRequestsNamingThisServerAreAnswered) {
  const QByteArray port = QByteArray::number(Port);
  struct TCase {
    QByteArray Host;
    int Status;
  };
  const TCase cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LocalHost.:" + port, 200},
      {"evil.example:" + port, 421},  // a name rebound to 127.0.0.1
      {"127.0.0.1.evil.example:" + port, 421},
      {"127.0.0.1", 421},  // port 80: another server
      {"127.0.0.1:1" + port, 421},
      {"localhost:" + port + ":1", 421},
      {"[127.0.0.1]:" + port, 421},
      {"", 400},
  };
  int stored = 0;
  for (const TCase& c : cases) {
    const TRawResponse page = Get(kZi, {"Host: " + c.Host});
    EXPECT_EQ(page.Status, c.Status) << c.Host.toStdString();
    if (c.Status != 200) {
      // Refusals are sent with no-store and carry none of the page.
      EXPECT_EQ(page.Header("cache-control"), "no-store") << c.Host.toStdString();
      EXPECT_FALSE(page.Body.contains("a=zi")) << c.Host.toStdString();
    }
    // Usage reports follow the same host rule, so only the three answered hosts store a row.
    const TRawResponse report = Get("/LoginLog.php?Type=0&LoginCount=1&ParentID=1", {"Host: " + c.Host});
    EXPECT_EQ(report.Status, c.Status) << c.Host.toStdString();
    if (c.Status == 200) ++stored;
  }
  EXPECT_EQ(UsageRows(), stored);
  // A request without any Host header (HTTP/1.0) names no server either.
  EXPECT_EQ(RawRequest(Port, "GET " + kZi + " HTTP/1.0\r\n\r\n").Status, 400);
}

// A server behind a proxy answers its public name; the in-process one only its own address.
TEST_F(MervoliteServerTest, TheBaseAddressNamesTheServerAndTheEmbeddedOneAnswersOnlyItsAddress) {
  struct TCase {
    QString BaseUrl;
    bool AnswerLocalhost;
    QByteArray Host;  // "%p": the bound port
    int Status;
  };
  const TCase cases[] = {
      {"http://dict.example.org", true, "dict.example.org", 200},
      {"http://dict.example.org", true, "DICT.example.org:80", 200},
      {"http://dict.example.org", true, "dict.example.org:%p", 421},
      {"http://dict.example.org", true, "127.0.0.1:%p", 200},
      {"http://dict.example.org", true, "other.example.org", 421},
      {"https://dict.example.org:8443/", true, "dict.example.org:8443", 200},
      {"https://dict.example.org:8443/", true, "dict.example.org", 421},
      {"https://dict.example.org/", true, "dict.example.org", 200},
      {"", false, "127.0.0.1:%p", 200},
      {"", false, "localhost:%p", 421},
  };
  for (const TCase& c : cases) {
    TMervoliteServerConfig config;
    config.DatabasePath = Root + "Mervolite.db";
    config.BaseUrl = c.BaseUrl;
    config.AnswerLocalhost = c.AnswerLocalhost;
    config.ContentFactory = [](const QString&) { return std::make_unique<TEchoService>(); };
    TMervoliteServer server(std::move(config));
    server.Start();
    QByteArray host = c.Host;
    host.replace("%p", QByteArray::number(server.Port()));
    EXPECT_EQ(RawGet(server.Port(), kZi, {"Host: " + host}).Status, c.Status)
        << c.BaseUrl.toStdString() << " " << host.toStdString();
  }
}

// The limit is three reports per minute. The HEAD costs nothing, three GETs are stored, and the
// fourth, fifth and sixth get 429 with Retry-After 60, leaving three rows.
TEST_F(MervoliteServerTest, UsageReportsFromOneClientAreLimitedPerMinute) {
  TMervoliteServerConfig config;
  config.DatabasePath = Root + "Mervolite.db";
  config.UsageDbPath = Root + "limited.db";
  config.UsageReportsPerMinute = 3;
  TMervoliteServer server(std::move(config));
  server.Start();
  const QByteArray report = "/LoginLog.php?Type=0&LoginCount=5&ParentID=1";
  // A HEAD asks about the answer and takes nothing from the share.
  EXPECT_EQ(RawGet(server.Port(), report, {}, "HEAD").Status, 200);
  QList<int> statuses;
  for (int i = 0; i < 5; ++i) statuses << RawGet(server.Port(), report).Status;
  EXPECT_EQ(statuses, (QList<int>{200, 200, 200, 429, 429}));
  const TRawResponse refused = RawGet(server.Port(), report);
  EXPECT_EQ(refused.Header("retry-after"), "60");
  EXPECT_EQ(refused.Header("cache-control"), "no-store");
  server.Stop();
  TSqlConnection con(Root + "limited.db");
  TSqlQuery q(con);
  q.Open("SELECT count(*) AS n FROM LoginLog");
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 3);
}

// The limit's table on the service itself, with a clock of the test's own.
TEST(UsageLogService, EachClientGetsItsShareEveryMinuteFromATableOfBoundedSize) {
  QTemporaryDir dir;
  // 29,000,000 * 60000 is the start of a minute, and 59000 ms is 59 s into it. Advancing 1000 ms
  // therefore enters the next minute.
  qint64 now = 29'000'000LL * 60000 + 59000;  // one second before a minute ends
  TUsageLimit limit;
  limit.PerMinute = 2;
  limit.MaxClients = 3;
  limit.NowMs = [&now] { return now; };
  // Handle is called directly, with no server, and the clock is the lambda over now.
  TUsageLogService service(dir.filePath("usage.db"), limit);
  auto report = [&](const QString& AClient) {
    TServerRequest r;
    r.Path = TUsageLogService::Path();
    r.Query = {{"Type", "0"}, {"LoginCount", "1"}, {"ParentID", "1"}};
    r.ClientAddress = AClient;
    return service.Handle(r).Status;
  };
  struct TCase {
    qint64 AdvanceMs;
    QString Client;
    int Status;
  };
  const TCase cases[] = {
      {0, "192.0.2.1", 200},
      {0, "192.0.2.1", 200},
      {0, "192.0.2.1", 429},
      {0, "::ffff:192.0.2.1", 429},  // the same address, IPv4-mapped
      {0, "192.0.2.2", 200},         // another client has its own share
      {0, "2001:db8:1:2::1", 200},
      {0, "2001:db8:1:2:ab::9", 200},
      {0, "2001:db8:1:2:cd::7", 429},  // the same /64
      {0, "2001:db8:1:3::1", 429},     // three clients counted: the table is full
      {1000, "192.0.2.1", 200},        // the next minute
      {0, "2001:db8:1:3::1", 200},
      {0, "2001:db8:1:2::1", 200},
      {58000, "192.0.2.1", 200},
      {0, "192.0.2.1", 429},
  };
  int stored = 0;
  for (const TCase& c : cases) {
    now += c.AdvanceMs;
    EXPECT_EQ(report(c.Client), c.Status) << c.Client.toStdString() << " at " << now;
    // Only the 200 answers stored a row, so stored is the expected table size.
    if (c.Status == 200) ++stored;
  }
  TSqlConnection con(dir.filePath("usage.db"));
  TSqlQuery q(con);
  q.Open("SELECT count(*) AS n FROM LoginLog");
  EXPECT_EQ(q.FieldByName("n").AsInteger(), stored);
}

TEST(THttpServer, RefusesABusyPortAndANonNumericAddress) {
  // A bare server whose handler returns a default response.
  THttpServer first([](const TServerRequest&) { return TServerResponse{}; });
  first.Start({});
  THttpServer second([](const TServerRequest&) { return TServerResponse{}; });
  THttpServerOptions busy;
  busy.Port = first.Port();
  // Asking for a port that is already bound, or giving the address as a name instead of numbers,
  // throws EMervoliteError.
  EXPECT_THROW(second.Start(busy), EMervoliteError);
  THttpServerOptions named;
  named.Address = QStringLiteral("localhost");
  EXPECT_THROW(second.Start(named), EMervoliteError);
  first.Stop();
  // After Stop, the server reports that it is not running and its port reads 0.
  EXPECT_FALSE(first.IsRunning());
  EXPECT_EQ(first.Port(), 0);
}

}  // namespace

// The in-process server's setting: pages go out whole whatever the client accepts.
TEST(TMervoliteServerGzipOff, PagesAreNeverCompressed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteFile(dir.path() + "/Mervolite.db", "not read by the echo service");
  TMervoliteServerConfig config;
  config.DatabasePath = dir.path() + "/Mervolite.db";
  // With Gzip off, the answer never varies by Accept-Encoding. There is no Content-Encoding and no
  // Vary, every client gets the same body and tag, and that tag still revalidates.
  config.Gzip = false;
  config.ContentFactory = [](const QString&) { return std::make_unique<TEchoService>(); };
  TMervoliteServer server(std::move(config));
  server.Start();
  const TRawResponse plain = RawGet(server.Port(), kZi);
  ASSERT_EQ(plain.Status, 200);
  for (const QByteArray accept : {"gzip", "br, *", "x-gzip"}) {
    const TRawResponse r = RawGet(server.Port(), kZi, {"Accept-Encoding: " + accept});
    ASSERT_EQ(r.Status, 200) << accept.toStdString();
    EXPECT_FALSE(r.HasHeader("content-encoding")) << accept.toStdString();
    EXPECT_FALSE(r.HasHeader("vary")) << accept.toStdString();
    EXPECT_EQ(r.Body, plain.Body) << accept.toStdString();
    EXPECT_EQ(r.Header("etag"), plain.Header("etag"));
  }
  EXPECT_EQ(RawGet(server.Port(), kZi, {"Accept-Encoding: gzip", "If-None-Match: " + plain.Header("etag")}).Status, 304);
}
