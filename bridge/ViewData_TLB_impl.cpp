/*
 * Implements the bridge object behind window.external and one process-wide queue for the calls of
 * every such object. Invoke screens the caller and the queue length, appends a TPendingCall and
 * arms a one-shot timer; RunNextCall pops the oldest call, runs it through Run, emits Finished
 * with Run's answer and arms the timer again. Run checks the dispatch number and argument count
 * against IViewData2's table, then switches to one Do method. The Do methods reach the windows
 * only through the registered IViewDataHost, directly or via ShowServerPage and ShowStartPage,
 * which probe an address before navigating.
 */
#include "ViewData_TLB_impl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>

#include "ContentUrl.h"
#include "Errors.h"
#include "Dialogs.h"
#include "Mervolite_TLB.h"
#include "UMervoliteData.h"
#include "SystemCtrl.h"
#include "WebBrowser.h"

namespace {

IViewDataHost* GViewDataHost = nullptr;

void ShowNetworkError() {
  ShowMessageBox(QStringLiteral("网络出错，访问失败！"), QString::fromUtf16(Mervolite::kAppTitle),
                 QMessageBox::Critical, QMessageBox::Ok);
}

void ShowAddedMessage() {
  ShowMessageBox(QStringLiteral("添加成功！"), QString::fromUtf16(Mervolite::kAppTitle),
                 QMessageBox::Information, QMessageBox::Ok);
}

// Delphi-style StrToInt: an optional sign and decimal digits, nothing else.
int StrToInt(const QString& AText) {
  // Example: "42" gives 42 and "-7" gives -7; "4.2", "" or "2147483648" (past int's range) make
  // toInt report failure, and the call throws EConvertError quoting the text.
  bool ok = false;
  const int value = AText.toInt(&ok, 10);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
  return value;
}

// The calls of all bridge objects wait here and run one at a time. UI thread only.
struct TPendingCall {
  // A guarded pointer: if the bridge object is destroyed while the call waits or runs, it reads
  // null and the call is dropped without an answer.
  QPointer<TMyExternal> Target;
  int DispId;
  QVariantList Args;
  QString CallId;
};
std::deque<TPendingCall> GCalls;
// Set only around Run and checked by both scheduling and running, so no call starts inside
// another.
bool GCallRunning = false;
// True while a timer is armed, so at most one RunNextCall is pending however many calls arrive.
bool GCallScheduled = false;

void RunNextCall();

void ScheduleNextCall() {
  if (GCallRunning || GCallScheduled || GCalls.empty()) return;
  GCallScheduled = true;
  // A timer, not a posted event: a method that waits for a page to load runs a nested event
  // loop, and from inside a posted event that loop would not see the engine's own posted work
  // (measured: the load then only completes at the wait's time limit).
  QTimer::singleShot(1, Qt::PreciseTimer, QCoreApplication::instance(), &RunNextCall);
}

void RunNextCall() {
  GCallScheduled = false;
  // A timer that fires during a running call's nested loop finds GCallRunning set and returns; the
  // running call reschedules when it ends.
  if (GCallRunning || GCalls.empty()) return;
  // Taken off the queue before running, so WaitingCalls and the queue limit count only calls not
  // yet started.
  TPendingCall call = std::move(GCalls.front());
  GCalls.pop_front();
  if (call.Target) {
    // A call that waits (a page load, a message box) runs the event loop; calls arriving then
    // wait their turn instead of running inside this one.
    GCallRunning = true;
    const QVariantMap answer = call.Target->Run(call.DispId, call.Args);
    GCallRunning = false;
    // Checked again because the nested event loop inside Run may have destroyed the bridge object.
    if (call.Target)
      Q_EMIT call.Target->Finished(call.CallId, answer.value(QStringLiteral("ok")).toBool(),
                                   answer.value(QStringLiteral("message")).toString());
  }
  ScheduleNextCall();
}

}  // namespace

int TMyExternal::WaitingCalls() { return static_cast<int>(GCalls.size()); }

IViewDataHost* SetViewDataHost(IViewDataHost* AHost) {
  IViewDataHost* previous = GViewDataHost;
  GViewDataHost = AHost;
  return previous;
}

