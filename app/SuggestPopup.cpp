/*
 * Keeps a list under the search box in step with what the user types. textEdited calls Update,
 * which asks the provider, fills and places the list, or hides it when there is nothing to show.
 * An event filter on the box turns focus loss and the Up, Down, Esc and Enter keys into moves
 * through the list, closing it, or Pick, which emits Picked. FItems and the list rows are filled
 * in the same order, so row i stands for FItems[i].
 */
#include "SuggestPopup.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// The height of one row; Place sizes the list from the row count and this height.
constexpr int kRowHeight = 22;

QString KindLabel(int AKind) {
  // kEntryZi and kEntryCi get their own labels, and every other kind reads 成语.
  return AKind == kEntryZi ? u"字"_s : AKind == kEntryCi ? u"词"_s : u"成语"_s;
}

}  // namespace

TSuggestPopup::TSuggestPopup(QLineEdit* AEdit, TProvider AProvider)
    : QObject(AEdit), FEdit(AEdit), FProvider(std::move(AProvider)) {
  // Parented to the window rather than the box, so the list can reach past the box's bounds over
  // the page below.
  FList = new QListWidget(AEdit->window());
  FList->setObjectName(u"lstSuggest"_s);
  FList->setFocusPolicy(Qt::NoFocus);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FList->setStyleSheet(
      u"QListWidget#lstSuggest { background: white; border: 1px solid #7FA7D8; font-size: 14px; }"
      "QListWidget#lstSuggest::item:selected { background: #CFE3FA; color: black; border: none; }"
      "QListWidget#lstSuggest::item:hover { background: #E8F1FC; }"_s);
  FList->hide();
  // A click picks by row and takes the same path as Enter.
  connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) { Pick(FList->row(AItem)); });
  // textEdited fires only for user edits, so text set by code does not open the list.
  connect(FEdit, &QLineEdit::textEdited, this, &TSuggestPopup::Update);
  FEdit->installEventFilter(this);
}

TSuggestPopup::~TSuggestPopup() = default;

bool TSuggestPopup::IsShown() const { return FList->isVisible(); }

void TSuggestPopup::Update(const QString& AText) {
  FItems.clear();
  // Text made only of white space sends no request to the provider.
  if (!AText.trimmed().isEmpty()) {
    try {
      FItems = FProvider(AText);
    } catch (const std::exception&) {
      FItems.clear();  // no suggestions rather than a message at every keystroke
    }
  }
  FList->clear();
  if (FItems.isEmpty()) {
    FList->hide();
    return;
  }
  for (const TSuggestion& s : FItems) {
    // The title, pinyin and kind label are joined by ideographic spaces (U+3000).
    auto* item = new QListWidgetItem(s.Title + u"　"_s + s.Pinyin + u"　"_s + KindLabel(s.Kind), FList);
    item->setToolTip(s.Title);
  }
  Place();
  FList->show();
  // raise() puts the list above its sibling widgets, such as the pages under the search box.
  FList->raise();
}

void TSuggestPopup::Hide() {
  FList->hide();
  // With the selection cleared, the next Down starts again at the first row.
  FList->clearSelection();
}

void TSuggestPopup::Place() {
  QWidget* window = FEdit->window();
  const QPoint at = FEdit->mapTo(window, QPoint(0, FEdit->height() + 1));
  // The width is at least the box's width or 280, and widens to the longest row text plus 24. For
  // a 121-pixel box at x = 250 in an 842-pixel window with a 300-pixel row text, the width is 324.
  // The cap is 842 − 250 − 4 = 588, so 324 stays. Ten rows give a height of 10 × 22 + 4 = 224.
  int width = std::max(FEdit->width(), 280);
  for (int i = 0; i < FList->count(); ++i)
    width = std::max(width, FList->fontMetrics().horizontalAdvance(FList->item(i)->text()) + 24);
  width = std::min(width, window->width() - at.x() - 4);
  FList->setGeometry(at.x(), at.y(), width, FList->count() * kRowHeight + 4);
  for (int i = 0; i < FList->count(); ++i) FList->item(i)->setSizeHint(QSize(width - 4, kRowHeight));
}

void TSuggestPopup::Pick(int ARow) {
  if (ARow < 0 || ARow >= FItems.size()) return;
  // Copied before Hide and the signal, so the argument of Picked stays valid even if a slot
  // refills FItems.
  const TSuggestion item = FItems.at(ARow);
  Hide();
  Q_EMIT Picked(item);
}

bool TSuggestPopup::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched != FEdit) return QObject::eventFilter(AWatched, AEvent);
  if (AEvent->type() == QEvent::FocusOut) {
    // The list never takes focus, so clicking a row does not end up here before the click is
    // handled.
    Hide();
  } else if (AEvent->type() == QEvent::KeyPress && IsShown()) {
    const int row = FList->currentRow();
    // A row counts as marked only when it is current and selected. Up past the first row and Hide
    // clear the selection but keep the current row.
    const bool marked = row >= 0 && FList->currentItem() && FList->currentItem()->isSelected();
    switch (static_cast<QKeyEvent*>(AEvent)->key()) {
      case Qt::Key_Down:
        // Without a mark, Down goes to row 0. Otherwise it moves one row down and stays on the
        // last row: from row 9 of 10 it stays at 9.
        FList->setCurrentRow(marked ? std::min(row + 1, FList->count() - 1) : 0);
        return true;
      case Qt::Key_Up:
        if (marked && row > 0)
          FList->setCurrentRow(row - 1);
        else
          FList->clearSelection();
        return true;
      case Qt::Key_Escape:
        Hide();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (marked) {
          Pick(row);
          return true;
        }
        Hide();
        // Returning false passes Enter on to the box's other filters, so TFrmMain's search runs.
        return false;
      default:
        break;
    }
  }
  return QObject::eventFilter(AWatched, AEvent);
}
