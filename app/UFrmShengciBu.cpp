/*
 * Shows the user's collected characters, words or idioms from one TShengciBen object in a list.
 * Two combo boxes pick the kind and the sort order, and the toolbar can delete the selected row,
 * export the whole book as CSV or Anki text, and import CSV. Every change to a combo box passes
 * its index plus one to FShengcibu, then ShowItems refills lv1. Export and import read through the
 * book's connection together with a read-only connection to the content database. They report
 * failures by throwing EMervoliteError.
 */
#include "UFrmShengciBu.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppLayout.h"
#include "Dialogs.h"
#include "ShengciExport.h"
#include "SqliteDb.h"
#include "Errors.h"
#include "SystemCtrl.h"
#include "UMervoliteData.h"

// The one vocabulary-book window; it starts null.
TFrmShengciBu* FrmShengciBu = nullptr;

// FShengcibu is made in the initializer, before any control uses it. FormCreate runs last, so the
// book's type and sort already match the combo boxes when it first loads.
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
  cbbDisplay->addItems({QStringLiteral("生字"), QStringLiteral("生词"), QStringLiteral("成语")});
  cbbDisplay->setCurrentIndex(0);

  lbl2 = new QLabel(QStringLiteral("排序："), rzpnl1);
  lbl2->setObjectName(QStringLiteral("lbl2"));
  cbbSort = new QComboBox(rzpnl1);
  cbbSort->setObjectName(QStringLiteral("cbbSort"));
  cbbSort->addItems({QStringLiteral("时间最近->最早"), QStringLiteral("时间最早->最近"),
                     QStringLiteral("拼音A->Z"), QStringLiteral("拼音Z->A")});
  cbbSort->setCurrentIndex(0);

  rzBtn1 = new QPushButton(QStringLiteral("删除"), rzpnl1);
  rzBtn1->setObjectName(QStringLiteral("rzBtn1"));

  btnExport = new QPushButton(QStringLiteral("导出"), rzpnl1);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnExport->setToolTip(QStringLiteral("把整个生词簿导出为文件"));
  auto* exportMenu = new QMenu(btnExport);
  // The export button opens a menu instead of using its clicked signal. Each action passes its own
  // format to btnExportClick.
  connect(exportMenu->addAction(QStringLiteral("CSV 表格…")), &QAction::triggered, this,
          [this] { btnExportClick(TExportFormat::Csv); });
  connect(exportMenu->addAction(QStringLiteral("Anki 卡片…")), &QAction::triggered, this,
          [this] { btnExportClick(TExportFormat::Anki); });
  btnExport->setMenu(exportMenu);
  btnImport = new QPushButton(QStringLiteral("导入…"), rzpnl1);
  btnImport->setObjectName(QStringLiteral("btnImport"));
  btnImport->setToolTip(QStringLiteral("从 CSV 表格导入，已有的不重复导入"));

  auto* bar = new QHBoxLayout(rzpnl1);
  bar->setContentsMargins(12, 0, 12, 0);
  // Five controls and three buttons share the window's width: compact buttons, close spacing.
  bar->setSpacing(4);
  // Fixed widths keep the three buttons from taking space the stretch should get.
  for (QPushButton* button : {btnExport, btnImport, rzBtn1}) button->setFixedWidth(56);
  bar->addWidget(lbl1);
  bar->addWidget(cbbDisplay);
  bar->addSpacing(10);
  bar->addWidget(lbl2);
  bar->addWidget(cbbSort);
  bar->addStretch(1);
  bar->addWidget(btnExport);
  bar->addWidget(btnImport);
  bar->addSpacing(6);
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
  // Column 1's caption follows the kind shown; cbbDisplayChange rewrites it.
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

  // The combo boxes are connected only after their items and index are set. Otherwise filling them
  // would emit currentIndexChanged and call ShowItems before FormCreate has loaded anything.
  connect(cbbDisplay, &QComboBox::currentIndexChanged, this, &TFrmShengciBu::cbbDisplayChange);
  connect(cbbSort, &QComboBox::currentIndexChanged, this, &TFrmShengciBu::cbbSortChange);
  connect(rzBtn1, &QPushButton::clicked, this, &TFrmShengciBu::rzBtn1Click);
  connect(btnImport, &QPushButton::clicked, this, &TFrmShengciBu::btnImportClick);

  FormCreate();
}

TFrmShengciBu::~TFrmShengciBu() = default;

