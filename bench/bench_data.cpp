// Lookup speed on the built dictionary database. Run:
//   MERVOLITE_APPDIR=build/bin build/bench/bench_data
// The database is opened once per benchmark, as the program keeps its connections open.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "SqliteDb.h"
#include "SystemCtrl.h"
#include "UMervoliteData.h"

namespace {

QString gDbPath;

template <class TList>
void Count(benchmark::State& AState, const TList& AList) {
  AState.counters["rows"] = AList.Count();
}

void BM_ZiSearchTitle(benchmark::State& state) {
  TSqlConnection con(gDbPath);
  TZiDAL dal(con);
  for (auto _ : state) {
    auto list = dal.SearchTitle(QStringLiteral("好"));
    Count(state, *list);
  }
}
BENCHMARK(BM_ZiSearchTitle)->Unit(benchmark::kMicrosecond);

void BM_CiSearchTitle(benchmark::State& state) {
  TSqlConnection con(gDbPath);
  TCiDAL dal(con);
  for (auto _ : state) {
    auto list = dal.SearchTitle(QStringLiteral("银行"));
    Count(state, *list);
  }
}
BENCHMARK(BM_CiSearchTitle)->Unit(benchmark::kMicrosecond);

// What a syllable page asks: the characters, the syllables of its letter, the words and idioms.
void BM_SyllablePage(benchmark::State& state) {
  TSqlConnection zi(gDbPath), ci(gDbPath), cy(gDbPath);
  TZiDAL ziDal(zi);
  TCiDAL ciDal(ci);
  TChengyuDAL cyDal(cy);
  TPinyinDAL pinyinDal;
  for (auto _ : state) {
    auto a = ziDal.PinyinIndex(QStringLiteral("hao"));
    auto b = pinyinDal.PinyinsIndex(QStringLiteral("h"));
    auto c = ciDal.PinyinIndex(QStringLiteral("hao"));
    auto d = cyDal.PinyinIndex(QStringLiteral("hao"));
    state.counters["zi"] = a->Count();
    state.counters["syllables"] = b->Count();
    state.counters["ci"] = c->Count();
    state.counters["chengyu"] = d->Count();
  }
}
BENCHMARK(BM_SyllablePage)->Unit(benchmark::kMillisecond);

void BM_CiSearchTitle2(benchmark::State& state, const char* AText) {
  TSqlConnection con(gDbPath);
  TCiDAL dal(con);
  const QString text = QString::fromUtf8(AText);
  for (auto _ : state) {
    auto list = dal.SearchTitle2(text);
    Count(state, *list);
  }
}
BENCHMARK_CAPTURE(BM_CiSearchTitle2, one_char, "行")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, two_chars, "银行")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, four_chars, "人民共和")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, three_chars, "喜欢上")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, rare_char, "兔")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, with_wildcard, "银_")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, latin_letter, "X")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CiSearchTitle2, no_match, "亖亖")->Unit(benchmark::kMillisecond);

// What every lookup costs on top of its query: the word history (51 entries, the limit of the
// add rule) written back to a database file in the application directory's file system.
void BM_HistorySave(benchmark::State& state) {
  QTemporaryDir dir(QFileInfo(gDbPath).absolutePath() + QStringLiteral("/bench-XXXXXX"));
  const QString file = dir.filePath(QStringLiteral("history.db"));
  {
    TSqlConnection con(file);
    con.SetCreateIfMissing(true);
    con.ExecSql(QStringLiteral("CREATE TABLE CiHistory (iid INTEGER NOT NULL, id INTEGER NOT NULL "
                               "DEFAULT 0, title TEXT, pinyin TEXT)"));
  }
  TCiHistory history;
  history.LoadFromFile(file);
  for (int i = 0; i < 51; ++i) {
    auto rec = std::make_unique<TCiDict>();
    rec->SetID(i);
    rec->SetTitle(QStringLiteral("银行%1").arg(i));
    history.Add(std::move(rec));
  }
  for (auto _ : state) history.SaveFile();
}
BENCHMARK(BM_HistorySave)->Unit(benchmark::kMillisecond);

// Clearing the word history as the window does it (clear, save, compact) on a copy of the
// whole dictionary, where the histories live in the portable layout. Only the clearing is
// timed; refilling the history between rounds is not.
void BM_ClearHistory(benchmark::State& state) {
  QTemporaryDir dir(QFileInfo(gDbPath).absolutePath() + QStringLiteral("/bench-XXXXXX"));
  const QString file = dir.filePath(QStringLiteral("Mervolite.db"));
  if (!QFile::copy(gDbPath, file)) {
    state.SkipWithError("cannot copy the dictionary");
    return;
  }
  TCiHistory history;
  history.LoadFromFile(file);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 51; ++i) {
      auto rec = std::make_unique<TCiDict>();
      rec->SetID(i);
      rec->SetTitle(QStringLiteral("银行%1").arg(i) + QString(200, u'x'));
      history.Add(std::move(rec));
    }
    history.SaveFile();
    state.ResumeTiming();
    history.Clear();
    history.SaveFile();
    history.Vacuum();
  }
  WaitForBackgroundCompactions();
}
BENCHMARK(BM_ClearHistory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("MERVOLITE_APPDIR");
  QString appDir = QString::fromLocal8Bit(env && *env ? env : MERVOLITE_DEFAULT_APPDIR);
  if (!appDir.endsWith(u'/')) appDir += u'/';
  gDbPath = appDir + QStringLiteral("Mervolite.db");
  if (!QFileInfo(gDbPath).isFile()) {
    std::fprintf(stderr, "No built database at %s: build the dictionary data first.\n",
                 qPrintable(gDbPath));
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // the queries show the busy cursor, as in the program
  SetAppDirForTesting(appDir);      // TPinyinDAL opens GetAppDir() + "Mervolite.db"
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
