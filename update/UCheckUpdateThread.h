#pragma once
// TCheckUpdateThread: once per program start, asks the update server whether a newer version
// exists and, when one does, shows the update window, downloads the new program with its
// signature and, when the signature verifies against the trusted key and vouches for the
// version the list names (trusted comment "mervolite <version>", newer than the running
// program), saves it as Mervolite.bak; on the user's OK it starts that file and ends the application (the
// replacement run then installs it).
//
// Server files, below DownLoadPath (ending in '/'): Update.txt (the update list; its first
// line is the version), mervolite (the program) and mervolite.minisig (its signature).
// Local files, in the application directory: Update.txt (saved, left in place),
// Mervolite.bak (deleted at every attempt, written only when a download is complete and
// verified), Data/Update.txt (deleted at every attempt).
//
// Ownership: created by the main window, frees itself when its run ends (hold it in a
// QPointer). Threads: the work runs on the worker; ShowForm and UpdateForm run on the UI
// thread through Synchronize; Stop may come from the UI thread at any time.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

#include "BaseThread.h"

class THttpClient;

class TCheckUpdateThread : public TBaseThread {
  Q_OBJECT
 public:
  // Longest update list read, and largest program accepted.
  static constexpr qint64 kMaxListSize = 64 * 1024;
  static constexpr qint64 kMaxProgramSize = 256LL * 1024 * 1024;
  static constexpr qint64 kMaxSignatureSize = 4 * 1024;

  TCheckUpdateThread(bool CreateSuspended, int iExitTimeout);
  ~TCheckUpdateThread() override;

  QString DownLoadPath() const { return FDownLoadPath; }
  void SetDownLoadPath(const QString& AValue) { FDownLoadPath = AValue; }
  int UpdateState() const { return FUpdateState.load(); }
  void SetUpdateState(int AValue) { FUpdateState.store(AValue); }
  // The minisign public key (base64 line) that releases must be signed with. Defaults to the
  // key built into the program; empty means no download ever counts as complete.
  QString PublicKey() const { return FPublicKey; }
  void SetPublicKey(const QString& AValue) { FPublicKey = AValue; }
  // The version compared with the update list; defaults to the running program's FileVersion.
  QString CurrentVersion() const { return FCurrentVersion; }
  QString Version() const { return FVersion; }

  // Reads the update list `AFileName`, sets Version() from its first line and tells whether
  // that version is newer than CurrentVersion(). Throws when the list cannot be loaded.
  bool CheckVerInfo(const QString& AFileName);

  // UI thread: fill and show the update window / refresh it and ask the questions.
  void ShowForm();
  void UpdateForm();

  // The key compiled into the program (may be empty).
  static QString BuiltInPublicKey();
  // The release key to trust given the key set.ini names: the compiled-in key whenever the
  // build has one, so that a planted set.ini cannot choose what gets installed; only a build
  // without one (a test or private build) takes the configured key.
  static QString TrustedPublicKey(const QString& AConfigured, const QString& ABuiltIn = BuiltInPublicKey());

 protected:
  void ThreadInit() override;
  void ThreadWork() override;
  void ThreadAbort() override;
  void ThreadDone() override;

 private:
  void WorkProgress(qint64 ADone, qint64 ATotal);
  // One attempt's program download; true when Mervolite.bak was written.
  void DownloadProgram();

  std::mutex FHttpLock;  // FHttp is created and freed on the worker, aborted from the UI
  std::unique_ptr<THttpClient> FHttp;
  std::atomic<int> FUpdateState{0};
  QString FDownLoadPath;
  QString FVersion;
  QString FInfo;
  std::atomic<int> FProgress{0};
  std::atomic<bool> FbTry{false};
  std::atomic<bool> FReportProgress{true};
  QString FPublicKey;
  QString FCurrentVersion;
};
