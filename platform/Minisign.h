#pragma once
// Detached Ed25519 signatures in minisign's format, checked with libsodium.
//
// A public key is the base64 line of a minisign public key file (what `minisign -P` takes):
// "Ed", an 8-byte key id and the 32-byte key. A signature file (.minisig) has four lines: an
// untrusted comment, the base64 signature ("Ed" = signed over the data itself, legacy;
// "ED" = signed over the data's BLAKE2b-512 hash, minisign's default), the trusted comment and
// the base64 global signature over the signature and the trusted comment. Both kinds are
// accepted; the key id must match and both signatures must verify.
//
// Stateless; callable from any thread.

#include <QByteArray>
#include <QString>

// True when `ASignatureFile` is a valid signature of `AData` by `APublicKey`. On false,
// `AError` (when given) says why: no or malformed key, malformed signature, another key's
// signature, or a signature that does not verify. On true, `ATrustedComment` (when given)
// receives the trusted comment the signature vouches for, without its "trusted comment: ".
bool VerifyMinisign(const QByteArray& AData, const QByteArray& ASignatureFile,
                    const QString& APublicKey, QString* AError = nullptr, QString* ATrustedComment = nullptr);
