#include "UsageReport.h"

#include <QMetaObject>

#include "Errors.h"
#include "HttpClient.h"

TUsageReport::TUsageReport(const QString& AUrl, TDoneHandler AOnDone, QObject* AParent)
    : QObject(AParent), FClient(std::make_unique<THttpClient>()), FOnDone(std::move(AOnDone)) {
  FThread = std::thread([this, AUrl] {
    const bool confirmed = Send(*FClient, AUrl);
    // Dropped with the object when it is destroyed before the UI thread gets to it.
    QMetaObject::invokeMethod(
        this,
        [this, confirmed] {
          FDone = true;
          if (FOnDone) FOnDone(confirmed);
        },
        Qt::QueuedConnection);
  });
}

TUsageReport::~TUsageReport() {
  FClient->Abort();
  if (FThread.joinable()) FThread.join();
}

bool TUsageReport::Send(THttpClient& AClient, const QString& AUrl) {
  try {
    const QString body = QString::fromUtf8(AClient.Get(AUrl));
    return body.toUpper().contains(QStringLiteral("OK"));
  } catch (const EMervoliteError&) {
    return false;  // no connection, a timeout, an error status: the start is not counted
  } catch (const std::exception&) {
    return false;
  }
}
