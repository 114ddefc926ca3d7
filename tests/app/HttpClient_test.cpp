// THttpClient against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "HttpClient.h"
#include "LoopbackServer.h"

namespace {

// One request to a loopback server whose default handler answers with a small page. The server's
// headers are looked up by lowercase name, and the fixed headers arrive unchanged. Without
// SetDecompress(true) no Accept-Encoding is sent; compare the inflating client in the deflate
// test.
TEST(HttpClient, SendsTheFixedRequestHeadersOverHttp11) {
  TLoopbackServer server;
  THttpClient client;
  EXPECT_EQ(client.Get(server.Base() + "/a"), QByteArray("<html><body>page</body></html>"));
  ASSERT_EQ(server.Requests().size(), 1u);
  const TLoopbackRequest r = server.Requests().front();
  EXPECT_EQ(r.Headers.value("accept"),
            "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*");
  EXPECT_EQ(r.Headers.value("accept-language"), "zh-cn");
  EXPECT_EQ(r.Headers.value("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Headers.value("user-agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)");
  EXPECT_EQ(r.Version, "HTTP/1.1");
  EXPECT_FALSE(r.Headers.contains("accept-encoding"));  // no decompression asked for
}

// Each status gets its own handler and a fresh client, and the thrown EHttpError must carry that
// exact status.
TEST(HttpClient, ErrorStatusesAndUnreachableServersThrow) {
  TLoopbackServer server;
  for (int status : {400, 404, 500, 503}) {
    server.SetHandler([status](const TLoopbackRequest&) {
      TLoopbackResponse r;
      r.Status = status;
      return r;
    });
    THttpClient client;
    try {
      client.Get(server.Base() + "/x");
      ADD_FAILURE() << "no exception for status " << status;
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Status(), status);
    }
  }
  THttpClient client;
  // A port with no listener and a scheme the client cannot handle both fail as EHttpError; no
  // status is checked for them.
  EXPECT_THROW(client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort())), EHttpError);
  EXPECT_THROW(client.Get(QStringLiteral("notascheme://x/")), EHttpError);
}

// /from leads to /to in one hop. /broken leads to a 404. /loop points at itself, so it is never
// resolved.
TEST(HttpClient, FollowsRedirectsAndFailsWhenTheTargetFails) {
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest& ARequest) {
    TLoopbackResponse r;
    if (ARequest.Path == "/from") {
      r.Status = 302;
      r.Headers.emplace_back("Location", "/to");
    } else if (ARequest.Path == "/broken") {
      r.Status = 301;
      r.Headers.emplace_back("Location", "/missing");
    } else if (ARequest.Path == "/missing") {
      r.Status = 404;
    } else if (ARequest.Path == "/loop") {
      r.Status = 302;
      r.Headers.emplace_back("Location", "/loop");
    } else {
      r.Body = "final";
    }
    return r;
  });
  THttpClient client;
  EXPECT_EQ(client.Get(server.Base() + "/from"), QByteArray("final"));
  // EffectiveUrl reports where the redirect ended, not the URL that was asked for.
  EXPECT_EQ(client.EffectiveUrl(), server.Base() + "/to");
  // The redirect itself succeeds, but the 404 at /missing makes the whole Get fail.
  EXPECT_THROW(client.Get(server.Base() + "/broken"), EHttpError);
  EXPECT_THROW(client.Get(server.Base() + "/loop"), EHttpError);  // the redirect limit
}

// Requests are recorded in arrival order: index 1 is the first client's second request, and index
// 2 is the second client's only one.
TEST(HttpClient, KeepsCookiesPerClient) {
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest& ARequest) {
    TLoopbackResponse r;
    if (ARequest.Path == "/set") r.Headers.emplace_back("Set-Cookie", "sid=abc; Path=/");
    return r;
  });
  THttpClient first;
  THttpClient second;
  first.Get(server.Base() + "/set");
  first.Get(server.Base() + "/next");
  second.Get(server.Base() + "/next");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // The Set-Cookie from /set is sent back only as the name=value pair, without the Path attribute.
  EXPECT_EQ(requests[1].Headers.value("cookie"), "sid=abc");
  EXPECT_FALSE(requests[2].Headers.contains("cookie"));
}

