#pragma once
// Modal message boxes of the program: caption, text, icon and buttons, as QMessageBox shows
// them. UI thread only (a worker reaches them through Synchronize).
//
// Tests answer boxes without showing them: SetMessageBoxAnswererForTesting() in-process, or,
// for a real process under test, the environment variable MERVOLITE_TEST_AUTOANSWER (see
// InstallAutoAnswerFromEnvironment). Neither is used by the program itself.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// What a message box showed; handed to a test answerer.
struct TMessageBoxInfo {
  QString Caption;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
};

// Shows a modal message box and returns the button that closed it (the escape button when
// the box was closed otherwise). `AParent` may be null.
QMessageBox::StandardButton ShowMessageBox(const QString& AText, const QString& ACaption,
                                           QMessageBox::Icon AIcon,
                                           QMessageBox::StandardButtons AButtons,
                                           QWidget* AParent = nullptr);

// Test hook: while set, ShowMessageBox shows nothing and returns what `AAnswerer` returns.
// An empty function restores real boxes.
using TMessageBoxAnswerer = std::function<QMessageBox::StandardButton(const TMessageBoxInfo&)>;
void SetMessageBoxAnswererForTesting(TMessageBoxAnswerer AAnswerer);

// Test hook for real processes under test: when MERVOLITE_TEST_AUTOANSWER is set, every box
// is written to stderr as one UTF-8 line
//   mervolite-test-messagebox: icon=<icon> buttons=<b1|b2> caption=<caption> text=<text>
// and answered with the button the variable names ("Ok", "Cancel", "Yes", "No"...) when the
// box has it, else with its first button in the order Ok, Yes, then the rest. Does nothing
// when the variable is not set. Call once, early in main.
void InstallAutoAnswerFromEnvironment();

// Names used in the stderr line and by MERVOLITE_TEST_AUTOANSWER.
QString MessageBoxIconName(QMessageBox::Icon AIcon);
QString MessageBoxButtonName(QMessageBox::StandardButton AButton);
