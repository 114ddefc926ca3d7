// The PCRE2 layer: UTF-8 matching without Unicode classes, literal replacement, errors.
#include <gtest/gtest.h>

#include <QByteArrayList>

#include "Errors.h"
#include "Regex.h"

namespace {

// The length runs to the first NUL, so a u8 case cannot contain one.
QByteArray U8(const char8_t* AText) { return QByteArray(reinterpret_cast<const char*>(AText)); }

// Name becomes the test's name through the lambda at the end of the instantiation, so each must be
// unique and made only of letters, digits and underscores.
struct ReplaceCase {
  const char* Name;
  const char8_t* Pattern;
  const char8_t* Subject;
  const char8_t* Literal;
  const char8_t* Expected;
};

class RegexReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, ReplacesEveryMatchWithTheLiteralText) {
  const ReplaceCase& c = GetParam();
  const TRegex re(QString::fromUtf8(U8(c.Pattern)));
  EXPECT_EQ(re.ReplaceAll(U8(c.Subject), U8(c.Literal)), U8(c.Expected));
}

// For example, "aa" in "aaaaa" matches at 0 and 2 and leaves the last "a", giving "bba". x* on
// "axxb" replaces only "xx", since the empty matches are skipped. "$1\\1&\\0$0" is copied as it
// stands for each "an".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplace,
    ::testing::Values(
        ReplaceCase{"every_match", u8"a", u8"banana", u8"o", u8"bonono"},
        ReplaceCase{"no_match_unchanged", u8"x", u8"banana", u8"o", u8"banana"},
        ReplaceCase{"dollar_and_backslash_stay_literal", u8"(an)", u8"banana", u8"$1\\1&\\0$0",
                    u8"b$1\\1&\\0$0$1\\1&\\0$0a"},
        ReplaceCase{"scan_resumes_after_a_match", u8"aa", u8"aaaaa", u8"b", u8"bba"},
        ReplaceCase{"empty_matches_are_skipped", u8"x*", u8"axxb", u8"-", u8"a-b"},
        ReplaceCase{"dot_is_one_code_point", u8"好.", u8"好好学习", u8"X", u8"X学习"},
        ReplaceCase{"word_class_is_ascii_only", u8"\\w+", u8"好abc字d", u8"W", u8"好W字W"},
        ReplaceCase{"non_word_class_takes_chinese", u8"/[\\W]*?images", u8"/ 好images", u8"I",
                    u8"I"},
        ReplaceCase{"case_sensitive", u8"Images", u8"images Images", u8"I", u8"images I"},
        ReplaceCase{"dot_does_not_cross_lines", u8"a.b", u8"a\nb axb", u8"-", u8"a\nb -"},
        ReplaceCase{"caret_is_start_of_subject_only", u8"^b", u8"a\nb", u8"-", u8"a\nb"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(Regex, BuilderSeesTheCapturedGroupsOfEachMatch) {
  // The lazy [\w\W]*? stops at the first "' title='" or "' class", so group 1 keeps the quotes of
  // "1" and the bare 2.
  const TRegex re(QStringLiteral("<a href=([\\w\\W]*?) title='([\\w\\W]*?)' class=\"x\">"));
  const QByteArray subject = U8(
      u8"<a href=\"1\" title='甲' class=\"x\">A</a><a href=2 title='乙' class=\"x\">B</a>");
  QByteArrayList seen;
  const QByteArray out = re.ReplaceAll(subject, [&](const TRegexMatch& AMatch) {
    seen << AMatch.Group(1) + "|" + AMatch.Group(2);
    return QByteArray("[") + AMatch.Group(2) + "]";
  });
  EXPECT_EQ(out, U8(u8"[甲]A</a>[乙]B</a>"));
  EXPECT_EQ(seen, (QByteArrayList{U8(u8"\"1\"|甲"), U8(u8"2|乙")}));
}

TEST(Regex, GroupsOutOfRangeOrUnsetAreEmpty) {
  const TRegex re(QStringLiteral("(a)|(b)"));
  QByteArrayList groups;
  // On "b" group 1 takes no part and is empty, group 2 is "b", and 7 and -1 are outside the
  // pattern, also empty. The empty return deletes the match.
  re.ReplaceAll("b", [&](const TRegexMatch& AMatch) {
    groups << AMatch.Group(1) << AMatch.Group(2) << AMatch.Group(7) << AMatch.Group(-1);
    return QByteArray();
  });
  EXPECT_EQ(groups, (QByteArrayList{"", "b", "", ""}));
}

TEST(Regex, ContainsFindsNonEmptyMatches) {
  const TRegex re(QStringLiteral("s+"));
  EXPECT_TRUE(re.Contains("mass"));
  EXPECT_FALSE(re.Contains("mat"));
}

// FAIL is reached only when the constructor does not throw. The message must carry both the offset
// and PCRE2's own error text.
TEST(Regex, InvalidPatternRaisesWithPcreMessage) {
  try {
    TRegex re(QStringLiteral("src=(["));
    FAIL() << "no exception";
  } catch (const EMervoliteError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("offset")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("missing terminating ]")))
        << e.Message().toStdString();
  }
}

TEST(Regex, InvalidUtf8SubjectRaises) {
  const TRegex re(QStringLiteral("a"));
  // The explicit length 2 keeps the 0xff byte, which is invalid UTF-8, so the replacement throws
  // instead of matching.
  EXPECT_THROW(re.ReplaceAll(QByteArray("a\xff", 2), QByteArray("b")), EMervoliteError);
}

}  // namespace
