#include "Speech.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <memory>
#include <utility>

namespace {

const char kScheme[] = "mvsound";
// Longer texts are no reading of an entry.
constexpr int kMaxSyllables = 40;

// Tone-marked vowels: the plain vowel and the tone.
struct TMarked {
  char16_t Mark;
  char Plain;  // 'v' for ü
  int Tone;
};
constexpr TMarked kMarked[] = {
    {u'ā', 'a', 1}, {u'á', 'a', 2}, {u'ǎ', 'a', 3}, {u'à', 'a', 4}, {u'ē', 'e', 1}, {u'é', 'e', 2},
    {u'ě', 'e', 3}, {u'è', 'e', 4}, {u'ī', 'i', 1}, {u'í', 'i', 2}, {u'ǐ', 'i', 3}, {u'ì', 'i', 4},
    {u'ō', 'o', 1}, {u'ó', 'o', 2}, {u'ǒ', 'o', 3}, {u'ò', 'o', 4}, {u'ū', 'u', 1}, {u'ú', 'u', 2},
    {u'ǔ', 'u', 3}, {u'ù', 'u', 4}, {u'ǖ', 'v', 1}, {u'ǘ', 'v', 2}, {u'ǚ', 'v', 3}, {u'ǜ', 'v', 4},
    {u'ü', 'v', 0}, {u'ń', 'n', 2}, {u'ň', 'n', 3}, {u'ǹ', 'n', 4}, {u'ḿ', 'm', 2},
};

// One word of pinyin text to "syllable+tone"; empty when it is not pinyin.
QString OneSyllable(const QString& AWord) {
  QString letters;
  int tone = 0;
  for (const QChar c : AWord) {
    const char16_t u = c.toLower().unicode();
    if (u >= u'a' && u <= u'z') {
      letters += QChar(u);
      continue;
    }
    if (u >= u'1' && u <= u'5') {
      if (tone != 0) return {};
      tone = u - u'0';
      continue;
    }
    bool found = false;
    for (const TMarked& m : kMarked) {
      if (m.Mark != u) continue;
      letters += QLatin1Char(m.Plain);
      if (m.Tone != 0) {
        if (tone != 0) return {};  // two tones: not one syllable
        tone = m.Tone;
      }
      found = true;
      break;
    }
    if (!found) return {};
  }
  // An initial, then a final with a vowel (or the syllabic nasals m, n, ng).
  static const QRegularExpression kSyllable(
      QStringLiteral("^(?:(?:[bpmfdtnlgkhjqxrzcsyw]|zh|ch|sh)?[aeiouv][a-z]*|h?m|h?ng?)$"));
  if (!kSyllable.match(letters).hasMatch()) return {};
  if (tone == 0) tone = 5;  // no mark: the neutral tone
  // Erhua (一点儿 yī diǎnr): the syllable, then the 儿 as a neutral er.
  if (letters.size() > 2 && letters.endsWith(u'r') && letters != u"er")
    return letters.chopped(1) + QString::number(tone) + QStringLiteral(" er5");
  return letters + QString::number(tone);
}

}  // namespace

QString EspeakSyllables(const QString& APinyin) {
  QStringList out;
  QString word;
  const auto flush = [&]() -> bool {
    if (word.isEmpty()) return true;
    const QString syllable = OneSyllable(word);
    word.clear();
    if (syllable.isEmpty()) return false;
    out << syllable;
    return true;
  };
  for (const QChar c : APinyin) {
    // Blanks, apostrophes (xī'ān), hyphens and the ideographic space divide syllables.
    if (c.isSpace() || c == u'\'' || c == u'’' || c == u'-' || c == QChar(0x3000)) {
      if (!flush()) return {};
    } else {
      word += c;
    }
  }
  if (!flush() || out.isEmpty()) return {};
  const QString result = out.join(u' ');
  if (result.count(u' ') + 1 > kMaxSyllables) return {};
  return result;
}

namespace {
TSpeech* GTestSpeech = nullptr;
}

TSpeech& TSpeech::Instance() {
  if (GTestSpeech) return *GTestSpeech;
  static TSpeech* speech =
      new TSpeech(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/speech"),
                  QStandardPaths::findExecutable(QStringLiteral("espeak-ng")));
  return *speech;
}

void TSpeech::SetInstanceForTesting(TSpeech* ASpeech) { GTestSpeech = ASpeech; }

