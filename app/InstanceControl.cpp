#include "InstanceControl.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QWidget>

#include "ProcessServices.h"
#include "SystemCtrl.h"

// Off unless enabled (QT_LOGGING_RULES="mervolite.startup.info=true").
Q_LOGGING_CATEGORY(lcStartup, "mervolite.startup", QtWarningMsg)

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate ");
const QByteArray kLookup = QByteArrayLiteral("lookup ");
const QByteArray kSelection = QByteArrayLiteral("selection");
const QByteArray kFound = QByteArrayLiteral("found\n");
const QByteArray kNone = QByteArrayLiteral("none\n");
constexpr qint64 kMaxRequest = 4096;

// The names are upper-cased in ASCII letters only before they are compared.
QString AsciiUpper(const QString& AText) {
  QString upper = AText;
  for (QChar& c : upper)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
  return upper;
}
}  // namespace

bool IsOtherInstanceRunning(const QString& AExeName) {
  const QString wanted = AsciiUpper(AExeName);
  int count = 0;
  for (const QString& exe : CurrentUserProcessExeNames()) {
    if (AsciiUpper(QFileInfo(exe).fileName()) == wanted || AsciiUpper(exe) == wanted) ++count;
  }
  qCInfo(lcStartup) << "processes named" << AExeName << ":" << count;
  return count >= 2;
}

namespace {
// A folder that is the user's own and that nobody else may enter.
bool IsPrivateFolder(const QString& APath) {
  struct stat st {};
  if (APath.isEmpty() || ::lstat(QFile::encodeName(APath).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}
}  // namespace

QString InstanceFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime)) return QDir::cleanPath(runtime);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return QString();
  const QString own = QDir::cleanPath(cache + QStringLiteral("/mervolite"));
  QDir().mkpath(cache);
  ::mkdir(QFile::encodeName(own).constData(), 0700);
  // Made by us or earlier by the user: it must be private now, or it is not used.
  struct stat st {};
  if (::lstat(QFile::encodeName(own).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
    ::chmod(QFile::encodeName(own).constData(), 0700);
  return IsPrivateFolder(own) ? own : QString();
}

QString InstanceServerName() {
  const QString folder = InstanceFolder();
  if (folder.isEmpty()) return QString();
  return folder + u'/' + QString::fromLatin1(kInstanceSocketName);
}

bool TakeInstanceLock() {
  static int held = -1;
  if (held >= 0) return true;
  const QString folder = InstanceFolder();
  if (folder.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(folder + QStringLiteral("/mervolite-instance.lock"));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  held = fd;  // kept open: the lock lasts as long as the process
  return true;
}

TStartRole ResolveStartTie(TStartRole ARole, const QString& AExeFileName) {
  const bool installed = AExeFileName.compare(QString::fromUtf16(Mervolite::kInstalledExeName),
                                              Qt::CaseInsensitive) == 0;
  if (ARole == TStartRole::Normal) {
    if (installed) TakeInstanceLock();
    return ARole;
  }
  if (ARole == TStartRole::SecondStart && installed && TakeInstanceLock()) {
    qCInfo(lcStartup) << "another start counted, but no instance holds the lock: this is the instance";
    return TStartRole::Normal;
  }
  return ARole;
}

namespace {
// Sends one request line to the running instance and returns whether it answered "found".
bool AskRunningInstance(const QByteArray& ALine, int ATimeoutMs) {
  const QString name = InstanceServerName();
  if (name.isEmpty()) return false;
  QLocalSocket socket;
  // An instance that is still starting may not listen yet: ask again until the time is up.
  const QDeadlineTimer deadline(ATimeoutMs);
  for (;;) {
    socket.connectToServer(name);
    if (socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) break;
    if (deadline.hasExpired()) {
      qCInfo(lcStartup) << "no running instance answers:" << socket.errorString();
      return false;
    }
    socket.abort();
    QThread::msleep(100);
  }
  socket.write(ALine + '\n');
  if (!socket.waitForBytesWritten(ATimeoutMs)) return false;
  QByteArray reply;
  while (!reply.endsWith('\n') && reply.size() < kMaxRequest) {
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(ATimeoutMs)) break;
    reply += socket.readAll();
  }
  qCInfo(lcStartup) << "running instance replied" << reply.trimmed();
  return reply == kFound;
}

}  // namespace

bool ActivateRunningInstance(const QString& ACaption, int ATimeoutMs) {
  return AskRunningInstance(kActivate + ACaption.toUtf8(), ATimeoutMs);
}

bool LookupInRunningInstance(const TLookupRequest& ARequest, int ATimeoutMs) {
  switch (ARequest.Kind) {
    case TLookupRequest::kText: {
      // One line: the text is cleaned (no line breaks) before it travels.
      QByteArray text = LookupTextOf(ARequest.Text).toUtf8();
      return AskRunningInstance(kLookup + text, ATimeoutMs);
    }
    case TLookupRequest::kSelection:
      // The instance reads the selection itself: it is connected to the display already.
      return AskRunningInstance(kSelection, ATimeoutMs);
    case TLookupRequest::kNone:
      break;
  }
  return ActivateRunningInstance(QString::fromUtf16(Mervolite::kAppTitle), ATimeoutMs);
}

TInstanceServer::TInstanceServer(QObject* AParent)
    : QObject(AParent), FServer(new QLocalServer(this)) {
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer, &QLocalServer::newConnection, this, &TInstanceServer::NewConnection);
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen() {
  // Only reached when no other instance of this user runs, so a socket file left in place
  // belongs to a dead one.
  const QString name = InstanceServerName();
  if (name.isEmpty()) {
    qCWarning(lcStartup) << "no private folder for the instance socket";
    return false;
  }
  QLocalServer::removeServer(name);
  if (!FServer->listen(name)) {
    qCWarning(lcStartup) << "cannot listen for other starts:" << FServer->errorString();
    return false;
  }
  return true;
}

void TInstanceServer::NewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    if (socket->bytesAvailable()) ReadRequest(socket);
  }
}

