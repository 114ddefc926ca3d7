#pragma once
// Spoken pinyin: espeak-ng's Mandarin voice (cmn-latn-pinyin, which reads syllables with tone
// numbers such as "hao3", "lv4", "de5") run as a separate process, its WAV output cached per
// syllable string in the user's cache folder. A ▶ on a page asks for the address
// mvsound://speech/?p=<tone-marked pinyin>, which the browser control turns into the sound
// played by that page. Without espeak-ng there is no sound and pages get no ▶ buttons.
//
// Pages decide how often espeak-ng runs, so the runs and the cache are bounded: one run at a
// time, at most one request waiting behind it (a newer one takes its place), a run that hangs
// is stopped, and the cache keeps a bounded number of bytes, the least recently played going
// first.
//
// UI thread only.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// The syllable string espeak-ng's pinyin voice expects for tone-marked (or tone-numbered)
// pinyin: lower case, one syllable per word, its tone as a digit (5 for the neutral tone),
// ü as v. "hǎo" -> "hao3", "lǜ" -> "lv4", "yín háng" -> "yin2 hang2", "de" -> "de5",
// "yī diǎnr" -> "yi1 dian3 er5". Empty when the text holds no syllable or anything that is not
// pinyin.
QString EspeakSyllables(const QString& APinyin);

class TSpeech : public QObject {
  Q_OBJECT
 public:
  // The program's one speech service, caching under QStandardPaths::CacheLocation + "/speech".
  static TSpeech& Instance();
  // Tests: Instance() gives ASpeech instead (nullptr: the program's own again).
  static void SetInstanceForTesting(TSpeech* ASpeech);
  // A service caching in ACacheDir, running AProgram (tests).
  TSpeech(const QString& ACacheDir, const QString& AProgram, QObject* AParent = nullptr);

  // About a thousand readings of a few syllables.
  static constexpr qint64 kDefaultCacheBytes = 20 * 1024 * 1024;
  // espeak-ng makes a reading in a fraction of a second; one that takes this long hangs.
  static constexpr int kDefaultRunTimeoutMs = 10000;
  // The cache keeps at most ABytes of sound files; after each new file the least recently
  // played ones are removed until the rest fit.
  void SetCacheLimit(qint64 ABytes) { FCacheLimit = ABytes; }
  qint64 CacheLimit() const { return FCacheLimit; }
  // A run that takes longer than AMs is stopped and fails.
  void SetRunTimeout(int AMs) { FRunTimeoutMs = AMs; }

  // The scheme of spoken syllables and the address a page asks for APinyin.
  static QString Scheme();
  static QString SoundUrl(const QString& APinyin);

  // True when the espeak-ng program was found.
  bool Available() const { return !FProgram.isEmpty(); }
  const QString& CacheDir() const { return FCacheDir; }
  // The cache file of a syllable string (EspeakSyllables form).
  QString CacheFile(const QString& ASyllables) const;

  using TDone = std::function<void(const QString& AWavFile)>;
  // Calls ADone with the WAV file of ASyllables, from the cache (at once) or made by
  // espeak-ng first (asynchronously); with an empty name when that failed or the request was
  // dropped. Requests for the syllable string being made or waiting join it. While a run goes
  // on, one other string may wait for its turn: a newer request replaces the waiting one,
  // whose callers get an empty name.
  void Speak(const QString& ASyllables, TDone ADone);
  // espeak-ng runs started so far.
  int Runs() const { return FRuns; }

 private:
  void StartRun(const QString& ASyllables);
  void RunEnded(const QString& ASyllables, bool AOk);
  // Removes the least recently used files until the cache fits its limit; AKeep stays.
  void TrimCache(const QString& AKeep);

  QString FCacheDir;
  QString FProgram;
  qint64 FCacheLimit = kDefaultCacheBytes;
  int FRunTimeoutMs = kDefaultRunTimeoutMs;
  int FRuns = 0;
  QString FRunning;  // the string being made, empty when no run goes on
  QString FNext;     // the string waiting for its turn, empty when none
  QHash<QString, QList<TDone>> FWaiting;
};
