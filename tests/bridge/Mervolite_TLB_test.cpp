// The compiled-in name table of IViewData.
#include <gtest/gtest.h>

#include <set>

#include "Mervolite_TLB.h"

using namespace Mervolite_TLB;

// DispIds run without gaps from 201 in table order. MethodOfDispId must return the address of the
// table entry itself. The ids just outside the range, 200 and 221, give nullptr.
TEST(Mervolite_TLB, TwentyMethodsNumbered201To220InOrder) {
  const auto methods = IViewDataMethods();
  ASSERT_EQ(methods.size(), 20u);
  std::set<QString> names;
  for (size_t i = 0; i < methods.size(); ++i) {
    EXPECT_EQ(methods[i].DispId, 201 + static_cast<int>(i));
    names.insert(QString::fromUtf16(methods[i].Name).toLower());
    EXPECT_EQ(MethodOfDispId(methods[i].DispId), &methods[i]);
  }
  // Lowercased names go into a set, so two names that differ only in letter case would collapse
  // into one entry and make the count fall below 20.
  EXPECT_EQ(names.size(), 20u) << "names must differ also without letter case";
  EXPECT_EQ(MethodOfDispId(200), nullptr);
  EXPECT_EQ(MethodOfDispId(221), nullptr);
}

TEST(Mervolite_TLB, NamesResolveWithoutRegardToCase) {
  struct TCase {
    const char* Name;
    int DispId;
  };
  // Both "DoViewCiPinyins" and "DoViewCipinyins" give 205. "DoViewCiPinyinss" has an extra letter
  // and is unknown, as is the empty name, so only a whole name matches.
  const TCase cases[] = {
      {"DoViewZiPinyins", 201},      {"doviewzititle", 202},       {"DOVIEWZIXIANGXI", 203},
      {"DoViewZiKangxi", 204},       {"DoViewCiPinyins", 205},     {"DoViewCipinyins", 205},
      {"DoViewCiTitle", 206},        {"DoViewCiPinyin", 207},      {"doViewCiXiangxi", 208},
      {"DoViewChengyuPinyin", 209},  {"DoViewChengyuJieshi", 210}, {"DoViewZiInclude", 211},
      {"DoViewCiInclude", 212},      {"DoViewChengyuInclude", 213}, {"DoViewCi", 214},
      {"DoViewZi", 215},             {"doviewchengyu", 216},       {"DoViewZiMd5", 217},
      {"DoViewCiIncludePic", 218},   {"DoViewCyIncludePic", 219},  {"DoViewCiFirst", 220},
      {"DoViewNothing", DISPID_UNKNOWN}, {"", DISPID_UNKNOWN},     {"DoViewCiPinyinss", DISPID_UNKNOWN},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DispIdOfName(QString::fromLatin1(c.Name)), c.DispId) << c.Name;
}

TEST(Mervolite_TLB, ParameterCountsFollowTheInterface) {
  EXPECT_EQ(MethodOfDispId(DISPID_DoViewZiInclude)->ParamCount, 3);
  EXPECT_EQ(MethodOfDispId(DISPID_DoViewZiMD5)->ParamCount, 2);
  for (int id : {DISPID_DoViewCi, DISPID_DoViewZi, DISPID_DoViewChengyu})
    EXPECT_EQ(MethodOfDispId(id)->ParamCount, 0) << id;
  // Counts the one-parameter methods. With one method of 3 parameters, one of 2 and three of 0,
  // the 15 one-parameter methods make up the whole table of 20.
  int single = 0;
  for (const TViewDataMethod& m : IViewDataMethods()) single += m.ParamCount == 1;
  EXPECT_EQ(single, 15);
}
