// The update check and download against an update server on 127.0.0.1, with a real update
// window, a real application directory and real signatures made with minisign.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <mutex>

#include "Dialogs.h"
#include "LoopbackServer.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "UCheckUpdateThread.h"
#include "UFrmUpdate.h"
#include "UpdateTestSupport.h"
#include "VersionInfo.h"

// This test program carries a FileVersion of its own, as the installed program does.
MERVOLITE_EMBED_FILE_VERSION("1.0.0.1");

namespace {

// Expected texts of the window's status line and of the worker's boxes; the tests compare them
// exactly, so a change of wording in the program has to be made here as well.
const QString kStart = QStringLiteral("开始更新，下载更新程序");
const QString kDone = QStringLiteral("下载更新程序成功,准备更新!");
const QString kFailed = QStringLiteral("下载更新程序失败!");
const QString kFailQuestion = QStringLiteral("升级失败！是否重启程序重新更新？");
const QString kDoneQuestion = QStringLiteral("升级完成！程序将重新启动！");
const QString kCloseQuestion = QStringLiteral("确定退出更新程序吗？");

// Exit codes of one run of the event loop.
constexpr int kAppEnded = 0;     // the worker ended the application
constexpr int kWorkerGone = 1;   // the worker ended and freed itself
// Set only by the 60 s give-up timer in Run, so a hung worker shows up as this code and not as
// either of the two endings above.
constexpr int kTimedOut = 7;

// Gzip-wraps AData in a single deflate call. Window bits of 15 + 16 make zlib write a gzip header
// and trailer. The output buffer is deflateBound plus 32 bytes, which leaves room for the whole
// stream, so Z_FINISH completes in this one call and total_out is the final length.
QByteArray Gzip(const QByteArray& AData) {
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<int>(deflateBound(&s, AData.size())) + 32, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.constData()));
  s.avail_in = static_cast<uInt>(AData.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(static_cast<int>(s.total_out));
  deflateEnd(&s);
  return out;
}

// A program that leaves a mark in its folder when started, padded so that its download
// reports progress several times.
QByteArray MarkingProgram() {
  // The script touches a file named started beside itself, which StartedMarkAppears looks for; the
  // word touch is also what the tampered case alters.
  QByteArray p = "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n";
  // 6000 padding lines make the body large enough to arrive over several reads, so the progress
  // bar moves more than once.
  for (int i = 0; i < 6000; ++i) p += "# padding line " + QByteArray::number(i) + " of the test program\n";
  return p;
}

struct TServed {
  QByteArray List = "1.0.0.2\r\n";
  int ListStatus = 200;
  QByteArray Program;
  int ProgramStatus = 200;
  bool ProgramGzip = false;
  bool ProgramChunked = false;
  // Passed to the loopback server as StallMs for the program body only, to keep a download running
  // long enough to close the window during it.
  int ProgramStallMs = 0;
  QByteArray Signature;
  int SignatureStatus = 200;
};

// One message box the worker raised, together with the status line read at the moment it was
// asked.
struct TBox {
  QString Text;
  QString InfoShown;  // the window's status line while the box was up
};

// Everything Run observes about one worker run; ExitCode stays -1 only if the event loop was never
// left.
struct TOutcome {
  int ExitCode = -1;
  bool Shown = false;
  QString InfoWhenShown;
  QString VersionWhenShown;
  int MaxProgress = 0;
  std::vector<TBox> Boxes;
  bool VisibleAtEnd = false;
  QString InfoAtEnd;
  qint64 ElapsedMs = 0;
};

