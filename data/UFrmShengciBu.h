#pragma once
// The vocabulary book window (生词簿): the stored items of one kind (characters, words or
// idioms) in a chosen order, with a button that deletes the selected item. Created hidden at
// start-up; every showing and every change of a drop-down list reloads the list from the
// database. The script bridge reaches the book through Shengcibu() to add characters.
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

  // Controls, under the names the window's code uses.
  QFrame* rzpnl1 = nullptr;
  QLabel* lbl1 = nullptr;
  QComboBox* cbbDisplay = nullptr;
  QLabel* lbl2 = nullptr;
  QComboBox* cbbSort = nullptr;
  QPushButton* rzBtn1 = nullptr;
  QFrame* rzpnl2 = nullptr;
  QTreeWidget* lv1 = nullptr;

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void FormCreate();
  void FormShow();
  void cbbDisplayChange();
  void cbbSortChange();
  void rzBtn1Click();

  std::unique_ptr<TShengciBen> FShengcibu;
};

// The one vocabulary window, alive from start-up to the end of the process (null before).
extern TFrmShengciBu* FrmShengciBu;