IViewDataHost& ViewDataHost() {
  // Any bridge method called before registration, or after SetViewDataHost(nullptr), fails with
  // this message through Run.
  if (!GViewDataHost) throw EMervoliteError(QStringLiteral("The program's windows are not ready."));
  return *GViewDataHost;
}

TMyExternal::TMyExternal(QObject* AParent) : QObject(AParent) {
  setObjectName(QStringLiteral("TMyExternal"));
}

void TMyExternal::Invoke(int ADispId, const QVariantList& AArgs, const QString& ACallId) {
  // Checked before the queue limit, so a refused page gets its refusal even when the queue is
  // full.
  if (FCallerCheck && !FCallerCheck()) {
    qWarning("window.external call %d refused: the page is not one of the program's", ADispId);
    Q_EMIT Finished(ACallId, false, QStringLiteral("This page may not use window.external."));
    return;
  }
  // Example: with 32 calls waiting the next is refused; the call already running is off the queue,
  // so up to 33 can be outstanding.
  if (GCalls.size() >= static_cast<size_t>(kMaxWaitingCalls)) {
    qWarning("window.external call %d dropped: %d calls are waiting", ADispId, kMaxWaitingCalls);
    Q_EMIT Finished(ACallId, false, QStringLiteral("Too many window.external calls are waiting."));
    return;
  }
  GCalls.push_back(TPendingCall{this, ADispId, AArgs, ACallId});
  ScheduleNextCall();
}

QVariantMap TMyExternal::Run(int ADispId, const QVariantList& AArgs) {
  using namespace Mervolite_TLB;
  const auto failure = [](const QString& AMessage) {
    return QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("message"), AMessage}};
  };
  // The IViewData2 table, so the 21 dispatch numbers from 201 to 221 are accepted.
  const TViewDataMethod* method = MethodOfDispId2(ADispId);
  if (!method) return failure(QStringLiteral("Unknown name."));
  // This check guarantees that every a[i] used in the switch exists; DoViewZiInclude (211) with
  // two arguments is refused here rather than reading a[2].
  if (AArgs.size() != method->ParamCount) return failure(QStringLiteral("Invalid number of parameters."));
  QStringList a;
  // Each argument is converted with QVariant::toString; one with no string form becomes an empty
  // string.
  for (const QVariant& arg : AArgs) a.append(arg.toString());

  try {
    switch (ADispId) {
      case DISPID_DoViewZiPinyins: DoViewZiPinyins(a[0]); break;
      case DISPID_DoViewZiTitle: DoViewZiTitle(a[0]); break;
      case DISPID_DoViewZiXiangxi: DoViewZiXiangxi(a[0]); break;
      case DISPID_DoViewZiKangxi: DoViewZiKangxi(a[0]); break;
      case DISPID_DoViewCipinyins: DoViewCipinyins(a[0]); break;
      case DISPID_DoViewCiTitle: DoViewCiTitle(a[0]); break;
      case DISPID_DoViewCipinyin: DoViewCipinyin(a[0]); break;
      case DISPID_DoViewCiXiangxi: DoViewCiXiangxi(a[0]); break;
      case DISPID_DoViewChengyuPinyin: DoViewChengyuPinyin(a[0]); break;
      case DISPID_DoViewChengyuJieshi: DoViewChengyuJieshi(a[0]); break;
      case DISPID_DoViewZiInclude: DoViewZiInclude(a[0], a[1], a[2]); break;
      case DISPID_DoViewCiInclude: DoViewCiInclude(a[0]); break;
      case DISPID_DoViewChengyuInclude: DoViewChengyuInclude(a[0]); break;
      case DISPID_DoViewCi: DoViewCi(); break;
      case DISPID_DoViewZi: DoViewZi(); break;
      case DISPID_DoViewChengyu: DoViewChengyu(); break;
      case DISPID_DoViewZiMD5: DoViewZiMD5(a[0], a[1]); break;
      case DISPID_DoViewCiIncludePic: DoViewCiIncludePic(a[0]); break;
      case DISPID_DoViewCyIncludePic: DoViewCyIncludePic(a[0]); break;
      case DISPID_DoViewCiFirst: DoViewCiFirst(a[0]); break;
      case DISPID_DoAddShengci: DoAddShengci(a[0], a[1], a[2], a[3]); break;
      default: return failure(QStringLiteral("Unknown name."));
    }
  } catch (const EMervoliteError& e) {
    return failure(e.Message());
  } catch (const std::exception& e) {
    return failure(QString::fromLocal8Bit(e.what()));
  }
  return QVariantMap{{QStringLiteral("ok"), true}};
}

