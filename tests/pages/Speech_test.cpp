// Spoken pinyin: the syllable string handed to espeak-ng (and how its Mandarin voice reads it),
// the cache in a real temporary folder with the real espeak-ng, and the ▶ buttons that pages
// get only when the program can speak.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "PagesTestSupport.h"
#include "Speech.h"
#include "SystemCtrl.h"
#include "UCiFrame.h"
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
  ~SpeechTest() override { TSpeech::SetInstanceForTesting(nullptr); }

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

}  // namespace
