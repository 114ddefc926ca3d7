/*
 * Creates throwaway minisign key pairs and signatures by running the minisign command-line tool as
 * a child process. MakeMinisignKey writes both key files into the given folder and keeps the
 * secret file's path and the public key's base64 line. MinisignSign writes the data into a
 * temporary folder, signs it with that secret file and returns the signature file's bytes. Both
 * return an empty result whenever the tool or a file step fails.
 */
#include "UpdateTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
bool RunMinisign(const QStringList& AArgs) {
  QProcess p;
  // Standard input is the null device, so a prompt from the tool gets end of input and cannot
  // block the test.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(QStringLiteral("minisign"), AArgs);
  // Success needs the process to finish within 30 seconds with a normal exit and exit code 0.
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
}  // namespace

TMinisignKey MakeMinisignKey(const QString& ADir, const QString& AName) {
  TMinisignKey key;
  const QString pub = ADir + u'/' + AName + QStringLiteral(".pub");
  key.SecretFile = ADir + u'/' + AName + QStringLiteral(".key");
  if (!RunMinisign({"-G", "-W", "-f", "-p", pub, "-s", key.SecretFile})) return {};
  QFile f(pub);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = f.readAll().split('\n');
  // The base64 key is the second line of the .pub file; a file with fewer lines leaves PublicKey
  // empty.
  if (lines.size() >= 2) key.PublicKey = QString::fromLatin1(lines[1].trimmed());
  return key;
}

QByteArray MinisignSign(const QByteArray& AData, const TMinisignKey& AKey, bool ALegacy, const QString& AComment) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("data"));
  const QString sig = dir.filePath(QStringLiteral("data.minisig"));
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly) || f.write(AData) != AData.size()) return {};
  f.close();
  QStringList args{"-S", "-s", AKey.SecretFile, "-m", file, "-x", sig, "-t", AComment};
  // The legacy flag is appended only when asked for, so by default the tool makes its current
  // signature kind.
  if (ALegacy) args << QStringLiteral("-l");
  if (!RunMinisign(args)) return {};
  QFile s(sig);
  return s.open(QIODevice::ReadOnly) ? s.readAll() : QByteArray();
}
