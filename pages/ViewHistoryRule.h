#pragma once
// The view-history rule shared by the character and word page controllers. UI thread only.

#include <QListWidget>
#include <memory>

#include "Errors.h"

namespace ViewHistoryRule {

// A history that cannot be saved (a read-only database) must not stop the page it belongs to:
// the first failure of a run is shown once the page is under way, later ones are dropped.
void ReportSaveFailure(const QString& AMessage);

inline constexpr int kHistoryMax = 50;
inline constexpr int kHistoryCut = 11;

// Appends `AItem` unless its title equals the newest entry's; a history of more than 50
// entries first loses its 11 oldest. A change is saved at once and shown in `AListView`; a
// failed save keeps the entry in memory and is reported (ReportSaveFailure), not raised.
template <class THistory, class TItem>
void Offer(THistory& AHistory, std::unique_ptr<TItem> AItem, QListWidget* AListView) {
  if (!AItem) return;
  const int n = AHistory.Count();
  if (n > 0 && AItem->Title() == AHistory.Items(n - 1)->Title()) return;
  if (n > kHistoryMax)
    for (int i = 0; i < kHistoryCut; ++i) AHistory.Delete(0);
  AHistory.Add(std::move(AItem));
  try {
    AHistory.SaveFile();
  } catch (const EMervoliteError& e) {
    ReportSaveFailure(e.Message());
  }
  AHistory.ShowItms(AListView);
}

}  // namespace ViewHistoryRule
