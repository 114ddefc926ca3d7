// Plain glossaries: tab lines and CC-CEDICT lines, what is skipped, and files that are not
// glossaries at all.
#include <gtest/gtest.h>

#include "Glossary.h"
#include "TestAppDir.h"
#include "UserDictTestUtil.h"

namespace {

// One file mixes tab lines, CC-CEDICT lines, a comment, blank lines, CRLF and missing line ends,
// and a second byte order mark in the middle. Lines that fit neither form are skipped.
TEST(Glossary, TabAndCedictLinesAreFoundByEveryHeadword) {
  TTestAppDir dir;
  const QString path = dir.File("notes.txt");
  WriteFile(path,
            "\xEF\xBB\xBF"
            "# my notes\n"
            "好\t<b>good</b>\r\n"
            "\n"
            "  spaced  \t  text with spaces around  \n"
            "a line that is neither\n"
            "銀行 银行 [yin2 hang2] /bank/CL:家[jia1],個|个[ge4]/\n"
            "好 好 [hao3] /good/well/\n"
            "好\tsecond note on 好\n"
            "\tno headword\n"
            "x y [z] no slashes\n"
            "\xEF\xBB\xBF" "bom\tfrom a second file joined on\n"
            "last\tno newline at the end");
  const std::unique_ptr<IUserDict> dict = OpenUserDict(path);
  EXPECT_EQ(dict->Name(), "notes");
  EXPECT_EQ(dict->Format(), "Glossary");
  EXPECT_EQ(dict->HeadwordCount(), 7);
  const struct {
    const char* Headword;
    QStringList Html;
  } cases[] = {
      {"好",
       {"<b>good</b>", "<div class=\"cedict\"><span class=\"pinyin\">hao3</span><ol><li>good</li><li>well</li></ol></div>",
        "second note on 好"}},
      {"银行", {"<div class=\"cedict\"><span class=\"pinyin\">yin2 hang2</span><ol><li>bank</li><li>CL:家[jia1],個|个[ge4]</li></ol></div>"}},
      {"銀行", {"<div class=\"cedict\"><span class=\"pinyin\">yin2 hang2</span><ol><li>bank</li><li>CL:家[jia1],個|个[ge4]</li></ol></div>"}},
      {"spaced", {"text with spaces around"}},
      {"last", {"no newline at the end"}},
      {"bom", {"from a second file joined on"}},
      {"# my notes", {}},
      {"a line that is neither", {}},
      {"x", {}},
      {"", {}},
      {"好 ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Htmls(dict->Lookup(QString::fromUtf8(c.Headword))), c.Html) << c.Headword;

  QStringList words;
  // The walk visits once per entry, not once per distinct headword, so 好 appears three times.
  // Returning true keeps it going, and each reference must read back a non-empty entry.
  dict->ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
    words << AWord;
    EXPECT_FALSE(dict->Entry(AWord, ARef).Html.isEmpty());
    return true;
  });
  // Sorted because the test does not fix the walk's order.
  words.sort();
  EXPECT_EQ(words, QStringList({"bom", "last", "spaced", "好", "好", "好", "銀行", "银行"}));
}

TEST(Glossary, CedictEscapesItsTextAndNamesItsFormat) {
  TTestAppDir dir;
  // The pinyin and definition text are HTML-escaped in the output, while the headword is looked up
  // as the raw text "<b>".
  WriteFile(dir.File("cedict.u8"), "# CC-CEDICT\n<b> <b> [x] /a <script> & b/\n");
  const std::unique_ptr<IUserDict> dict = OpenUserDict(dir.File("cedict.u8"));
  EXPECT_EQ(dict->Format(), "CC-CEDICT");
  EXPECT_EQ(Htmls(dict->Lookup("<b>")),
            QStringList{"<div class=\"cedict\"><span class=\"pinyin\">x</span><ol><li>a &lt;script&gt; &amp; b</li></ol></div>"});
}

TEST(Glossary, FilesWithoutEntriesGiveOneErrorNamingTheFile) {
  TTestAppDir dir;
  // Each file must throw exactly one error naming it: no bytes, only comments, binary bytes, or a
  // single 5000-character headword, which counts as no entry.
  const std::pair<const char*, QByteArray> cases[] = {
      {"empty.txt", ""},
      {"comments.txt", "# only\n# comments\n"},
      {"binary.txt", QByteArray("\x00\x01\x02\xff\xfe", 5)},
      {"longword.txt", QByteArray(5000, 'w') + "\tx\n"},
  };
  for (const auto& [name, bytes] : cases) {
    WriteFile(dir.File(name), bytes);
    EXPECT_TRUE(FailsNaming([&] { OpenUserDict(dir.File(name)); }, name)) << name;
  }
  // Paths that were never written, including one with a .doc extension, must also fail naming the
  // file.
  EXPECT_TRUE(FailsNaming([&] { OpenUserDict(dir.File("missing.txt")); }, "missing.txt"));
  EXPECT_TRUE(FailsNaming([&] { OpenUserDict(dir.File("notes.doc")); }, "notes.doc"));
}

}  // namespace
