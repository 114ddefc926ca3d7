/*
 * Builds the vocabulary-book window in code: a top bar with the kind and sort drop-down lists and
 * a delete button, above a four-column tree list. The constructor ends in FormCreate, which copies
 * the drop-down choices into the owned TShengciBen and loads it once. Every showing that is not
 * spontaneous, and every drop-down change, calls ShowItems, which reloads from the database before
 * filling lv1. Both drop-down indexes are offset by one because the book's kinds and sort orders
 * count from 1.
 */
#include "UFrmShengciBu.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "Errors.h"
#include "SystemCtrl.h"
#include "UMervoliteData.h"

TFrmShengciBu* FrmShengciBu = nullptr;

TFrmShengciBu::TFrmShengciBu(QWidget* AParent)
    : QWidget(AParent), FShengcibu(std::make_unique<TShengciBen>()) {
  setObjectName(QStringLiteral("FrmShengciBu"));
  setWindowTitle(QStringLiteral("生词簿"));
  setFont(QFont(QStringLiteral("Tahoma")));
  resize(492, 329);

  rzpnl1 = new QFrame(this);
  rzpnl1->setObjectName(QStringLiteral("rzpnl1"));
  rzpnl1->setFrameShape(QFrame::NoFrame);
  rzpnl1->setFixedHeight(51);

  lbl1 = new QLabel(QStringLiteral("显示："), rzpnl1);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  cbbDisplay = new QComboBox(rzpnl1);
  cbbDisplay->setObjectName(QStringLiteral("cbbDisplay"));
  // The item order must follow kinds 1 to 3, since the index plus one becomes the kind.
  cbbDisplay->addItems({QStringLiteral("生字"), QStringLiteral("生词"), QStringLiteral("成语")});
  cbbDisplay->setCurrentIndex(0);

  lbl2 = new QLabel(QStringLiteral("排序："), rzpnl1);
  lbl2->setObjectName(QStringLiteral("lbl2"));
  cbbSort = new QComboBox(rzpnl1);
  cbbSort->setObjectName(QStringLiteral("cbbSort"));
  // The order must follow LoadFromDB's sort cases 1 to 4: newest first, oldest first, pinyin
  // ascending, pinyin descending.
  cbbSort->addItems({QStringLiteral("时间最近->最早"), QStringLiteral("时间最早->最近"),
                     QStringLiteral("拼音A->Z"), QStringLiteral("拼音Z->A")});
  cbbSort->setCurrentIndex(0);

  rzBtn1 = new QPushButton(QStringLiteral("删除"), rzpnl1);
  rzBtn1->setObjectName(QStringLiteral("rzBtn1"));

  auto* bar = new QHBoxLayout(rzpnl1);
  bar->setContentsMargins(12, 0, 12, 0);
  bar->addWidget(lbl1);
  bar->addWidget(cbbDisplay);
  bar->addSpacing(16);
  bar->addWidget(lbl2);
  bar->addWidget(cbbSort);
  bar->addStretch(1);
  bar->addWidget(rzBtn1);

  rzpnl2 = new QFrame(this);
  rzpnl2->setObjectName(QStringLiteral("rzpnl2"));
  rzpnl2->setFrameShape(QFrame::NoFrame);

  lv1 = new QTreeWidget(rzpnl2);
  lv1->setObjectName(QStringLiteral("lv1"));
  lv1->setRootIsDecorated(false);
  lv1->setItemsExpandable(false);
  lv1->setUniformRowHeights(true);
  lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv1->setSelectionMode(QAbstractItemView::SingleSelection);
  lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv1->setMouseTracking(true);  // hot tracking: the row under the mouse is highlighted
  lv1->setAllColumnsShowFocus(true);
  lv1->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("生字"), QStringLiteral("拼音字母"),
                        QStringLiteral("收藏时间")});
  lv1->header()->setSectionsMovable(false);
  lv1->setColumnWidth(0, 50);
  lv1->setColumnWidth(1, 120);
  lv1->setColumnWidth(2, 70);
  lv1->setColumnWidth(3, 231);

  auto* body = new QVBoxLayout(rzpnl2);
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(lv1);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(rzpnl1);
  form->addWidget(rzpnl2, 1);

  // Connected after setCurrentIndex(0) above, so filling the lists runs no handler; the first load
  // is FormCreate's.
  connect(cbbDisplay, &QComboBox::currentIndexChanged, this, &TFrmShengciBu::cbbDisplayChange);
  connect(cbbSort, &QComboBox::currentIndexChanged, this, &TFrmShengciBu::cbbSortChange);
  connect(rzBtn1, &QPushButton::clicked, this, &TFrmShengciBu::rzBtn1Click);

  FormCreate();
}

TFrmShengciBu::~TFrmShengciBu() = default;

void TFrmShengciBu::FormCreate() {
  // Kind and order must be set before LoadFromDB, which throws for a sort order outside 1 to 4.
  FShengcibu->SetShengciType(cbbDisplay->currentIndex() + 1);
  FShengcibu->SetSortType(cbbSort->currentIndex() + 1);
  try {
    FShengcibu->LoadFromDB();
  } catch (const EMervoliteError& e) {
    // The window is created at start-up either way; the error is shown as any handler's is.
    ShowMessageBox(e.Message(), QString::fromUtf16(Mervolite::kAppTitle), QMessageBox::Critical,
                   QMessageBox::Ok, this);
  }
}

void TFrmShengciBu::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // A window restored from the task bar is no new showing: its rows keep their numbers.
  if (!AEvent->spontaneous()) FormShow();
}

// ShowItems reloads from the database itself, so each showing also picks up items added through
// Shengcibu() while the window was hidden.
void TFrmShengciBu::FormShow() { FShengcibu->ShowItems(lv1); }

void TFrmShengciBu::cbbDisplayChange() {
  const int index = cbbDisplay->currentIndex();
  FShengcibu->SetShengciType(index + 1);
  // If the reload throws, the caption line below is never reached.
  FShengcibu->ShowItems(lv1);
  // Only once the rows of that kind are shown: a failed reload keeps the old caption.
  lv1->headerItem()->setText(1, cbbDisplay->itemText(index));
}

void TFrmShengciBu::cbbSortChange() {
  // Sorting is done by the SQL query, so a new order means a reload, not a re-sort of the rows on
  // screen.
  FShengcibu->SetSortType(cbbSort->currentIndex() + 1);
  FShengcibu->ShowItems(lv1);
}

void TFrmShengciBu::rzBtn1Click() {
  const QList<QTreeWidgetItem*> selection = lv1->selectedItems();
  if (selection.isEmpty()) return;
  QTreeWidgetItem* selected = selection.first();
  // The row's ID comes from kShengciIdRole, because column 0 holds only the row number. The kind
  // is the one shown in the drop-down list.
  FShengcibu->Delete(selected->data(0, kShengciIdRole).toInt(), cbbDisplay->currentIndex() + 1);
  // The other rows keep their numbers until the list is shown again.
  delete selected;
}
