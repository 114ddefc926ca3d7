// The usage report sent while the main window is created, and what it does to set.ini.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "MainWindowTestSupport.h"
#include "TestAppDir.h"
#include "UFrmMain.h"
#include "UIni.h"
#include "UsageReport.h"

namespace {

// The report runs in the background; its answer is handled by the event loop.
bool WaitForReport(const TFrmMain& AForm) {
  return AForm.UsageReport() && QTest::qWaitFor([&AForm] { return AForm.UsageReport()->Done(); }, 15000);
}

struct TReportCase {
  const char* Name;
  bool HasFile;          // write set.ini first (with the [Server] section and `Settings`)
  const char* Settings;  // the rest of set.ini
  int Status;            // the update server's answer
  const char* Body;
  int SentCount;         // LoginCount and ParentID the server must receive
  int SentParent;
  bool Saved;            // the file is (re)written with SavedCount
  int SavedCount;
  int SavedParent;
};

const TReportCase kCases[] = {
    {"first start", false, "", 200, "OK", 0, 0, true, 1, 0},
    {"empty Update section", true, "[Update]\n", 200, "OK", 1, 8, true, 2, 8},
    {"lower-case ok", true, "[Update]\nUseCount=41\nParentID=3\n", 200, "ok", 41, 3, true, 42, 3},
    {"ok inside a text", true, "[Update]\nUseCount=41\n", 200, "<html>bOoKed</html>", 41, 8, true, 42, 8},
    {"error", true, "[Update]\nUseCount=41\n", 200, "error", 41, 8, false, 0, 0},
    {"empty body", true, "[Update]\nUseCount=41\n", 200, "", 41, 8, false, 0, 0},
    {"error status", true, "[Update]\nUseCount=41\n", 500, "OK", 41, 8, false, 0, 0},
    {"not a number", true, "[Update]\nUseCount=x\nParentID=\n", 200, "OK", 1, 8, true, 2, 8},
    {"largest count stays", true, "[Update]\nUseCount=2147483647\n", 200, "OK", 2147483647, 8, true,
     2147483647, 8},
};

class UsageReportTest : public ::testing::TestWithParam<TReportCase> {
 protected:
  void SetUp() override { IniOptions = TIniOptions(); }
  void TearDown() override {
    FrmMain = nullptr;
    IniOptions = TIniOptions();
  }
};

TEST_P(UsageReportTest, ReportsAndCountsConfirmedStarts) {
  const TReportCase& c = GetParam();
  TLoopbackServer server;
  server.SetHandler([&c](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Status = c.Status;
    r.Body = c.Body;
    r.ContentType = "text/plain; charset=utf-8";
    return r;
  });
  TTestAppDir dir;
  const QString path = dir.File("set.ini");
  QByteArray before;
  if (c.HasFile) {
    before = SettingsText(server.Base(), server.Base(), QString::fromUtf8(c.Settings)).toUtf8();
    WriteFile(path, before);
  } else {
    // Without set.ini nothing is loaded: the report goes to the address the program holds.
    IniOptions.SetServerUpdate(server.Base());
    IniOptions.SetServerContent(server.Base());
  }

  auto form = std::make_unique<TFrmMain>();
  ASSERT_TRUE(WaitForReport(*form));

  // The update check started at the end of FormCreate asks the same server from its own
  // thread; apart from it, the report is the only request: the window is not shown yet.
  std::vector<TLoopbackRequest> requests;
  for (const TLoopbackRequest& r : server.Requests())
    if (!r.Path.startsWith(QLatin1String("/UpdateFile/"))) requests.push_back(r);
  EXPECT_TRUE(server.WaitForTarget(QStringLiteral("/UpdateFile/mervolite/Update.txt"))) << c.Name;
  // No newer version there: the worker ends and frees itself, which clears the reference.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->UpdateThread() == nullptr; }, 10000)) << c.Name;
  ASSERT_EQ(requests.size(), 1u) << c.Name;
  EXPECT_EQ(requests[0].Path, "/LoginLog.php");
  EXPECT_EQ(requests[0].Target, QStringLiteral("/LoginLog.php?Type=0&LoginCount=%1&ParentID=%2")
                                    .arg(c.SentCount)
                                    .arg(c.SentParent));
  if (c.Saved) {
    TIniOptions saved;
    saved.LoadFromFile(path);
    EXPECT_EQ(saved.UpdateUseCount(), c.SavedCount) << c.Name;
    EXPECT_EQ(saved.UpdateParentID(), c.SavedParent) << c.Name;
    EXPECT_EQ(IniOptions.UpdateUseCount(), c.SavedCount);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("UseCount=" + QByteArray::number(c.SavedCount))) << text.toStdString();
  } else if (c.HasFile) {
    EXPECT_EQ(ReadAll(path), before) << c.Name;
    EXPECT_EQ(IniOptions.UpdateUseCount(), c.SentCount);
  } else {
    EXPECT_FALSE(QFileInfo::exists(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageReportTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TReportCase>& AInfo) {
                           std::string name = AInfo.param.Name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The update server confirms every report.
static void AnswerOk(TLoopbackServer& AServer) {
  AServer.SetHandler([](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = "OK";
    return r;
  });
}

TEST(UsageReport, FirstStartWritesAllFourValues) {
  IniOptions = TIniOptions();
  TLoopbackServer server;
  AnswerOk(server);
  IniOptions.SetServerUpdate(server.Base());
  TTestAppDir dir;
  {
    TFrmMain form;
    ASSERT_TRUE(WaitForReport(form));
  }
  TIniOptions saved;
  saved.LoadFromFile(dir.File("set.ini"));
  EXPECT_EQ(saved.UseTobrelU(), "");
  EXPECT_EQ(saved.UseTobrelP(), "");
  EXPECT_EQ(saved.UpdateUseCount(), 1);
  EXPECT_EQ(saved.UpdateParentID(), 0);
  const QByteArray text = ReadAll(dir.File("set.ini"));
  EXPECT_LT(text.indexOf("[Use]"), text.indexOf("[Update]"));
  EXPECT_TRUE(text.contains("TobrelU="));
  EXPECT_TRUE(text.contains("TobrelP="));
  IniOptions = TIniOptions();
}

TEST(UsageReport, KeepsTheUseTextsAndOtherSections) {
  IniOptions = TIniOptions();
  TLoopbackServer server;
  AnswerOk(server);
  TTestAppDir dir;
  WriteFile(dir.File("set.ini"),
            SettingsText(server.Base(), server.Base(),
                         QStringLiteral("[Use]\nTobrelU=用户 name\nTobrelP=p@ss=w;rd\n[Update]\nUseCount=7\nParentID=12\n"))
                .toUtf8());
  {
    TFrmMain form;
    ASSERT_TRUE(WaitForReport(form));
  }
  TIniOptions saved;
  saved.LoadFromFile(dir.File("set.ini"));
  EXPECT_EQ(saved.UseTobrelU(), "用户 name");
  EXPECT_EQ(saved.UseTobrelP(), "p@ss=w;rd");
  EXPECT_EQ(saved.UpdateUseCount(), 8);
  EXPECT_EQ(saved.UpdateParentID(), 12);
  EXPECT_EQ(saved.ServerContent(), server.Base());
  IniOptions = TIniOptions();
}

TEST(UsageReport, UnreachableServerCountsNothingAndTheWindowStillOpens) {
  IniOptions = TIniOptions();
  TTestAppDir dir;
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort());
  const QByteArray before = SettingsText(dead, dead, QStringLiteral("[Update]\nUseCount=5\n")).toUtf8();
  WriteFile(dir.File("set.ini"), before);
  TFrmMain form;
  EXPECT_NE(form.Zi(), nullptr);
  ASSERT_TRUE(WaitForReport(form));
  EXPECT_EQ(ReadAll(dir.File("set.ini")), before);
  EXPECT_EQ(IniOptions.UpdateUseCount(), 5);
  IniOptions = TIniOptions();
}

// A server that answers a byte every few seconds must not hold up the window: it is created
// at once, and closing it stops the report without counting the start.
TEST(UsageReport, DrippingServerDoesNotHoldUpTheWindow) {
  IniOptions = TIniOptions();
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = QByteArray(100, 'O');
    r.StallMs = 2000;
    return r;
  });
  TTestAppDir dir;
  const QByteArray before =
      SettingsText(server.Base(), server.Base(), QStringLiteral("[Update]\nUseCount=5\n")).toUtf8();
  WriteFile(dir.File("set.ini"), before);
  QElapsedTimer timer;
  timer.start();
  {
    TFrmMain form;
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_TRUE(server.WaitForTarget(QStringLiteral("/LoginLog.php?Type=0&LoginCount=5&ParentID=8")));
    EXPECT_FALSE(form.UsageReport()->Done());
  }
  EXPECT_LT(timer.elapsed(), 15000);
  EXPECT_EQ(ReadAll(dir.File("set.ini")), before);
  IniOptions = TIniOptions();
}

}  // namespace
