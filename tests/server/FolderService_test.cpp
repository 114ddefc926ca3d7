// Release files over real HTTP on 127.0.0.1: byte ranges (so a broken download resumes), 416,
// the bound on downloads at once (503 with Retry-After), and that a download waiting on a slow
// or idle reader costs the server no copy of the file in memory.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "MervoliteServer.h"
#include "RawHttp.h"
#include "TestAppDir.h"

namespace {

constexpr qint64 kBigSize = 8 << 20;  // more than an unread loopback connection buffers

// Block i of the big file: its index, then a pattern, so a shifted byte shows.
QByteArray BigBlock(int AIndex) {
  QByteArray block(64 * 1024, Qt::Uninitialized);
  for (qsizetype i = 0; i < block.size(); ++i) block[i] = static_cast<char>((AIndex * 7 + i * 13) & 0xFF);
  block.replace(0, 4, QByteArray::number(AIndex, 16).rightJustified(4, '0'));
  return block;
}

// A download on a connection of its own, read as slowly as the test likes.
class TDownload {
 public:
  TDownload(int APort, const QByteArray& ATarget) {
    FFd = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{10, 0};
    setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(APort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    const QByteArray request = "GET " + ATarget + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(APort) +
                               "\r\nConnection: close\r\n\r\n";
    if (send(FFd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) != request.size()) return;
    // The status line and headers: the server has answered and is sending.
    while (!FData.contains("\r\n\r\n")) {
      char buffer[4096];
      const ssize_t n = recv(FFd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      FData.append(buffer, n);
    }
  }
  ~TDownload() { Close(); }
  void Close() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }
  int Status() const { return FData.startsWith("HTTP/1.1 ") ? FData.mid(9, 3).toInt() : 0; }
  // Reads to the end in chunks of `AChunk` bytes, resting `AMs` after each MiB.
  QByteArray Body(int AChunk, int AMs) {
    QByteArray data = FData;
    std::vector<char> buffer(static_cast<size_t>(AChunk));
    qint64 sinceRest = 0;
    for (;;) {
      const ssize_t n = recv(FFd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      data.append(buffer.data(), n);
      sinceRest += n;
      if (AMs > 0 && sinceRest >= (1 << 20)) {
        QThread::msleep(static_cast<unsigned long>(AMs));
        sinceRest = 0;
      }
    }
    return data.mid(data.indexOf("\r\n\r\n") + 4);
  }

 private:
  int FFd = -1;
  QByteArray FData;
};

qint64 ResidentBytes() {
  const QByteArray status = ReadAll(QStringLiteral("/proc/self/status"));
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}

class FolderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Root = FDir.path() + u'/';
    WriteFile(Root + "Mervolite.db", "no content service here");
    QDir(Root).mkpath("releases");
    WriteFile(Root + "releases/Update.txt", "1.0.0.2\n");
    Program.resize(300 * 1024);
    for (char& c : Program) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    WriteFile(Root + "releases/mervolite", Program);
    QDir(Root).mkpath("Data/css");
    QDir(Root).mkpath("Data/images");
    WriteFile(Root + "Data/css/soft.css", QByteArray("body { color: #333; }\n").repeated(40));
    WriteFile(Root + "Data/images/logo.png", Program.left(5000));
    // Written block by block: the test itself holds no copy.
    QFile big(Root + "releases/big");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < kBigSize / (64 * 1024); ++i) {
      const QByteArray block = BigBlock(i);
      hash.addData(block);
      ASSERT_EQ(big.write(block), block.size());
    }
    big.close();
    BigHash = hash.result();
  }

  void Start(int AMaxDownloads) {
    TMervoliteServerConfig config;
    config.DatabasePath = Root + "Mervolite.db";
    config.DataDir = Root + "Data";
    config.ReleasesDir = Root + "releases";
    config.MaxDownloads = AMaxDownloads;
    Server = std::make_unique<TMervoliteServer>(std::move(config));
    Server->Start();
    Port = Server->Port();
  }

  QTemporaryDir FDir;
  QString Root;
  QByteArray Program;
  QByteArray BigHash;
  std::unique_ptr<TMervoliteServer> Server;
  int Port = 0;
};

