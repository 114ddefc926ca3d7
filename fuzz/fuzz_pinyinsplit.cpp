// PinyinSplits and SplitKeys: any text with any fuzzy pairs. The splits are few, fewest
// syllables first, made of syllables that cover every letter typed; the keys are few and the
// split's own comes first. Each input must answer at once: the slowest input's CPU time is
// printed at exit, and MERVOLITE_FUZZ_SLOW_MS=<n> makes an input over n ms a crash, so that
// libFuzzer keeps it.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "FuzzCheck.h"
#include "PinyinSearch.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TSlowest {
  double Ms = 0;
  long Inputs = 0;
  ~TSlowest() { std::fprintf(stderr, "fuzz_pinyinsplit: %ld inputs, slowest %.3f ms CPU\n", Inputs, Ms); }
} Slowest;

const double kLimitMs = [] {
  const char* limit = std::getenv("MERVOLITE_FUZZ_SLOW_MS");
  return limit ? std::atof(limit) : 0.0;
}();

// Letters a to z as the splitter sees them: decomposed, lower case.
qsizetype LetterCount(const QString& AText) {
  qsizetype n = 0;
  for (const QChar c : AText.normalized(QString::NormalizationForm_D).toLower())
    if (c >= u'a' && c <= u'z') ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzedDataProvider data(AData, ASize);
  const unsigned pairs = data.ConsumeIntegral<uint8_t>();
  const QString text = QString::fromUtf8(data.ConsumeRemainingBytesAsString());

  const double start = ThreadCpuMs();
  const QList<TPinyinSplit> splits = PinyinSplits(text);
  const bool any = !PinyinSplits(text, 1).isEmpty();
  QList<QStringList> keys;
  for (const TPinyinSplit& split : splits) keys << SplitKeys(split, pairs);
  const double ms = ThreadCpuMs() - start;

  ++Slowest.Inputs;
  if (ms > Slowest.Ms) {
    Slowest.Ms = ms;
    // Also while running: a long run stopped by a signal ends without the line at exit.
    std::fprintf(stderr, "fuzz_pinyinsplit: slowest so far %.3f ms CPU (input %ld)\n", ms, Slowest.Inputs);
  }
  if (kLimitMs > 0 && ms > kLimitMs) {
    std::fprintf(stderr, "fuzz_pinyinsplit: %.3f ms CPU for one input\n", ms);
    std::abort();
  }

  FUZZ_CHECK(splits.size() <= 16);
  FUZZ_CHECK(any == !splits.isEmpty());
  if (!splits.isEmpty()) FUZZ_CHECK(LooksLikePinyin(text) && text.size() <= kLongestPinyinText);
  const qsizetype letters = LetterCount(text);
  for (qsizetype i = 0; i < splits.size(); ++i) {
    const TPinyinSplit& split = splits.at(i);
    FUZZ_CHECK(!split.isEmpty());
    if (i > 0) FUZZ_CHECK(splits.at(i - 1).size() <= split.size());
    qsizetype covered = 0;
    for (const TPinyinSyllable& s : split) {
      FUZZ_CHECK(IsPinyinSyllable(s.Letters));
      FUZZ_CHECK(s.Tone >= 0 && s.Tone <= 5);
      covered += s.Letters.size();
    }
    FUZZ_CHECK(covered == letters);
    FUZZ_CHECK(!keys.at(i).isEmpty() && keys.at(i).size() <= 256);
    FUZZ_CHECK(keys.at(i).front() == SplitKey(split));
  }
  return 0;
}
