// The page cache: on its own (the bound, least recently used out first) and inside a real
// server on 127.0.0.1 (hits are the composed answer byte for byte without composing again;
// what must not be kept is not).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "MervoliteServer.h"
#include "PageCache.h"
#include "RawHttp.h"
#include "TestAppDir.h"

namespace {

// Answers /index.php with a page naming a and q, counting what it composes. The welcome page
// changes with the day (not cacheable), q=missing is a 404, a=big a page of about 1 MB.
class TCountingService : public IServerService {
 public:
  bool Accepts(const TServerRequest& ARequest) const override { return ARequest.Path == QLatin1String("/index.php"); }
  TServerResponse Handle(const TServerRequest& ARequest) override {
    ++Calls;
    TServerResponse r;
    const QString action = ARequest.Param("a");
    if (ARequest.Param("q") == QLatin1String("missing")) {
      r.Status = 404;
      r.Cacheable = false;
    }
    if (action == QLatin1String("welcome")) r.Cacheable = false;
    const int repeat = action == QLatin1String("big") ? 50000 : 100;
    r.Body = QStringLiteral("<html><body><p>a=%1 q=%2</p>%3</body></html>")
                 .arg(action.toHtmlEscaped(), ARequest.Param("q").toHtmlEscaped(),
                      QStringLiteral("<p>墨言通 页面</p>").repeated(repeat))
                 .toUtf8();
    return r;
  }
  std::atomic<int> Calls{0};
};

TServerResponse Page(const QByteArray& ABody) {
  TServerResponse r;
  r.Body = ABody;
  return r;
}

TEST(TPageCache, KeepsWithinItsBoundDroppingTheLeastRecentlyUsedFirst) {
  const QByteArray body(1000, 'x');
  const qint64 entry = TPageCache::SizeOf("k0", Page(body));
  TPageCache cache(3 * entry);  // room for three pages of this size
  for (const QByteArray key : {"k0", "k1", "k2"}) cache.Insert(key, Page(body));
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.Bytes(), 3 * entry);

  ASSERT_TRUE(cache.Find("k0"));  // k0 is now the most recent, k1 the least
  cache.Insert("k3", Page(body));
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_TRUE(cache.Find("k0"));
  EXPECT_FALSE(cache.Find("k1"));
  EXPECT_TRUE(cache.Find("k2"));
  EXPECT_EQ(cache.Find("k3")->Body, body);

  // A replaced entry counts once, at its new size.
  cache.Insert("k3", Page("small"));
  EXPECT_EQ(cache.Find("k3")->Body, "small");
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.Bytes(), 2 * entry + TPageCache::SizeOf("k3", Page("small")));

  // Larger than the whole bound: not kept, and nothing else is pushed out for it.
  cache.Insert("huge", Page(QByteArray(3 * entry, 'y')));
  EXPECT_FALSE(cache.Find("huge"));
  EXPECT_EQ(cache.Count(), 3);

  // A bound of nothing keeps nothing.
  TPageCache none(0);
  none.Insert("k", Page("x"));
  EXPECT_EQ(none.Count(), 0);
  EXPECT_FALSE(none.Find("k"));
}

class PageCacheServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Root = FDir.path() + u'/';
    WriteFile(Root + "Mervolite.db", "not read by the counting service");
    QDir(Root).mkpath("Data/css");
    WriteFile(Root + "Data/css/soft.css", QByteArray("body { color: #333; }\n").repeated(40));
    QDir(Root).mkpath("releases");
    WriteFile(Root + "releases/Update.txt", "1.0.0.2\n");
  }

  void Start(qint64 ACacheBytes) {
    TMervoliteServerConfig config;
    config.DatabasePath = Root + "Mervolite.db";
    config.DataDir = Root + "Data";
    config.ReleasesDir = Root + "releases";
    config.UsageDbPath = Root + "usage.db";
    config.CacheBytes = ACacheBytes;
    config.ContentFactory = [this](const QString&) {
      auto service = std::make_unique<TCountingService>();
      Content = service.get();
      return service;
    };
    Server = std::make_unique<TMervoliteServer>(std::move(config));
    Server->Start();
  }

  TRawResponse Get(const QByteArray& ATarget, const QList<QByteArray>& AHeaders = {},
                   const QByteArray& AMethod = "GET") {
    return RawGet(Server->Port(), ATarget, AHeaders, AMethod);
  }

  QTemporaryDir FDir;
  QString Root;
  TCountingService* Content = nullptr;
  std::unique_ptr<TMervoliteServer> Server;
};

// Every header but Date, which libmicrohttpd writes at sending.
QList<QPair<QByteArray, QByteArray>> HeadersBesideDate(const TRawResponse& AResponse) {
  QList<QPair<QByteArray, QByteArray>> headers = AResponse.Headers;
  headers.removeIf([](const auto& AHeader) { return AHeader.first == "date"; });
  return headers;
}

