// The dialog service: real message boxes answered by a user stand-in, and the test hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "Dialogs.h"
#include "DialogsTestHooks.h"

namespace {

// Waits for the next modal message box, records it and clicks `AButton` on it.
struct TBoxClicker {
  // Caption, text, icon and buttons of the box, taken just before the click closes it. Until a box
  // has been seen this keeps its default value, so tests check Clicked before they compare it.
  TMessageBoxInfo Seen;
  // Set only once a visible message box was found and clicked. It tells "the box appeared and was
  // answered" apart from "ShowMessageBox returned without showing anything".
  bool Clicked = false;

  // Arm must run before ShowMessageBox, because that call blocks inside the box's own modal loop.
  // The timer ticks from inside that loop every 10 ms and polls for the box. It deletes itself
  // only after a click, so one Arm answers at most one box.
  void Arm(QMessageBox::StandardButton AButton) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, AButton] {
      // activeModalWidget can be null or a widget that is not a message box. qobject_cast then
      // gives null, the tick is skipped and the next one tries again.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A box can already be the active modal widget before it is shown. Waiting for visibility
      // makes sure what is recorded is what the user would see.
      if (!box || !box->isVisible()) return;
      Seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
      Clicked = true;
      box->button(AButton)->click();
      // deleteLater rather than delete, because this code is running inside the timer's own
      // timeout slot.
      timer->deleteLater();
    });
    timer->start(10);
  }
};

}  // namespace

