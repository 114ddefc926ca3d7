#pragma once
// The view-history rule shared by the character and word page controllers. UI thread only.

#include <QListWidget>
#include <memory>

namespace ViewHistoryRule {

inline constexpr int kHistoryMax = 50;
inline constexpr int kHistoryCut = 11;

// Appends `AItem` unless its title equals the newest entry's; a history of more than 50
// entries first loses its 11 oldest. A change is saved at once and shown in `AListView`.
template <class THistory, class TItem>
void Offer(THistory& AHistory, std::unique_ptr<TItem> AItem, QListWidget* AListView) {
  if (!AItem) return;
  const int n = AHistory.Count();
  if (n > 0 && AItem->Title() == AHistory.Items(n - 1)->Title()) return;
  if (n > kHistoryMax)
    for (int i = 0; i < kHistoryCut; ++i) AHistory.Delete(0);
  AHistory.Add(std::move(AItem));
  AHistory.SaveFile();
  AHistory.ShowItms(AListView);
}

}  // namespace ViewHistoryRule
