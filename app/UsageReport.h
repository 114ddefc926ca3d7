#pragma once
// The usage report of a normal start, sent on a worker thread so that a slow or silent update
// server never holds up the main window. The answer is handed to the UI thread.
//
// Ownership: owned by the main window. Destroying it stops a report still in flight (its
// answer is then dropped) and waits for the worker. UI thread only, except Send().

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class THttpClient;

class TUsageReport : public QObject {
  Q_OBJECT
 public:
  using TDoneHandler = std::function<void(bool AConfirmed)>;

  // GETs `AUrl` on a worker thread; `AOnDone` runs on the UI thread with whether the server
  // confirmed the report.
  TUsageReport(const QString& AUrl, TDoneHandler AOnDone, QObject* AParent = nullptr);
  ~TUsageReport() override;

  // True once the answer has been handled.
  bool Done() const { return FDone; }

  // GETs `AUrl` with `AClient`: true when the answer contains "OK" in any letter case. Never
  // throws; blocks.
  static bool Send(THttpClient& AClient, const QString& AUrl);

 private:
  std::unique_ptr<THttpClient> FClient;
  TDoneHandler FOnDone;
  std::thread FThread;
  bool FDone = false;
};