// Combo indexes start at 0 and book codes at 1. For example, "生词" at index 1 becomes type 2, and
// "拼音A->Z" at index 2 becomes sort 3.
void TFrmShengciBu::FormCreate() {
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

// Rows are refilled on every non-spontaneous showing, so changes made while the window was hidden
// appear.
void TFrmShengciBu::FormShow() {
  FShengcibu->ShowItems(lv1);
  FitPinyinColumn();
}

void TFrmShengciBu::FitPinyinColumn() {
  // A character's pinyin fits the usual width; the reading of a word or an idiom is shown whole.
  lv1->setColumnWidth(2, 70);
  if (cbbDisplay->currentIndex() > 0) {
    lv1->resizeColumnToContents(2);
    // resizeColumnToContents can also shrink the column. qMax keeps at least 70: contents needing
    // 48 pixels give 70, and contents needing 130 give 130.
    lv1->setColumnWidth(2, qMax(70, lv1->columnWidth(2)));
  }
}

void TFrmShengciBu::cbbDisplayChange() {
  const int index = cbbDisplay->currentIndex();
  FShengcibu->SetShengciType(index + 1);
  FShengcibu->ShowItems(lv1);
  // Only once the rows of that kind are shown: a failed reload keeps the old caption.
  lv1->headerItem()->setText(1, cbbDisplay->itemText(index));
  FitPinyinColumn();
}

void TFrmShengciBu::cbbSortChange() {
  FShengcibu->SetSortType(cbbSort->currentIndex() + 1);
  FShengcibu->ShowItems(lv1);
}

// With single selection there is at most one row. Its database id is taken from column 0's
// kShengciIdRole data, and the kind from the current display index plus one.
void TFrmShengciBu::rzBtn1Click() {
  const QList<QTreeWidgetItem*> selection = lv1->selectedItems();
  if (selection.isEmpty()) return;
  QTreeWidgetItem* selected = selection.first();
  FShengcibu->Delete(selected->data(0, kShengciIdRole).toInt(), cbbDisplay->currentIndex() + 1);
  // The other rows keep their numbers until the list is shown again.
  delete selected;
}

// ---------------------------------------------------------------------------------------------
// Export and import

namespace {

// Export and import dialogs start in the documents folder when it exists, otherwise in the home
// folder.
QString DefaultFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(documents).exists() ? documents : QDir::homePath();
}

QString AppTitle() { return QString::fromUtf16(Mervolite::kAppTitle); }

}  // namespace

// ReadShengciRecords combines the book's rows with data from the content database, which is opened
// read-only for this call only. QSaveFile writes to a temporary file and replaces the target only
// on commit. A failed write therefore leaves any existing file unchanged and throws. The result is
// the number of records written.
int TFrmShengciBu::ExportTo(const QString& AFileName, TExportFormat AFormat) {
  TSqlConnection content(ContentDbFileName());
  content.SetReadOnly(true);
  const QList<TShengciRecord> records = ReadShengciRecords(FShengcibu->Con(), content);
  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly))
    throw EMervoliteError(QStringLiteral("无法写入文件 %1：%2").arg(AFileName, file.errorString()));
  file.write(AFormat == TExportFormat::Csv ? ShengciCsv(records) : ShengciAnkiTsv(records));
  if (!file.commit())
    throw EMervoliteError(QStringLiteral("无法写入文件 %1：%2").arg(AFileName, file.errorString()));
  return static_cast<int>(records.size());
}

// The whole file is read and parsed before anything is added. The list is then refilled so new
// rows appear at once. The three counts are rows added, rows already in the book, and rows the
// content database does not know.
TFrmShengciBu::TImportCounts TFrmShengciBu::ImportFrom(const QString& AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EMervoliteError(QStringLiteral("无法读取文件 %1：%2").arg(AFileName, file.errorString()));
  const QList<TShengciRecord> records = ParseShengciCsv(file.readAll());
  TSqlConnection content(ContentDbFileName());
  content.SetReadOnly(true);
  const TShengciImportResult result = ImportShengciRecords(records, FShengcibu->Con(), content);
  FShengcibu->ShowItems(lv1);
  FitPinyinColumn();
  return {result.Added, result.Present, result.Unknown};
}

void TFrmShengciBu::btnExportClick(TExportFormat AFormat) {
  const bool csv = AFormat == TExportFormat::Csv;
  // Today's date in ISO form goes into the suggested file name, so exports from different days do
  // not share a default name.
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  const QString suggested = DefaultFolder() + (csv ? QStringLiteral("/生词簿-%1.csv") : QStringLiteral("/生词簿-Anki-%1.txt")).arg(today);
  const QString fileName = QFileDialog::getSaveFileName(
      this, csv ? QStringLiteral("导出生词簿（CSV 表格）") : QStringLiteral("导出生词簿（Anki 卡片）"), suggested,
      csv ? QStringLiteral("CSV 表格 (*.csv)") : QStringLiteral("Anki 文本 (*.txt *.tsv)"));
  // An empty name means the dialog was cancelled; nothing is written.
  if (fileName.isEmpty()) return;
  const int count = ExportTo(fileName, AFormat);
  ShowMessageBox(QStringLiteral("已导出 %1 条到 %2").arg(count).arg(QDir::toNativeSeparators(fileName)), AppTitle(),
                 QMessageBox::Information, QMessageBox::Ok, this);
}

void TFrmShengciBu::btnImportClick() {
  const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("导入生词簿"), DefaultFolder(),
                                                        QStringLiteral("CSV 表格 (*.csv);;所有文件 (*)"));
  if (fileName.isEmpty()) return;
  const TImportCounts counts = ImportFrom(fileName);
  QString text = QStringLiteral("导入 %1 条。").arg(counts.Added);
  // Only non-zero counts get their own line. Added 5, Present 2 and Unknown 0 gives two lines: the
  // added count and the duplicates note.
  if (counts.Present > 0) text += QStringLiteral("\n已有的 %1 条没有重复导入。").arg(counts.Present);
  if (counts.Unknown > 0) text += QStringLiteral("\n词典里找不到的 %1 条没有导入。").arg(counts.Unknown);
  ShowMessageBox(text, AppTitle(), QMessageBox::Information, QMessageBox::Ok, this);
}
