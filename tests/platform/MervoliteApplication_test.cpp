// The general error display, in a real process: exceptions escaping event handlers are shown
// with the application title and an error icon, and the program goes on.
#include <gtest/gtest.h>

#include <QProcess>

TEST(TMervoliteApplication, ShowsEscapedExceptionsAndGoesOn) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MERVOLITE_TEST_AUTOANSWER", "Ok");
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(MERVOLITE_ERROR_PROBE), {});
  ASSERT_TRUE(probe.waitForFinished(30000));
  ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(probe.exitCode(), 7);  // reached its last step

  const QString log = QString::fromUtf8(probe.readAllStandardError());
  const QString prefix = "mervolite-test-messagebox: icon=error buttons=Ok caption=墨言通 text=";
  const qsizetype first = log.indexOf(prefix + "第一个错误\n");
  const qsizetype second = log.indexOf(prefix + "no such table: ziInfo\n");
  const qsizetype third = log.indexOf(prefix + "plain failure\n");
  const qsizetype end = log.indexOf("probe still running");
  EXPECT_GE(first, 0) << log.toStdString();
  EXPECT_GT(second, first) << log.toStdString();
  EXPECT_GT(third, second) << log.toStdString();
  EXPECT_GT(end, third) << log.toStdString();
}
