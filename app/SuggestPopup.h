#pragma once
// TSuggestPopup: the drop-down of suggestions under the search box. While the user types, it
// asks its provider for the entries that begin with the text and lists them (at most ten,
// most frequent first); the keyboard drives it: Down and Up move through the list, Enter
// takes the marked entry, Esc closes it. A click takes an entry too. Enter with no entry
// marked closes the list and leaves the key to the search box.
//
// The list is a child of the search box's window, drawn over the page below the box; it never
// takes the focus, so typing goes on in the box. UI thread only.

#include <QList>
#include <QObject>
#include <functional>

#include "PinyinSearch.h"

class QLineEdit;
class QListWidget;

class TSuggestPopup : public QObject {
  Q_OBJECT
 public:
  using TProvider = std::function<QList<TSuggestion>(const QString&)>;

  // Attaches to AEdit (which must outlive the popup). A provider that throws shows nothing.
  TSuggestPopup(QLineEdit* AEdit, TProvider AProvider);
  ~TSuggestPopup() override;

  // The list widget (hidden while there is nothing to suggest).
  QListWidget* List() const { return FList; }
  bool IsShown() const;
  // The entries listed now.
  const QList<TSuggestion>& Items() const { return FItems; }
  // Lists the suggestions for AText (what a keystroke does); empty text or none found hides.
  void Update(const QString& AText);
  void Hide();

 Q_SIGNALS:
  // An entry was taken with Enter or a click; the list is closed already.
  void Picked(const TSuggestion& AItem);

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void Place();
  void Pick(int ARow);

  QLineEdit* FEdit;
  QListWidget* FList;
  TProvider FProvider;
  QList<TSuggestion> FItems;
};