// Event filter on the update window that records its status and version lines at the first Show
// event only, ignoring later shows in the same run. Returning false lets each event go on to the
// window.
class TShowSpy : public QObject {
 public:
  explicit TShowSpy(TOutcome& AOutcome) : FOutcome(AOutcome) {}
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Show && !FOutcome.Shown) {
      // The static_cast holds because Run installs this filter on the TFrmUpdate alone.
      auto* form = static_cast<TFrmUpdate*>(AObject);
      FOutcome.Shown = true;
      FOutcome.InfoWhenShown = form->lblInfo->text();
      FOutcome.VersionWhenShown = form->lblVersion->text();
    }
    return false;
  }

 private:
  TOutcome& FOutcome;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  // Both keys are made once for the whole suite in one temporary folder; FOther exists so that a
  // valid signature by an untrusted key can be served.
  static void SetUpTestSuite() {
    FKeyDir = new QTemporaryDir;
    FTrusted = MakeMinisignKey(FKeyDir->path(), "trusted");
    FOther = MakeMinisignKey(FKeyDir->path(), "other");
  }
  // Deleting the folder removes the key files after the last test.
  static void TearDownTestSuite() { delete FKeyDir; }

  void SetUp() override {
    // Without minisign the key is empty, and each test stops here instead of failing later at
    // verification.
    ASSERT_FALSE(FTrusted.PublicKey.isEmpty()) << "minisign could not make a key";
    ASSERT_EQ(GetFileVersionText(GetAppExeName()), "1.0.0.1");
    // Requests are answered from FServed through Answer.
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) { return Answer(ARequest); });
    FForm = std::make_unique<TFrmUpdate>();
    FForm->setAttribute(Qt::WA_QuitOnClose, false);  // a side window, as in the program
    // The worker reaches the window through the global FrmUpdate. TearDown clears it before the
    // window is destroyed, so no pointer to a freed window is left behind.
    FrmUpdate = FForm.get();
  }
  void TearDown() override {
    // Clears the answerer installed by Run, whose lambda refers to a TOutcome that no longer
    // exists.
    SetMessageBoxAnswererForTesting({});
    FrmUpdate = nullptr;
    FForm.reset();
  }

  // Maps the three release paths to the matching FServed fields and answers 404 for anything else.
  // It takes FServedLock because tests rewrite FServed while a worker may be fetching.
  TLoopbackResponse Answer(const TLoopbackRequest& ARequest) {
    std::lock_guard lock(FServedLock);
    TLoopbackResponse r;
    r.ContentType = "application/octet-stream";
    const QString path = ARequest.Path;
    if (path == "/UpdateFile/mervolite/Update.txt") {
      r.Status = FServed.ListStatus;
      r.Body = FServed.List;
    } else if (path == "/UpdateFile/mervolite/mervolite") {
      r.Status = FServed.ProgramStatus;
      // The gzip body is made per request from the plain program, and the Content-Encoding header
      // is added only in that case.
      r.Body = FServed.ProgramGzip ? Gzip(FServed.Program) : FServed.Program;
      if (FServed.ProgramGzip) r.Headers.emplace_back("Content-Encoding", "gzip");
      r.Chunked = FServed.ProgramChunked;
      r.StallMs = FServed.ProgramStallMs;
    } else if (path == "/UpdateFile/mervolite/mervolite.minisig") {
      r.Status = FServed.SignatureStatus;
      r.Body = FServed.Signature;
    } else {
      r.Status = 404;
    }
    return r;
  }

  // `AData` signed with the trusted key as the release of `AVersion`.
  static QByteArray Signed(const QByteArray& AData, const QString& AVersion = QStringLiteral("1.0.0.2"),
                           bool ALegacy = false) {
    // The trusted comment names the program and the version, so a signature binds the file to one
    // release; the cases that serve valid signatures of other versions rely on this.
    return MinisignSign(AData, FTrusted, ALegacy, QStringLiteral("mervolite ") + AVersion);
  }
  // A release of 1.0.0.2: the marking program signed with the trusted key.
  void ServeSignedRelease(bool ALegacy = false) {
    // Held while both fields change, so a request never sees a new program with an old signature.
    std::lock_guard lock(FServedLock);
    FServed.Program = MarkingProgram();
    FServed.Signature = Signed(FServed.Program, QStringLiteral("1.0.0.2"), ALegacy);
  }
  TServed& Served() { return FServed; }
  // Counts the requests whose target was the given file under the release folder; for example,
  // Requests("mervolite") is 2 after one retry.
  int Requests(const QString& AName) const {
    return static_cast<int>(FServer.Targets().count("/UpdateFile/mervolite/" + AName));
  }

  // Runs a worker to its end (or to the end of the application), answering boxes with
  // `AAnswer`. `AOnTick` runs on the UI thread every 20 ms while the worker runs.
  TOutcome Run(const std::function<QMessageBox::StandardButton(const TMessageBoxInfo&)>& AAnswer,
               const QString& APublicKey, const std::function<void()>& AOnTick = {}) {
    TOutcome outcome;
    TShowSpy spy(outcome);
    FForm->installEventFilter(&spy);
    // Each connection here and below uses the spy as its context object, so all of them end when
    // the spy goes out of scope at return.
    QObject::connect(FForm->rzprgrstsProgress, &QProgressBar::valueChanged, &spy,
                     [&](int AValue) { outcome.MaxProgress = std::max(outcome.MaxProgress, AValue); });
    // Each box is recorded with the status line shown at that moment and then answered by AAnswer;
    // the caption is checked for every box.
    SetMessageBoxAnswererForTesting([&](const TMessageBoxInfo& AInfo) {
      outcome.Boxes.push_back({AInfo.Text, FForm->lblInfo->text()});
      EXPECT_EQ(AInfo.Caption, QStringLiteral("升级程序"));
      return AAnswer(AInfo);
    });

    // The worker is created on the heap and is expected to delete itself; ref turns null when it
    // does.
    auto* worker = new TCheckUpdateThread(true, 5);
    worker->SetDownLoadPath(FServer.Base() + "/UpdateFile/mervolite/");
    worker->SetPublicKey(APublicKey);
    QPointer<TCheckUpdateThread> ref(worker);
    // The worker's destruction ends the event loop with kWorkerGone; a worker that ends the
    // application instead makes exec return kAppEnded.
    QObject::connect(worker, &QObject::destroyed, &spy, [] { QCoreApplication::exit(kWorkerGone); });
    QTimer tick;
    if (AOnTick) {
      QObject::connect(&tick, &QTimer::timeout, &spy, AOnTick);
      tick.start(20);
    }
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // A run that neither ends the application nor frees the worker within 60 s returns kTimedOut.
    QObject::connect(&giveUp, &QTimer::timeout, &spy, [] { QCoreApplication::exit(kTimedOut); });
    giveUp.start(60000);

    QElapsedTimer clock;
    clock.start();
    worker->Start();
    // Blocks in the application's event loop, where the worker's signals, the window and the
    // timers are served, until one of the exits above.
    outcome.ExitCode = QCoreApplication::exec();
    outcome.ElapsedMs = clock.elapsed();
    tick.stop();
    // After the application was ended the worker still winds down and frees itself.
    QElapsedTimer wind;
    wind.start();
    while (ref && wind.elapsed() < 10000) QTest::qWait(10);
    // A worker still alive after up to 10 s of waiting counts as a failure, and Shutdown is called
    // on it so it does not outlive the test.
    EXPECT_TRUE(ref.isNull()) << "the worker did not free itself";
    if (ref) ref->Shutdown();
    outcome.VisibleAtEnd = FForm->isVisible();
    outcome.InfoAtEnd = FForm->lblInfo->text();
    // Removed before the spy is destroyed, so the window never calls into a freed filter.
    FForm->removeEventFilter(&spy);
    return outcome;
  }

  static std::vector<QString> Texts(const TOutcome& AOutcome) {
    std::vector<QString> texts;
    for (const TBox& b : AOutcome.Boxes) texts.push_back(b.Text);
    return texts;
  }
  // An answerer that gives the same button to every box.
  static auto Always(QMessageBox::StandardButton AButton) {
    return [AButton](const TMessageBoxInfo&) { return AButton; };
  }

  // Polls every 20 ms for the mark left by the marking program, which runs in its own process and
  // writes the mark at an unknown time; it checks once more after the timeout.
  bool StartedMarkAppears(int ATimeoutMs) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ATimeoutMs) {
      if (QFile::exists(FApp.File("started"))) return true;
      QTest::qWait(20);
    }
    return QFile::exists(FApp.File("started"));
  }

  static QTemporaryDir* FKeyDir;
  static TMinisignKey FTrusted;
  static TMinisignKey FOther;

  // The folder whose files the tests inspect, such as Update.txt, Data/Update.txt and
  // Mervolite.bak.
  TTestAppDir FApp;
  TLoopbackServer FServer;
  std::unique_ptr<TFrmUpdate> FForm;
  // Guards FServed between the server's handler and the test thread.
  std::mutex FServedLock;
  TServed FServed;
};

