#pragma once
// TMyExternal: the object behind window.external in every page browser that a page controller
// serves. It implements IViewData2 (Mervolite_TLB.h): the 20 methods of IViewData and
// DoAddShengci; page scripts reach them
// through the host site's web channel, which calls Invoke with a dispatch number, the script's
// arguments as strings and a call identifier that Finished later reports back.
//
// Every method acts on the program's windows (ViewDataHost.h), never on the calling browser:
// on the main window while it is visible, else on the mini window. The object has no state of
// its own, so every instance behaves the same.
//
// Ownership: created and owned by a TExternalContainer. UI thread only (the channel delivers
// calls there). The methods throw on failure; Invoke turns an exception into a failure answer
// for the script (Run, Finished), and whatever the method did before the exception stays done.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "ViewDataHost.h"

class TMyExternal : public QObject {
  Q_OBJECT
 public:
  explicit TMyExternal(QObject* AParent = nullptr);

  // The channel's entry point. Queues method `ADispId` with `AArgs` (each read as a string)
  // to run from the event loop, then returns; Finished reports the outcome under `ACallId`.
  // The method does not run inside the engine's delivery of the script's message, because a
  // method may wait for a page to load (which the engine cannot do while it is delivering).
  // Calls of every bridge object run one at a time, in the order they came, never inside one
  // another; past kMaxWaitingCalls waiting calls a new one is refused. A call from a page
  // the caller check refuses is refused at once.
  Q_INVOKABLE void Invoke(int ADispId, const QVariantList& AArgs, const QString& ACallId);

  // Whether the page now calling may use the bridge; no check lets every caller through.
  void SetCallerCheck(std::function<bool()> ACheck) { FCallerCheck = std::move(ACheck); }

  static constexpr int kMaxWaitingCalls = 32;
  // Calls queued and not yet started (all bridge objects together).
  static int WaitingCalls();

  // Runs method `ADispId` with `AArgs` now. Answers {"ok": true} on success, or {"ok": false,
  // "message": ...} for an unknown dispatch number, a wrong number of arguments or an exception
  // raised by the method. Never throws.
  QVariantMap Run(int ADispId, const QVariantList& AArgs);

  // IViewData, in dispatch-number order (201 to 220).
  void DoViewZiPinyins(const QString& AChar);
  void DoViewZiTitle(const QString& AChar);
  void DoViewZiXiangxi(const QString& AChar);
  void DoViewZiKangxi(const QString& AChar);
  void DoViewCipinyins(const QString& AChar);
  void DoViewCiTitle(const QString& ACi);
  void DoViewCipinyin(const QString& APinyin);
  void DoViewCiXiangxi(const QString& AChar);
  void DoViewChengyuPinyin(const QString& APinyin);
  void DoViewChengyuJieshi(const QString& AChar);
  void DoViewZiInclude(const QString& AID, const QString& AChar, const QString& APinyin);
  void DoViewCiInclude(const QString& AChar);
  void DoViewChengyuInclude(const QString& AChar);
  void DoViewCi();
  void DoViewZi();
  void DoViewChengyu();
  void DoViewZiMD5(const QString& AChar, const QString& AMD5);
  void DoViewCiIncludePic(const QString& AUnicode);
  void DoViewCyIncludePic(const QString& AUnicode);
  void DoViewCiFirst(const QString& AChar);
  // IViewData2 (221): stores a word (AType "2") or an idiom ("3") in the vocabulary book as
  // DoViewZiInclude stores a character: "添加成功！" when stored, nothing when that ID is there
  // under that kind already. Any other kind, or an ID that is no decimal integer, fails.
  void DoAddShengci(const QString& AID, const QString& ATitle, const QString& APinyin,
                    const QString& AType);

 Q_SIGNALS:
  // The call `ACallId` of Invoke has ended; `AMessage` says why it failed.
  void Finished(const QString& ACallId, bool AOk, const QString& AMessage);

 private:
  using TRecord = std::function<void(IViewWindow&)>;
  // Probe, then show a server page: on the main window (after switching it to `ACategory`
  // when `ASwitch`) while it is visible, else in the mini window's browser. `AProceed` false
  // turns a successful probe into the network-error message too. The records run after the
  // navigation on the main window and before it on the mini window; either may be empty.
  void ShowServerPage(const QString& AUrl, TViewCategory ACategory, bool ASwitch, bool AProceed,
                      const TRecord& AMainRecord, const TRecord& AMiniRecord);
  // A start page: always the main window, visible or not; a failed probe shows nothing.
  void ShowStartPage(const QString& AUrl, TViewCategory ACategory);
  // The window that local views and server pages act on.
  IViewWindow& TargetWindow();

  std::function<bool()> FCallerCheck;
};
