// TBaseThread on real threads: the template of Execute, Stop, Delay, Active, Synchronize,
// ReportException and free-on-terminate.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <functional>
#include <stdexcept>

#include "BaseThread.h"
#include "Dialogs.h"
#include "Errors.h"

namespace {

// Fields are atomics because the worker thread writes them while the test thread reads them. Each
// hook counts its step so a test can tell which parts of the Execute template ran.
class TTestThread : public TBaseThread {
 public:
  using TBaseThread::TBaseThread;
  using TBaseThread::ThreadTerminateEvent;

  // The default does nothing, so a test that never sets Work still runs init, work and done.
  std::function<void(TTestThread&)> Work = [](TTestThread&) {};
  // Set before Start; it is read on the worker thread after the base init has already run.
  bool InitThrows = false;
  // Counts ThreadAbort calls; the stop-while-working work loop polls it to learn that Stop has
  // aborted it.
  std::atomic<int> Aborts{0};
  std::atomic<int> Inits{0};
  std::atomic<int> Dones{0};
  // Captured before Work runs, so a test can see that the event existed during the work even after
  // the tear-down has cleared it.
  std::atomic<bool> EventDuringWork{false};

  // Gives the tests access to ReportException; here it is only ever called inside a catch block,
  // where a current exception exists.
  void CallReportException() { ReportException(); }

 protected:
  // The counter goes up before the throw, so a test can see that init was entered even when it
  // fails.
  void ThreadInit() override {
    TBaseThread::ThreadInit();
    ++Inits;
    if (InitThrows) throw std::runtime_error("init failed");
  }
  void ThreadWork() override {
    EventDuringWork = ThreadTerminateEvent() != nullptr;
    Work(*this);
  }
  // Counted before the base step runs; a count of 0 in the init-failure test shows that the done
  // step was skipped entirely.
  void ThreadDone() override {
    ++Dones;
    TBaseThread::ThreadDone();
  }
  // Does not call the base; it only counts, so a test can tell whether Stop chose to abort.
  void ThreadAbort() override { ++Aborts; }
};

// qWait processes events while it polls every 5 ms. Calls queued to the UI thread, such as
// Synchronize steps and deferred deletes, can therefore run during the wait. The result is the
// condition's final value, so it is false after the timeout.
bool WaitFor(const std::function<bool()>& ACondition, int ATimeoutMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!ACondition() && t.elapsed() < ATimeoutMs) QTest::qWait(5);
  // Checked once more after the loop, so a condition that turns true on the last step still
  // counts.
  return ACondition();
}

}  // namespace

TEST(BaseThread, ExecuteRunsInitWorkDoneAndExistThreadSpansThem) {
  TTestThread t(true, 5);
  std::atomic<bool> existedInWork{false};
  t.Work = [&](TTestThread& AThread) { existedInWork = AThread.ExistThread(); };
  EXPECT_FALSE(t.ExistThread());
  t.Start();
  // QThread::wait returns false on timeout; the assert stops the test before it reads state from a
  // thread that may still be running.
  ASSERT_TRUE(t.wait(5000));
  EXPECT_TRUE(existedInWork);
  EXPECT_TRUE(t.EventDuringWork);
  EXPECT_FALSE(t.ExistThread());
  EXPECT_EQ(t.Inits, 1);
  EXPECT_EQ(t.Dones, 1);
  EXPECT_EQ(t.ThreadTerminateEvent(), nullptr);  // closed by the tear-down
}

TEST(BaseThread, AnExceptionInTheWorkStillRunsDoneAndEndsSilently) {
  TTestThread t(true, 5);
  t.Work = [](TTestThread&) { throw std::runtime_error("work failed"); };
  t.Start();
  ASSERT_TRUE(t.wait(5000));
  EXPECT_EQ(t.Dones, 1);
  EXPECT_FALSE(t.ExistThread());
}

// ExistThread staying true shows that the flag is cleared only on the done path, which an init
// failure skips.
TEST(BaseThread, AnExceptionInInitSkipsDoneAndLeavesExistThreadSet) {
  TTestThread t(true, 5);
  t.InitThrows = true;
  t.Start();
  ASSERT_TRUE(t.wait(5000));
  EXPECT_EQ(t.Dones, 0);
  EXPECT_TRUE(t.ExistThread());
}

