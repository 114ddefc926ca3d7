// The content-address builder: any values in any template on any base. Values stay inside
// their own parameter (no value adds or ends a parameter) and read back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "ContentUrl.h"
#include "FuzzCheck.h"

// Checks three properties: the URL is never empty, each value stays inside its own parameter, and
// it reads back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzedDataProvider data(AData, ASize);
  const auto page = static_cast<TContentPage>(data.ConsumeIntegralInRange<int>(0, 19));
  const bool fuzzedBase = data.ConsumeBool();
  const QString base = fuzzedBase ? QString::fromUtf8(data.ConsumeRandomLengthString(40))
                                  : QStringLiteral("http://127.0.0.1:8770/");
  QStringList values;
  while (data.remaining_bytes() > 0 && values.size() < 3)
    values << QString::fromUtf8(data.ConsumeRandomLengthString(64));
  const QString url = FillContentUrl(base, page, values);
  FUZZ_CHECK(!url.isEmpty());
  // A fuzzed base may hold anything, so only non-emptiness is checked; the checks below rely on
  // the fixed local base.
  if (fuzzedBase) return 0;

  const QString tmpl = ContentTemplate(page);
  // Without a '?', `indexOf` returns -1 and `mid(0)` takes the whole URL.
  const QString query = url.mid(url.indexOf(u'?') + 1);
  FUZZ_CHECK(!query.contains(u'#'));
  // Equal '&' counts mean no value added or split a parameter.
  FUZZ_CHECK(query.count(u'&') == tmpl.count(u'&'));
  const QUrl parsed(url, QUrl::StrictMode);
  FUZZ_CHECK(parsed.isValid());
  const QList<QPair<QString, QString>> items = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
  int index = 0;
  const QStringList keys = tmpl.mid(tmpl.indexOf(u'?') + 1).split(u'&');
  FUZZ_CHECK(items.size() == keys.size());
  for (qsizetype i = 0; i < keys.size(); ++i) {
    // Only keys ending in %s take values, in order; missing values must read back empty. Example:
    // with keys a=%s, b=x, c=%s and values {"p"}, a must be "p" and c must be "".
    if (!keys[i].endsWith(QStringLiteral("%s"))) continue;
    const QString wanted = index < values.size() ? values[index] : QString();
    ++index;
    FUZZ_CHECK(items[i].second == wanted);
  }
  return 0;
}