QTemporaryDir* UpdateCheckTest::FKeyDir = nullptr;
TMinisignKey UpdateCheckTest::FTrusted;
TMinisignKey UpdateCheckTest::FOther;

}  // namespace

// Each case has to end with the worker freeing itself, with no window and no box, and with the
// Mervolite.bak and Data/Update.txt planted before the run removed. Update.txt is kept only when
// the list came back with 200 and at most 64 KiB.
TEST_F(UpdateCheckTest, NoUpdateDueEndsSilentlyAfterCleaningUp) {
  struct Case {
    const char* what;
    QByteArray list;
    int status;
    bool listSaved;
  };
  const Case cases[] = {
      {"same version", "1.0.0.1\r\n", 200, true},
      {"older version", "1.0.0.0\r\nnotes\r\n", 200, true},
      {"older version with a greater later field", "0.9.0.2\r\n", 200, true},
      {"older version with a longer field", "1.0.0.01\r\n", 200, true},
      {"three parts", "1.0.2\r\n", 200, true},
      {"five parts", "1.0.0.1.1\r\n", 200, true},
      {"empty list", "", 200, true},
      {"empty line after the version", "1.0.0.2\r\n\r\nmore\r\n", 200, true},
      {"empty first line", "\r\n1.0.0.2\r\n", 200, true},
      {"list missing", "", 404, false},
      {"server error", "1.0.0.2", 500, false},
      {"list larger than 64 KiB", "1.0.0.2\r\n" + QByteArray(64 * 1024, '#'), 200, false},
  };
  // The release is served but never fetched, since the last check in each case demands that only
  // Update.txt was requested.
  ServeSignedRelease();
  for (const Case& c : cases) {
    // The old files are planted afresh and Update.txt is removed, so each case shows its own
    // cleanup and saving.
    QDir(FApp.Path()).mkpath("Data");
    WriteFile(FApp.File("Mervolite.bak"), "old download");
    WriteFile(FApp.File("Data/Update.txt"), "stale");
    QFile::remove(FApp.File("Update.txt"));
    Served().List = c.list;
    Served().ListStatus = c.status;
    FServer.ClearRequests();

    const TOutcome o = Run(Always(QMessageBox::Ok), FTrusted.PublicKey);
    EXPECT_EQ(o.ExitCode, kWorkerGone) << c.what;
    EXPECT_FALSE(o.Shown) << c.what;
    EXPECT_TRUE(o.Boxes.empty()) << c.what;
    EXPECT_FALSE(QFile::exists(FApp.File("Mervolite.bak"))) << c.what;
    EXPECT_FALSE(QFile::exists(FApp.File("Data/Update.txt"))) << c.what;
    EXPECT_EQ(QFile::exists(FApp.File("Update.txt")), c.listSaved) << c.what;
    if (c.listSaved) {
      EXPECT_EQ(ReadAll(FApp.File("Update.txt")), c.list) << c.what;
    }
    EXPECT_EQ(FServer.Targets(), QStringList{"/UpdateFile/mervolite/Update.txt"}) << c.what;
  }
}

