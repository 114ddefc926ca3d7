// A hostile server on 127.0.0.1: it drips bytes, sends an endless body or a 10 MB header,
// redirects to file:// and to another origin, or resets the connection in the middle of the
// body. Every probe and usage report ends within its deadline and memory stays bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HttpClient.h"
#include "LoopbackServer.h"
#include "UsageReport.h"

namespace {

// Peak resident memory of this process, in KiB.
long PeakRssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Answers each connection by the path of its request line, on its own thread.
class THostileServer {
 public:
  explicit THostileServer(const QString& AOtherBase) : FOther(AOtherBase.toStdString()) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(FListen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { Accept(); });
  }
  ~THostileServer() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
    for (std::thread& t : FConnections) t.join();
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

 private:
  void Accept() {
    for (;;) {
      const int fd = ::accept(FListen, nullptr, nullptr);
      if (fd < 0) return;
      FConnections.emplace_back([this, fd] { Serve(fd); });
    }
  }

  bool Send(int AFd, const std::string& AText) {
    return ::send(AFd, AText.data(), AText.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(AText.size());
  }

  void Serve(int AFd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(AFd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    if (path.rfind("/drip", 0) == 0) {
      Send(AFd, head + "Content-Length: 1000000\r\n\r\n");
      while (!FStop && Send(AFd, "O")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else if (path.rfind("/endless", 0) == 0) {
      Send(AFd, head + "\r\n");  // no length: the body runs until the connection ends
      const std::string block(64 * 1024, 'x');
      while (!FStop && Send(AFd, block)) {
      }
    } else if (path.rfind("/bigheader", 0) == 0) {
      Send(AFd, head + "X-Big: ");
      const std::string block(64 * 1024, 'h');
      for (int i = 0; i < 160 && !FStop && Send(AFd, block); ++i) {
      }
      Send(AFd, "\r\n\r\nOK");
    } else if (path.rfind("/tofile", 0) == 0) {
      Send(AFd, "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
    } else if (path.rfind("/toother", 0) == 0) {
      Send(AFd, "HTTP/1.1 302 Found\r\nLocation: " + FOther + "/other\r\nContent-Length: 0\r\n\r\n");
    } else if (path.rfind("/reset", 0) == 0) {
      Send(AFd, head + "Content-Length: 1000000\r\n\r\n" + std::string(5000, 'r'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      linger hard{1, 0};  // close with RST
      ::setsockopt(AFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(AFd);
  }

  std::string FOther;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::vector<std::thread> FConnections;
};

constexpr int kDeadlineMs = 3000;

class HostileServer : public ::testing::Test {
 protected:
  void SetUp() override { THttpClient::SetDefaultDeadlineForTesting(kDeadlineMs); }
  void TearDown() override { THttpClient::SetDefaultDeadlineForTesting(0); }
};

}  // namespace

TEST_F(HostileServer, EveryProbeAndReportEndsInTimeWithBoundedMemory) {
  TLoopbackServer other;
  THostileServer hostile(other.Base());
  struct TCase {
    const char* Path;
    bool Fails;  // the probe fails (else it fetches a page)
  };
  const TCase cases[] = {
      {"/drip", true},      {"/endless", true}, {"/bigheader", true},
      {"/tofile", true},    {"/reset", true},   {"/toother", false},  // redirects are followed
  };
  const long before = PeakRssKiB();
  for (const TCase& c : cases) {
    const QString url = hostile.Base() + QString::fromLatin1(c.Path);
    // The probe: the main window's client.
    THttpClient probe;
    QElapsedTimer timer;
    timer.start();
    bool fetched = false;
    try {
      probe.Get(url);
      fetched = true;
    } catch (const EHttpError&) {
    }
    EXPECT_EQ(fetched, !c.Fails) << c.Path;
    EXPECT_LT(timer.elapsed(), kDeadlineMs + 2000) << c.Path;
    // The usage report, with a client of its own.
    THttpClient report;
    timer.restart();
    EXPECT_FALSE(TUsageReport::Send(report, url)) << c.Path;
    EXPECT_LT(timer.elapsed(), kDeadlineMs + 2000) << c.Path;
  }
  // The endless body stops at the cap: far below what the server sent in that time.
  const long grown = PeakRssKiB() - before;
  std::printf("peak memory grew by %ld KiB\n", grown);
  EXPECT_LT(grown, 300 * 1024);
  // The redirect to another origin reached it only through the probe and the report.
  EXPECT_EQ(other.Requests().size(), 2u);
}

TEST_F(HostileServer, AnEndlessBodyStopsAtTheCap) {
  THostileServer hostile(QStringLiteral("http://127.0.0.1:9"));
  THttpClient client;
  client.SetMaxBodySize(4 << 20);
  client.SetDeadline(60000);  // the cap, not the deadline, ends it
  QElapsedTimer timer;
  timer.start();
  try {
    client.Get(hostile.Base() + "/endless");
    ADD_FAILURE() << "an endless body was accepted";
  } catch (const EHttpError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("longer than"))) << e.Message().toStdString();
  }
  EXPECT_LT(timer.elapsed(), 30000);
}
