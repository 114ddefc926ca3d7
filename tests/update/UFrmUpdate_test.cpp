// The update window: its controls, the elapsed time and the close confirmation.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <atomic>

#include "BaseThread.h"
#include "Dialogs.h"
#include "UFrmUpdate.h"

namespace {

// A worker that only sleeps in 10 ms steps until asked to stop, so the close test can see whether
// OK stopped it; Aborts counts the ThreadAbort calls.
class TIdleThread : public TBaseThread {
 public:
  TIdleThread() : TBaseThread(true, 5) {}
  std::atomic<int> Aborts{0};

 protected:
  void ThreadWork() override {
    while (!Terminated()) msleep(10);
  }
  void ThreadAbort() override { ++Aborts; }
};

}  // namespace

TEST(FrmUpdate, ControlsStartWithTheirTexts) {
  TFrmUpdate form;
  EXPECT_EQ(form.windowTitle(), " 更新");
  EXPECT_EQ(form.size(), QSize(504, 218));
  EXPECT_EQ(form.lbl1->text(), "软件升级");
  EXPECT_EQ(form.lbl2->text(), "软件升级是为了完善软件，提供更佳更快更丰富的功能，\n更好更方便为您使用！");
  EXPECT_EQ(form.lbl4->text(), "正在升级中");
  EXPECT_EQ(form.lbl7->text(), "更新版本：");
  EXPECT_EQ(form.lblVersion->text(), "版本信息");
  EXPECT_EQ(form.lbl8->text(), "更新状态：");
  EXPECT_EQ(form.lblInfo->text(), "更新状态");
  EXPECT_EQ(form.lbl5->text(), "已用时间：");
  EXPECT_EQ(form.lbl6->text(), "已用时间");
  EXPECT_EQ(form.rzprgrstsProgress->value(), 0);
  EXPECT_EQ(form.rzgrpbx1->geometry(), QRect(8, 58, 479, 129));
  EXPECT_EQ(form.rzpnl_Bottom->geometry(), QRect(0, 193, 504, 25));
  EXPECT_TRUE(form.rzvrsnfsts2->text().contains("当前版本："));
  EXPECT_EQ(form.tmr1->interval(), 1000);
  EXPECT_TRUE(form.tmr1->isActive());
}

// Each case drives tmr1Timer by hand after FormShow and checks the label. Below 60 s it shows
// seconds only; from 60 s on it shows minutes and seconds, with minutes never rolled into hours,
// so 3600 gives 60 minutes and 0 seconds.
TEST(FrmUpdate, ElapsedTimeReadsSecondsThenMinutesAndSeconds) {
  struct Case {
    unsigned seconds;
    const char* text;
  };
  const Case cases[] = {{1, "1秒"},       {59, "59秒"},        {60, "1分钟0秒"},
                        {61, "1分钟1秒"}, {75, "1分钟15秒"}, {3600, "60分钟0秒"}};
  for (const Case& c : cases) {
    TFrmUpdate form;
    form.FormShow();
    form.tmr1->stop();  // ticks are driven by hand here
    for (unsigned i = 0; i < c.seconds; ++i) form.tmr1Timer();
    EXPECT_EQ(form.Time(), c.seconds);
    EXPECT_EQ(form.lbl6->text(), QString::fromUtf8(c.text)) << c.seconds;
  }
}

// The ten ticks made before the show are discarded: showing resets Time to 0 and restarts the
// timer, so the next tick reads 1 second.
TEST(FrmUpdate, ShowingRestartsTheCount) {
  TFrmUpdate form;
  form.tmr1->stop();
  for (int i = 0; i < 10; ++i) form.tmr1Timer();
  form.show();
  EXPECT_EQ(form.Time(), 0u);
  EXPECT_TRUE(form.tmr1->isActive());
  form.tmr1Timer();
  EXPECT_EQ(form.lbl6->text(), "1秒");
}

// Cancel on the close question leaves both the window and the worker running. Ok hides the window
// and stops the worker, which then ends within 5 s. The box is a Warning with the buttons Ok and
// Cancel.
TEST(FrmUpdate, CloseAsksAndOkStopsTheWorkerCancelKeepsTheWindow) {
  TFrmUpdate form;
  form.setAttribute(Qt::WA_QuitOnClose, false);
  TIdleThread worker;
  worker.Start();
  form.SetUpdateThread(&worker);
  std::vector<TMessageBoxInfo> boxes;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  SetMessageBoxAnswererForTesting([&](const TMessageBoxInfo& AInfo) {
    boxes.push_back(AInfo);
    return answer;
  });
  form.show();
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(worker.Active());
  answer = QMessageBox::Ok;
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(worker.Active());
  EXPECT_TRUE(worker.wait(5000));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "确定退出更新程序吗？");
  EXPECT_EQ(boxes[0].Caption, "升级程序");
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].Buttons, QMessageBox::Ok | QMessageBox::Cancel);

  // With the close query removed, closing asks nothing.
  form.show();
  // With the close query off, close hides the window at once and no third box is raised.
  form.SetCloseQueryEnabled(false);
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(boxes.size(), 2u);
  // Removes the answerer, whose lambda refers to locals of this test.
  SetMessageBoxAnswererForTesting({});
}

// The version comes from the update server's list: markup in it is shown as the characters it
// is made of, never drawn (no bold, no picture, nothing fetched).
TEST(FrmUpdate, VersionAndStatusAreShownAsPlainText) {
  // Markup with an image pointing at a local file and with bold text; drawn as rich text, the
  // picture or the bold would differ from the plain rendering.
  const QString markup = QStringLiteral("<img src=\"file:///etc/hostname\"><b>9.9.9.9</b>");
  TFrmUpdate form;
  for (QLabel* label : {form.lblVersion, form.lblInfo}) {
    label->setText(markup);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    // It draws exactly what a label of the same look draws for the text as plain text.
    QLabel plain;
    plain.setAttribute(Qt::WA_TranslucentBackground);
    plain.setStyleSheet(label->styleSheet());
    plain.setFont(label->font());
    plain.resize(label->size());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(markup);
    EXPECT_EQ(label->grab().toImage(), plain.grab().toImage()) << label->objectName().toStdString();
  }
}