// Points the worker at a loopback port with nothing listening. It has to free itself within 30 s,
// leave the window hidden and save no list.
TEST_F(UpdateCheckTest, UnreachableServerEndsSilently) {
  TOutcome o;
  {
    auto* worker = new TCheckUpdateThread(true, 5);
    worker->SetDownLoadPath(QStringLiteral("http://127.0.0.1:%1/UpdateFile/mervolite/").arg(UnusedLoopbackPort()));
    QPointer<TCheckUpdateThread> ref(worker);
    worker->Start();
    QElapsedTimer t;
    t.start();
    while (ref && t.elapsed() < 30000) QTest::qWait(10);
    EXPECT_TRUE(ref.isNull());
  }
  EXPECT_FALSE(FForm->isVisible());
  EXPECT_FALSE(QFile::exists(FApp.File("Update.txt")));
}

// Runs once with the prehashed and once with the legacy minisign format. OK on the completion
// question ends the application, and the verified program must be in Mervolite.bak, be executable
// and have been started.
TEST_F(UpdateCheckTest, NewerVersionIsDownloadedVerifiedAndStartedOnOk) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    QFile::remove(FApp.File("started"));
    QFile::remove(FApp.File("Mervolite.bak"));
    ServeSignedRelease(legacy);
    // Hiding the window makes the worker's show produce a fresh Show event for TShowSpy.
    FForm->hide();

    const TOutcome o = Run(Always(QMessageBox::Ok), FTrusted.PublicKey);
    EXPECT_EQ(o.ExitCode, kAppEnded);
    EXPECT_TRUE(o.Shown);
    EXPECT_EQ(o.InfoWhenShown, kStart);
    EXPECT_EQ(o.VersionWhenShown, "1.0.0.2");
    EXPECT_EQ(o.MaxProgress, 100);
    ASSERT_EQ(Texts(o), std::vector<QString>{kDoneQuestion});
    EXPECT_EQ(o.Boxes[0].InfoShown, kDone);

    const QFileInfo bak(FApp.File("Mervolite.bak"));
    ASSERT_TRUE(bak.exists());
    EXPECT_TRUE(bak.isExecutable());
    EXPECT_EQ(ReadAll(bak.filePath()), MarkingProgram());
    EXPECT_TRUE(StartedMarkAppears(10000)) << "Mervolite.bak was not started";
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(FApp.Path()).entryList({"Mervolite.bak.*"}, QDir::Files), QStringList());
  }
}

