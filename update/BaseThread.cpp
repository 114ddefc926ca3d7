/*
 * Implements the worker base: a manual-reset event, the thread's life cycle and a blocking
 * hand-off of steps to the UI thread. run calls Execute, which brackets ThreadWork between
 * ThreadInit, which creates the terminate event, and ThreadDone, which drops it; ExistThread tells
 * Stop whether ThreadAbort is needed. Synchronize posts a TSyncCall to the application object and
 * blocks until the UI thread runs or cancels it. FPendingSync, under FLock, lets CancelSynchronize
 * reach the call a worker is waiting on. ReportException sends an exception through Synchronize to
 * ShowWorkerException.
 */
#include "BaseThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <chrono>

#include "DateTimeDays.h"
#include "Dialogs.h"
#include "Errors.h"
#include "MervoliteApplication.h"

namespace {
// The application's error display for an exception caught on a worker.
void ShowWorkerException(const std::exception_ptr& AError) {
  // This text stays when the exception does not derive from std::exception.
  QString text = QStringLiteral("Unknown error");
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    text = TMervoliteApplication::ExceptionText(e);
  } catch (...) {
  }
  if (auto* app = qobject_cast<TMervoliteApplication*>(QCoreApplication::instance()))
    app->ShowException(text);
  else
    ShowMessageBox(text, QCoreApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok);
}
}  // namespace

void TThreadEvent::Set() {
  std::lock_guard lock(FLock);
  FSet = true;
  FCond.notify_all();
}

void TThreadEvent::Reset() {
  std::lock_guard lock(FLock);
  FSet = false;
}

bool TThreadEvent::IsSet() const {
  std::lock_guard lock(FLock);
  return FSet;
}

bool TThreadEvent::Wait(int ATimeoutMs) const {
  std::unique_lock lock(FLock);
  return FCond.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [this] { return FSet; });
}

// One step handed to the UI thread. Run and Cancel both happen on the UI thread, so a step
// either runs whole or not at all.
struct TBaseThread::TSyncCall {
  std::function<void()> Step;
  std::mutex Lock;
  std::condition_variable Cond;
  bool Started = false;
  bool Done = false;
  bool Cancelled = false;

  void Run() {
    {
      std::lock_guard lock(Lock);
      // A cancel that reaches the UI thread first makes the queued call do nothing.
      if (Cancelled) return;
      Started = true;
    }
    try {
      Step();
    } catch (...) {
      Finish();
      throw;
    }
    Finish();
  }
  void Finish() {
    std::lock_guard lock(Lock);
    Done = true;
    Cond.notify_all();
  }
  void Cancel() {
    std::lock_guard lock(Lock);
    // Once a step has begun it runs to its end, and the worker waits for Done instead.
    if (Started) return;
    Cancelled = true;
    Cond.notify_all();
  }
};

TBaseThread::TBaseThread(bool CreateSuspended, int iExitTimeout) : FExitTimeout(iExitTimeout) {
  // Free-on-terminate: delete on the UI thread (this object's thread) once the run ended.
  connect(this, &QThread::finished, this, [this] {
    if (FFreeOnTerminate.load()) deleteLater();
  });
  if (!CreateSuspended) Start();
}

TBaseThread::~TBaseThread() {
  // A running thread cannot be destroyed; Shutdown() is the way to end one.
  if (isRunning()) wait();
}

void TBaseThread::Start() {
  if (FStarted.exchange(true)) return;
  QThread::start();
}

void TBaseThread::Terminate() {
  // The flag is set before the event is looked up. When ThreadInit runs later, it sees the flag
  // and creates the event already set, so no order of the two calls loses the signal.
  FTerminated.store(true);
  std::lock_guard lock(FLock);
  if (FThreadTerminate) FThreadTerminate->Set();
}

void TBaseThread::Stop() {
  Terminate();
  if (ExistThread()) ThreadAbort();
}

void TBaseThread::StartWork() {
  FBeginTime.store(NowAsDays());
  FWorking.store(true);
}

void TBaseThread::StopWork() { FWorking.store(false); }

void TBaseThread::Delay(int Value) {
  for (int count = 0; !Terminated() && count <= Value; count += 100) QThread::msleep(100);
}

bool TBaseThread::Synchronize(const std::function<void()>& AStep) {
  // On the UI thread the step runs directly, because a queued call could never run while that
  // thread blocks waiting for it.
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
    AStep();
    return true;
  }
  auto call = std::make_shared<TSyncCall>();
  call->Step = AStep;
  {
    std::lock_guard lock(FLock);
    if (FSyncCancelled) return false;
    FPendingSync = call;
  }
  // The lambda holds its own reference, so a call cancelled while still queued stays alive until
  // the UI thread runs it, and then it returns at once.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [call] { call->Run(); }, Qt::QueuedConnection);
  {
    std::unique_lock lock(call->Lock);
    call->Cond.wait(lock, [&] { return call->Done || call->Cancelled; });
  }
  std::lock_guard lock(FLock);
  FPendingSync.reset();
  return call->Done;
}

void TBaseThread::CancelSynchronize() {
  std::shared_ptr<TSyncCall> call;
  {
    std::lock_guard lock(FLock);
    FSyncCancelled = true;
    call = FPendingSync;
  }
  if (call) call->Cancel();
}

bool TBaseThread::Shutdown() {
  Stop();
  CancelSynchronize();
  // Seconds become milliseconds, and a negative timeout counts as 0: 5 waits up to 5000 ms. After
  // a timeout the object is left alive and still running.
  if (!wait(QDeadlineTimer(std::max(FExitTimeout, 0) * 1000))) return false;
  delete this;
  return true;
}

std::shared_ptr<TThreadEvent> TBaseThread::ThreadTerminateEvent() const {
  std::lock_guard lock(FLock);
  // Callers get their own reference, which stays usable after ThreadDone drops the field.
  return FThreadTerminate;
}

void TBaseThread::run() {
  // An exception that leaves Execute (one from ThreadInit) ends the thread without a message.
  try {
    Execute();
  } catch (...) {
  }
}

void TBaseThread::Execute() {
  // Set before ThreadInit, so a Stop during initialisation already calls ThreadAbort.
  FExistThread.store(true);
  ThreadInit();
  try {
    ThreadWork();
  } catch (...) {
    ThreadDone();
    FExistThread.store(false);
    // An exception that leaves the work ends the thread without a message.
    return;
  }
  ThreadDone();
  FExistThread.store(false);
}

void TBaseThread::ReportException() {
  // Meant for a catch block, where current_exception is the exception being handled.
  FException = std::current_exception();
  bool silent = false;
  try {
    if (FException) std::rethrow_exception(FException);
  } catch (const EAbort&) {
    silent = true;
  } catch (...) {
  }
  if (!silent) {
    const std::exception_ptr error = FException;
    try {
      Synchronize([error] {
        try {
          ShowWorkerException(error);
        } catch (...) {
        }
      });
    } catch (...) {
    }
  }
  FException = nullptr;
}

void TBaseThread::ThreadInit() {
  std::lock_guard lock(FLock);
  FThreadTerminate = std::make_shared<TThreadEvent>();
  if (FTerminated.load()) FThreadTerminate->Set();
}

void TBaseThread::ThreadDone() {
  std::lock_guard lock(FLock);
  FThreadTerminate.reset();
}
