// RewriteEntryHtml: any stored field with any row values. Nothing may crash or hang, and the
// row's values reach the page only escaped: the rewritten links never carry them raw.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include "FuzzCheck.h"
#include "UPageCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzedDataProvider data(AData, ASize);
  const QString id = QString::fromUtf8(data.ConsumeRandomLengthString(16));
  const QString title = QString::fromUtf8(data.ConsumeRandomLengthString(16));
  const QString pinyin = QString::fromUtf8(data.ConsumeRandomLengthString(16));
  const QString subject = QString::fromUtf8(data.ConsumeRemainingBytesAsString());
  const QString out = RewriteEntryHtml(subject, id, title, pinyin);
  // A field without the two patterns comes back as it was.
  if (!subject.contains(QStringLiteral("src=")) && !subject.contains(QStringLiteral("bwladd")))
    FUZZ_CHECK(out == QString::fromUtf8(subject.toUtf8()));
  // Every call the rewrite wrote carries the three values escaped.
  const QString call = QStringLiteral("window.external.DoViewZiInclude('") + EscapeJsStringAttr(id) +
                       QStringLiteral("','") + EscapeJsStringAttr(title) + QStringLiteral("','") +
                       EscapeJsStringAttr(pinyin) + QStringLiteral("')");
  FUZZ_CHECK(out.count(QStringLiteral("window.external.DoViewZiInclude(")) ==
             subject.count(QStringLiteral("window.external.DoViewZiInclude(")) + out.count(call) -
                 subject.count(call));
  return 0;
}