// Cancel on the completion question hides the window without the close confirmation and keeps
// Mervolite.bak without starting it; the 300 ms wait gives a started program time to leave its
// mark.
TEST_F(UpdateCheckTest, CancelOnTheCompletionQuestionClosesWithoutConfirmation) {
  ServeSignedRelease();
  const TOutcome o = Run(Always(QMessageBox::Cancel), FTrusted.PublicKey);
  EXPECT_EQ(o.ExitCode, kWorkerGone);
  EXPECT_TRUE(o.Shown);
  EXPECT_EQ(Texts(o), std::vector<QString>{kDoneQuestion});  // no "确定退出更新程序吗？"
  EXPECT_FALSE(o.VisibleAtEnd);
  EXPECT_TRUE(QFile::exists(FApp.File("Mervolite.bak")));  // left for the next start to delete
  QTest::qWait(300);
  EXPECT_FALSE(QFile::exists(FApp.File("started")));
}

// A gzip-encoded or chunked program body ends the worker with no box. The window stays up showing
// the start text, nothing is saved, and the program is requested once.
TEST_F(UpdateCheckTest, CompressedOrChunkedProgramNeverCompletes) {
  struct Case {
    const char* what;
    bool gzip;
    bool chunked;
  };
  for (const Case& c : {Case{"gzip", true, false}, Case{"chunked", false, true}}) {
    ServeSignedRelease();
    Served().ProgramGzip = c.gzip;
    Served().ProgramChunked = c.chunked;
    FForm->hide();
    FServer.ClearRequests();

    const TOutcome o = Run(Always(QMessageBox::Ok), FTrusted.PublicKey);
    EXPECT_EQ(o.ExitCode, kWorkerGone) << c.what;
    EXPECT_TRUE(o.Shown) << c.what;
    EXPECT_TRUE(o.Boxes.empty()) << c.what;
    EXPECT_TRUE(o.VisibleAtEnd) << c.what;
    EXPECT_EQ(o.InfoAtEnd, kStart) << c.what;
    EXPECT_FALSE(QFile::exists(FApp.File("Mervolite.bak"))) << c.what;
    EXPECT_EQ(Requests("mervolite"), 1) << c.what;
    if (c.gzip) {
      const auto requests = FServer.Requests();
      ASSERT_FALSE(requests.empty());
      // The worker's request has to list both gzip and deflate in Accept-Encoding.
      EXPECT_TRUE(requests.back().Headers.value("accept-encoding").contains("gzip")) << c.what;
      EXPECT_TRUE(requests.back().Headers.value("accept-encoding").contains("deflate")) << c.what;
    }

    // The worker has ended and freed itself while its window stays up: closing the window
    // now must not reach it.
    std::vector<QString> boxes;
    SetMessageBoxAnswererForTesting([&](const TMessageBoxInfo& AInfo) {
      boxes.push_back(AInfo.Text);
      return QMessageBox::Ok;
    });
    // Once the worker has freed itself, UpdateThread is null, and closing asks only the close
    // question before hiding the window.
    EXPECT_EQ(FForm->UpdateThread(), nullptr) << c.what;
    FForm->close();
    EXPECT_FALSE(FForm->isVisible()) << c.what;
    EXPECT_EQ(boxes, std::vector<QString>{kCloseQuestion}) << c.what;
  }
}