TEST(ShowMessageBox, ShowsAModalBoxAndReturnsTheClickedButton) {
  struct Case {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton click;
  };
  // The cases cover the Information, Question and Critical icons with one- and two-button sets. In
  // two of them the clicked button is not the first one on the box.
  const Case cases[] = {
      {"升级程序", "覆盖失败！", QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
      {"升级程序", "升级完成！程序将重新启动！", QMessageBox::Information,
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
      {"墨言通", "要继续吗？", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::No},
      {"墨言通", "出错了", QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
  };
  for (const Case& c : cases) {
    TBoxClicker user;
    user.Arm(c.click);
    // The return value must be the exact button the clicker pressed, for example Cancel on an
    // Ok|Cancel box.
    EXPECT_EQ(ShowMessageBox(c.text, c.caption, c.icon, c.buttons), c.click);
    // ASSERT rather than EXPECT, so the Seen checks below never compare against an unfilled
    // record.
    ASSERT_TRUE(user.Clicked);
    EXPECT_EQ(user.Seen.Caption, c.caption);
    EXPECT_EQ(user.Seen.Text, c.text);
    EXPECT_EQ(user.Seen.Icon, c.icon);
    EXPECT_EQ(user.Seen.Buttons, c.buttons);
  }
}

// With an answerer installed, ShowMessageBox hands the box description to it and returns its
// answer without opening any window.
TEST(ShowMessageBox, TestAnswererSeesTheBoxAndAnswers) {
  TMessageBoxInfo seen;
  SetMessageBoxAnswererForTesting([&](const TMessageBoxInfo& AInfo) {
    seen = AInfo;
    return QMessageBox::No;
  });
  EXPECT_EQ(ShowMessageBox("text", "caption", QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
  // An empty function removes the answerer, so later tests show real boxes again.
  SetMessageBoxAnswererForTesting({});
  EXPECT_EQ(seen.Caption, "caption");
  EXPECT_EQ(seen.Text, "text");
  EXPECT_EQ(seen.Icon, QMessageBox::Question);
  EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No);
  // Confirms that no real modal box was opened or left behind while the answerer was active.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// InstallAutoAnswerFromEnvironment reads the variable when it is called, so it is called again
// after each qputenv. The button name matches regardless of case ("no" gives No). A name not on
// the box, or an empty one, gives the box's first button, for example Yes for Yes|No.
TEST(ShowMessageBox, AutoAnswerFromTheEnvironment) {
  struct Case {
    const char* wanted;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton answer;
  };
  const Case cases[] = {
      {"Cancel", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
      {"no", QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
      {"Cancel", QMessageBox::Ok, QMessageBox::Ok},  // not on the box: its first button
      {"", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
  };
  for (const Case& c : cases) {
    qputenv("MERVOLITE_TEST_AUTOANSWER", c.wanted);
    InstallAutoAnswerFromEnvironment();
    EXPECT_EQ(ShowMessageBox("t", "c", QMessageBox::Information, c.buttons), c.answer) << c.wanted;
  }
  // Both the variable and the installed answerer are cleared, so later tests show real boxes.
  qunsetenv("MERVOLITE_TEST_AUTOANSWER");
  SetMessageBoxAnswererForTesting({});
}

// These are the names the auto-answer writes to stderr; MervoliteApplication_test matches
// "icon=error buttons=Ok". Critical is named "error", not "critical".
TEST(ShowMessageBox, NamesForTheTestLine) {
  EXPECT_EQ(MessageBoxIconName(QMessageBox::Critical), "error");
  EXPECT_EQ(MessageBoxIconName(QMessageBox::Information), "information");
  EXPECT_EQ(MessageBoxIconName(QMessageBox::Question), "question");
  EXPECT_EQ(MessageBoxButtonName(QMessageBox::Cancel), "Cancel");
}

// Boxes never stack: a box asked for while one is open is not shown and answers as if
// dismissed, so a page firing calls cannot pile modal boxes onto each other.
TEST(ShowMessageBox, ASecondBoxIsNotOpenedWhileOneIsOpen) {
  // Both start at NoButton, so a timer that never ran shows up as a failed check rather than a
  // false pass.
  QMessageBox::StandardButton inner = QMessageBox::NoButton;
  QMessageBox::StandardButton innerOk = QMessageBox::NoButton;
  // -1 means the counting code never ran.
  int openDuringInner = -1;
  // Counts the message boxes that are currently visible among top-level widgets, building a fresh
  // list on each call.
  auto visibleBoxes = [] {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes << box;
    return boxes;
  };
  // This fires while the outer ShowMessageBox at the end of the test is blocked in its modal loop.
  // So both calls here are made while a box is open.
  QTimer::singleShot(300, qApp, [&] {
    // The test expects each refused box to answer as if dismissed: Cancel for Ok|Cancel, and Ok
    // when Ok is the only button.
    inner = ShowMessageBox("second", "caption", QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel);
    innerOk = ShowMessageBox("third", "caption", QMessageBox::Information, QMessageBox::Ok);
    // Counted after both refused calls; the expected 1 is the outer box alone.
    openDuringInner = static_cast<int>(visibleBoxes().size());
    // Closing the outer box with Ok ends the blocked outer call, which must then return Ok.
    for (QMessageBox* box : visibleBoxes()) box->done(QMessageBox::Ok);
  });
  // Whatever happens, no box outlives the test.
  QTimer::singleShot(5000, qApp, [&] {
    // If the first timer failed to close the box, closing it here with Abort ends the test with
    // outer != Ok rather than hanging.
    for (QMessageBox* box : visibleBoxes()) box->done(QMessageBox::Abort);
  });
  const QMessageBox::StandardButton outer =
      ShowMessageBox("first", "caption", QMessageBox::Information, QMessageBox::Ok);
  EXPECT_EQ(inner, QMessageBox::Cancel);
  EXPECT_EQ(innerOk, QMessageBox::Ok);
  EXPECT_EQ(openDuringInner, 1);
  EXPECT_EQ(outer, QMessageBox::Ok);
  // Once it is closed, the next box shows as usual.
  TBoxClicker clicker;
  clicker.Arm(QMessageBox::Ok);
  EXPECT_EQ(ShowMessageBox("again", "caption", QMessageBox::Information, QMessageBox::Ok), QMessageBox::Ok);
  EXPECT_TRUE(clicker.Clicked);
}
