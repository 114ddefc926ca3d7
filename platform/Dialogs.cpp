/*
 * Shows modal message boxes, or hands them to a test answerer when one is set, and maps standard
 * buttons and icons to the names the test hooks write and read. kButtonOrder is the one table
 * behind all three button-name lookups and fixes the order in which MessageBoxButtonNames lists
 * buttons.
 */
#include "Dialogs.h"

#include <QStringList>

namespace {

// A function-local static exists before its first use, whatever order other files' statics start
// in.
TMessageBoxAnswerer& Answerer() {
  static TMessageBoxAnswerer answerer;
  return answerer;
}

struct TButtonName {
  QMessageBox::StandardButton Button;
  const char* Name;
};

// Standard buttons in the order a box lays them out and the auto-answer prefers them.
constexpr TButtonName kButtonOrder[] = {
    {QMessageBox::Ok, "Ok"},          {QMessageBox::Yes, "Yes"},
    {QMessageBox::YesToAll, "YesToAll"}, {QMessageBox::Save, "Save"},
    {QMessageBox::SaveAll, "SaveAll"}, {QMessageBox::Open, "Open"},
    {QMessageBox::Retry, "Retry"},    {QMessageBox::Ignore, "Ignore"},
    {QMessageBox::Apply, "Apply"},    {QMessageBox::Reset, "Reset"},
    {QMessageBox::RestoreDefaults, "RestoreDefaults"}, {QMessageBox::Help, "Help"},
    {QMessageBox::Discard, "Discard"}, {QMessageBox::No, "No"},
    {QMessageBox::NoToAll, "NoToAll"}, {QMessageBox::Abort, "Abort"},
    {QMessageBox::Close, "Close"},    {QMessageBox::Cancel, "Cancel"},
};

}  // namespace

// Walks kButtonOrder rather than the flag bits, so names come in table order: Cancel|No|Yes set
// gives "Yes", "No", "Cancel".
QStringList MessageBoxButtonNames(QMessageBox::StandardButtons AButtons) {
  QStringList names;
  for (const TButtonName& b : kButtonOrder)
    if (AButtons.testFlag(b.Button)) names << QString::fromLatin1(b.Name);
  return names;
}


QString MessageBoxIconName(QMessageBox::Icon AIcon) {
  switch (AIcon) {
    case QMessageBox::NoIcon: return QStringLiteral("none");
    case QMessageBox::Information: return QStringLiteral("information");
    case QMessageBox::Warning: return QStringLiteral("warning");
    // The critical icon is written as "error", not after its enum name.
    case QMessageBox::Critical: return QStringLiteral("error");
    case QMessageBox::Question: return QStringLiteral("question");
  }
  return QStringLiteral("none");
}

// An exact, case-sensitive match against the table names; an unknown name gives NoButton.
QMessageBox::StandardButton MessageBoxButtonOfName(const QString& AName) {
  for (const TButtonName& b : kButtonOrder)
    if (QString::fromLatin1(b.Name) == AName) return b.Button;
  return QMessageBox::NoButton;
}

QString MessageBoxButtonName(QMessageBox::StandardButton AButton) {
  for (const TButtonName& b : kButtonOrder)
    if (b.Button == AButton) return QString::fromLatin1(b.Name);
  return QString();
}

QMessageBox::StandardButton ShowMessageBox(const QString& AText, const QString& ACaption,
                                           QMessageBox::Icon AIcon,
                                           QMessageBox::StandardButtons AButtons,
                                           QWidget* AParent) {
  // A set answerer takes over completely: no box is built and the open-box guard is not consulted.
  if (Answerer()) return Answerer()(TMessageBoxInfo{ACaption, AText, AIcon, AButtons});
  // Boxes never stack: one asked for while another is open is not shown and answers as if
  // dismissed (Cancel or No where the box has them), so nothing is done on its behalf.
  static bool open = false;
  if (open) {
    qWarning("Message box not shown while another is open: %s", qPrintable(AText));
    // Cancel is preferred over No, and No over Ok: a box offering Ok and Cancel answers Cancel.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
      if (AButtons.testFlag(b)) return b;
    return QMessageBox::NoButton;
  }
  QMessageBox box(AIcon, ACaption, AText, AButtons, AParent);
  // The flag is raised only while exec runs its event loop, so a box asked for from inside that
  // loop is refused.
  open = true;
  const int result = box.exec();
  open = false;
  return static_cast<QMessageBox::StandardButton>(result);
}

void SetMessageBoxAnswererForTesting(TMessageBoxAnswerer AAnswerer) {
  Answerer() = std::move(AAnswerer);
}
