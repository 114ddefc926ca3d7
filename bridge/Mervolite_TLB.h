#pragma once
// The type library of the script bridge, compiled in: the library and interface identities and
// the 20 methods of IViewData with their dispatch numbers (201 to 220) and parameter counts.
// Every parameter is an input string; no method returns a value to the script.
//
// Names are looked up without regard to letter case (pages call DoViewCiPinyins, which reaches
// DoViewCipinyins). Pure data and functions; any thread.
//
// IViewData2 extends IViewData with the methods added since (dispatch numbers from 221 on);
// IViewData itself stays as it was, so its table, numbers and names never change.

#include <QString>
#include <span>

namespace Mervolite_TLB {

inline constexpr char16_t LIBID_Mervolite[] = u"{DA5DB665-0939-4DB3-AD2F-E2936EE28461}";
inline constexpr char16_t IID_IViewData[] = u"{16FCF8BC-898B-416E-BEF8-AA9305C68F4C}";
inline constexpr char16_t IID_IViewData2[] = u"{CCDD83A5-E5B6-4262-BE4E-554EC96E2635}";
inline constexpr int MervoliteMajorVersion = 1;
inline constexpr int MervoliteMinorVersion = 0;

// What a name lookup answers for a name the interface does not have.
inline constexpr int DISPID_UNKNOWN = -1;

enum TViewDataDispId : int {
  DISPID_DoViewZiPinyins = 201,
  DISPID_DoViewZiTitle = 202,
  DISPID_DoViewZiXiangxi = 203,
  DISPID_DoViewZiKangxi = 204,
  DISPID_DoViewCipinyins = 205,
  DISPID_DoViewCiTitle = 206,
  DISPID_DoViewCipinyin = 207,
  DISPID_DoViewCiXiangxi = 208,
  DISPID_DoViewChengyuPinyin = 209,
  DISPID_DoViewChengyuJieshi = 210,
  DISPID_DoViewZiInclude = 211,
  DISPID_DoViewCiInclude = 212,
  DISPID_DoViewChengyuInclude = 213,
  DISPID_DoViewCi = 214,
  DISPID_DoViewZi = 215,
  DISPID_DoViewChengyu = 216,
  DISPID_DoViewZiMD5 = 217,
  DISPID_DoViewCiIncludePic = 218,
  DISPID_DoViewCyIncludePic = 219,
  DISPID_DoViewCiFirst = 220,
  // IViewData2
  DISPID_DoAddShengci = 221,
};

struct TViewDataMethod {
  int DispId;
  const char16_t* Name;  // as declared in IViewData
  int ParamCount;
};

// The 20 methods in dispatch-number order (which is also their order in the interface).
std::span<const TViewDataMethod> IViewDataMethods();

// Dispatch number of `AName`, compared without regard to letter case; DISPID_UNKNOWN when the
// interface has no such method.
int DispIdOfName(const QString& AName);

// The method with dispatch number `ADispId`, or null.
const TViewDataMethod* MethodOfDispId(int ADispId);

// IViewData2: the 20 methods of IViewData, then DoAddShengci (221). The bridge offers these.
std::span<const TViewDataMethod> IViewData2Methods();
// As DispIdOfName and MethodOfDispId, over IViewData2.
int DispIdOfName2(const QString& AName);
const TViewDataMethod* MethodOfDispId2(int ADispId);

}  // namespace Mervolite_TLB
