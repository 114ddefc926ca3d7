// set.ini round trips through TIniOptions with real files in a temporary application folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "IniFile.h"
#include "SystemCtrl.h"
#include "TestAppDir.h"
#include "UIni.h"

// A fresh object holds empty strings and zero counts. The key defaults of 1 and 8 seen in later
// tests are applied only when a file is actually read.
TEST(TIniOptions, NewObjectHoldsEmptyValuesAndNoServers) {
  const TIniOptions o;
  EXPECT_EQ(o.UseTobrelU(), QString());
  EXPECT_EQ(o.UseTobrelP(), QString());
  EXPECT_EQ(o.UpdateUseCount(), 0);
  EXPECT_EQ(o.UpdateParentID(), 0);
  EXPECT_EQ(o.ServerContent(), QString());
  EXPECT_EQ(o.ServerUpdate(), QString());
}

// With no file, LoadFromFile leaves every value as it was and creates nothing. SaveToFile then
// writes the Use and Update sections only, with a blank line between them and no Server or Pinyin
// keys.
TEST(TIniOptions, MissingFileLoadsNothingAndSaveWritesFourKeysInOrder) {
  TTestAppDir app;
  const QString ini = GetAppDir() + "set.ini";
  TIniOptions o;
  o.LoadFromFile(ini);
  EXPECT_EQ(o.UpdateUseCount(), 0);  // the object's initial values, not the key defaults
  EXPECT_EQ(o.UpdateParentID(), 0);
  EXPECT_FALSE(QFile::exists(ini));

  // UseCount goes from 0 to 1. ParentID keeps the object's 0 rather than the default 8, because no
  // file was read.
  o.SetUpdateUseCount(o.UpdateUseCount() + 1);
  ASSERT_TRUE(o.SaveToFile(ini));
  EXPECT_EQ(ReadAll(ini), "[Use]\nTobrelU=\nTobrelP=\n\n[Update]\nUseCount=1\nParentID=0\n");
}

TEST(TIniOptions, MissingKeysTakeTheirDefaults) {
  struct Case {
    const char* file;
    int useCount;
    int parentId;
  };
  // Any key that is missing, empty, not a whole integer or outside int range falls back to 1 or 8.
  // For example, "abc", "12x" and 99999999999 all give a default, while " 7 " is trimmed to 7 and
  // "+9" reads as 9.
  const Case cases[] = {
      {"[Update]\n", 1, 8},                               // empty Update section
      {"", 1, 8},                                         // empty file
      {"[Update]\nUseCount=41\n", 41, 8},
      {"[Update]\nUseCount=abc\nParentID=12x\n", 1, 8},   // not integers
      {"[Update]\nUseCount=\nParentID= 7 \n", 1, 7},
      {"[update]\nusecount=-3\nPARENTID=+9\n", -3, 9},    // names ignore case
      {"[Update]\nUseCount=99999999999\n", 1, 8},         // beyond 32 bits
  };
  for (const Case& c : cases) {
    // Each case gets its own temporary application folder, so no file from an earlier case is left
    // behind.
    TTestAppDir app;
    const QString ini = GetAppDir() + "set.ini";
    WriteFile(ini, c.file);
    TIniOptions o;
    o.LoadFromFile(ini);
    EXPECT_EQ(o.UpdateUseCount(), c.useCount) << c.file;
    EXPECT_EQ(o.UpdateParentID(), c.parentId) << c.file;
    EXPECT_EQ(o.UseTobrelU(), QString()) << c.file;
    EXPECT_EQ(o.ServerContent(), QString()) << c.file;
  }
}

// Comments, unknown keys and unknown sections keep their place when the file is rewritten. Values
// are everything after the first '=', so spaces and a second '=' survive.
TEST(TIniOptions, SaveKeepsOtherKeysSectionsAndComments) {
  TTestAppDir app;
  const QString ini = GetAppDir() + "set.ini";
  WriteFile(ini,
            "; written by hand\n"
            "[Server]\nContent=http://127.0.0.1:9001/\nUpdate=http://127.0.0.1:9002\n"
            "[Use]\nTobrelU=用户 名\nExtra=keep me\nTobrelP=p@ss=word\n"
            "[Update]\nUseCount=41\nParentID=5\n"
            "[Other]\nKey=Value\n");
  TIniOptions o;
  o.LoadFromFile(ini);
  EXPECT_EQ(o.UseTobrelU(), QStringLiteral("用户 名"));
  EXPECT_EQ(o.UseTobrelP(), QStringLiteral("p@ss=word"));
  EXPECT_EQ(o.UpdateUseCount(), 41);
  EXPECT_EQ(o.UpdateParentID(), 5);
  EXPECT_EQ(o.ServerContent(), QStringLiteral("http://127.0.0.1:9001/"));
  EXPECT_EQ(o.ServerUpdate(), QStringLiteral("http://127.0.0.1:9002"));

  // Apart from the blank line written after each block except the last, the rewrite changes only
  // UseCount, from 41 to 42.
  o.SetUpdateUseCount(o.UpdateUseCount() + 1);
  ASSERT_TRUE(o.SaveToFile(ini));
  EXPECT_EQ(ReadAll(ini),
            "; written by hand\n\n"
            "[Server]\nContent=http://127.0.0.1:9001/\nUpdate=http://127.0.0.1:9002\n\n"
            "[Use]\nTobrelU=用户 名\nExtra=keep me\nTobrelP=p@ss=word\n\n"
            "[Update]\nUseCount=42\nParentID=5\n\n"
            "[Other]\nKey=Value\n");

  // A second reader sees the same values, so the non-ASCII user name and the password holding '='
  // survive a save.
  TIniOptions again;
  again.LoadFromFile(ini);
  EXPECT_EQ(again.UseTobrelU(), o.UseTobrelU());
  EXPECT_EQ(again.UseTobrelP(), o.UseTobrelP());
  EXPECT_EQ(again.UpdateUseCount(), 42);
}

