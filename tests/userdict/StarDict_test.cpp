// StarDict reader: lookups through every file variant, article field types, synonyms, 64-bit
// offsets, dictzip chunks, and damaged files; sdcv and dictzip from Debian as second readers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "DictZip.h"
#include "StarDict.h"
#include "TestAppDir.h"
#include "UserDictTestUtil.h"
#include "UserDictWriters.h"

namespace {

// Apple and apple differ only by case, and apple has two articles. a<b checks escaping, and the
// article for 银行 is 304 bytes long.
std::vector<TStarDictArticle> SampleArticles() {
  return {
      {"好", "good; well\nhǎo"},
      {"好人", "a good person"},
      {"Apple", "the company"},
      {"apple", "the fruit"},
      {"apple", "a second apple entry"},
      {"zebra", "a striped animal"},
      {"银行", QByteArray(300, 'x') + "bank"},  // longer than a dictzip chunk
      {"a<b", "less & more"},
  };
}

// Offsets64 writes 8-byte offsets in .idx, IdxGzip gzips the .idx, and DictZip stores the .dict as
// dictzip.
struct TVariant {
  const char* Name;
  bool Offsets64, IdxGzip, DictZip;
};

class StarDictVariants : public ::testing::TestWithParam<TVariant> {};

TEST_P(StarDictVariants, LookupsFindEveryEntryOfTheHeadwordAndNothingElse) {
  TTestAppDir dir;
  TStarDictOptions options;
  options.Offsets64 = GetParam().Offsets64;
  options.IdxGzip = GetParam().IdxGzip;
  options.DictZip = GetParam().DictZip;
  // Headword order: a<b Apple apple apple zebra 好 好人 银行.
  options.Synonyms = {{"hao3", 5}, {"fruit", 2}, {"apple", 2}};
  const QString ifo = WriteStarDict(dir.Path(), "sample", SampleArticles(), options);
  const std::unique_ptr<IUserDict> dict = OpenUserDict(ifo);
  EXPECT_EQ(dict->Name(), "Test");
  EXPECT_EQ(dict->Format(), "StarDict");
  // The count is of index records, not synonyms or distinct words: apple's two records make eight.
  EXPECT_EQ(dict->HeadwordCount(), 8);

  const struct {
    const char* Headword;
    QStringList Html;
  } cases[] = {
      {"好", {"good; well<br>hǎo"}},
      {"好人", {"a good person"}},
      {"Apple", {"the company"}},
      {"apple", {"the fruit", "a second apple entry"}},  // the synonym "apple" leads to the first again
      {"APPLE", {}},
      {"银行", {QString(300, 'x') + "bank"}},
      {"a<b", {"less &amp; more"}},
      {"hao3", {"good; well<br>hǎo"}},
      {"fruit", {"the fruit"}},
      {"zebr", {}},
      {"zebra!", {}},
      {"", {}},
  };
  // Lookups are exact and case-sensitive, so APPLE, the prefix zebr and zebra! find nothing. The
  // synonym apple adds no third copy of the first apple article. Newlines in the text become <br>,
  // and & is escaped.
  for (const auto& c : cases) EXPECT_EQ(Htmls(dict->Lookup(QString::fromUtf8(c.Headword))), c.Html) << c.Headword;
}

TEST_P(StarDictVariants, EveryIndexedReferenceReadsBackItsEntry) {
  TTestAppDir dir;
  TStarDictOptions options;
  options.Offsets64 = GetParam().Offsets64;
  options.IdxGzip = GetParam().IdxGzip;
  options.DictZip = GetParam().DictZip;
  options.Synonyms = {{"hao3", 5}};
  const std::unique_ptr<IUserDict> dict = OpenUserDict(WriteStarDict(dir.Path(), "sample", SampleArticles(), options));
  QStringList words;
  QStringList htmls;
  // The walk visits every index record in order, then every synonym. So hao3 comes ninth, and its
  // reference reads 好's article.
  dict->ForEachHeadword([&](const QString& AWord, const TUserDictRef& ARef) {
    words << AWord;
    htmls << dict->Entry(AWord, ARef).Html;
    return true;
  });
  ASSERT_EQ(words, QStringList({"a<b", "Apple", "apple", "apple", "zebra", "好", "好人", "银行", "hao3"}));
  EXPECT_EQ(htmls.at(5), "good; well<br>hǎo");
  EXPECT_EQ(htmls.at(8), htmls.at(5));
  // Position 3 is the second apple record, so each reference keeps its own article and not just
  // the first match for the word.
  EXPECT_EQ(htmls.at(3), "a second apple entry");
  int visited = 0;
  // Returning false stops the walk. The callback returns false on its third call, so visited ends
  // at 3.
  dict->ForEachHeadword([&](const QString&, const TUserDictRef&) { return ++visited < 3; });
  EXPECT_EQ(visited, 3);
}

// Four file variants cover 32- and 64-bit offsets, each with a plain and a compressed index and
// dict.
INSTANTIATE_TEST_SUITE_P(Files, StarDictVariants,
                         ::testing::Values(TVariant{"plain", false, false, false}, TVariant{"gz_dz", false, true, true},
                                           TVariant{"off64", true, false, false}, TVariant{"off64_dz", true, true, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(StarDict, ArticleFieldsBecomeHtmlByTheirType) {
  // Four size bytes giving 3, followed by 3 bytes of data.
  const QByteArray binary("\0\0\0\x03PNG", 7);
  const struct {
    const char* Sequence;
    QByteArray Data;
    QString Html;
  } cases[] = {
      {"m", "a < b\nnext", "a &lt; b<br>next"},
      {"h", "<b>bold</b>", "<b>bold</b>"},
      {"g", "<i>pango</i>", "<i>pango</i>"},
      {"t", "hɛˈləʊ", "<span class=\"phonetic\">[hɛˈləʊ]</span>"},
      {"x", "see <kref>好</kref>\nend", "see <a href=\"bword://好\">好</a><br>end"},
      {"tm", QByteArray("ab\0text", 7), "<div><span class=\"phonetic\">[ab]</span></div><div>text</div>"},
      {"m", QByteArray("trailing\0\0", 10), "trailing"},
      {"Pm", binary + "after", "after"},  // a picture is left out, the text after it kept
      {"", QByteArray("mone\0hsecond", 12), "<div>one</div><div>second</div>"},
      {"", QByteArray("P\0\0\0\x02xymtext", 12), "text"},
      {"", QByteArray("P\0\0\0\x09xy", 7), ""},  // a size past the end stops the article
      {"", "", ""},
      {"m", "", ""},
  };
  // Field types: m escapes text and turns newlines into <br>; h and g pass through; t is wrapped
  // in a phonetic span; x turns kref into a bword link. Lowercase fields end at a NUL, except the
  // last, which runs to the end, and trailing NULs are dropped. Several fields are each wrapped in
  // a div. An uppercase P field starts with a 4-byte big-endian size: "P", size 2, "xy", then "m"
  // and "text" gives "text". A size of 9 with only 2 bytes left ends the article empty.
  for (const auto& c : cases)
    EXPECT_EQ(TStarDict::ArticleHtml(c.Data, QByteArrayView(c.Sequence)), c.Html) << c.Sequence << " " << c.Data.toStdString();
}

TEST(StarDict, AnIndexOutOfOrderIsStillSearchable) {
  TTestAppDir dir;
  TStarDictOptions options;
  // With Sort off the writer keeps the given order, so the .idx is not sorted by headword.
  options.Sort = false;
  const QString ifo = WriteStarDict(dir.Path(), "unsorted",
                                    {{"zebra", "z"}, {"好", "hao"}, {"apple", "a"}, {"mango", "m"}}, options);
  const std::unique_ptr<IUserDict> dict = OpenUserDict(ifo);
  // Each word must still be found exactly once, and an absent word not at all.
  for (const char* word : {"zebra", "好", "apple", "mango"})
    EXPECT_EQ(dict->Lookup(QString::fromUtf8(word)).size(), 1u) << word;
  EXPECT_TRUE(dict->Lookup("banana").empty());
}

TEST(StarDict, SixtyFourBitOffsetsReachArticlesPastFourGibibytes) {
  // A sparse .dict: an article beyond 4 GiB costs no disk space.
  TTestAppDir dir;
  const QString base = dir.Path() + "big";
  // far is 5 × 2^30 + 123 = 5368709243, past what a 32-bit offset can hold. Seeking there and
  // writing leaves a hole in the file.
  const qint64 far = (5LL << 30) + 123;
  {
    QFile dictFile(base + ".dict");
    ASSERT_TRUE(dictFile.open(QIODevice::WriteOnly));
    dictFile.write("near");
    ASSERT_TRUE(dictFile.seek(far));
    ASSERT_EQ(dictFile.write("far away"), 8);
  }
  QByteArray idx;
  // Each .idx record is the word, a NUL, an 8-byte offset and then a 4-byte size, both big-endian
  // with the most significant byte first.
  const auto put = [&](const QByteArray& AWord, quint64 AOffset, quint32 ASize) {
    idx += AWord + '\0';
    for (int shift = 56; shift >= 0; shift -= 8) idx.append(char((AOffset >> shift) & 0xff));
    for (int shift = 24; shift >= 0; shift -= 8) idx.append(char((ASize >> shift) & 0xff));
  };
  put("far", quint64(far), 8);
  put("near", 0, 4);
  WriteFile(base + ".idx", idx);
  // idxfilesize must equal the bytes just written, and idxoffsetbits=64 selects the 8-byte offsets
  // that put() wrote.
  WriteFile(base + ".ifo", "StarDict's dict ifo file\nversion=3.0.0\nwordcount=2\nidxfilesize=" +
                               QByteArray::number(idx.size()) + "\nidxoffsetbits=64\nsametypesequence=m\n");
  const std::unique_ptr<IUserDict> dict = OpenUserDict(base + ".ifo");
  EXPECT_EQ(Htmls(dict->Lookup("far")), QStringList{"far away"});
  EXPECT_EQ(Htmls(dict->Lookup("near")), QStringList{"near"});
}

// Damaged files: each gives one error that names the file at fault, at open or at lookup.
TEST(StarDict, DamagedFilesGiveOneErrorNamingTheFile) {
  struct TDamage {
    const char* Name;
    // AtLookup marks damage that shows only when articles are read, not at open.
    const char* File;  // the file at fault
    std::function<void(const QString& ABase)> Damage;
    bool AtLookup;
  };
  // Reads a file, applies the change and writes the result back in place.
  const auto rewrite = [](const QString& APath, const std::function<QByteArray(QByteArray)>& AChange) {
    WriteFile(APath, AChange(ReadAll(APath)));
  };
  const std::vector<TDamage> damages = {
      {"idx cut short", "d.idx", [&](const QString& B) { rewrite(B + ".idx", [](QByteArray A) { return A.left(A.size() - 3); }); }, false},
      {"idx cut at a record", "d.idx", [&](const QString& B) { rewrite(B + ".idx", [](QByteArray A) { return A.left(A.indexOf('\0') + 9); }); }, false},
      {"idx without terminators", "d.idx", [&](const QString& B) { rewrite(B + ".idx", [](QByteArray A) { return A.replace('\0', 'x'); }); }, false},
      {"ifo first line", "d.ifo", [&](const QString& B) { rewrite(B + ".ifo", [](QByteArray A) { return A.replace("StarDict's", "Stardict"); }); }, false},
      {"ifo version", "d.ifo", [&](const QString& B) { rewrite(B + ".ifo", [](QByteArray A) { return A.replace("2.4.2", "9.9"); }); }, false},
      {"ifo word count", "d.idx", [&](const QString& B) { rewrite(B + ".ifo", [](QByteArray A) { return A.replace("wordcount=3", "wordcount=4"); }); }, false},
      {"ifo huge word count", "d.ifo", [&](const QString& B) { rewrite(B + ".ifo", [](QByteArray A) { return A.replace("wordcount=3", "wordcount=99999999999999999999"); }); }, false},
      {"no dict", "d.ifo", [&](const QString& B) { QFile::remove(B + ".dict"); }, false},
      {"no idx", "d.ifo", [&](const QString& B) { QFile::remove(B + ".idx"); }, false},
      {"dict cut short", "d.dict", [&](const QString& B) { rewrite(B + ".dict", [](QByteArray A) { return A.left(5); }); }, true},
      {"syn points past the index", "d.syn", [&](const QString& B) { rewrite(B + ".syn", [](QByteArray A) { A[A.size() - 1] = 9; return A; }); }, false},
      {"syn cut short", "d.syn", [&](const QString& B) { rewrite(B + ".syn", [](QByteArray A) { return A.left(A.size() - 2); }); }, false},
  };
  for (const TDamage& damage : damages) {
    TTestAppDir dir;
    TStarDictOptions options;
    // One synonym, to alpha at position 0, so a .syn file exists for the two .syn cases.
    options.Synonyms = {{"syn", 0}};
    WriteStarDict(dir.Path(), "d", {{"alpha", "first"}, {"beta", "second"}, {"gamma", "third"}}, options);
    // Damage gets the base path without an extension.
    damage.Damage(dir.Path() + "d");
    EXPECT_TRUE(FailsNaming(
        [&] {
          const std::unique_ptr<IUserDict> dict = OpenUserDict(dir.Path() + "d.ifo");
          if (damage.AtLookup)
            for (const char* word : {"alpha", "beta", "gamma"}) dict->Lookup(word);
        },
        damage.File))
        << damage.Name;
  }
}

TEST(StarDict, DamagedDictZipFilesGiveOneErrorNamingTheFile) {
  TTestAppDir dir;
  QByteArray text;
  for (int i = 0; i < 40; ++i) text += "line " + QByteArray::number(i) + " of the article text\n";
  // Chunks of 64 bytes, so the roughly 1 KB text spans many chunks.
  const QByteArray good = DictZipBytes(text, 64);
  // The compressed chunks are taken to start after the name "test.dict" and its terminating NUL in
  // the gzip header: its position plus 9 + 1 bytes.
  const qsizetype dataStart = good.indexOf("test.dict") + 10;
  const struct {
    const char* Name;
    QByteArray Bytes;
    bool AtRead;
  } cases[] = {
      {"not gzip", "plain text, not compressed", false},
      {"gzip without chunk table", GzipBytes(text), false},
      {"cut in the header", good.left(20), false},
      {"cut in the chunks", good.left(dataStart + 30), false},
      {"chunk bytes changed", good.left(dataStart + 5) + QByteArray(20, '\xff') + good.mid(dataStart + 25), true},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(FailsNaming(
        [&] {
          TDictZip zip(TDictFile::FromBytes(c.Bytes, "x.dict.dz"));
          // Only cases marked AtRead read data; the others must fail in the constructor.
          if (c.AtRead) zip.Read(0, text.size());
        },
        "x.dict.dz"))
        << c.Name;
  }
  TDictZip zip(TDictFile::FromBytes(good, "x.dict.dz"));
  EXPECT_EQ(zip.Read(0, text.size()), text);
  // A read running past the end (100 bytes asked, 2 left) and a negative offset both fail naming
  // the file.
  EXPECT_TRUE(FailsNaming([&] { zip.Read(text.size() - 2, 100); }, "x.dict.dz"));
  EXPECT_TRUE(FailsNaming([&] { zip.Read(-1, 2); }, "x.dict.dz"));
}

// Every range of a small file with tiny chunks: starts and ends on, before and after every
// chunk border.
TEST(StarDict, EveryDictZipRangeReadsBackTheOriginal) {
  const QByteArray text = "The quick brown fox jumps over the lazy dog; 好人好事.";
  // Chunk sizes of one byte, uneven sizes, exactly the text's size and more than the whole text.
  for (const int chunk : {1, 7, 16, int(text.size()), 1000}) {
    TDictZip zip(TDictFile::FromBytes(DictZipBytes(text, chunk), "x.dict.dz"));
    // Every start, including the end offset, with every length from zero up to the end.
    for (qsizetype offset = 0; offset <= text.size(); ++offset)
      for (qsizetype length = 0; offset + length <= text.size(); ++length)
        ASSERT_EQ(zip.Read(offset, length), text.mid(offset, length)) << chunk << ": " << offset << "+" << length;
  }
}

// Every range of a file that Debian's dictzip compressed reads back as the original bytes.
TEST(StarDict, DictZipRangesMatchTheOriginalFromDebiansDictzip) {
  TTestAppDir dir;
  QByteArray text;
  // A fixed seed makes the same text on every run.
  QRandomGenerator random(26);
  // Some 200 KB with repeats and noise, so there are several 58 KB chunks of uneven size.
  while (text.size() < 200000) {
    text += "词条 " + QByteArray::number(random.generate() % 100000) + " ";
    // About one time in eight a base-36 number and a newline are added as noise.
    if (random.bounded(8) == 0) text += QByteArray::number(random.generate64(), 36) + "\n";
  }
  const QString path = dir.Path() + "oracle.dict";
  WriteFile(path, text);
  int exitCode = -1;
  // A missing tool skips the test instead of failing it.
  if (!RunTool("dictzip", {path}, &exitCode)) GTEST_SKIP() << "dictzip is not installed";
  ASSERT_EQ(exitCode, 0);
  // dictzip leaves its output at the path with .dz appended.
  TDictZip zip(TDictFile::Open(path + ".dz"));
  EXPECT_EQ(zip.Read(0, text.size()), text);
  for (int i = 0; i < 200; ++i) {
    const qint64 offset = random.bounded(qint64(text.size()));
    // Lengths run from 0 up to the rest of the text or 70000 bytes, whichever is less. So many
    // reads cross a chunk border.
    const qint64 length = random.bounded(std::min<qint64>(text.size() - offset, 70000) + 1);
    ASSERT_EQ(zip.Read(offset, length), text.mid(offset, length)) << offset << "+" << length;
  }
  // And the writer the tests use makes files dictzip itself reads back.
  const QByteArray ours = DictZipBytes(text, 1000);
  WriteFile(dir.Path() + "ours.dict.dz", ours);
  // -d -c decompresses to standard output; a failed run compares an empty array against the text.
  EXPECT_EQ(RunTool("dictzip", {"-d", "-c", dir.Path() + "ours.dict.dz"}).value_or(QByteArray()), text);
}

// sdcv, Debian's StarDict reader, finds what this reader finds in the files the tests write.
TEST(StarDict, SdcvReadsTheSameArticles) {
  TTestAppDir dir;
  QDir().mkpath(dir.Path() + "dic");
  TStarDictOptions options;
  options.DictZip = true;
  options.Synonyms = {{"hao3", 5}};
  // Written into its own dic folder, so sdcv's data folder holds only this dictionary.
  WriteStarDict(dir.Path() + "dic", "sample", SampleArticles(), options);
  const std::unique_ptr<IUserDict> dict = OpenUserDict(dir.Path() + "dic/sample.ifo");
  for (const char* word : {"好人", "zebra", "银行", "hao3"}) {
    int exitCode = -1;
    const std::optional<QByteArray> output =
        RunTool("sdcv", {"-n", "-e", "--utf8-output", "--data-dir", dir.Path() + "dic", QString::fromUtf8(word)}, &exitCode);
    if (!output) GTEST_SKIP() << "sdcv is not installed";
    const QString out = QString::fromUtf8(*output);
    const std::vector<TUserDictEntry> ours = dict->Lookup(QString::fromUtf8(word));
    // Each of the four chosen words has exactly one article here.
    ASSERT_EQ(ours.size(), 1u) << word;
    QString article = ours.front().Html;
    // Line breaks go back from <br> to newlines, so the article can be found as text in sdcv's
    // output.
    article.replace("<br>", "\n");
    EXPECT_TRUE(out.contains(article)) << word << ": " << out.toStdString();
  }
}

}  // namespace