// Every program request is answered with 500. The first failure question, answered Yes, starts a
// whole new check, which shows as Update.txt being fetched twice; the second, answered No, closes
// the window without the close question.
TEST_F(UpdateCheckTest, FailedDownloadAsksOncePerAttemptYesRetriesNoCloses) {
  ServeSignedRelease();
  Served().ProgramStatus = 500;
  int failures = 0;
  const TOutcome o = Run(
      [&](const TMessageBoxInfo& AInfo) {
        // Any other box gets Cancel; the Texts check below shows whether one was asked.
        if (AInfo.Text != kFailQuestion) return QMessageBox::Cancel;
        EXPECT_EQ(AInfo.Icon, QMessageBox::Question);
        return ++failures == 1 ? QMessageBox::Yes : QMessageBox::No;
      },
      FTrusted.PublicKey);
  EXPECT_EQ(o.ExitCode, kWorkerGone);
  EXPECT_EQ(Texts(o), (std::vector<QString>{kFailQuestion, kFailQuestion}));
  for (const TBox& b : o.Boxes) EXPECT_EQ(b.InfoShown, kFailed);
  EXPECT_EQ(Requests("Update.txt"), 2);
  EXPECT_EQ(Requests("mervolite"), 2);
  EXPECT_FALSE(o.VisibleAtEnd);  // closed after No, without the confirmation
  EXPECT_FALSE(QFile::exists(FApp.File("Mervolite.bak")));
}

TEST_F(UpdateCheckTest, ClosingTheWindowMidDownload) {
  struct Case {
    const char* what;
    QMessageBox::StandardButton confirm;
  };
  for (const Case& c : {Case{"OK stops the transfer", QMessageBox::Ok},
                        Case{"Cancel keeps it running", QMessageBox::Cancel}}) {
    ServeSignedRelease();
    // A 3000-byte program with a 2 ms stall keeps the transfer running for seconds, long enough
    // for the tick to close the window during it; the signature is remade for the shortened body.
    Served().Program = MarkingProgram().left(3000);
    Served().Signature = Signed(Served().Program);
    Served().ProgramStallMs = 2;  // about 6 s for the whole program
    FForm->hide();
    FServer.ClearRequests();
    bool closed = false;
    bool visibleAfterClose = false;
    const TOutcome o = Run(
        [&](const TMessageBoxInfo& AInfo) {
          if (AInfo.Text == kCloseQuestion) return c.confirm;
          if (AInfo.Text == kFailQuestion) return QMessageBox::Yes;
          return QMessageBox::Cancel;
        },
        FTrusted.PublicKey, [&] {
          // The tick closes the window once, as soon as the program request has reached the server
          // and the window is up.
          if (closed || Requests("mervolite") == 0 || !FForm->isVisible()) return;
          closed = true;
          FForm->close();
          visibleAfterClose = FForm->isVisible();
        });
    ASSERT_TRUE(closed) << c.what;
    EXPECT_EQ(o.ExitCode, kWorkerGone) << c.what;
    // In both cases the list is fetched once: with OK, the Yes on the failure question starts no
    // new attempt after the stop, and with Cancel the download completes.
    EXPECT_EQ(Requests("Update.txt"), 1) << c.what;  // Yes starts no new attempt once stopped
    if (c.confirm == QMessageBox::Ok) {
      EXPECT_FALSE(visibleAfterClose);
      EXPECT_EQ(Texts(o), (std::vector<QString>{kCloseQuestion, kFailQuestion}));
      // This is well under the roughly 6 s the stalled body needs, so the transfer was cut off.
      EXPECT_LT(o.ElapsedMs, 5000) << "the transfer went on after Stop";
      EXPECT_FALSE(QFile::exists(FApp.File("Mervolite.bak")));
    } else {
      EXPECT_TRUE(visibleAfterClose);
      EXPECT_EQ(Texts(o), (std::vector<QString>{kCloseQuestion, kDoneQuestion}));
      EXPECT_TRUE(QFile::exists(FApp.File("Mervolite.bak")));
    }
  }
}

