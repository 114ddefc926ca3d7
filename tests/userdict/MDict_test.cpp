// MDict reader: every version, block compression, key-table hiding and encoding the writer in
// the test support makes; redirects, the header's stylesheet and title, .mdd resources,
// refused encryption, and every truncation of a file.
#include <gtest/gtest.h>

#include "MDict.h"
#include "Ripemd128.h"
#include "TestAppDir.h"
#include "UserDictTestUtil.h"
#include "UserDictWriters.h"

namespace {

// Checks the digest routine on known input and digest pairs. The cases run from the empty string
// to an 80-character input that spans more than one 64-byte block.
TEST(Ripemd128, MatchesThePublishedDigests) {
  const std::pair<QByteArray, const char*> cases[] = {
      {"", "cdf26213a150dc3ecb610f18f6b38b46"},
      {"a", "86be7afa339d0fc7cfc785e72f578d33"},
      {"abc", "c14a12199c66e4ba84636b0f69144c77"},
      {"message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
      {"abcdefghijklmnopqrstuvwxyz", "fd2aa607f71dc8f510714922b371834e"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "3f45ef194732c2dbb2c4a2c769795fa3"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(Ripemd128(input).toHex(), digest) << input.toStdString();
}

// Twenty entries in all: the nine listed, plus a1 to a5 and b1 to b6 made as chains below. a1
// reaches a6 through five @@@LINK redirects, while b1 needs six to reach b7. loop1 and loop2 point
// at each other.
std::vector<TMdxEntry> SampleEntries() {
  std::vector<TMdxEntry> entries = {
      {"好", "<b>good</b>"},
      {"Hello", "hello record"},
      {"world", "@@@LINK=Hello\r\n"},
      {"好人", "a good person"},
      {"银行", "bank"},
      {"loop1", "@@@LINK=loop2"},
      {"loop2", "@@@LINK=loop1"},
      {"a6", "end of chain"},
      {"b7", "too far"},
  };
  // a1 to a5 each link to the next, and the last link lands on the listed a6; b1 to b6 likewise
  // lead to b7.
  for (int i = 1; i <= 5; ++i) entries.push_back({QStringLiteral("a%1").arg(i), "@@@LINK=a" + QByteArray::number(i + 1)});
  for (int i = 1; i <= 6; ++i) entries.push_back({QStringLiteral("b%1").arg(i), "@@@LINK=b" + QByteArray::number(i + 1)});
  return entries;
}

// One file layout for the writer. Compression is 0 plain, 1 LZO or 2 zlib, as the instance names
// below show. Hide asks for a hidden key table.
struct TMdxVariant {
  const char* Name;
  const char* Version;
  int Compression;
  bool Hide;
  const char* Encoding;
};

class MDictVariants : public ::testing::TestWithParam<TMdxVariant> {};

TEST_P(MDictVariants, LookupsFollowLinksAndIgnoreCase) {
  TMdxOptions options;
  options.Version = GetParam().Version;
  options.Compression = GetParam().Compression;
  options.HideKeyTable = GetParam().Hide;
  options.Encoding = GetParam().Encoding;
  TMDict dict(TDictFile::FromBytes(MdxBytes(SampleEntries(), options), "sample.mdx"), std::nullopt);
  EXPECT_EQ(dict.Name(), "Test MDict");
  EXPECT_EQ(dict.Format(), "MDict");
  // HeadwordCount counts all 20 keys, redirects included.
  EXPECT_EQ(dict.HeadwordCount(), 20);
  const struct {
    const char* Headword;
    QStringList Html;
  } cases[] = {
      {"好", {"<b>good</b>"}},
      {"好人", {"a good person"}},
      {"银行", {"bank"}},
      {"Hello", {"hello record"}},
      {"hello", {"hello record"}},
      {"world", {"hello record"}},
      {"a1", {"end of chain"}},  // five redirects
      {"b1", {}},                // six
      {"loop1", {}},
      {"missing", {}},
      {"", {}},
  };
  // Lookups ignore case (hello finds Hello) and follow the CRLF-ended link in world. Five
  // redirects are followed but six are not, and a loop, an unknown word or the empty string gives
  // an empty list.
  for (const auto& c : cases) EXPECT_EQ(Htmls(dict.Lookup(QString::fromUtf8(c.Headword))), c.Html) << c.Headword;

  QStringList words;
  dict.ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
    words << AWord;
    if (AWord == "银行") {
      EXPECT_EQ(dict.Entry(AWord, ARef).Html, "bank");
    }
    // Entry on a redirecting headword resolves the link just as Lookup does.
    if (AWord == "world") {
      EXPECT_EQ(dict.Entry(AWord, ARef).Html, "hello record");
    }
    return true;
  });
  EXPECT_EQ(words.size(), 20);
  EXPECT_TRUE(words.contains("好人"));
}

// Nine layouts cover both versions with each compression and UTF-8, UTF-16 and GBK text; the
// lambda names each instance after its Name field.
INSTANTIATE_TEST_SUITE_P(
    Files, MDictVariants,
    ::testing::Values(TMdxVariant{"v2_zlib", "2.0", 2, false, "UTF-8"}, TMdxVariant{"v2_lzo", "2.0", 1, false, "UTF-8"},
                      TMdxVariant{"v2_plain", "2.0", 0, false, "UTF-8"}, TMdxVariant{"v2_hidden", "2.0", 2, true, "UTF-8"},
                      TMdxVariant{"v2_utf16", "2.0", 2, true, "UTF-16"}, TMdxVariant{"v2_gbk", "2.0", 2, false, "GBK"},
                      TMdxVariant{"v1_zlib", "1.2", 2, false, "UTF-8"}, TMdxVariant{"v1_lzo", "1.2", 1, false, "UTF-16"},
                      TMdxVariant{"v1_gbk", "1.2", 0, false, "GBK"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(MDict, TheHeadersStyleSheetAndTitleApply) {
  TMdxOptions options;
  // Stylesheet lines come in threes: a number, the opening text and the closing text. In the
  // record, `1` opens style 1 and the next marker closes it, so "`1`bold`2`italic`3`plain" becomes
  // <b>bold</b>, then <i class="x">italic</i>, then plain. Style 3 is undefined and adds nothing.
  options.StyleSheet = "1\n<b>\n</b>\n2\n<i class=\"x\">\n</i>";
  options.Title = "Title (No HTML code allowed)";
  TMDict dict(TDictFile::FromBytes(MdxBytes({{"好", "`1`bold`2`italic`3`plain"}}, options), "styled.mdx"), std::nullopt);
  EXPECT_EQ(Htmls(dict.Lookup("好")), QStringList{"<b>bold</b><i class=\"x\">italic</i>plain"});
  // With that title the name falls back to the file's base name.
  EXPECT_EQ(dict.Name(), "styled");  // the editor's placeholder title is no name
}

TEST(MDict, ResourcesComeFromTheMddBesideTheMdx) {
  TTestAppDir dir;
  // The resource file is found beside the .mdx by the same base name.
  WriteFile(dir.File("pics.mdx"), MdxBytes({{"好", "<img src=\"img/hao.png\">"}}));
  TMdxOptions mdd;
  mdd.Resources = true;
  const QByteArray png("\x89PNG\r\n\x1a\n\0\0binary", 16);
  // Resource keys are stored with a leading backslash and backslash separators. Lookups match with
  // forward or back slashes, with or without a leading slash, and regardless of case, as
  // "\\IMG\\hao.png" shows.
  WriteFile(dir.File("pics.mdd"), MdxBytes({{"\\img\\hao.png", png}, {"\\style.css", "body{}"}, {"\\a.mp3", "ID3"}}, mdd));
  const std::unique_ptr<IUserDict> dict = OpenUserDict(dir.File("pics.mdx"));
  EXPECT_EQ(dict->Resource("img/hao.png"), png);
  EXPECT_EQ(dict->Resource("/img/hao.png"), png);
  EXPECT_EQ(dict->Resource("\\IMG\\hao.png"), png);
  EXPECT_EQ(dict->Resource("style.css"), "body{}");
  // An unknown name or an empty name gives empty bytes rather than an error.
  EXPECT_TRUE(dict->Resource("img/none.png").isEmpty());
  EXPECT_TRUE(dict->Resource("").isEmpty());
}

TEST(MDict, RecordEncryptionIsRefusedWithAMessageNamingTheFile) {
  // Each of the three Encrypted header values must make the constructor throw. Reaching
  // ADD_FAILURE means the file opened.
  for (const QByteArray& encrypted : {QByteArray("1"), QByteArray("3"), QByteArray("Yes")}) {
    TMdxOptions options;
    options.Encrypted = encrypted;
    const QByteArray bytes = MdxBytes({{"好", "good"}}, options);
    try {
      TMDict dict(TDictFile::FromBytes(bytes, "locked.mdx"), std::nullopt);
      ADD_FAILURE() << "opened with Encrypted=" << encrypted.toStdString();
    } catch (const EUserDictError& e) {
      EXPECT_TRUE(e.Message().contains("locked.mdx"));
      EXPECT_TRUE(e.Message().contains("注册码")) << e.Message().toStdString();
    }
  }
}

// Every prefix of a file, and every byte of it changed: one error naming the file, or (for a
// change the checksums do not cover) a lookup that still works; never a crash or a hang.
TEST(MDict, EveryTruncationAndEveryChangedByteGivesOneErrorOrAnAnswer) {
  // Both versions are tried, each with a hidden key table.
  for (const char* version : {"2.0", "1.2"}) {
    TMdxOptions options;
    options.Version = version;
    options.HideKeyTable = true;
    const QByteArray good = MdxBytes(SampleEntries(), options);
    // Returns true when the file opens and every lookup and the walk complete, and false when an
    // EUserDictError names cut.mdx. Any other exception, crash or hang fails the whole test.
    const auto tryAll = [&](const QByteArray& ABytes) {
      try {
        TMDict dict(TDictFile::FromBytes(ABytes, "cut.mdx"), std::nullopt);
        for (const char* word : {"好", "Hello", "a1", "missing"}) dict.Lookup(QString::fromUtf8(word));
        dict.ForEachHeadword([](const QString&, const TUserDictRef&) { return true; });
        return true;
      } catch (const EUserDictError& e) {
        EXPECT_EQ(e.File(), "cut.mdx");
        return false;
      }
    };
    int opened = 0;
    // Every strict prefix, from zero bytes to one byte short, must fail; opened counts the
    // prefixes that got through.
    for (qsizetype size = 0; size < good.size(); ++size) opened += tryAll(good.left(size));
    EXPECT_EQ(opened, 0) << version << ": a cut file opened and read without an error";
    // Each byte position in turn is XORed with 0x5a. Opening or failing are both accepted here;
    // only the error's file name is checked.
    for (qsizetype at = 0; at < good.size(); ++at) {
      QByteArray changed = good;
      changed[at] = char(changed[at] ^ 0x5a);
      tryAll(changed);
    }
  }
}

TEST(MDict, FilesThatAreNotMdictGiveOneErrorNamingTheFile) {
  TTestAppDir dir;
  const std::pair<const char*, QByteArray> cases[] = {
      {"empty.mdx", ""},
      {"text.mdx", "this is not a dictionary at all"},
      {"huge-header.mdx", QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(100, 'x')},
  };
  for (const auto& [name, bytes] : cases) {
    WriteFile(dir.File(name), bytes);
    // Empty bytes, plain text and a file whose first four bytes do not fit must each fail naming
    // the file.
    EXPECT_TRUE(FailsNaming([&] { OpenUserDict(dir.File(name)); }, name)) << name;
  }
  TMdxOptions v3;
  v3.Version = "3.0";
  // A file the writer marks as version 3.0 is refused by the TMDict constructor itself.
  EXPECT_TRUE(FailsNaming([&] { TMDict(TDictFile::FromBytes(MdxBytes({{"a", "b"}}, v3), "v3.mdx"), std::nullopt); }, "v3.mdx"));
}

}  // namespace
