#pragma once
// TBaseThread: the base of the program's background workers (the worker-thread half of the
// Base_Thread module; the lockable list lives in data/Base_Thread.h).
//
// Execute fixes a worker's life: ThreadInit, ThreadWork (protected), ThreadDone. The UI
// thread ends a worker with Stop: Terminate (flag plus the FThreadTerminate event) and, while
// Execute runs, ThreadAbort, which must break the work out of its blocking call.
// Synchronize runs a step on the UI thread and waits for it.
//
// Ownership: with FreeOnTerminate the object deletes itself on the UI thread once its run has
// ended; hold it in a QPointer, which is cleared then. Shutdown() stops a worker that is
// still running when the program ends.
// Threads: Stop, Terminate, Active, Working may be called from any thread; the hooks run on
// the worker thread.

#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// Ends a worker's work without any message (ReportException passes over it).
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// A manual-reset event, created unsignalled.
class TThreadEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event is (or becomes) signalled within `ATimeoutMs`.
  bool Wait(int ATimeoutMs) const;

 private:
  mutable std::mutex FLock;
  mutable std::condition_variable FCond;
  bool FSet = false;
};

class TBaseThread : public QThread {
  Q_OBJECT
 public:
  // Creates the thread; it runs at once unless `CreateSuspended` (then call Start()).
  // `iExitTimeout` (seconds) bounds the wait of Shutdown(). A subclass passes true here and
  // starts itself at the end of its own constructor when asked to run at once, so that the
  // thread never meets a half-built object.
  TBaseThread(bool CreateSuspended, int iExitTimeout);
  ~TBaseThread() override;

  // Starts a thread created suspended. Does nothing when it already started.
  void Start();

  // Sets the terminated flag and signals FThreadTerminate when it exists.
  virtual void Terminate();
  // Terminate, then, while Execute runs, ThreadAbort. Does not wait.
  void Stop();

  void StartWork();
  void StopWork();
  // Sleeps in 100 ms steps while not terminated and the count (0, 100, ...) is at most
  // `Value`: Delay(0) sleeps 100 ms, Delay(250) 300 ms; a terminated thread returns within
  // one step.
  void Delay(int Value);

  // Runs `AStep` on the UI thread and waits for it. Returns false, without running it, when
  // CancelSynchronize() came first (the program is ending). Runs it directly when called on
  // the UI thread.
  bool Synchronize(const std::function<void()>& AStep);
  // UI thread: a pending Synchronize step will not run, its worker stops waiting, and later
  // calls return false at once.
  void CancelSynchronize();

  // UI thread, when the program ends: Stop, cancel any pending step, wait up to the exit
  // timeout for the run to end, then delete the object when it ended. Returns whether it did.
  bool Shutdown();

  double BeginTime() const { return FBeginTime.load(); }
  int CodeLine() const { return FCodeLine; }
  void SetCodeLine(int AValue) { FCodeLine = AValue; }
  int ExitTimeout() const { return FExitTimeout; }
  bool Working() const { return FWorking.load(); }
  bool Active() const { return !FTerminated.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool ExistThread() const { return FExistThread.load(); }
  void SetExistThread(bool AValue) { FExistThread.store(AValue); }
  bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool AValue) { FFreeOnTerminate.store(AValue); }

 protected:
  // The thread's body: ExistThread, ThreadInit, ThreadWork, ThreadDone, ExistThread off.
  void run() final;
  virtual void Execute();

  // From an exception handler in the work: shows the exception's message on the UI thread
  // with the application's error display, swallowing any error of that step.
  virtual void ReportException();
  // Creates FThreadTerminate; overrides call it first.
  virtual void ThreadInit();
  // Closes FThreadTerminate; overrides release their resources, then call it.
  virtual void ThreadDone();
  virtual void ThreadWork() = 0;
  // Breaks the work out of its blocking call; runs on the stopping thread.
  virtual void ThreadAbort() = 0;

  // Signalled by Terminate; null outside ThreadInit..ThreadDone.
  std::shared_ptr<TThreadEvent> ThreadTerminateEvent() const;

  std::exception_ptr FException;

 private:
  struct TSyncCall;

  int FCodeLine = 0;
  int FExitTimeout;
  std::atomic<bool> FExistThread{false};
  std::atomic<bool> FWorking{false};
  std::atomic<double> FBeginTime{0};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<bool> FStarted{false};
  mutable std::mutex FLock;  // guards FThreadTerminate and FPendingSync
  std::shared_ptr<TThreadEvent> FThreadTerminate;
  std::shared_ptr<TSyncCall> FPendingSync;
  bool FSyncCancelled = false;
};