TEST_F(PageCacheServerTest, HitsSendTheComposedAnswerByteForByteWithoutComposingAgain) {
  Start(8 << 20);
  const QByteArray targets[] = {
      "/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD",
      "/index.php?m=content&c=soft&a=list_ci&zimu=A",
      "/index.php?m=content&c=soft&a=ci&q=a%26b%3Dc",  // a value holding & and =
      "/index.php?m=content&c=soft&a=ci&q=a&b=c",     // ... and the parameters it might pass for
  };
  for (const QByteArray& target : targets)
    for (const QList<QByteArray>& headers : {QList<QByteArray>{}, QList<QByteArray>{"Accept-Encoding: gzip"}}) {
      const std::string what = target.toStdString() + (headers.isEmpty() ? "" : " gzip");
      const int before = Content->Calls;
      const TRawResponse first = Get(target, headers);
      ASSERT_EQ(first.Status, 200) << what;
      EXPECT_EQ(Content->Calls, before + 1) << what;
      const TRawResponse again = Get(target, headers);
      EXPECT_EQ(Content->Calls, before + 1) << what;  // not composed again
      EXPECT_EQ(again.Status, 200);
      EXPECT_TRUE(again.Body == first.Body) << what;
      EXPECT_EQ(HeadersBesideDate(again), HeadersBesideDate(first)) << what;
      EXPECT_EQ(first.Header("content-encoding"), headers.isEmpty() ? "" : "gzip") << what;

      // A hit still revalidates to 304, and HEAD gets its headers.
      const TRawResponse revalidated = Get(target, headers + QList<QByteArray>{"If-None-Match: " + first.Header("etag")});
      EXPECT_EQ(revalidated.Status, 304) << what;
      EXPECT_TRUE(revalidated.Body.isEmpty());
      EXPECT_FALSE(revalidated.HasHeader("content-encoding")) << what;
      const TRawResponse head = Get(target, headers, "HEAD");
      EXPECT_EQ(head.Status, 200);
      EXPECT_EQ(head.Header("content-length"), first.Header("content-length")) << what;
      EXPECT_EQ(head.Header("etag"), first.Header("etag")) << what;
      EXPECT_EQ(Content->Calls, before + 1) << what;
    }
  // Each target in each representation is its own page.
  EXPECT_EQ(Server->CachedPages(), 2 * int(std::size(targets)));
  EXPECT_NE(Get(targets[2]).Body, Get(targets[3]).Body);
}

TEST_F(PageCacheServerTest, HoldsNoMoreThanItsBoundAndRecomposesWhatItDropped) {
  constexpr qint64 kBound = 24 * 1024;  // a few of the ~2.5 KB pages
  Start(kBound);
  const auto target = [](int AIndex) { return "/index.php?a=ci&q=" + QByteArray::number(AIndex); };
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(Get(target(i)).Status, 200);
    EXPECT_LE(Server->CachedBytes(), kBound);
  }
  EXPECT_GT(Server->CachedPages(), 2);
  EXPECT_LT(Server->CachedPages(), 40);
  int calls = Content->Calls;
  Get(target(39));  // the latest is kept
  EXPECT_EQ(Content->Calls, calls);
  Get(target(0));  // the first went long ago
  EXPECT_EQ(Content->Calls, calls + 1);

  // A page larger than the whole cache is composed every time and pushes nothing out.
  const int pages = Server->CachedPages();
  calls = Content->Calls;
  EXPECT_EQ(Get("/index.php?a=big").Status, 200);
  EXPECT_EQ(Get("/index.php?a=big").Status, 200);
  EXPECT_EQ(Content->Calls, calls + 2);
  EXPECT_EQ(Server->CachedPages(), pages);
}

TEST_F(PageCacheServerTest, UncacheableAnswersAreNeverKept) {
  Start(8 << 20);
  struct TCase {
    QByteArray Target;
    int Status;
    bool Composed;  // by the content service
  };
  const TCase cases[] = {
      {"/index.php?m=content&c=soft&a=welcome", 200, true},  // the page of the day
      {"/index.php?a=zi&q=missing", 404, true},
      {"/LoginLog.php?Type=x", 400, false},
      {"/UpdateFile/mervolite/Update.txt", 200, false},
      {"/Data/css/soft.css", 200, false},
      {"/nothing/here", 404, false},
      {"/index.php/../index.php?a=zi&q=1", 400, false},
  };
  for (const TCase& c : cases)
    for (int round = 0; round < 2; ++round) {
      const int before = Content->Calls;
      EXPECT_EQ(Get(c.Target).Status, c.Status) << c.Target.toStdString();
      EXPECT_EQ(Content->Calls, before + (c.Composed ? 1 : 0)) << c.Target.toStdString();
    }
  EXPECT_EQ(Get("/LoginLog.php?Type=0&LoginCount=1&ParentID=8").Body, "ok");
  EXPECT_EQ(Server->CachedPages(), 0);
  EXPECT_EQ(Server->CachedBytes(), 0);
  // A changed release file is seen at once.
  WriteFile(Root + "releases/Update.txt", "1.0.0.3\n");
  EXPECT_EQ(Get("/UpdateFile/mervolite/Update.txt").Body, "1.0.0.3\n");
}

TEST_F(PageCacheServerTest, WithoutACacheEveryRequestIsComposed) {
  Start(0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/index.php?a=zi&q=1").Status, 200);
  EXPECT_EQ(Content->Calls, 3);
  EXPECT_EQ(Server->CachedPages(), 0);
}

TEST_F(PageCacheServerTest, ConcurrentRequestsGetTheirOwnPagesWhileEntriesComeAndGo) {
  Start(16 * 1024);  // small enough that pages are dropped all the time
  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const QByteArray q = QByteArray::number((t + i) % 12);
        const bool gzip = i % 2 == 0;
        const TRawResponse r = RawGet(Server->Port(), "/index.php?a=ci&q=" + q,
                                      gzip ? QList<QByteArray>{"Accept-Encoding: gzip"} : QList<QByteArray>{});
        const QByteArray body = r.Header("content-encoding") == "gzip" ? Gunzip(r.Body) : r.Body;
        if (r.Status == 200 && body.contains("q=" + q + "</p>") &&
            (r.Header("content-encoding") == "gzip") == gzip)
          ++good;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good, kThreads * kEach);
  EXPECT_LE(Server->CachedBytes(), 16 * 1024);
  EXPECT_LT(Content->Calls, kThreads * kEach);
}

}  // namespace
