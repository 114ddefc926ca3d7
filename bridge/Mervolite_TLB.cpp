/*
 * Holds the two method tables behind the bridge's name and dispatch-number lookups. kMethods lists
 * IViewData in dispatch order; kMethods2 is built at compile time by copying it and appending
 * DoAddShengci, so IViewData's entries keep their positions. Both lookups scan a table linearly,
 * and each public pair of functions differs only in which table it passes.
 */
#include "Mervolite_TLB.h"

#include <array>

namespace Mervolite_TLB {

namespace {

constexpr std::array<TViewDataMethod, 20> kMethods{{
    {DISPID_DoViewZiPinyins, u"DoViewZiPinyins", 1},
    {DISPID_DoViewZiTitle, u"DoViewZiTitle", 1},
    {DISPID_DoViewZiXiangxi, u"DoViewZiXiangxi", 1},
    {DISPID_DoViewZiKangxi, u"DoViewZiKangxi", 1},
    {DISPID_DoViewCipinyins, u"DoViewCipinyins", 1},
    {DISPID_DoViewCiTitle, u"DoViewCiTitle", 1},
    {DISPID_DoViewCipinyin, u"DoViewCipinyin", 1},
    {DISPID_DoViewCiXiangxi, u"DoViewCiXiangxi", 1},
    {DISPID_DoViewChengyuPinyin, u"DoViewChengyuPinyin", 1},
    {DISPID_DoViewChengyuJieshi, u"DoViewChengyuJieshi", 1},
    {DISPID_DoViewZiInclude, u"DoViewZiInclude", 3},
    {DISPID_DoViewCiInclude, u"DoViewCiInclude", 1},
    {DISPID_DoViewChengyuInclude, u"DoViewChengyuInclude", 1},
    {DISPID_DoViewCi, u"DoViewCi", 0},
    {DISPID_DoViewZi, u"DoViewZi", 0},
    {DISPID_DoViewChengyu, u"DoViewChengyu", 0},
    {DISPID_DoViewZiMD5, u"DoViewZiMD5", 2},
    {DISPID_DoViewCiIncludePic, u"DoViewCiIncludePic", 1},
    {DISPID_DoViewCyIncludePic, u"DoViewCyIncludePic", 1},
    {DISPID_DoViewCiFirst, u"DoViewCiFirst", 1},
}};

// Indices 0 to 19 are copied from kMethods, then index 20 takes DoAddShengci (221, four
// parameters).
constexpr std::array<TViewDataMethod, 21> kMethods2 = [] {
  std::array<TViewDataMethod, 21> all{};
  for (size_t i = 0; i < kMethods.size(); ++i) all[i] = kMethods[i];
  all[20] = {DISPID_DoAddShengci, u"DoAddShengci", 4};
  return all;
}();

// Returns the first entry whose name matches ignoring case; for example "doviewcipinyin" gives
// 207, "DoViewCiPinyins" gives 205, and "DoViewCi " with a trailing blank gives DISPID_UNKNOWN.
int FindName(std::span<const TViewDataMethod> AMethods, const QString& AName) {
  for (const TViewDataMethod& method : AMethods)
    if (AName.compare(QString::fromUtf16(method.Name), Qt::CaseInsensitive) == 0)
      return method.DispId;
  return DISPID_UNKNOWN;
}

// The result points into a static table, so it stays valid for the whole program.
const TViewDataMethod* FindDispId(std::span<const TViewDataMethod> AMethods, int ADispId) {
  for (const TViewDataMethod& method : AMethods)
    if (method.DispId == ADispId) return &method;
  return nullptr;
}

}  // namespace

std::span<const TViewDataMethod> IViewDataMethods() { return kMethods; }

int DispIdOfName(const QString& AName) { return FindName(kMethods, AName); }

const TViewDataMethod* MethodOfDispId(int ADispId) { return FindDispId(kMethods, ADispId); }

std::span<const TViewDataMethod> IViewData2Methods() { return kMethods2; }

int DispIdOfName2(const QString& AName) { return FindName(kMethods2, AName); }

const TViewDataMethod* MethodOfDispId2(int ADispId) { return FindDispId(kMethods2, ADispId); }

}  // namespace Mervolite_TLB
