// Speed of the search box's queries on the built dictionary: the suggestions of every
// keystroke while typing (the traditional-to-simplified step included, as the program runs
// it) and whole pinyin searches. Prints the median and the 99th percentile of each. First,
// without the dictionary, the splitting of letters that never split completely ("jia"×k + "q"),
// which must not grow with the number of ways the letters could split. Run:
//   MERVOLITE_APPDIR=build/bin build/bench/bench_search [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "ChineseConvert.h"
#include "PinyinSearch.h"
#include "SqliteDb.h"
#include "UMervoliteData.h"

namespace {

struct TFigures {
  double Median = 0;
  double P99 = 0;
  double Max = 0;
};

TFigures Figures(std::vector<double> ATimes) {
  std::sort(ATimes.begin(), ATimes.end());
  const auto at = [&](double AQuantile) {
    return ATimes.at(std::min(ATimes.size() - 1, static_cast<size_t>(AQuantile * double(ATimes.size()))));
  };
  return {at(0.5), at(0.99), ATimes.back()};
}

void Print(const char* AName, size_t ACount, const TFigures& AFigures) {
  std::printf("%-44s %7zu runs  median %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", AName, ACount, AFigures.Median,
              AFigures.P99, AFigures.Max);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  // "jia"×k + "q": each jia is jia or ji a, and the q ends every split. Stops growing k once
  // one input has taken over 10 s.
  for (int k : {14, 16, 18, 20, 22, 26, 30, 39}) {
    const QString input = QStringLiteral("jia").repeated(k) + u'q';
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
      QElapsedTimer clock;
      clock.start();
      const bool none = PinyinSplits(input).isEmpty();
      times.push_back(double(clock.nsecsElapsed()) / 1e6);
      if (!none || times.back() > 10000) break;
    }
    const QByteArray name = QStringLiteral("splits: jia×%1 + q (%2 letters)").arg(k).arg(input.size()).toUtf8();
    Print(name.constData(), times.size(), Figures(times));
    if (times.back() > 10000) break;
  }

  const char* env = std::getenv("MERVOLITE_APPDIR");
  QString appDir = QString::fromLocal8Bit(env && *env ? env : MERVOLITE_DEFAULT_APPDIR);
  if (!appDir.endsWith(u'/')) appDir += u'/';
  const QString db = appDir + QStringLiteral("Mervolite.db");
  if (!QFileInfo(db).isFile()) {
    std::fprintf(stderr, "No built database at %s: build the dictionary data first.\n", qPrintable(db));
    return 1;
  }
  TSqlConnection con(db);
  const TRowReader reader = SqlRowReader(con);
  // What the main window does at each keystroke.
  const auto keystroke = [&](const QString& AText) {
    QString simplified;
    if (!LooksLikePinyin(AText)) simplified = ConvertChinese(QStringLiteral("t2s"), AText);
    return Suggest(reader, AText, simplified);
  };
  keystroke(QStringLiteral("書"));  // OpenCC loads its dictionaries once, at start-up

  // Words typed one key at a time: every prefix is one keystroke.
  const QStringList typed = {
      "yinhang", "xihuan", "zhongguo", "shouzhudaitu", "women", "ni hao", "yín háng", "lvshi", "diannao",
      "xuexi", "chuzuche", "kuaidi", "a", "e", "zh", "银行", "守株待兔", "中华人民共和国", "學習", "畫蛇添足",
      "一", "不", "的"};
  std::vector<double> suggest;
  std::vector<double> suggestShort;
  std::vector<double> cold;
  std::map<QString, std::vector<double>> slowest;
  QElapsedTimer timer;
  size_t listed = 0;
  // The first round reads the file's pages from disk (or the system's cache): counted apart.
  for (const QString& word : typed)
    for (qsizetype n = 1; n <= word.size(); ++n) {
      timer.start();
      keystroke(word.left(n));
      cold.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
  Print("suggestions, per keystroke, first round", cold.size(), Figures(cold));
  for (int round = 0; round < rounds; ++round)
    for (const QString& word : typed)
      for (qsizetype n = 1; n <= word.size(); ++n) {
        const QString prefix = word.left(n);
        timer.start();
        listed += static_cast<size_t>(keystroke(prefix).size());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        suggest.push_back(ms);
        slowest[prefix].push_back(ms);
        if (n <= 2) suggestShort.push_back(ms);
      }
  Print("suggestions, per keystroke", suggest.size(), Figures(suggest));
  Print("suggestions, first two keys of a word", suggestShort.size(), Figures(suggestShort));
  std::printf("  (%.1f suggestions listed per keystroke on average)\n", double(listed) / double(suggest.size()));
  // The prefixes with the slowest median, to see what costs.
  std::vector<std::pair<double, QString>> byMedian;
  for (const auto& [prefix, times] : slowest) byMedian.push_back({Figures(times).Median, prefix});
  std::sort(byMedian.rbegin(), byMedian.rend());
  for (size_t i = 0; i < std::min<size_t>(5, byMedian.size()); ++i)
    std::printf("  slowest median: %-12s %8.3f ms\n", qPrintable(byMedian[i].second), byMedian[i].first);

  const struct {
    const char* Name;
    const char16_t* Input;
    unsigned Pairs;
  } searches[] = {
      {"pinyin: hao (one syllable)", u"hao", 0},
      {"pinyin: hǎo (tone mark)", u"hǎo", 0},
      {"pinyin: yi (most characters)", u"yi", 0},
      {"pinyin: yinhang", u"yinhang", 0},
      {"pinyin: yín háng", u"yín háng", 0},
      {"pinyin: xian (two splits)", u"xian", 0},
      {"pinyin: shishi (many words)", u"shishi", 0},
      {"pinyin: shouzhudaitu", u"shouzhudaitu", 0},
      {"pinyin: zhongguo, every fuzzy pair", u"zhongguo", kFuzzyAll},
      {"pinyin: shenzhen, every fuzzy pair", u"shenzhen", kFuzzyAll},
      {"pinyin: xyz (no syllable)", u"xyz", 0},
      {"pinyin: jia×39 + q (never splits)", u"jiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajiajia"
                                             u"jiajiajiajiajiajiajiajiajiajiajiajiajiajiaq", kFuzzyAll},
  };
  std::vector<double> all;
  for (const auto& s : searches) {
    std::vector<double> times;
    const QString input = QString::fromUtf16(s.Input);
    size_t found = 0;
    SearchPinyin(reader, input, s.Pairs);  // warm
    for (int round = 0; round < rounds; ++round) {
      timer.start();
      const TPinyinSearchResult r = SearchPinyin(reader, input, s.Pairs);
      const double ms = double(timer.nsecsElapsed()) / 1e6;
      times.push_back(ms);
      all.push_back(ms);
      found = 0;
      for (const TPinyinSplitResult& split : r.Splits) found += static_cast<size_t>(split.Matches.size());
    }
    Print(s.Name, times.size(), Figures(times));
    std::printf("  (%zu entries found)\n", found);
  }
  Print("pinyin searches, all of the above", all.size(), Figures(all));
  return 0;
}