// When no work is active, Stop only sets Terminated and never aborts. The flag survives into a
// later Start, so the work sees Terminated already true.
TEST(BaseThread, StopBeforeExecuteAndAfterItOnlyTerminates) {
  {
    TTestThread t(true, 5);
    std::atomic<bool> sawTerminated{false};
    t.Work = [&](TTestThread& AThread) { sawTerminated = AThread.Terminated(); };
    t.Stop();
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.Aborts, 0);
    t.Start();
    ASSERT_TRUE(t.wait(5000));
    EXPECT_TRUE(sawTerminated);
    EXPECT_TRUE(t.EventDuringWork);
  }
  {
    TTestThread t(true, 5);
    t.Start();
    ASSERT_TRUE(t.wait(5000));
    t.Stop();
    EXPECT_EQ(t.Aborts, 0);
    EXPECT_FALSE(t.Active());
  }
}

// The work spins until Aborts is nonzero, with a 10 s cap so it ends even if Stop never aborts. It
// reads the event afterwards, so the check holds only if Stop set the event by the time
// ThreadAbort ran.
TEST(BaseThread, StopWhileWorkingTerminatesSignalsTheEventAndAborts) {
  TTestThread t(true, 5);
  std::atomic<bool> started{false};
  std::atomic<bool> eventSeen{false};
  t.Work = [&](TTestThread& AThread) {
    started = true;
    // Stays in the work (as in a blocking call) until Stop has aborted it.
    QElapsedTimer waited;
    waited.start();
    while (AThread.Aborts == 0 && waited.elapsed() < 10000) QThread::msleep(5);
    eventSeen = AThread.ThreadTerminateEvent()->IsSet();
  };
  t.Start();
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  EXPECT_TRUE(t.Active());
  t.Stop();
  EXPECT_FALSE(t.Active());  // at once, while the work still runs
  EXPECT_EQ(t.Aborts, 1);
  ASSERT_TRUE(t.wait(5000));
  EXPECT_TRUE(eventSeen);
}

// The bounds imply 100 ms steps. Delay(250) takes three steps, about 300 ms, so the lower bound of
// 295 allows for timer rounding. Delay(0) still takes one step, and Terminate ends a 60 s delay
// within about one step.
TEST(BaseThread, DelaySleepsInStepsAndEndsSoonAfterTerminate) {
  TTestThread t(true, 5);
  std::atomic<qint64> plainMs{-1};
  std::atomic<qint64> zeroMs{-1};
  std::atomic<bool> inLongDelay{false};
  std::atomic<qint64> longEndedAt{-1};
  QElapsedTimer clock;
  clock.start();
  t.Work = [&](TTestThread& AThread) {
    QElapsedTimer d;
    d.start();
    AThread.Delay(250);
    plainMs = d.elapsed();
    d.restart();
    AThread.Delay(0);
    zeroMs = d.elapsed();
    inLongDelay = true;
    AThread.Delay(60000);
    longEndedAt = clock.elapsed();
  };
  t.Start();
  ASSERT_TRUE(WaitFor([&] { return inLongDelay.load(); }));
  // Gives the worker time to get inside the long Delay, not just reach the line before it.
  QTest::qWait(150);
  const qint64 terminatedAt = clock.elapsed();
  t.Terminate();
  ASSERT_TRUE(t.wait(5000));
  EXPECT_GE(plainMs, 295);  // three steps of 100 ms
  EXPECT_LT(plainMs, 1000);
  EXPECT_GE(zeroMs, 95);
  EXPECT_LT(zeroMs, 600);
  EXPECT_LT(longEndedAt - terminatedAt, 400);  // one step, with room for a busy machine
}

