// Page composition speed of the content server's pages on the built dictionary, without HTTP.
// Run:  MERVOLITE_APPDIR=build/bin build/bench/bench_content [--benchmark_filter=...]
// Threads share one service, as the HTTP layer's workers do; each has its own connection.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ContentService.h"

namespace {

QString gDbPath;
// Created in main before any benchmark runs and reset after all have finished, so every benchmark
// and thread uses this one service.
std::unique_ptr<TContentService> gService;

// Builds the request once, outside the timed loop, so each iteration times only Handle().
void Page(benchmark::State& AState, const char* AQuery) {
  TServerRequest r;
  r.Path = QStringLiteral("/index.php");
  // Every query gets m=content&c=soft in front; each pair is split at its first '=' and its value
  // percent-decoded, so "a=list_ci&zimu=A" yields four parameters: m, c, a and zimu.
  for (const QString& pair : QStringLiteral("m=content&c=soft&%1").arg(QLatin1String(AQuery)).split(u'&')) {
    const qsizetype eq = pair.indexOf(u'=');
    r.Query.append({pair.left(eq), QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8())});
  }
  qint64 bytes = 0;
  for (auto _ : AState) {
    const TServerResponse response = gService->Handle(r);
    // A page that does not answer 200 marks the whole run as failed rather than being timed.
    if (response.Status != 200) AState.SkipWithError("page did not answer 200");
    bytes += response.Body.size();
  }
  AState.SetBytesProcessed(bytes);
  // kIsRate divides the iteration count by the elapsed time, giving pages per second.
  AState.counters["pages/s"] = benchmark::Counter(double(AState.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// ThreadRange(1, 2) runs this page with one and then two threads on the shared service;
// UseRealTime reports wall-clock time, not CPU time.
BENCHMARK_CAPTURE(Page, zi_hao, "a=zi_show&q=%E5%A5%BD&unicode=597D")->ThreadRange(1, 2)->UseRealTime();
BENCHMARK_CAPTURE(Page, ci_yinhang, "a=ci_show&q=%E9%93%B6%E8%A1%8C")->ThreadRange(1, 2)->UseRealTime();
BENCHMARK_CAPTURE(Page, cy_shouzhudaitu, "a=cy_show&q=%E5%AE%88%E6%A0%AA%E5%BE%85%E5%85%94")->ThreadRange(1, 2)->UseRealTime();
BENCHMARK_CAPTURE(Page, list_ci_y_page2_500, "a=list_ci&zimu=Y&page=2")->ThreadRange(1, 2)->UseRealTime();
BENCHMARK_CAPTURE(Page, list_ci_a_500, "a=list_ci&zimu=A")->UseRealTime();
BENCHMARK_CAPTURE(Page, list_zi_a, "a=list_zi&zimu=A")->UseRealTime();
BENCHMARK_CAPTURE(Page, zi_bihua_5, "a=zi&bihua=5")->UseRealTime();
BENCHMARK_CAPTURE(Page, ci_baohan_hao, "a=ci_baohan&unicode=597D")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Page, not_found_with_suggestions, "a=ci_show&q=%E5%A5%BD%E5%A3%AB")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  const char* env = std::getenv("MERVOLITE_APPDIR");
  // An unset or empty MERVOLITE_APPDIR falls back to the build's default directory.
  QString appDir = QString::fromLocal8Bit(env && *env ? env : MERVOLITE_DEFAULT_APPDIR);
  if (!appDir.endsWith(u'/')) appDir += u'/';
  gDbPath = appDir + QStringLiteral("Mervolite.db");
  if (!QFileInfo(gDbPath).isFile()) {
    std::fprintf(stderr, "No built database at %s: build the dictionary data first.\n", qPrintable(gDbPath));
    return 1;
  }
  gService = std::make_unique<TContentService>(gDbPath, QStringLiteral("http://127.0.0.1:8770"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gService.reset();
  return 0;
}