IViewWindow& TMyExternal::TargetWindow() {
  IViewDataHost& host = ViewDataHost();
  return host.MainVisible() ? host.MainWindow() : host.MiniWindow();
}

void TMyExternal::ShowServerPage(const QString& AUrl, TViewCategory ACategory, bool ASwitch,
                                 bool AProceed, const TRecord& AMainRecord,
                                 const TRecord& AMiniRecord) {
  IViewDataHost& host = ViewDataHost();
  if (host.MainVisible()) {
    // The switch stays also when the probe then fails.
    if (ASwitch) host.SwitchMainCategory(ACategory);
    // The probe runs before AProceed is tested, so even a call that cannot proceed probes the
    // address and then shows the network error.
    if (host.Online(AUrl) && AProceed) {
      host.MainWindow().Browser(ACategory).Navigate(AUrl);
      if (AMainRecord) AMainRecord(host.MainWindow());
    } else {
      ShowNetworkError();
    }
  } else {
    if (host.Online(AUrl) && AProceed) {
      if (AMiniRecord) AMiniRecord(host.MiniWindow());
      host.MiniWindow().Browser(ACategory).Navigate(AUrl);
    } else {
      ShowNetworkError();
    }
  }
}

void TMyExternal::ShowStartPage(const QString& AUrl, TViewCategory ACategory) {
  IViewDataHost& host = ViewDataHost();
  // Switches the main window even when it is hidden, and before the probe, so a failed probe still
  // leaves the category switched with no message.
  host.SwitchMainCategory(ACategory);
  if (host.Online(AUrl)) host.MainWindow().Browser(ACategory).Navigate(AUrl);
}

void TMyExternal::DoViewZiPinyins(const QString& AChar) { TargetWindow().Zi().ViewPinyin(AChar); }

// Example: an empty AChar still probes but then gives the network error, since AProceed is false,
// and no history is recorded.
void TMyExternal::DoViewZiTitle(const QString& AChar) {
  // The server's zi_show takes the character's key as `unicode`; the script has none to give.
  const auto record = [&AChar](IViewWindow& AWindow) { AWindow.Zi().AddViewHistory(AChar); };
  ShowServerPage(ContentUrl(TContentPage::ZiShow, QStringList{AChar, QString()}),
                 TViewCategory::Zi, true, !AChar.isEmpty(), record, record);
}

void TMyExternal::DoViewZiXiangxi(const QString& AChar) {
  TargetWindow().Zi().ViewXiangxiChar(AChar);
}

void TMyExternal::DoViewZiKangxi(const QString& AChar) {
  TargetWindow().Zi().ViewKangxiChar(AChar);
}

void TMyExternal::DoViewCipinyins(const QString& AChar) { TargetWindow().Ci().ViewPinyin(AChar); }

// Unlike DoViewZiTitle, AProceed is true, so an empty ACi is navigated to after a successful
// probe.
void TMyExternal::DoViewCiTitle(const QString& ACi) {
  const auto record = [&ACi](IViewWindow& AWindow) { AWindow.Ci().AddViewHistory(ACi); };
  ShowServerPage(ContentUrl(TContentPage::CiShow, ACi), TViewCategory::Ci, true, true, record,
                 record);
}

void TMyExternal::DoViewCipinyin(const QString& APinyin) {
  TargetWindow().Ci().ViewPinyin(APinyin);
}

void TMyExternal::DoViewCiXiangxi(const QString& AChar) { TargetWindow().Ci().ViewXiangxi(AChar); }

void TMyExternal::DoViewChengyuPinyin(const QString& APinyin) {
  TargetWindow().Chengyu().ViewPinyin(APinyin);
}

void TMyExternal::DoViewChengyuJieshi(const QString& AChar) {
  // Only the main window's idiom history records it; the mini window keeps none.
  ShowServerPage(
      ContentUrl(TContentPage::CyShow, AChar), TViewCategory::Chengyu, true, true,
      [&AChar](IViewWindow& AWindow) { AWindow.Chengyu().AddViewHistory(AChar); }, {});
}

