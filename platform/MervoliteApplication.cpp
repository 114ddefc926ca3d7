/*
 * Catches any std::exception thrown during event delivery in notify and shows it as a critical
 * message box over the active window. The program's own exception type shows its Message(); any
 * other shows its what() text.
 */
#include "MervoliteApplication.h"

#include "Dialogs.h"
#include "Errors.h"

TMervoliteApplication::TMervoliteApplication(int& AArgc, char** AArgv)
    : QApplication(AArgc, AArgv) {}

bool TMervoliteApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::exception& e) {
    ShowException(ExceptionText(e));
  }
  // Reached only after an exception; returning false reports the event as unhandled.
  return false;
}

void TMervoliteApplication::ShowException(const QString& AMessage) {
  ShowMessageBox(AMessage, FTitle, QMessageBox::Critical, QMessageBox::Ok, activeWindow());
}

QString TMervoliteApplication::ExceptionText(const std::exception& AError) {
  if (const auto* own = dynamic_cast<const EMervoliteError*>(&AError)) return own->Message();
  // Foreign exceptions (std::bad_alloc, a library's) carry local 8-bit text.
  return QString::fromLocal8Bit(AError.what());
}
