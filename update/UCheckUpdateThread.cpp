#include "UCheckUpdateThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QLabel>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>

#include "Dialogs.h"
#include "HttpClient.h"
#include "Minisign.h"
#include "SystemCtrl.h"
#include "TxtDat_Unt.h"
#include "UFrmUpdate.h"

#ifndef MERVOLITE_UPDATE_PUBLIC_KEY
#define MERVOLITE_UPDATE_PUBLIC_KEY ""
#endif

namespace {

const QString kListName = QStringLiteral("Update.txt");
// The program file and its signature in the update folder.
const QString kProgramName = QString::fromUtf16(Mervolite::kInstalledExeName);
const QString kSignatureName = kProgramName + QStringLiteral(".minisig");

const QString kInfoStart = QStringLiteral("开始更新，下载更新程序");
const QString kInfoDone = QStringLiteral("下载更新程序成功,准备更新!");
const QString kInfoFailed = QStringLiteral("下载更新程序失败!");

QString UpdateCaption() { return QString::fromUtf16(Mervolite::kUpdateCaption); }

// Writes `AData` to `APath` through a temporary file in the same folder renamed over it, so
// that the file is never seen half-written. Throws EMervoliteError on failure.
void WriteFileReplacing(const QString& APath, const QByteArray& AData, QFileDevice::Permissions APerms = {}) {
  QTemporaryFile file(APath + QStringLiteral(".XXXXXX"));
  if (!file.open()) throw EMervoliteError(QStringLiteral("Cannot create %1: %2").arg(APath, file.errorString()));
  if (file.write(AData) != AData.size() || !file.flush())
    throw EMervoliteError(QStringLiteral("Cannot write %1: %2").arg(APath, file.errorString()));
  if (APerms.toInt() != 0 && !file.setPermissions(APerms))
    throw EMervoliteError(QStringLiteral("Cannot make %1 executable").arg(APath));
  file.close();
  if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(APath).constData()) != 0)
    throw EMervoliteError(QStringLiteral("Cannot write %1").arg(APath));
  file.setAutoRemove(false);
}

// The platform's delimited text of a row: fields joined with commas, a field holding a blank,
// a control character, a comma or a double quote quoted with inner quotes doubled.
QString DelimitedText(const QStringList& AFields) {
  QStringList parts;
  for (const QString& field : AFields) {
    bool quote = false;
    for (QChar c : field)
      if (c.unicode() <= 32 || c == u',' || c == u'"') quote = true;
    parts << (quote ? u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"' : field);
  }
  return parts.join(u',');
}

// The version a release's signature vouches for: its trusted comment reads "mervolite
// <version>" (as tools/make-release signs); empty for any other comment.
QString SignedVersion(const QString& ATrustedComment) {
  const QString prefix = QStringLiteral("mervolite ");
  const QString comment = ATrustedComment.trimmed();
  return comment.startsWith(prefix) ? comment.mid(prefix.size()).trimmed() : QString();
}

}  // namespace

QString TCheckUpdateThread::BuiltInPublicKey() { return QString::fromLatin1(MERVOLITE_UPDATE_PUBLIC_KEY); }

QString TCheckUpdateThread::TrustedPublicKey(const QString& AConfigured, const QString& ABuiltIn) {
  return ABuiltIn.trimmed().isEmpty() ? AConfigured.trimmed() : ABuiltIn.trimmed();
}

TCheckUpdateThread::TCheckUpdateThread(bool CreateSuspended, int iExitTimeout)
    : TBaseThread(true, iExitTimeout),
      FPublicKey(BuiltInPublicKey()),
      FCurrentVersion(GetFileVersionText(GetAppExeName())) {
  if (!CreateSuspended) Start();
}

TCheckUpdateThread::~TCheckUpdateThread() = default;

void TCheckUpdateThread::ThreadInit() {
  TBaseThread::ThreadInit();
  FUpdateState.store(0);
  SetFreeOnTerminate(true);
  auto http = std::make_unique<THttpClient>();
  // Offers gzip and deflate besides identity and inflates what comes back.
  http->SetDecompress(true);
  // The program may take long on a slow line: no overall deadline here, the client's no-data
  // abort still ends a stalled transfer.
  http->SetDeadline(0);
  FProgress.store(0);
  http->SetProgressHandler([this](qint64 ADone, qint64 ATotal) { WorkProgress(ADone, ATotal); });
  {
    std::lock_guard lock(FHttpLock);
    FHttp = std::move(http);
    if (Terminated()) FHttp->Abort();
  }
  FbTry.store(false);
}

void TCheckUpdateThread::ThreadDone() {
  std::unique_ptr<THttpClient> http;
  {
    std::lock_guard lock(FHttpLock);
    http = std::move(FHttp);
  }
  http.reset();
  TBaseThread::ThreadDone();
}

void TCheckUpdateThread::ThreadAbort() {
  std::lock_guard lock(FHttpLock);
  if (FHttp) FHttp->Abort();
}

