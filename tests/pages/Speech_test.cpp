// Spoken pinyin: the syllable string handed to espeak-ng (and how its Mandarin voice reads it),
// the cache in a real temporary folder with the real espeak-ng, the ▶ buttons that pages
// get only when the program can speak, which documents may ask for a sound (real pages from
// loopback servers), and the bounds on runs and cache (with a slow stand-in program).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "ExternalContainer.h"
#include "LoopbackServer.h"
#include "PagesTestSupport.h"
#include "Speech.h"
#include "SystemCtrl.h"
#include "UCiFrame.h"
#include "UIni.h"
#include "UZiFrame.h"

namespace {

QString Espeak() { return QStandardPaths::findExecutable(QStringLiteral("espeak-ng")); }

// espeak-ng's phonemes for ASyllables in the pinyin voice.
QString Phonemes(const QString& ASyllables) {
  QProcess p;
  p.start(Espeak(), {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"), QStringLiteral("-q"),
                     QStringLiteral("-x"), ASyllables});
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool WaitFor(const std::function<bool()>& ACondition, int ATimeoutMs = 10000) {
  const QDeadlineTimer deadline(ATimeoutMs);
  while (!ACondition()) {
    if (deadline.hasExpired()) return false;
    Pump(20);
  }
  return true;
}

TEST(EspeakSyllables, ToneMarksBecomeTheNumbersTheVoiceReads) {
  struct TCase {
    const char* Pinyin;
    const char* Syllables;
    const char* Phonemes;  // what espeak-ng's pinyin voice makes of them (tone contours)
  } const cases[] = {
      {"hǎo", "hao3", "X'Au214_|"},
      {"lǜ", "lv4", "l'y51_|"},  // ü as v; "lu4" would be another word
      {"nǚ", "nv3", "n'y214_|"},
      {"yín háng", "yin2 hang2", "j'i35n_| X'a35N_|"},
      {"yī sī bù gǒu", "yi1 si1 bu4 gou3", "j'i55_| s'i[55_| p'u51_| k'ou214_|"},  // 一丝不苟, no sandhi
      {"de", "de5", "t@11_|"},  // 的: no mark is the neutral tone, not the first
      {"Hǎo", "hao3", nullptr},
      {"xī'ān", "xi1 an1", nullptr},
      {"yī diǎnr", "yi1 dian3 er5", nullptr},
      {"hao3", "hao3", nullptr},
      {"  hǎo\u3000hào ", "hao3 hao4", nullptr},
  };
  const bool canSpeak = !Espeak().isEmpty();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pinyin);
    EXPECT_EQ(EspeakSyllables(QString::fromUtf8(c.Pinyin)), QString::fromUtf8(c.Syllables));
    if (c.Phonemes && canSpeak) {
      EXPECT_EQ(Phonemes(QString::fromUtf8(c.Syllables)), QString::fromUtf8(c.Phonemes));
    }
  }
  // Nothing that is not pinyin reaches the program.
  for (const char* bad : {"", "   ", "好", "hǎoà", "hao35", "-x en", "hao;rm", "<b>hao</b>", "hao\n3"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(EspeakSyllables(QString::fromUtf8(bad)), QString());
  }
}

class SpeechTest : public TPagesTest {
 protected:
  SpeechTest() : FSpeech(FCache.path(), Espeak()) {
    CopyDataFolder(qEnvironmentVariable("MERVOLITE_SOURCE_DIR") + QStringLiteral("/assets/Data"), GetAppDir());
    // 好 with its two readings, as the dictionary writes them.
    Sql(QStringLiteral(
        "UPDATE ziInfo_Data SET jiben = '<p><b>拼音</b>：<a title=\"hao\" href=\"javascript:void(0);\" "
        "onclick=\"window.external.DoViewZiPinyins(''hao'')\">hǎo</a>　<a title=\"hao\" href=\"javascript:void(0);\" "
        "onclick=\"window.external.DoViewZiPinyins(''hao'')\">hào</a></p>' WHERE id = 1"));
  }
  ~SpeechTest() override {
    TSpeech::SetInstanceForTesting(nullptr);
    IniOptions = TIniOptions();
  }

