#pragma once
// Modal message boxes of the program: caption, text, icon and buttons, as QMessageBox shows
// them. UI thread only (a worker reaches them through Synchronize).
//
// Tests answer boxes without showing them: SetMessageBoxAnswererForTesting() in-process, or,
// for a test build of the program, the environment variable MERVOLITE_TEST_AUTOANSWER
// (DialogsTestHooks.h, linked only into test builds).

#include <QMessageBox>
#include <QString>
#include <QStringList>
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


// Names of icons and buttons (as the test hooks write and read them).
QString MessageBoxIconName(QMessageBox::Icon AIcon);
QString MessageBoxButtonName(QMessageBox::StandardButton AButton);
QMessageBox::StandardButton MessageBoxButtonOfName(const QString& AName);
// The names of `AButtons` in the order Ok, Yes, then the rest.
QStringList MessageBoxButtonNames(QMessageBox::StandardButtons AButtons);