void TCheckUpdateThread::ThreadWork() {
  const QString dir = GetAppDir();
  do {
    // A new attempt has no result yet and no retry asked for: one question per failure, and
    // an attempt that ends without a result does not start another by itself.
    FUpdateState.store(0);
    FbTry.store(false);
    QFile::remove(dir + QStringLiteral("Data/Update.txt"));
    QFile::remove(dir + QString::fromUtf16(Mervolite::kReplacementExeName));

    FReportProgress.store(true);
    FHttp->SetMaxBodySize(kMaxListSize);
    try {
      WriteFileReplacing(dir + kListName, FHttp->Get(FDownLoadPath + kListName));
    } catch (...) {
      return;  // no server, no list, or no place to save it: nothing to say
    }

    if (CheckVerInfo(dir + kListName)) {
      FUpdateState.store(0);
      FInfo = kInfoStart;
      if (!Synchronize([this] { ShowForm(); })) return;
      FProgress.store(0);
      if (!Synchronize([this] { UpdateForm(); })) return;
      bool failed = false;
      try {
        DownloadProgram();
      } catch (...) {
        failed = true;
      }
      if (failed) {
        FInfo = kInfoFailed;
        FUpdateState.store(-1);
        if (!Synchronize([this] { UpdateForm(); })) return;
      }
    }
  } while (!Terminated() && FbTry.load());
}

void TCheckUpdateThread::DownloadProgram() {
  const QString dir = GetAppDir();
  FHttp->SetMaxBodySize(kMaxProgramSize);
  const QByteArray program = FHttp->Get(FDownLoadPath + kProgramName);
  // A body whose size differs from the announced length (an inflated one, or none announced)
  // does not count as a download, and nothing is said.
  if (program.size() != FHttp->ContentLength()) return;

  FReportProgress.store(false);
  FHttp->SetMaxBodySize(kMaxSignatureSize);
  const QByteArray signature = FHttp->Get(FDownLoadPath + kSignatureName);
  QString why;
  QString comment;
  if (!VerifyMinisign(program, signature, FPublicKey, &why, &comment)) throw EMervoliteError(why);
  // A valid signature of an older release is still valid: only the version the list names,
  // and only one newer than this program, may be installed.
  const QString signedVersion = SignedVersion(comment);
  if (!IsSameVersion(signedVersion, FVersion) || !IsNewerVersion(FCurrentVersion, signedVersion))
    throw EMervoliteError(QStringLiteral("The release is signed as \"%1\", not as the listed version %2")
                              .arg(comment, FVersion));

  WriteFileReplacing(dir + QString::fromUtf16(Mervolite::kReplacementExeName), program,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                         QFileDevice::ExeOther);
  FInfo = kInfoDone;
  FUpdateState.store(1);
  if (!Synchronize([this] { UpdateForm(); })) throw EAbort();
}

bool TCheckUpdateThread::CheckVerInfo(const QString& AFileName) {
  if (AFileName.isEmpty()) return false;
  TTxtDatFile list;
  list.LoadFromFile(AFileName);
  if (list.Count() < 1) return false;
  FVersion = DelimitedText(*list.Rows(0));
  return IsNewerVersion(FCurrentVersion, FVersion);
}

void TCheckUpdateThread::WorkProgress(qint64 ADone, qint64 ATotal) {
  if (!FReportProgress.load()) return;
  FProgress.store(ATotal > 0 ? static_cast<int>(ADone * 100 / ATotal) : 0);
  Synchronize([this] {
    if (FrmUpdate) UpdateForm();
  });
}

void TCheckUpdateThread::ShowForm() {
  if (!FrmUpdate) return;
  FrmUpdate->SetUpdateThread(this);
  FrmUpdate->lblInfo->setText(FInfo);
  FrmUpdate->lblVersion->setText(FVersion);
  FrmUpdate->show();
  FrmUpdate->raise();
}

void TCheckUpdateThread::UpdateForm() {
  if (!FrmUpdate) return;
  FrmUpdate->lblInfo->setText(FInfo);
  FrmUpdate->rzprgrstsProgress->setValue(FProgress.load());
  FrmUpdate->repaint();

  if (FUpdateState.load() == -1) {
    if (ShowMessageBox(QStringLiteral("升级失败！是否重启程序重新更新？"), UpdateCaption(), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No, FrmUpdate) == QMessageBox::Yes) {
      FbTry.store(true);
    } else {
      FbTry.store(false);
      FrmUpdate->tmr1->stop();
      FrmUpdate->SetCloseQueryEnabled(false);
      FrmUpdate->close();
    }
  } else if (FUpdateState.load() == 1) {
    if (ShowMessageBox(QStringLiteral("升级完成！程序将重新启动！"), UpdateCaption(), QMessageBox::Information,
                       QMessageBox::Ok | QMessageBox::Cancel, FrmUpdate) == QMessageBox::Ok) {
      RunExe(GetAppDir() + QString::fromUtf16(Mervolite::kReplacementExeName));
      // Ends the loop without closing the windows first: the update window's close query
      // must not ask whether to stop an update that is done.
      FrmUpdate->SetCloseQueryEnabled(false);
      QCoreApplication::exit(0);
    } else {
      FbTry.store(false);
      FrmUpdate->SetCloseQueryEnabled(false);
      FrmUpdate->close();
    }
  }
}
