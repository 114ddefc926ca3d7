// Signature checks of release files against signatures made by the minisign tool.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Minisign.h"
#include "UpdateTestSupport.h"

TEST(Minisign, AcceptsBothSignatureKindsAndRejectsEverythingElse) {
  QTemporaryDir dir;
  // Each key is generated fresh in the temporary directory. The second key signs data that must be
  // rejected under the first key's public key.
  const TMinisignKey key = MakeMinisignKey(dir.path(), "release");
  const TMinisignKey other = MakeMinisignKey(dir.path(), "other");
  ASSERT_FALSE(key.PublicKey.isEmpty());
  const QByteArray data = "墨言通 release payload\n" + QByteArray(5000, 'x');
  const QByteArray prehashed = MinisignSign(data, key);
  // The extra true argument makes the signature of the legacy kind named in the cases.
  const QByteArray legacy = MinisignSign(data, key, true);
  ASSERT_FALSE(prehashed.isEmpty());
  ASSERT_FALSE(legacy.isEmpty());
  // Only the signed comment text changes; the data and the signature lines stay the same.
  QByteArray otherComment = prehashed;
  otherComment.replace("trusted comment: mervolite test release", "trusted comment: mervolite evil release");
  QByteArray crlf = prehashed;
  // Every LF becomes CR LF, and verification must still pass.
  crlf.replace("\n", "\r\n");

  struct Case {
    const char* what;
    QByteArray data;
    QByteArray signature;
    QString key;
    bool valid;
  };
  const Case cases[] = {
      {"prehashed", data, prehashed, key.PublicKey, true},
      {"legacy", data, legacy, key.PublicKey, true},
      {"CR LF line ends", data, crlf, key.PublicKey, true},
      {"changed data", data + "!", prehashed, key.PublicKey, false},
      {"changed data, legacy", data.left(data.size() - 1), legacy, key.PublicKey, false},
      {"another key", data, MinisignSign(data, other), key.PublicKey, false},
      {"trusted comment changed", data, otherComment, key.PublicKey, false},
      {"empty signature", data, "", key.PublicKey, false},
      {"no key", data, prehashed, "", false},
      {"malformed key", data, prehashed, "RWQnotakey", false},
      {"signature lines only", data, prehashed.split('\n').mid(0, 2).join('\n'), key.PublicKey, false},
  };
  // The explanation must be empty exactly when the signature is valid, so each rejection has to
  // give a reason.
  for (const Case& c : cases) {
    QString why;
    EXPECT_EQ(VerifyMinisign(c.data, c.signature, c.key, &why), c.valid) << c.what;
    EXPECT_EQ(why.isEmpty(), c.valid) << c.what << ": " << why.toStdString();
  }
}
