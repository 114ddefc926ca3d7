#pragma once
// One running instance per user. A start counts the user's processes named like the
// installed executable; when another one runs, it asks that instance, over a local socket
// named for the user, to bring its window with a given caption to the front.
//
// Protocol: the client sends one UTF-8 line and the server answers "found\n" or "none\n" and
// closes the connection. The lines:
//   "activate <caption>\n"  bring the window with that caption to the front;
//   "lookup <text>\n"       bring the window in use (the main or the mini window) to the front
//                           and look the text up there;
//   "selection\n"           the same with what the instance's primary selection holds.

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <functional>

#include "LookupRequest.h"
#include "Startup.h"

class QLocalServer;
class QLocalSocket;

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// True when at least two of the user's running processes carry `AExeName`: the file name
// part or the whole name equal to it, ignoring ASCII case. The caller is one of them.
bool IsOtherInstanceRunning(const QString& AExeName);

// The user's private folder for the instance socket and lock: $XDG_RUNTIME_DIR when it is a
// folder of the user's that nobody else may enter, else ~/.cache/mervolite (created 0700;
// refused when it is not the user's own). Empty when there is none.
QString InstanceFolder();
// Full path of the local socket of this user's running instance (in InstanceFolder()).
QString InstanceServerName();
// File name of that socket inside the folder.
inline constexpr char kInstanceSocketName[] = "mervolite-instance";

// Takes the user's instance lock for the rest of the process (a lock file in
// InstanceFolder(), released when the process ends). Of several starts, exactly one gets
// it; true for that one, and again for later calls in it. False when another process holds it
// or there is no folder for it.
bool TakeInstanceLock();

// Breaks the tie of two starts at the same moment, which count each other: a SecondStart whose
// running file is the installed executable and that gets the instance lock is the instance
// after all (Normal). A Normal start takes the lock so that later starts see it. Other roles
// pass unchanged.
TStartRole ResolveStartTie(TStartRole ARole, const QString& AExeFileName);

// Asks the running instance to restore, raise and activate its main window (or its mini
// window while that is the one in use). Returns true when the instance did; false when it
// has no such window, or no instance answered within `ATimeoutMs` (an instance that is still
// starting is asked again until then). Creates no window; needs no application object.
bool ActivateRunningInstance(const QString& ACaption, int ATimeoutMs = 5000);

// Hands a lookup (a text, or the selection) to the running instance, which brings its window in
// use to the front and looks the text up there. Returns true when the instance took it; false
// as ActivateRunningInstance. A request of kind None only activates.
bool LookupInRunningInstance(const TLookupRequest& ARequest, int ATimeoutMs = 5000);

// The running instance's side: answers activation requests on the UI thread. Owned by the
// normal start for the whole run; UI thread only.
class TInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit TInstanceServer(QObject* AParent = nullptr);
  ~TInstanceServer() override;

  // Starts listening (replacing a socket left behind by an instance that died). Returns
  // false when the socket cannot be created; the program then runs without it.
  bool Listen();

  // Restores, raises and activates the main or the mini window (object names FrmMain and
  // FrmMini) captioned `ACaption`, preferring a visible one; no other window, whatever its
  // caption. Returns false when there is none.
  static bool ActivateWindow(const QString& ACaption);
  // Brings the window in use to the front, where a lookup shows: the mini window (FrmMini)
  // while it is shown and the main window is not, else the main window captioned "墨言通"
  // (as ActivateWindow). Returns false when there is neither.
  static bool ActivateWindowInUse();

  // Runs a lookup of an instance request, from the event loop after the answer went out,
  // with the text cleaned by LookupTextOf (never empty). None set: lookups only activate.
  using TLookupHandler = std::function<void(const QString& AText)>;
  void SetLookupHandler(TLookupHandler AHandler) { FLookupHandler = std::move(AHandler); }

 private:
  void NewConnection();
  void ReadRequest(QLocalSocket* ASocket);

  QLocalServer* FServer;
  TLookupHandler FLookupHandler;
};
