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

}  // namespace

std::span<const TViewDataMethod> IViewDataMethods() { return kMethods; }

int DispIdOfName(const QString& AName) {
  for (const TViewDataMethod& method : kMethods)
    if (AName.compare(QString::fromUtf16(method.Name), Qt::CaseInsensitive) == 0)
      return method.DispId;
  return DISPID_UNKNOWN;
}

const TViewDataMethod* MethodOfDispId(int ADispId) {
  for (const TViewDataMethod& method : kMethods)
    if (method.DispId == ADispId) return &method;
  return nullptr;
}

}  // namespace Mervolite_TLB