TEST(HttpClient, InflatesCompressedBodiesWhenAsked) {
  const QByteArray text = QByteArray("墨言通 update list\n").repeated(200);
  // qCompress gives a 4-byte length and then a zlib stream: the deflate coding.
  const QByteArray deflated = qCompress(text).mid(4);
  TLoopbackServer server;
  server.SetHandler([deflated](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = deflated;
    r.ContentType = "text/plain";
    r.Headers.emplace_back("Content-Encoding", "deflate");
    return r;
  });
  // This client did not ask for decompression, so the Content-Encoding header is ignored and the
  // zlib bytes come back as they were sent.
  THttpClient plain;
  EXPECT_EQ(plain.Get(server.Base() + "/u"), deflated);  // handed over as sent
  THttpClient inflating;
  inflating.SetDecompress(true);
  EXPECT_EQ(inflating.Get(server.Base() + "/u"), text);
  // The last recorded request is the inflating client's, which offers both codings.
  const QString offered = server.Requests().back().Headers.value("accept-encoding");
  EXPECT_TRUE(offered.contains("gzip"));
  EXPECT_TRUE(offered.contains("deflate"));
}

// The body is 200000 bytes with a known length, so the final progress call should report 200000
// done of 200000 total. Done must never go backwards between calls.
TEST(HttpClient, ReportsProgressUpToTheWholeBody) {
  const QByteArray body(200000, 'x');
  TLoopbackServer server;
  server.SetHandler([body](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = body;
    r.ContentType = "application/octet-stream";
    return r;
  });
  THttpClient client;
  qint64 lastDone = -1;
  qint64 lastTotal = -1;
  bool monotonic = true;
  client.SetProgressHandler([&](qint64 ADone, qint64 ATotal) {
    if (ADone < lastDone) monotonic = false;
    lastDone = ADone;
    lastTotal = ATotal;
  });
  EXPECT_EQ(client.Get(server.Base() + "/big").size(), body.size());
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(lastDone, body.size());
  EXPECT_EQ(lastTotal, body.size());
}

// At 150 ms per byte, 200 bytes take 30 s. A second thread calls Abort after 300 ms, so the Get
// must fail long before the body ends.
TEST(HttpClient, AbortFromAnotherThreadEndsAStalledTransfer) {
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = QByteArray(200, 'x');
    r.StallMs = 150;  // 30 s for the whole body
    return r;
  });
  THttpClient client;
  std::thread stopper([&client] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.Abort();
  });
  QElapsedTimer timer;
  timer.start();
  EXPECT_THROW(client.Get(server.Base() + "/slow"), EHttpError);
  stopper.join();
  EXPECT_LT(timer.elapsed(), 15000);  // far less than the whole body takes
  EXPECT_TRUE(client.Aborted());
  // Aborted stays aborted until cleared.
  EXPECT_THROW(client.Get(server.Base() + "/slow"), EHttpError);
  // An empty handler brings back the server's default page.
  server.SetHandler({});
  client.ClearAbort();
  EXPECT_EQ(client.Get(server.Base() + "/fast"), QByteArray("<html><body>page</body></html>"));
}


// Every request is bounded in time and in memory, and nothing a callback throws escapes
// through libcurl.
TEST(HttpClient, NewClientsHaveADeadlineAndABodyCap) {
  // The defaults are 30000 ms and 64 MiB, that is 67108864 bytes.
  THttpClient client;
  EXPECT_EQ(client.Deadline(), 30000);
  EXPECT_EQ(client.MaxBodySize(), qint64(64) << 20);
}

// 1000 bytes at 200 ms each would take 200 s. Each byte comes in under the 1 s read timeout, so
// only the 1500 ms deadline can end the transfer. The lower bound of 1400 ms shows it did not end
// earlier for another reason.
TEST(HttpClient, ADrippingServerEndsAtTheDeadline) {
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = QByteArray(1000, 'x');
    r.StallMs = 200;  // faster than the read timeout's one byte a second
    return r;
  });
  THttpClient client;
  client.SetDeadline(1500);
  QElapsedTimer timer;
  timer.start();
  EXPECT_THROW(client.Get(server.Base() + "/drip"), EHttpError);
  EXPECT_GE(timer.elapsed(), 1400);
  EXPECT_LT(timer.elapsed(), 5000);
}

