// Stroke order on character pages in a real offscreen WebEngine page: the local page and the
// content server's page both carry the animation and its data, load hanzi-writer from the
// application's own files (or the server's), and make no request that leaves the machine.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include "ContentServiceFactory.h"
#include "MervoliteServer.h"
#include "PagesTestSupport.h"
#include "StrokeOrder.h"
#include "SystemCtrl.h"
#include "UZiFrame.h"

namespace {

// Records every request the engine makes and blocks any that would leave the machine.
class TRequestRecorder : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& AInfo) override {
    const QUrl url = AInfo.requestUrl();
    const bool local = url.scheme() == u"mvpage" || url.scheme() == u"file" || url.scheme() == u"data" ||
                       url.scheme() == u"about" || url.host() == u"127.0.0.1";
    QMutexLocker lock(&FLock);
    FUrls << url.toString();
    if (!local) {
      FOutside << url.toString();
      AInfo.block(true);
    }
  }
  QStringList Urls() const {
    QMutexLocker lock(&FLock);
    return FUrls;
  }
  QStringList Outside() const {
    QMutexLocker lock(&FLock);
    return FOutside;
  }

 private:
  mutable QMutex FLock;
  QStringList FUrls;
  QStringList FOutside;
};

// The stroke data of AChar in the built dictionary as stored (deflated; empty when it has none).
QByteArray BuiltStrokeData(const QString& AChar) {
  const QByteArray path = (qEnvironmentVariable("MERVOLITE_APPDIR") + QStringLiteral("/Mervolite.db")).toUtf8();
  sqlite3* db = nullptr;
  QByteArray data;
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT data FROM ziStrokes WHERE title = ?", -1, &stmt, nullptr) == SQLITE_OK) {
      const QByteArray ch = AChar.toUtf8();
      sqlite3_bind_text(stmt, 1, ch.constData(), ch.size(), SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW)
        data = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return data;
}

// Polls AScript in the page until it gives AExpected or ATimeoutMs passes; returns the last value.
QString WaitForJs(QWebEngineView& AView, const QString& AScript, const QString& AExpected, int ATimeoutMs = 15000) {
  const QDeadlineTimer deadline(ATimeoutMs);
  QString value;
  do {
    value = EvalJs(AView, AScript).toString();
    if (value == AExpected) break;
    Pump(50);
  } while (!deadline.hasExpired());
  return value;
}

class StrokeOrderPages : public TPagesTest {
 protected:
  StrokeOrderPages() {
    const QString appDir = GetAppDir();
    CopyDataFolder(qEnvironmentVariable("MERVOLITE_SOURCE_DIR") + QStringLiteral("/assets/Data"), appDir);
    QDir().mkpath(appDir + QStringLiteral("Data/js"));
    QFile::copy(qEnvironmentVariable("MERVOLITE_APPDIR") + QStringLiteral("/Data/js/hanzi-writer.min.js"),
                appDir + QStringLiteral("Data/js/hanzi-writer.min.js"));
    // 好 as the built dictionary has it; 长 keeps no data.
    const QByteArray hao = BuiltStrokeData(QStringLiteral("好"));
    EXPECT_FALSE(qUncompress(hao).isEmpty()) << "the built dictionary has no stroke data for 好";
    Sql(QStringLiteral("INSERT INTO ziStrokes (title, data) VALUES ('好', X'%1')").arg(QString::fromLatin1(hao.toHex())));
    FBrowser.resize(700, 500);
    FBrowser.page()->profile()->setUrlRequestInterceptor(&FRecorder);
  }
  ~StrokeOrderPages() override { FBrowser.page()->profile()->setUrlRequestInterceptor(nullptr); }

  // The animation has drawn: its data loaded (6 strokes), the block shows, the writer made
  // its SVG with one path per stroke at least.
  void ExpectAnimationLoaded() {
    EXPECT_EQ(WaitForJs(FBrowser, QStringLiteral("document.getElementById('mv_strokes').getAttribute('data-loaded')"),
                        QStringLiteral("6")),
              QStringLiteral("6"));
    EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("getComputedStyle(document.getElementById('mv_strokes')).display"))
                  .toString(),
              QStringLiteral("block"));
    EXPECT_GE(EvalJs(FBrowser, QStringLiteral("document.querySelectorAll('#mv_strokes svg path').length")).toInt(), 6);
    // Step by step: the counter follows the strokes drawn.
    EvalJs(FBrowser, QStringLiteral("document.querySelector('#mv_strokes [data-act=step]').click(); "
                                    "document.querySelector('#mv_strokes [data-act=step]').click(); true"));
    EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.mv_strokes_count').textContent")).toString(),
              QStringLiteral("2/6"));
    EXPECT_TRUE(FRecorder.Outside().isEmpty()) << FRecorder.Outside().join(u'\n').toStdString();
  }

  TRequestRecorder FRecorder;
};

TEST_F(StrokeOrderPages, LocalCharacterPageAnimatesFromLocalFilesOnly) {
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  EXPECT_TRUE(Page().contains(QStringLiteral("id=\"mv_strokes\"")));
  ExpectAnimationLoaded();
  for (const QString& url : FRecorder.Urls())
    EXPECT_TRUE(url.startsWith(u"mvpage:") || url.startsWith(u"file:")) << url.toStdString();
}

TEST_F(StrokeOrderPages, ServerCharacterPageAnimatesWithTheServersOwnScript) {
  TMervoliteServerConfig config;
  config.DatabasePath = FDbPath;
  config.DataDir = GetAppDir() + QStringLiteral("Data");
  config.ContentFactory = [&](const QString& ABase) { return MakeContentService(config.DatabasePath, ABase); };
  TMervoliteServer server(config);
  server.Start();
  FBrowser.Navigate(server.BaseUrl() + QStringLiteral("/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD"));
  ExpectAnimationLoaded();
  EXPECT_TRUE(FRecorder.Urls().contains(server.BaseUrl() + QStringLiteral("/Data/js/hanzi-writer.min.js")))
      << FRecorder.Urls().join(u'\n').toStdString();
}

TEST_F(StrokeOrderPages, CharacterWithoutDataShowsNothingExtra) {
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("长"));
  EXPECT_FALSE(Page().contains(QStringLiteral("mv_strokes")));
  EXPECT_FALSE(Page().contains(QStringLiteral("hanzi-writer")));
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelectorAll('svg').length")).toInt(), 0);
}

TEST_F(StrokeOrderPages, MissingLibraryLeavesTheBlockHidden) {
  QFile::remove(GetAppDir() + QStringLiteral("Data/js/hanzi-writer.min.js"));
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  Pump(300);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("getComputedStyle(document.getElementById('mv_strokes')).display"))
                .toString(),
            QStringLiteral("none"));
  // The explanation is there all the same.
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("document.querySelector('.box_title h2').textContent")).toString(),
            QStringLiteral("好"));
}

// What the readers make of a stored value: the deflated JSON of a built dictionary, the plain
// text of an older one; nothing for no row or bytes that do not inflate.
TEST(StrokeJson, InflatesStoredDataAndPassesOldText) {
  const QString json = QStringLiteral(R"({"strokes":["M 1 2"],"medians":[[[1,2]]]})");
  EXPECT_EQ(StrokeJson(QVariant(qCompress(json.toUtf8()))), json);
  EXPECT_EQ(StrokeJson(QVariant(json)), json);
  EXPECT_TRUE(StrokeJson(QVariant()).isEmpty());
  EXPECT_TRUE(StrokeJson(QVariant(QByteArray::fromHex("00000010") + QByteArray("not zlib"))).isEmpty());
}

}  // namespace
