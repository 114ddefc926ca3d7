#pragma once
// The vocabulary book window (生词簿): the stored items of one kind (characters, words or
// idioms) in a chosen order, with a button that deletes the selected item. Created hidden at
// start-up; every showing and every change of a drop-down list reloads the list from the
// database. The script bridge reaches the book through Shengcibu() to add characters, words
// and idioms. Two buttons export the whole book (CSV, or a file for Anki) and import a CSV
// file back (ShengciExport.h).
//
// Ownership: the window owns the book and its controls. UI thread only. Database errors of
// the handlers travel to the application's general error display.

#include <QWidget>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class TShengciBen;

class TFrmShengciBu : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmShengciBu(QWidget* AParent = nullptr);
  ~TFrmShengciBu() override;

  TShengciBen& Shengcibu() const { return *FShengcibu; }

  enum class TExportFormat { Csv, Anki };
  // Writes the whole book to AFileName (replaced whole, or left as it was on failure) and
  // returns the number of items. Errors raise (EMervoliteError with the reason).
  int ExportTo(const QString& AFileName, TExportFormat AFormat);
  // Imports the CSV file AFileName, skipping what the book has, and shows the rows again.
  // Errors raise (a file that cannot be read, a malformed row: nothing is imported then).
  struct TImportCounts {
    int Added = 0;
    int Present = 0;
    int Unknown = 0;
  };
  TImportCounts ImportFrom(const QString& AFileName);

  // Controls, under the names the window's code uses.
  QFrame* rzpnl1 = nullptr;
  QLabel* lbl1 = nullptr;
  QComboBox* cbbDisplay = nullptr;
  QLabel* lbl2 = nullptr;
  QComboBox* cbbSort = nullptr;
  QPushButton* rzBtn1 = nullptr;
  QPushButton* btnExport = nullptr;  // with a menu: CSV or Anki
  QPushButton* btnImport = nullptr;
  QFrame* rzpnl2 = nullptr;
  QTreeWidget* lv1 = nullptr;

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void FormCreate();
  void FormShow();
  void FitPinyinColumn();
  void cbbDisplayChange();
  void cbbSortChange();
  void rzBtn1Click();
  // Ask for a file (sensible defaults in the documents folder), then export or import and say
  // what was done.
  void btnExportClick(TExportFormat AFormat);
  void btnImportClick();

  std::unique_ptr<TShengciBen> FShengcibu;
};

// The one vocabulary window, alive from start-up to the end of the process (null before).
extern TFrmShengciBu* FrmShengciBu;