void TInstanceServer::ReadRequest(QLocalSocket* ASocket) {
  if (!ASocket->canReadLine()) {
    if (ASocket->bytesAvailable() > kMaxRequest) ASocket->abort();
    return;
  }
  const QByteArray line = ASocket->readLine(kMaxRequest).chopped(1);
  bool found = false;
  QString lookup;
  if (line.startsWith(kActivate)) {
    found = ActivateWindow(QString::fromUtf8(line.mid(kActivate.size())));
  } else if (line.startsWith(kLookup) || line == kSelection) {
    lookup = LookupTextOf(line == kSelection ? PrimarySelectionText() : QString::fromUtf8(line.mid(kLookup.size())));
    found = ActivateWindowInUse();
  }
  qCInfo(lcStartup) << "activation request" << QString::fromUtf8(line) << (found ? "found" : "none");
  ASocket->write(found ? kFound : kNone);
  // Out now, not when the event loop next serves the socket: the lookup below may hold the
  // loop for as long as a slow server takes, and the asking start waits only a few seconds.
  ASocket->flush();
  ASocket->disconnectFromServer();
  if (found && !lookup.isEmpty() && FLookupHandler)
    QTimer::singleShot(0, this, [this, lookup] { FLookupHandler(lookup); });
}

bool TInstanceServer::ActivateWindow(const QString& ACaption) {
  QWidget* target = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isWindow() || w->windowTitle() != ACaption) continue;
    if (w->objectName() != u"FrmMain" && w->objectName() != u"FrmMini") continue;
    if (w->isVisible()) {
      target = w;
      break;
    }
    if (!target) target = w;
  }
  if (!target) return false;
  target->setWindowState(target->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  target->show();
  target->raise();
  target->activateWindow();
  qCInfo(lcStartup) << "activated window" << target->objectName();
  return true;
}

bool TInstanceServer::ActivateWindowInUse() {
  // Showing the main window would send the mini window away (it hides when the main window
  // shows): a lookup made while the mini window is in use goes there.
  QWidget* main = nullptr;
  QWidget* mini = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == u"FrmMain" && w->windowTitle() == QString::fromUtf16(Mervolite::kAppTitle)) main = w;
    if (w->objectName() == u"FrmMini") mini = w;
  }
  if (mini && mini->isVisible() && !(main && main->isVisible())) return ActivateWindow(mini->windowTitle());
  return ActivateWindow(QString::fromUtf16(Mervolite::kAppTitle));
}