  QTemporaryDir FCache;
  TSpeech FSpeech;
};

TEST_F(SpeechTest, SecondRequestComesFromTheCache) {
  ASSERT_TRUE(FSpeech.Available()) << "espeak-ng is not installed";
  QString first;
  bool done = false;
  FSpeech.Speak(QStringLiteral("hao3"), [&](const QString& AFile) { first = AFile, done = true; });
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_EQ(first, FCache.path() + QStringLiteral("/hao3.wav"));
  EXPECT_EQ(FSpeech.Runs(), 1);
  EXPECT_TRUE(ReadAll(first).startsWith("RIFF"));
  EXPECT_FALSE(QFile::exists(first + QStringLiteral(".part")));

  // Mark the cached file: the second answer is that very file, with no new run.
  WriteFile(first, "cached");
  QString second;
  FSpeech.Speak(QStringLiteral("hao3"), [&](const QString& AFile) { second = AFile; });
  EXPECT_EQ(second, first);
  EXPECT_EQ(FSpeech.Runs(), 1);
  EXPECT_EQ(ReadAll(second), "cached");

  // Two requests for a new string while it is being made: one run.
  int answers = 0;
  FSpeech.Speak(QStringLiteral("yin2 hang2"), [&](const QString& AFile) { answers += !AFile.isEmpty(); });
  FSpeech.Speak(QStringLiteral("yin2 hang2"), [&](const QString& AFile) { answers += !AFile.isEmpty(); });
  ASSERT_TRUE(WaitFor([&] { return answers == 2; }));
  EXPECT_EQ(FSpeech.Runs(), 2);
  EXPECT_TRUE(QFileInfo::exists(FCache.path() + QStringLiteral("/yin2_hang2.wav")));
}

TEST_F(SpeechTest, MissingProgramGivesNoSoundAndNoButtons) {
  TSpeech none(FCache.path(), QString());
  EXPECT_FALSE(none.Available());
  QString file = QStringLiteral("unset");
  none.Speak(QStringLiteral("hao3"), [&](const QString& AFile) { file = AFile; });
  EXPECT_TRUE(file.isEmpty());

  TSpeech::SetInstanceForTesting(&none);
  TWebBrowser browser;
  TZiFrame zi(nullptr, &FList, &browser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  Pump(200);
  EXPECT_EQ(EvalJs(browser, QStringLiteral("document.querySelectorAll('.mv_say').length")).toInt(), 0);
  // The readings themselves are there.
  EXPECT_GE(EvalJs(browser, QStringLiteral("document.querySelectorAll('a[onclick*=DoViewZiPinyins]').length")).toInt(), 1);
}

TEST_F(SpeechTest, PagesGetButtonsThatPlayFromTheProgramsOwnScheme) {
  ASSERT_TRUE(FSpeech.Available());
  TSpeech::SetInstanceForTesting(&FSpeech);
  TWebBrowser browser;
  TZiFrame zi(nullptr, &FList, &browser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  // One ▶ after each reading link of the character.
  const QString readings = QStringLiteral(
      "Array.from(document.querySelectorAll('.mv_say')).map(function (b) { return b.getAttribute('data-pinyin'); }).join('|')");
  ASSERT_TRUE(WaitFor([&] { return !EvalJs(browser, readings).toString().isEmpty(); }));
  const QString expected =
      EvalJs(browser, QStringLiteral("Array.from(document.querySelectorAll('.article_detail a[onclick*=DoViewZiPinyins]'))"
                                     ".map(function (a) { return a.textContent; }).join('|')"))
          .toString();
  EXPECT_EQ(expected, QStringLiteral("hǎo|hào"));
  EXPECT_EQ(EvalJs(browser, readings).toString(), expected);

  // A click asks the program's scheme for the sound, which espeak-ng makes once.
  const QString first = expected.section(u'|', 0, 0);
  EvalJs(browser, QStringLiteral("document.querySelector('.mv_say').click(); true"));


  const QString file = FSpeech.CacheFile(EspeakSyllables(first));
  EXPECT_TRUE(WaitFor([&] { return QFileInfo(file).size() > 0; })) << file.toStdString();
  EXPECT_EQ(FSpeech.Runs(), 1);
  // The page may play it: the WAV, as the program hands it over, decodes there.
  EvalJs(browser, QStringLiteral("var a = new Audio('data:audio/wav;base64,%1'); window.__seconds = 0;"
                                 " a.onloadedmetadata = function () { window.__seconds = a.duration; }; true")
                      .arg(QString::fromLatin1(ReadAll(file).toBase64())));
  EXPECT_TRUE(WaitFor([&] { return EvalJs(browser, QStringLiteral("window.__seconds")).toDouble() > 0.2; }));

  // A word page: the ▶ follows the pinyin after the headword.
  TCiFrame ci(nullptr, &FList, &browser, FCon);
  ci.ViewXiangxi(QStringLiteral("好人"));
  ASSERT_TRUE(WaitFor([&] { return EvalJs(browser, QStringLiteral("document.querySelectorAll('.mv_say').length")).toInt() > 0; }));
}

// Each sound is a run of espeak-ng: the program's own page may ask for one from its main frame;
// a frame of another origin inside it may not, nor a page of elsewhere in a browser that has
// no sound filter (as the browsers of the server-only tabs have for foreign pages).
TEST_F(SpeechTest, OnlyTheMainFrameOfTheProgramsOwnPagesMayAskForASound) {
  ASSERT_TRUE(FSpeech.Available());
  TSpeech::SetInstanceForTesting(&FSpeech);
  TLoopbackServer foreign;
  foreign.SetHandler([](const TLoopbackRequest& ARequest) {
    TLoopbackResponse r;
    // Readings the own page never asks for: nǚ from the frame, lǜ from the page.
    r.Body = ARequest.Path == QLatin1String("/frame")
                 ? "<html><body><script>parent.postMessage('tried', '*');"
                   " location.href = 'mvsound://speech/?p=n%C7%9A';</script></body></html>"
                 : "<html><body><script>document.title = 'tried';"
                   " location.href = 'mvsound://speech/?p=l%C7%9C';</script></body></html>";
    return r;
  });
  TLoopbackServer own;
  own.SetHandler([&foreign](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = ("<html><body><p>own page</p><script>window.__tried = false;"
              " window.addEventListener('message', function (e) { if (e.data === 'tried') window.__tried = true; });"
              "</script><iframe src=\"" + foreign.Base() + "/frame\"></iframe></body></html>").toUtf8();
    return r;
  });
  IniOptions.SetServerContent(own.Base());
  const QString foreignSound = FSpeech.CacheFile(QStringLiteral("nv3"));

  TWebBrowser browser;
  TExternalContainer site(&browser);
  browser.Navigate(own.Base() + QStringLiteral("/index.php"));
  ASSERT_TRUE(WaitFor([&] { return EvalJs(browser, QStringLiteral("window.__tried === true")).toBool(); }));
  Pump(1500);
  EXPECT_EQ(FSpeech.Runs(), 0);
  EXPECT_FALSE(QFileInfo::exists(foreignSound));

  // The page itself may.
  EvalJs(browser, QStringLiteral("location.href = 'mvsound://speech/?p=h%C7%8Eo'; true"));
  EXPECT_TRUE(WaitFor([&] { return QFileInfo(FSpeech.CacheFile(QStringLiteral("hao3"))).size() > 0; }));
  EXPECT_EQ(FSpeech.Runs(), 1);

  // A browser without a sound filter: no page it shows may.
  TWebBrowser open;
  open.Navigate(foreign.Base() + QStringLiteral("/page"));
  ASSERT_TRUE(WaitFor([&] { return open.title() == QStringLiteral("tried"); }));
  Pump(1500);
  EXPECT_EQ(FSpeech.Runs(), 1);
  EXPECT_FALSE(QFileInfo::exists(FSpeech.CacheFile(QStringLiteral("lv4"))));
}

// A stand-in for espeak-ng, called as the service calls it (-v voice -s speed -w file text):
// it logs when each run starts and ends, takes 300 ms and writes 1000 bytes; a text that
// starts with "slow" hangs.
class SpeechBoundsTest : public ::testing::Test {
 protected:
  SpeechBoundsTest() {
    const QString script = FDir.path() + QStringLiteral("/espeak-stand-in");
    WriteFile(script, QStringLiteral("#!/bin/sh\n"
                                     "echo \"start $7\" >> '%1'\n"
                                     "case \"$7\" in slow*) exec sleep 30;; esac\n"
                                     "sleep 0.3\n"
                                     "head -c 1000 /dev/zero > \"$6\"\n"
                                     "echo \"end $7\" >> '%1'\n")
                          .arg(LogFile())
                          .toUtf8());
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FSpeech = std::make_unique<TSpeech>(FDir.path() + QStringLiteral("/cache"), script);
  }
  QString LogFile() const { return FDir.path() + QStringLiteral("/runs.log"); }
  QStringList Log() const { return QString::fromUtf8(ReadAll(LogFile())).split(u'\n', Qt::SkipEmptyParts); }
  // Asks for ASyllables; the answer (the file's name, or "-") lands in FAnswers.
  void Speak(const QString& ASyllables) {
    FSpeech->Speak(ASyllables, [this, ASyllables](const QString& AFile) {
      FAnswers << ASyllables + u'=' + (AFile.isEmpty() ? QStringLiteral("-") : QFileInfo(AFile).fileName());
    });
  }
  QStringList Cached() const {
    QStringList names = QDir(FSpeech->CacheDir()).entryList({QStringLiteral("*.wav")}, QDir::Files);
    names.sort();
    return names;
  }

  QTemporaryDir FDir;
  std::unique_ptr<TSpeech> FSpeech;
  QStringList FAnswers;
};

TEST_F(SpeechBoundsTest, OneRunAtATimeAndOnlyTheNewestRequestWaits) {
  Speak(QStringLiteral("hao3"));
  Speak(QStringLiteral("lv4"));   // waits
  Speak(QStringLiteral("nv3"));   // takes its place: lv4 is dropped at once
  Speak(QStringLiteral("hao3"));  // joins the run
  EXPECT_EQ(FAnswers, QStringList{QStringLiteral("lv4=-")});
  ASSERT_TRUE(WaitFor([&] { return FAnswers.size() == 4; }));
  EXPECT_EQ(FAnswers, (QStringList{QStringLiteral("lv4=-"), QStringLiteral("hao3=hao3.wav"),
                                   QStringLiteral("hao3=hao3.wav"), QStringLiteral("nv3=nv3.wav")}));
  // Never two runs at once.
  EXPECT_EQ(Log(), (QStringList{QStringLiteral("start hao3"), QStringLiteral("end hao3"), QStringLiteral("start nv3"),
                                QStringLiteral("end nv3")}));
  EXPECT_EQ(FSpeech->Runs(), 2);
}

TEST_F(SpeechBoundsTest, TheCacheKeepsItsLimitDroppingTheLeastRecentlyPlayed) {
  FSpeech->SetCacheLimit(2500);  // two files of 1000 bytes
  for (const char* syllables : {"hao3", "lv4"}) {
    Speak(QString::fromLatin1(syllables));
    ASSERT_TRUE(WaitFor([&] { return FAnswers.size() == 1; }));
    FAnswers.clear();
  }
  Pump(50);
  Speak(QStringLiteral("hao3"));  // from the cache: now the most recently played
  EXPECT_EQ(FAnswers, QStringList{QStringLiteral("hao3=hao3.wav")});
  FAnswers.clear();
  Speak(QStringLiteral("nv3"));
  ASSERT_TRUE(WaitFor([&] { return FAnswers.size() == 1; }));
  EXPECT_EQ(Cached(), (QStringList{QStringLiteral("hao3.wav"), QStringLiteral("nv3.wav")}));
  EXPECT_EQ(FSpeech->Runs(), 3);
}

TEST_F(SpeechBoundsTest, AHungRunIsStoppedAndTheNextOneRuns) {
  FSpeech->SetRunTimeout(500);
  Speak(QStringLiteral("slow1"));
  FSpeech->SetRunTimeout(TSpeech::kDefaultRunTimeoutMs);  // for the run that follows
  Speak(QStringLiteral("hao3"));
  ASSERT_TRUE(WaitFor([&] { return FAnswers.size() == 2; }, 10000));
  EXPECT_EQ(FAnswers, (QStringList{QStringLiteral("slow1=-"), QStringLiteral("hao3=hao3.wav")}));
  EXPECT_EQ(Cached(), QStringList{QStringLiteral("hao3.wav")});
}

}  // namespace