TEST(TIniOptions, EmptyOrBlankServerKeysNameNoServer) {
  TTestAppDir app;
  const QString ini = GetAppDir() + "set.ini";
  WriteFile(ini, "[Server]\nContent=\nUpdate=  \n");
  TIniOptions o;
  // The values are set before loading to show that an empty or blank key replaces them with an
  // empty string rather than leaving them in place.
  o.SetServerContent("http://changed");
  o.SetServerUpdate("http://changed");
  o.LoadFromFile(ini);
  EXPECT_EQ(o.ServerContent(), QString());
  EXPECT_EQ(o.ServerUpdate(), QString());
}

// A UTF-8 byte order mark before the first header must not hide the [Use] section.
TEST(TIniOptions, ByteOrderMarkIsAccepted) {
  TTestAppDir app;
  const QString ini = GetAppDir() + "set.ini";
  WriteFile(ini, "\xEF\xBB\xBF[Use]\nTobrelU=墨\n");
  TIniOptions o;
  o.LoadFromFile(ini);
  EXPECT_EQ(o.UseTobrelU(), QStringLiteral("墨"));
}

TEST(TIniOptions, FolderInTheFilesPlaceIsNeitherLoadedNorReplaced) {
  TTestAppDir app;
  // A folder in the file's place cannot be replaced by a file, even by root.
  const QString ini = GetAppDir() + "set.ini";
  ASSERT_TRUE(QDir(GetAppDir()).mkdir("set.ini"));
  TIniOptions o;
  o.SetUpdateUseCount(3);
  // Nothing is loaded here: UseCount stays 3 and ParentID stays 0 instead of taking the default 8.
  o.LoadFromFile(ini);  // no file there: nothing loaded, not even the key defaults
  EXPECT_EQ(o.UpdateUseCount(), 3);
  EXPECT_EQ(o.UpdateParentID(), 0);
  EXPECT_FALSE(o.SaveToFile(ini));
  EXPECT_FALSE(o.SaveToFile(GetAppDir() + "no/such/folder/set.ini"));
}

// A null ini pointer makes both LoadSettings and SaveSettings return without touching any value.
TEST(TIniOptions, NullIniDoesNothing) {
  TIniOptions o;
  o.SetUpdateUseCount(5);
  o.LoadSettings(nullptr);
  o.SaveSettings(nullptr);
  EXPECT_EQ(o.UpdateUseCount(), 5);
}

TEST(TIniOptions, GlobalInstanceExistsBeforeAnyCode) {
  // Constructed during static initialisation, so code at start-up can use it at once.
  EXPECT_EQ(IniOptions.ServerContent(), QString());
}

TEST(TIniOptions, UpdatePublicKeyIsReadAndNeverWritten) {
  TTestAppDir app;
  const QString ini = GetAppDir() + "set.ini";
  const QByteArray text = "[Update]\nUseCount=3\nPublicKey= RWQ2G1BYqQVh2B5ckrc6ivVYUAtegQTdSoHjjXKw6nMtsTcvMvdbbbYd \n";
  WriteFile(ini, text);
  TIniOptions o;
  EXPECT_EQ(o.UpdatePublicKey(), QString());
  // The key is read with its surrounding spaces trimmed.
  o.LoadFromFile(ini);
  EXPECT_EQ(o.UpdatePublicKey(), QStringLiteral("RWQ2G1BYqQVh2B5ckrc6ivVYUAtegQTdSoHjjXKw6nMtsTcvMvdbbbYd"));
  // The setter changes the object only: saving keeps the key text already in the file.
  o.SetUpdatePublicKey(QStringLiteral("RWQother"));
  ASSERT_TRUE(o.SaveToFile(ini));
  EXPECT_TRUE(ReadAll(ini).contains("PublicKey=RWQ2G1BYqQVh2B5ckrc6ivVYUAtegQTdSoHjjXKw6nMtsTcvMvdbbbYd"));

  TIniOptions none;
  none.LoadFromFile(GetAppDir() + "missing.ini");
  EXPECT_EQ(none.UpdatePublicKey(), QString());
}

