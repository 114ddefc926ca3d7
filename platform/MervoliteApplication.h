#pragma once
// The program's application object: a QApplication with a title and the general error
// display. An exception that escapes an event handler is caught in notify() and shown as a
// modal message box (the application title as caption, an error icon, an OK button); the
// event counts as unhandled and the program goes on. Create exactly one, on the main thread.

#include <QApplication>
#include <QString>
#include <exception>

class TMervoliteApplication : public QApplication {
  Q_OBJECT
 public:
  // `AArgc` and `AArgv` must outlive the object (as for QApplication).
  TMervoliteApplication(int& AArgc, char** AArgv);

  // Caption of the general error display (and what the program calls its title).
  QString Title() const { return FTitle; }
  void SetTitle(const QString& ATitle) { FTitle = ATitle; }

  bool notify(QObject* AReceiver, QEvent* AEvent) override;

  // Shows `AMessage` the way an escaped exception is shown.
  void ShowException(const QString& AMessage);

  // The message of `AError`: Message() of the program's own exceptions, what() of others.
  static QString ExceptionText(const std::exception& AError);

 private:
  QString FTitle;
};