// Each bad program or signature has to end in a single failure question, answered No, leaving
// neither Mervolite.bak nor any file whose name starts with it; at the end the marking program
// must not have run.
TEST_F(UpdateCheckTest, ProgramsThatDoNotVerifyAreNeverSavedOrStarted) {
  const QByteArray program = MarkingProgram();
  const QByteArray good = Signed(program);
  QByteArray tampered = program;
  // Swapping two letters keeps the program's size, so this case differs from the truncated one in
  // content alone.
  tampered.replace("touch", "tuoch");
  struct Case {
    const char* what;
    QByteArray program;
    QByteArray signature;
    int signatureStatus;
    QString key;
    QByteArray list = "1.0.0.2\r\n";
  };
  const Case cases[] = {
      {"tampered program", tampered, good, 200, FTrusted.PublicKey},
      {"truncated program", program.left(program.size() / 2), good, 200, FTrusted.PublicKey},
      {"unsigned program", program, "", 404, FTrusted.PublicKey},
      {"signed with another key", program,
       MinisignSign(program, FOther, false, QStringLiteral("mervolite 1.0.0.2")), 200, FTrusted.PublicKey},
      {"malformed signature", program, "untrusted comment: x\nnot base64\n", 200, FTrusted.PublicKey},
      {"no trusted key", program, good, 200, QString()},
      // Valid signatures of another release than the list names: an old one put back
      // (rollback), the running one, one signed without a version.
      {"signed as an older release", program, Signed(program, "1.0.0.0"), 200, FTrusted.PublicKey},
      {"signed as the running version", program, Signed(program, "1.0.0.1"), 200, FTrusted.PublicKey},
      {"signed as another newer version", program, Signed(program, "1.0.0.3"), 200, FTrusted.PublicKey},
      {"listed newer than signed", program, good, 200, FTrusted.PublicKey, "1.0.0.3\r\n"},
      {"signed without a version", program, MinisignSign(program, FTrusted), 200, FTrusted.PublicKey},
      {"signed as no version", program, Signed(program, "1.0.0.2 or any"), 200, FTrusted.PublicKey},
  };
  for (const Case& c : cases) {
    {
      // Set under FServedLock because Answer reads these fields on the server's side.
      std::lock_guard lock(FServedLock);
      Served().Program = c.program;
      Served().Signature = c.signature;
      Served().SignatureStatus = c.signatureStatus;
      Served().List = c.list;
    }
    FForm->hide();
    const TOutcome o = Run(Always(QMessageBox::No), c.key);
    EXPECT_EQ(o.ExitCode, kWorkerGone) << c.what;
    ASSERT_EQ(Texts(o), std::vector<QString>{kFailQuestion}) << c.what;
    EXPECT_EQ(o.Boxes[0].InfoShown, kFailed) << c.what;
    EXPECT_FALSE(QFile::exists(FApp.File("Mervolite.bak"))) << c.what;
    EXPECT_EQ(QDir(FApp.Path()).entryList({"Mervolite.bak*"}, QDir::Files), QStringList()) << c.what;
  }
  // A program started by mistake would run in its own process, so time is given for its mark to
  // appear.
  QTest::qWait(300);
  EXPECT_FALSE(QFile::exists(FApp.File("started")));
}

// set.ini may name the release key only in a build without one compiled in: a planted set.ini
// must not decide what gets installed.
TEST(TrustedPublicKey, TheCompiledInKeyAlwaysWins) {
  // Key texts of the same shape; only their equality matters here, and nothing is verified with
  // them.
  const QString builtIn = QStringLiteral("RWQbuiltinbuiltinbuiltinbuiltinbuiltinbuiltinbuilt");
  const QString configured = QStringLiteral("RWQconfiguredconfiguredconfiguredconfiguredconfig");
  struct Case {
    QString configured;
    QString builtIn;
    QString trusted;
  };
  // A non-empty built-in key is chosen whatever set.ini says. Otherwise the configured key is used
  // with surrounding spaces trimmed, and two empty inputs give an empty key.
  const Case cases[] = {
      {configured, builtIn, builtIn},
      {QString(), builtIn, builtIn},
      {configured, QString(), configured},
      {QStringLiteral(" ") + configured + QStringLiteral(" "), QString(), configured},
      {QString(), QString(), QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TCheckUpdateThread::TrustedPublicKey(c.configured, c.builtIn), c.trusted)
        << c.configured.toStdString() << " / " << c.builtIn.toStdString();
  // The default is this build's own key, when it has one.
  const QString own = TCheckUpdateThread::BuiltInPublicKey();
  // Called with the configured key alone, the build's own key from BuiltInPublicKey takes the
  // built-in place.
  EXPECT_EQ(TCheckUpdateThread::TrustedPublicKey(configured), own.isEmpty() ? configured : own);
}
