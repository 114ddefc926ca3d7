#pragma once
// Throwaway minisign keys and signatures for the update tests, made with the minisign tool.

#include <QByteArray>
#include <QString>

struct TMinisignKey {
  QString PublicKey;   // the base64 line
  QString SecretFile;  // path of the unencrypted secret key
};

// Makes a key pair in `ADir` named `AName`. Empty PublicKey on failure.
TMinisignKey MakeMinisignKey(const QString& ADir, const QString& AName);

// Signs `AData` with `AKey` (legacy: the old signature kind, over the data itself) under the
// trusted comment `AComment` (a release carries "mervolite <version>"); empty on failure.
QByteArray MinisignSign(const QByteArray& AData, const TMinisignKey& AKey, bool ALegacy = false,
                        const QString& AComment = QStringLiteral("mervolite test release"));