// A set.ini that cannot be read whole is never saved over: whatever could not be read would be
// lost. The first refusal of a run is raised for the general error display, later ones only
// return false.
TEST(TIniOptions, FileThatCannotBeReadWholeIsNotSavedOver) {
  struct TCase {
    const char* Name;
    QByteArray Text;
    bool Unreadable;  // permissions 000 (root reads it all the same)
  };
  // Lengths are given explicitly because the char-pointer constructor stops at the first NUL. For
  // example, the first text is 64 bytes, counting the NUL and the bytes after it.
  const TCase cases[] = {
      {"NUL inside Update", QByteArray("[Use]\nTobrelU=a\n[Update]\nUseCount=4\0x\n[Server]\nContent=http://h\n", 64), false},
      {"NUL at the start", QByteArray("\0[Use]\nTobrelU=a\n[Keep]\nK=v\n", 28), false},
      {"NUL after the last line", QByteArray("[Update]\nUseCount=4\n[Keep]\nK=v\n\0", 32), false},
      {"unreadable", QByteArray("[Update]\nUseCount=4\n[Keep]\nK=v\n"), true},
  };
  int raised = 0;
  int refused = 0;
  for (const TCase& c : cases) {
    // Root reads a mode-000 file anyway, so that case cannot be built as root and is skipped.
    if (c.Unreadable && ::geteuid() == 0) continue;
    TTestAppDir app;
    const QString ini = GetAppDir() + "set.ini";
    {
      QFile f(ini);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Text);
    }
    // Leaving only the write bit makes the file unreadable for an ordinary user.
    if (c.Unreadable) QFile::setPermissions(ini, QFileDevice::WriteOwner);
    TIniOptions o;
    o.LoadFromFile(ini);
    o.SetUpdateUseCount(9);
    // A refusal shows up either as a false return or as an ESettingsError. Only the first refusal
    // in a run throws, so the loop expects exactly one throw and at least two false returns, since
    // three cases still run as root.
    try {
      EXPECT_FALSE(o.SaveToFile(ini)) << c.Name;
      ++refused;
    } catch (const ESettingsError& e) {
      ++raised;
      EXPECT_TRUE(e.Message().contains(ini)) << e.Message().toStdString();
    }
    // Read permission is restored so the file's bytes can be checked. They must match what was
    // written.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadAll(ini), c.Text) << c.Name;
  }
  EXPECT_EQ(raised, 1);
  EXPECT_GE(refused, 2);
}

// Each fuzzy pair of pinyin searches is a key of its own under [Pinyin], off unless it is 1,
// and saving never writes them.
TEST(TIniOptions, FuzzyPinyinPairsAreReadOneKeyEachOffByDefault) {
  // Each key sets one bit: ZZh is bit 0, then CCh, SSh, LN, FH, AnAng, EnEng and InIng up to bit
  // 7. Only the value 1 turns a bit on, and keys outside [Pinyin] are ignored.
  TTestAppDir app;
  const QString ini = GetAppDir() + "set.ini";
  const struct {
    const char* Text;
    unsigned Want;
  } cases[] = {
      {"", 0},
      {"[Pinyin]\n", 0},
      {"[Pinyin]\nFuzzyZZh=1\n", 1u << 0},
      {"[Pinyin]\nFuzzyZZh=0\nFuzzyCCh=1\nFuzzySSh=1\n", (1u << 1) | (1u << 2)},
      {"[Pinyin]\nFuzzyLN=1\nFuzzyFH=1\n", (1u << 3) | (1u << 4)},
      {"[Pinyin]\nFuzzyAnAng=1\nFuzzyEnEng=1\nFuzzyInIng=1\n", (1u << 5) | (1u << 6) | (1u << 7)},
      {"[Pinyin]\nFuzzyZZh=yes\nFuzzyLN=2\n", 0},
      {"[Update]\nFuzzyZZh=1\n", 0},
  };
  for (const auto& c : cases) {
    WriteFile(ini, c.Text);
    TIniOptions o;
    // Starting from all eight bits set shows that loading, even from an empty file, replaces the
    // whole mask instead of adding to it.
    o.SetFuzzyPinyin(0xFF);
    o.LoadFromFile(ini);
    EXPECT_EQ(o.FuzzyPinyin(), c.Want) << c.Text;
  }
  WriteFile(ini, "[Pinyin]\nFuzzyLN=1\n");
  TIniOptions o;
  o.LoadFromFile(ini);
  // Clearing the mask and saving still leaves FuzzyLN=1 in the file and adds no other fuzzy key,
  // because saving never writes them.
  o.SetFuzzyPinyin(0);
  ASSERT_TRUE(o.SaveToFile(ini));
  EXPECT_TRUE(ReadAll(ini).contains("FuzzyLN=1"));
  EXPECT_FALSE(ReadAll(ini).contains("FuzzyZZh"));
}