TEST_F(FolderServiceTest, ByteRangesAreAnsweredAndBadOnesRefusedWith416) {
  Start(64);
  const qint64 size = Program.size();
  const QByteArray n = QByteArray::number(size);
  struct TCase {
    QByteArray Range;
    int Status;
    qint64 First = 0;  // of a 206
    qint64 Last = 0;
  };
  const TCase cases[] = {
      {"bytes=0-99", 206, 0, 99},
      {"bytes=5-5", 206, 5, 5},
      {"bytes=1000-", 206, 1000, size - 1},
      {"bytes=-500", 206, size - 500, size - 1},
      {"bytes=-" + QByteArray::number(size + 10), 206, 0, size - 1},  // more than all of it
      {"bytes=100-99999999999999999999999", 206, 100, size - 1},      // past the end, past 64 bits
      {"Bytes = 7-8", 206, 7, 8},
      {"bytes=" + n + "-", 416},
      {"bytes=" + n + "-" + QByteArray::number(size + 5), 416},
      {"bytes=99999999999999999999999-", 416},
      {"bytes=9-3", 416},
      {"bytes=-0", 416},
      {"bytes=abc", 416},
      {"bytes=1-x", 416},
      {"bytes=", 416},
      {"bytes=--5", 416},
      {"items=0-5", 200},           // a unit not understood: the whole file
      {"bytes=0-1,5-6", 200},       // several ranges: the whole file
  };
  for (const TCase& c : cases) {
    const std::string what = c.Range.toStdString();
    const TRawResponse r = RawGet(Port, "/UpdateFile/mervolite/mervolite", {"Range: " + c.Range});
    ASSERT_EQ(r.Status, c.Status) << what;
    EXPECT_EQ(r.Header("content-length").toLongLong(), r.Body.size()) << what;
    if (c.Status == 206) {
      EXPECT_EQ(r.Header("content-range"), "bytes " + QByteArray::number(c.First) + '-' + QByteArray::number(c.Last) +
                                               '/' + n) << what;
      EXPECT_TRUE(r.Body == Program.mid(c.First, c.Last - c.First + 1)) << what;
      EXPECT_EQ(r.Header("accept-ranges"), "bytes");
    } else if (c.Status == 416) {
      EXPECT_EQ(r.Header("content-range"), "bytes */" + n) << what;
      EXPECT_FALSE(r.Body.contains(Program.left(16))) << what;
    } else {
      EXPECT_FALSE(r.HasHeader("content-range")) << what;
      EXPECT_TRUE(r.Body == Program) << what;
    }
  }
  // HEAD ignores a range; a file of no bytes has none to give.
  const TRawResponse head = RawGet(Port, "/UpdateFile/mervolite/mervolite", {"Range: bytes=0-9"}, "HEAD");
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Header("content-length"), n);
  WriteFile(Root + "releases/empty", "");
  EXPECT_EQ(RawGet(Port, "/UpdateFile/mervolite/empty", {"Range: bytes=0-"}).Status, 416);
  EXPECT_EQ(RawGet(Port, "/UpdateFile/mervolite/empty").Status, 200);
}

TEST_F(FolderServiceTest, DataPicturesGoOutFromDiskAndTextStaysCompressible) {
  Start(1);
  // Held by a download that is not read: the Data folder has no bound of its own.
  TDownload held(Port, "/UpdateFile/mervolite/big");
  ASSERT_EQ(held.Status(), 200);
  const TRawResponse picture = RawGet(Port, "/Data/images/logo.png", {"Accept-Encoding: gzip", "Range: bytes=10-19"});
  ASSERT_EQ(picture.Status, 206);
  EXPECT_FALSE(picture.HasHeader("content-encoding"));
  EXPECT_EQ(picture.Header("content-type"), "image/png");
  EXPECT_TRUE(picture.Body == Program.mid(10, 10));
  const TRawResponse css = RawGet(Port, "/Data/css/soft.css", {"Accept-Encoding: gzip", "Range: bytes=0-9"});
  ASSERT_EQ(css.Status, 200);
  EXPECT_EQ(css.Header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(css.Body), ReadAll(Root + "Data/css/soft.css"));
}