// The plain body is 4 MiB (4194304 bytes). The cap applies to the size after inflating: a 1 MiB
// cap rejects both forms, and an 8 MiB cap accepts both.
TEST(HttpClient, BodiesPastTheCapFailAlsoWhenInflated) {
  const QByteArray plain(4 << 20, 'z');
  // qCompress gives a zlib stream behind a 4-byte length: a "deflate" body once that is cut.
  const QByteArray deflated = qCompress(plain, 9).mid(4);
  // The compressed body stays far below 1 MiB, so a failure of /zip under that cap can only come
  // from its inflated size.
  ASSERT_LT(deflated.size(), 64 * 1024);
  TLoopbackServer server;
  server.SetHandler([&](const TLoopbackRequest& ARequest) {
    TLoopbackResponse r;
    if (ARequest.Path == "/zip") {
      r.Body = deflated;
      r.Headers.emplace_back("Content-Encoding", "deflate");
    } else {
      r.Body = plain;
    }
    return r;
  });
  struct TCase {
    const char* Path;
    bool Decompress;
    qint64 Cap;
    bool Fails;
  };
  const TCase cases[] = {
      {"/plain", false, 1 << 20, true},
      {"/zip", true, 1 << 20, true},
      {"/plain", false, 8 << 20, false},
      {"/zip", true, 8 << 20, false},
  };
  for (const TCase& c : cases) {
    THttpClient client;
    client.SetDecompress(c.Decompress);
    client.SetMaxBodySize(c.Cap);
    if (c.Fails) {
      EXPECT_THROW(client.Get(server.Base() + c.Path), EHttpError) << c.Path << " " << c.Cap;
    } else {
      EXPECT_EQ(client.Get(server.Base() + c.Path), plain) << c.Path << " " << c.Cap;
    }
  }
}

// The handler throws on the first call with bytes done. Kind 0 throws EMervoliteError, whose
// message is carried into the EHttpError. Kind 1 throws an int, which must still surface as
// EHttpError; its message is not checked.
TEST(HttpClient, AnExceptionFromTheProgressHandlerBecomesAnHttpError) {
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = QByteArray(1 << 20, 'x');
    return r;
  });
  for (int kind = 0; kind < 2; ++kind) {
    THttpClient client;
    client.SetProgressHandler([kind](qint64 ADone, qint64) {
      if (ADone <= 0) return;
      if (kind == 0) throw EMervoliteError(QStringLiteral("stop here"));
      throw 42;
    });
    try {
      client.Get(server.Base() + "/big");
      ADD_FAILURE() << "no failure";
    } catch (const EHttpError& e) {
      if (kind == 0) {
        EXPECT_EQ(e.Message(), QStringLiteral("stop here"));
      }
    }
    // The client stays usable.
    client.SetProgressHandler({});
    EXPECT_EQ(client.Get(server.Base() + "/big").size(), 1 << 20);
  }
}

}  // namespace

namespace {

// The body is 2000 bytes. A cap of 0 means no limit, and a cap equal to the body size passes. A
// cap of 1999 fails, whether the length is announced or chunked.
TEST(HttpClient, MaxBodySizeFailsLongerAnswersAndContentLengthIsWhatWasAnnounced) {
  TLoopbackServer server;
  const QByteArray body(2000, 'x');
  server.SetHandler([&](const TLoopbackRequest& ARequest) {
    TLoopbackResponse r;
    r.Body = body;
    // A chunked answer has no Content-Length header, so ContentLength reports -1 even when the
    // download succeeds.
    r.Chunked = ARequest.Path == "/chunked";
    return r;
  });
  struct Case {
    const char* path;
    qint64 cap;
    bool fails;
    qint64 announced;
  };
  const Case cases[] = {
      {"/sized", 0, false, 2000},    {"/sized", 2000, false, 2000}, {"/sized", 1999, true, -1},
      {"/chunked", 0, false, -1},    {"/chunked", 1999, true, -1},  {"/chunked", 2000, false, -1},
  };
  for (const Case& c : cases) {
    THttpClient client;
    client.SetMaxBodySize(c.cap);
    try {
      EXPECT_EQ(client.Get(server.Base() + c.path), body) << c.path << " " << c.cap;
      EXPECT_FALSE(c.fails) << c.path << " " << c.cap;
      // For the sized answers ContentLength is the announced 2000. It is checked only when the Get
      // succeeded.
      EXPECT_EQ(client.ContentLength(), c.announced) << c.path << " " << c.cap;
    } catch (const EHttpError&) {
      EXPECT_TRUE(c.fails) << c.path << " " << c.cap;
    }
  }
}

}  // namespace