void TMyExternal::DoViewZiInclude(const QString& AID, const QString& AChar,
                                  const QString& APinyin) {
  // Built before any host access, so a non-numeric AID throws from StrToInt and the unique_ptr
  // releases the item.
  auto item = std::make_unique<TShengciItem>();
  item->SetID(StrToInt(AID));
  item->SetTitle(AChar);
  item->SetPinyin(APinyin);
  item->SetItemType(1);
  // On -1 the item stays ours and is released here; an ID stored already shows nothing.
  if (ViewDataHost().Shengcibu().Add(item) != -1)
    ShowAddedMessage();
}

void TMyExternal::DoViewCiInclude(const QString& AChar) {
  ShowServerPage(ContentUrl(TContentPage::Ci, AChar), TViewCategory::Ci, true, true, {}, {});
}

void TMyExternal::DoViewChengyuInclude(const QString& AChar) {
  // Blanks and control characters around the text are dropped (code 32 and below).
  QString text = AChar;
  // Trim trace: "\t abc \r\n" keeps "abc"; an all-blank text leaves first equal to last and
  // becomes empty, which is still sent on since AProceed is true.
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text.at(first).unicode() <= 32) ++first;
  while (last > first && text.at(last - 1).unicode() <= 32) --last;
  text = text.mid(first, last - first);
  ShowServerPage(ContentUrl(TContentPage::Chengyu, text), TViewCategory::Chengyu, true, true, {},
                 {});
}

void TMyExternal::DoViewCi() { ShowStartPage(ContentUrl(TContentPage::Whc), TViewCategory::Ci); }

void TMyExternal::DoViewZi() { ShowStartPage(ContentUrl(TContentPage::Start), TViewCategory::Zi); }

void TMyExternal::DoViewChengyu() {
  ShowStartPage(ContentUrl(TContentPage::Whcy), TViewCategory::Chengyu);
}

// ASwitch is false: the main window keeps its current category while its Zi browser navigates.
void TMyExternal::DoViewZiMD5(const QString& AChar, const QString& AMD5) {
  const auto record = [&AChar, &AMD5](IViewWindow& AWindow) {
    AWindow.Zi().AddViewHistory(AChar, AMD5);
  };
  // Both the character and AMD5 go into the ZiShow address, and both are recorded in the history.
  ShowServerPage(ContentUrl(TContentPage::ZiShow, QStringList{AChar, AMD5}), TViewCategory::Zi,
                 false, !AChar.isEmpty(), record, record);
}

// The word counterpart of DoViewCyIncludePic: a CiBaohan address in the Ci browser, with no
// history record.
void TMyExternal::DoViewCiIncludePic(const QString& AUnicode) {
  ShowServerPage(ContentUrl(TContentPage::CiBaohan, AUnicode), TViewCategory::Ci, true, true, {},
                 {});
}

void TMyExternal::DoViewCyIncludePic(const QString& AUnicode) {
  // Idioms containing the character: the idiom button, tab and browser.
  ShowServerPage(ContentUrl(TContentPage::CyBaohan, AUnicode), TViewCategory::Chengyu, true, true,
                 {}, {});
}

void TMyExternal::DoViewCiFirst(const QString& AChar) {
  const auto record = [&AChar](IViewWindow& AWindow) { AWindow.Ci().AddViewHistory(AChar); };
  ShowServerPage(ContentUrl(TContentPage::IndexCiShow, AChar), TViewCategory::Ci, true, true,
                 record, record);
}

void TMyExternal::DoAddShengci(const QString& AID, const QString& ATitle, const QString& APinyin,
                               const QString& AType) {
  // The kind is parsed and checked before the ID, so a bad kind fails even when the ID is bad too;
  // neither failure touches the vocabulary book.
  const int kind = StrToInt(AType);
  if (kind != kShengciCi && kind != kShengciChengyu)
    throw EMervoliteError(QStringLiteral("'%1' is not a kind of word or idiom").arg(AType));
  auto item = std::make_unique<TShengciItem>();
  item->SetID(StrToInt(AID));
  item->SetTitle(ATitle);
  item->SetPinyin(APinyin);
  item->SetItemType(kind);
  if (ViewDataHost().Shengcibu().Add(item) != -1) ShowAddedMessage();
}
