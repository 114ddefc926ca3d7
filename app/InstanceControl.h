#pragma once
// One running instance per user. A start counts the user's processes named like the
// installed executable; when another one runs, it asks that instance, over a local socket
// named for the user, to bring its window with a given caption to the front.
//
// Protocol: the client sends one UTF-8 line "activate <caption>\n"; the server answers
// "found\n" or "none\n" and closes the connection.

#include <QLoggingCategory>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// True when at least two of the user's running processes carry `AExeName`: the file name
// part or the whole name equal to it, ignoring ASCII case. The caller is one of them.
bool IsOtherInstanceRunning(const QString& AExeName);

// Name of the local socket of this user's running instance.
QString InstanceServerName();

// Asks the running instance to restore, raise and activate its top-level window captioned
// `ACaption`. Returns true when the instance found such a window; false when it did not, or
// no instance answered within `ATimeoutMs`. Creates no window; needs no application object.
bool ActivateRunningInstance(const QString& ACaption, int ATimeoutMs = 3000);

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

  // Restores, raises and activates the top-level window captioned `ACaption`, preferring a
  // visible one. Returns false when there is none.
  static bool ActivateWindow(const QString& ACaption);

 private:
  void NewConnection();
  void ReadRequest(QLocalSocket* ASocket);

  QLocalServer* FServer;
};
