#include "InstanceControl.h"

#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QWidget>

#include "ProcessServices.h"

// Off unless enabled (QT_LOGGING_RULES="mervolite.startup.info=true").
Q_LOGGING_CATEGORY(lcStartup, "mervolite.startup", QtWarningMsg)

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate ");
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

QString InstanceServerName() {
  return QStringLiteral("mervolite-%1").arg(static_cast<qulonglong>(::getuid()));
}

bool ActivateRunningInstance(const QString& ACaption, int ATimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(InstanceServerName());
  if (!socket.waitForConnected(ATimeoutMs)) {
    qCInfo(lcStartup) << "no running instance answers:" << socket.errorString();
    return false;
  }
  socket.write(kActivate + ACaption.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(ATimeoutMs)) return false;
  QByteArray reply;
  while (!reply.endsWith('\n') && reply.size() < kMaxRequest) {
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(ATimeoutMs)) break;
    reply += socket.readAll();
  }
  qCInfo(lcStartup) << "running instance replied" << reply.trimmed();
  return reply == kFound;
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
  QLocalServer::removeServer(InstanceServerName());
  if (!FServer->listen(InstanceServerName())) {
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
  if (line.startsWith(kActivate))
    found = ActivateWindow(QString::fromUtf8(line.mid(kActivate.size())));
  qCInfo(lcStartup) << "activation request" << QString::fromUtf8(line) << (found ? "found" : "none");
  ASocket->write(found ? kFound : kNone);
  ASocket->disconnectFromServer();
}

bool TInstanceServer::ActivateWindow(const QString& ACaption) {
  QWidget* target = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isWindow() || w->windowTitle() != ACaption) continue;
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