TSpeech::TSpeech(const QString& ACacheDir, const QString& AProgram, QObject* AParent)
    : QObject(AParent), FCacheDir(ACacheDir), FProgram(AProgram) {}

QString TSpeech::Scheme() { return QString::fromLatin1(kScheme); }

QString TSpeech::SoundUrl(const QString& APinyin) {
  QUrl url;
  url.setScheme(Scheme());
  url.setHost(QStringLiteral("speech"));
  url.setPath(QStringLiteral("/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("p"), APinyin);
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

QString TSpeech::CacheFile(const QString& ASyllables) const {
  QString name = ASyllables;
  name.replace(u' ', u'_');
  return FCacheDir + u'/' + name + QStringLiteral(".wav");
}

void TSpeech::Speak(const QString& ASyllables, TDone ADone) {
  const QString file = CacheFile(ASyllables);
  if (ASyllables.isEmpty() || !Available()) {
    ADone(QString());
    return;
  }
  if (QFileInfo(file).size() > 0) {
    // Played now: the file is the newest in the cache's order.
    QFile used(file);
    if (used.open(QIODevice::ReadOnly)) used.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    ADone(file);
    return;
  }
  if (ASyllables == FRunning || ASyllables == FNext) {
    FWaiting[ASyllables] << std::move(ADone);
    return;
  }
  if (FRunning.isEmpty()) {
    FWaiting[ASyllables] << std::move(ADone);
    StartRun(ASyllables);
    return;
  }
  // The latest click is the one the user waits for.
  if (!FNext.isEmpty())
    for (const TDone& done : FWaiting.take(FNext)) done(QString());
  FNext = ASyllables;
  FWaiting[ASyllables] << std::move(ADone);
}

void TSpeech::StartRun(const QString& ASyllables) {
  FRunning = ASyllables;
  QDir().mkpath(FCacheDir);
  // Written under a temporary name and renamed, so a cut-off run leaves no half file.
  const QString part = CacheFile(ASyllables) + QStringLiteral(".part");
  auto* process = new QProcess(this);
  ++FRuns;
  // finished and errorOccurred may both report one run; it ends once.
  auto ended = std::make_shared<bool>(false);
  const auto finish = [this, process, part, ASyllables, ended](bool AOk) {
    if (*ended) return;
    *ended = true;
    process->deleteLater();
    const QString file = CacheFile(ASyllables);
    bool ok = AOk && QFileInfo(part).size() > 0;
    if (ok) {
      QFile::remove(file);
      ok = QFile::rename(part, file);
    }
    if (!ok) QFile::remove(part);
    RunEnded(ASyllables, ok);
  };
  connect(process, &QProcess::finished, this, [finish](int ACode, QProcess::ExitStatus AStatus) {
    finish(AStatus == QProcess::NormalExit && ACode == 0);
  });
  // A program that never started sends no finished signal.
  connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError AError) {
    if (AError == QProcess::FailedToStart) finish(false);
  });
  // A hung run would hold up every later one.
  auto* limit = new QTimer(process);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
  limit->start(FRunTimeoutMs);
  // Somewhat slower than the voice's default, for learners.
  process->start(FProgram, {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"), QStringLiteral("-s"),
                            QStringLiteral("130"), QStringLiteral("-w"), part, ASyllables});
}

void TSpeech::RunEnded(const QString& ASyllables, bool AOk) {
  const QString file = CacheFile(ASyllables);
  if (AOk) TrimCache(file);
  const QList<TDone> callers = FWaiting.take(ASyllables);
  FRunning.clear();
  // The next run starts before the callers hear back, so a request they make queues behind it.
  if (!FNext.isEmpty()) {
    const QString next = std::exchange(FNext, QString());
    StartRun(next);
  }
  for (const TDone& done : callers) done(AOk ? file : QString());
}

void TSpeech::TrimCache(const QString& AKeep) {
  const QFileInfoList files =
      QDir(FCacheDir).entryInfoList({QStringLiteral("*.wav")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
  const QString keep = QFileInfo(AKeep).absoluteFilePath();
  qint64 total = 0;
  bool full = false;
  // Newest first: from the first file that does not fit, every older one goes.
  for (const QFileInfo& info : files) {
    if (info.absoluteFilePath() == keep) {
      total += info.size();
      continue;
    }
    full = full || total + info.size() > FCacheLimit;
    if (full)
      QFile::remove(info.absoluteFilePath());
    else
      total += info.size();
  }
}