TEST(BaseThread, WorkingAndBeginTimeFollowStartAndStopWork) {
  TTestThread t(true, 5);
  EXPECT_FALSE(t.Working());
  t.StartWork();
  EXPECT_TRUE(t.Working());
  EXPECT_GT(t.BeginTime(), 40000.0);  // a day count of this century
  t.StopWork();
  EXPECT_FALSE(t.Working());
  t.SetCodeLine(12);
  EXPECT_EQ(t.CodeLine(), 12);
  // ExitTimeout returns the second constructor argument.
  EXPECT_EQ(t.ExitTimeout(), 5);
}

// The first step runs while the test thread sits in WaitFor's qWait, which processes events. The
// second is queued while the test thread only sleeps. CancelSynchronize then makes it return false
// without running it.
TEST(BaseThread, SynchronizeRunsOnTheUiThreadAndCanBeCancelled) {
  TTestThread t(true, 5);
  std::atomic<bool> onUi{false};
  std::atomic<int> results{-1};
  std::atomic<bool> secondRan{false};
  std::atomic<bool> waitingForSecond{false};
  t.Work = [&](TTestThread& AThread) {
    AThread.Synchronize([&] { onUi = QThread::currentThread() == qApp->thread(); });
    waitingForSecond = true;
    results = AThread.Synchronize([&] { secondRan = true; }) ? 1 : 0;
  };
  t.Start();
  ASSERT_TRUE(WaitFor([&] { return waitingForSecond.load(); }));
  EXPECT_TRUE(onUi);
  // The second step is queued but the UI thread does not run it: the program is ending.
  QThread::msleep(50);
  t.CancelSynchronize();
  ASSERT_TRUE(t.wait(5000));
  EXPECT_EQ(results, 0);
  // Flushes anything still queued; secondRan staying false shows that the cancelled call was
  // dropped rather than delayed.
  QCoreApplication::processEvents();
  EXPECT_FALSE(secondRan);
}

// QPointer turns null once the QObject is destroyed. The deletion happens through UI-thread event
// processing, which WaitFor's qWait supplies; the test never deletes the object itself.
TEST(BaseThread, FreeOnTerminateDeletesTheObjectOnTheUiThread) {
  auto* t = new TTestThread(true, 5);
  t->SetFreeOnTerminate(true);
  QPointer<TTestThread> ref(t);
  t->Start();
  ASSERT_TRUE(WaitFor([&] { return ref.isNull(); }));
}

// The test thread waits with msleep rather than qWait, so the queued Synchronize never runs and
// Shutdown must end the blocked worker. After Shutdown the pointer no longer refers to a live
// object.
TEST(BaseThread, ShutdownStopsAWaitingWorkerAndDeletesIt) {
  auto* t = new TTestThread(true, 5);
  std::atomic<bool> waiting{false};
  t->Work = [&](TTestThread& AThread) {
    waiting = true;
    AThread.Synchronize([] {});  // never runs: the UI thread does not return to its loop
  };
  t->Start();
  while (!waiting) QThread::msleep(5);
  QThread::msleep(50);
  EXPECT_TRUE(t->Shutdown());  // deletes it
}

TEST(BaseThread, ReportExceptionShowsTheMessageButNotAnAbort) {
  std::vector<TMessageBoxInfo> boxes;
  // Records each box instead of showing it and answers Ok. The answerer captures the local vector,
  // so it is cleared before the vector goes out of scope.
  SetMessageBoxAnswererForTesting([&](const TMessageBoxInfo& AInfo) {
    boxes.push_back(AInfo);
    return QMessageBox::Ok;
  });
  TTestThread t(true, 5);
  t.Work = [](TTestThread& AThread) {
    try {
      throw EMervoliteError(QStringLiteral("磁盘已满"));
    } catch (...) {
      AThread.CallReportException();
    }
    try {
      throw EAbort();
    } catch (...) {
      AThread.CallReportException();
    }
  };
  t.Start();
  // WaitFor keeps processing events while it waits, unlike wait(), so anything the report queues
  // to the UI thread can run.
  ASSERT_TRUE(WaitFor([&] { return t.isFinished(); }));
  SetMessageBoxAnswererForTesting({});
  // Only the EMervoliteError produces a box; the EAbort report shows nothing.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("磁盘已满"));
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
}
