/*
 * Checks a Minisign signature file against data and a base64 public key, using libsodium's
 * Ed25519. The key and both signature lines are decoded strictly to fixed lengths, and the key ids
 * must agree. The signature is then verified over the data itself or, for "ED", over its 64-byte
 * BLAKE2b hash, and last the global signature is checked. Each failure returns false, with a short
 * reason in AError when one is given.
 */
#include "Minisign.h"

#include <sodium.h>

#include <QList>
#include <mutex>

namespace {

constexpr int kAlgLen = 2;
constexpr int kKeyIdLen = 8;
constexpr int kPublicKeyLen = kAlgLen + kKeyIdLen + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr int kSignatureLen = kAlgLen + kKeyIdLen + crypto_sign_BYTES;           // 74
constexpr char kTrustedPrefix[] = "trusted comment: ";

bool Fail(QString* AError, const QString& AText) {
  if (AError) *AError = AText;
  return false;
}

// sodium_init runs once, even across threads; later calls return the stored result.
bool SodiumReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

// Strict base64 of exactly `ALength` bytes; empty on any other input.
QByteArray DecodeExact(const QByteArray& AText, int ALength) {
  // AbortOnBase64DecodingErrors rejects stray characters instead of skipping them. A wrong decoded
  // length also gives an empty result, which callers report as malformed.
  const auto decoded = QByteArray::fromBase64Encoding(
      AText.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != ALength) return {};
  return decoded.decoded;
}

}  // namespace

bool VerifyMinisign(const QByteArray& AData, const QByteArray& ASignatureFile,
                    const QString& APublicKey, QString* AError, QString* ATrustedComment) {
  if (!SodiumReady()) return Fail(AError, QStringLiteral("libsodium cannot start"));
  if (APublicKey.trimmed().isEmpty()) return Fail(AError, QStringLiteral("No public key is configured"));
  const QByteArray key = DecodeExact(APublicKey.toLatin1(), kPublicKeyLen);
  if (key.isEmpty() || !key.startsWith("Ed")) return Fail(AError, QStringLiteral("Malformed public key"));

  // Expected lines: 0 the untrusted comment, 1 the signature, 2 the trusted comment, 3 the global
  // signature. CRLF endings are accepted because each trailing '\r' is chopped.
  QList<QByteArray> lines = ASignatureFile.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  if (lines.size() < 4 || !lines[0].startsWith("untrusted comment:") || !lines[2].startsWith(kTrustedPrefix))
    return Fail(AError, QStringLiteral("Malformed signature file"));
  const QByteArray sig = DecodeExact(lines[1], kSignatureLen);
  const QByteArray global = DecodeExact(lines[3], crypto_sign_BYTES);
  if (sig.isEmpty() || global.isEmpty()) return Fail(AError, QStringLiteral("Malformed signature"));

  const QByteArray alg = sig.left(kAlgLen);
  if (alg != "Ed" && alg != "ED") return Fail(AError, QStringLiteral("Unknown signature algorithm"));
  // The eight bytes after the algorithm hold the key id, in both the key and the signature.
  if (sig.mid(kAlgLen, kKeyIdLen) != key.mid(kAlgLen, kKeyIdLen))
    return Fail(AError, QStringLiteral("The signature was made with another key"));

  const auto* pk = reinterpret_cast<const unsigned char*>(key.constData() + kAlgLen + kKeyIdLen);
  const auto* signature = reinterpret_cast<const unsigned char*>(sig.constData() + kAlgLen + kKeyIdLen);
  int rc;
  if (alg == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(AData.constData()),
                       static_cast<unsigned long long>(AData.size()), nullptr, 0);
    rc = crypto_sign_verify_detached(signature, hash, sizeof hash, pk);
  } else {
    rc = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(AData.constData()),
                                     static_cast<unsigned long long>(AData.size()), pk);
  }
  if (rc != 0) return Fail(AError, QStringLiteral("The signature does not match the file"));

  // The global signature binds the trusted comment to the signature.
  const QByteArray signed_ = sig.mid(kAlgLen + kKeyIdLen) + lines[2].mid(int(sizeof kTrustedPrefix) - 1);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.constData()),
                                  reinterpret_cast<const unsigned char*>(signed_.constData()),
                                  static_cast<unsigned long long>(signed_.size()), pk) != 0)
    return Fail(AError, QStringLiteral("The trusted comment does not match the signature"));
  // The trusted comment is handed out only after the global signature has verified it.
  if (ATrustedComment) *ATrustedComment = QString::fromUtf8(lines[2].mid(int(sizeof kTrustedPrefix) - 1));
  return true;
}