TEST_F(FolderServiceTest, AnInterruptedDownloadResumesWhereItBroke) {
  Start(64);
  const TRawResponse whole = RawGet(Port, "/UpdateFile/mervolite/mervolite");
  ASSERT_EQ(whole.Status, 200);
  const QByteArray etag = whole.Header("etag");
  ASSERT_FALSE(etag.isEmpty());

  // The connection breaks after part of the body.
  QByteArray got;
  {
    TDownload broken(Port, "/UpdateFile/mervolite/mervolite");
    ASSERT_EQ(broken.Status(), 200);
    got = broken.Body(64 * 1024, 0).left(123457);
  }
  const TRawResponse rest = RawGet(Port, "/UpdateFile/mervolite/mervolite",
                                   {"Range: bytes=" + QByteArray::number(got.size()) + "-", "If-Range: " + etag});
  ASSERT_EQ(rest.Status, 206);
  EXPECT_TRUE(got + rest.Body == Program);

  // Changed in between: If-Range no longer holds, so the whole new file comes.
  Program[0] = static_cast<char>(Program[0] ^ 0x55);
  QThread::msleep(20);
  WriteFile(Root + "releases/mervolite", Program);
  const TRawResponse changed = RawGet(Port, "/UpdateFile/mervolite/mervolite",
                                      {"Range: bytes=" + QByteArray::number(got.size()) + "-", "If-Range: " + etag});
  EXPECT_EQ(changed.Status, 200);
  EXPECT_TRUE(changed.Body == Program);
  EXPECT_NE(changed.Header("etag"), etag);
}

TEST_F(FolderServiceTest, DownloadsBeyondTheBoundAre503UntilOneEnds) {
  Start(2);
  const QByteArray etag = RawGet(Port, "/UpdateFile/mervolite/big", {}, "HEAD").Header("etag");
  ASSERT_FALSE(etag.isEmpty());
  auto first = std::make_unique<TDownload>(Port, "/UpdateFile/mervolite/big");
  TDownload second(Port, "/UpdateFile/mervolite/big");
  ASSERT_EQ(first->Status(), 200);
  ASSERT_EQ(second.Status(), 200);

  // Both still sending (neither reader has read): a third is turned away.
  for (const QByteArray& name : {QByteArray("big"), QByteArray("Update.txt")}) {
    const TRawResponse busy = RawGet(Port, "/UpdateFile/mervolite/" + name);
    EXPECT_EQ(busy.Status, 503) << name.toStdString();
    EXPECT_EQ(busy.Header("retry-after"), "30");
    EXPECT_EQ(busy.Header("cache-control"), "no-store");
  }
  // Answers that send no file take no slot.
  EXPECT_EQ(RawGet(Port, "/UpdateFile/mervolite/big", {"If-None-Match: " + etag}).Status, 304);
  EXPECT_EQ(RawGet(Port, "/UpdateFile/mervolite/big", {"Range: bytes=99999999999-"}).Status, 416);

  // One reader gives up: its slot comes free.
  first.reset();
  int status = 0;
  for (QDeadlineTimer deadline(10000); !deadline.hasExpired() && status != 200; QThread::msleep(20))
    status = RawGet(Port, "/UpdateFile/mervolite/Update.txt").Status;
  EXPECT_EQ(status, 200);

  // The other finishes whole.
  EXPECT_EQ(QCryptographicHash::hash(second.Body(64 * 1024, 0), QCryptographicHash::Sha256), BigHash);
}

TEST_F(FolderServiceTest, WaitingDownloadsHoldNoCopyOfTheFile) {
  Start(64);
  // One whole download first, so what the server keeps for good (threads, buffers) is there.
  {
    TDownload warm(Port, "/UpdateFile/mervolite/big");
    ASSERT_EQ(warm.Status(), 200);
    ASSERT_EQ(QCryptographicHash::hash(warm.Body(64 * 1024, 0), QCryptographicHash::Sha256), BigHash);
  }
  const qint64 before = ResidentBytes();
  ASSERT_GT(before, 0);
  constexpr int kReaders = 8;
  std::vector<std::unique_ptr<TDownload>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<TDownload>(Port, "/UpdateFile/mervolite/big"));
    ASSERT_EQ(readers.back()->Status(), 200);
  }
  const qint64 grown = ResidentBytes() - before;
  // A copy per download would be kReaders × 8 MiB; a loose bound of one file's size.
  EXPECT_LT(grown, kBigSize) << "grew by " << grown / 1024 << " KiB with " << kReaders << " waiting downloads";

  // Each comes whole, the first read slowly (64 KiB at a time, a rest after each MiB).
  EXPECT_EQ(QCryptographicHash::hash(readers.front()->Body(64 * 1024, 20), QCryptographicHash::Sha256), BigHash);
  for (size_t i = 1; i < readers.size(); ++i)
    EXPECT_EQ(QCryptographicHash::hash(readers[i]->Body(64 * 1024, 0), QCryptographicHash::Sha256), BigHash) << i;
}

}  // namespace
