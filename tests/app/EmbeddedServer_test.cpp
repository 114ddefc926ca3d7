// The program's own server: with no content server in set.ini the main window's pages come
// from the server it runs in-process; with one named, that one is used (and a dead one means
// local pages); with no update server, no usage report is sent.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWebEnginePage>
#include <memory>
#include <mutex>

#include "ContentUrl.h"
#include "Errors.h"
#include "HttpClient.h"
#include "EmbeddedServer.h"
#include "LinkLabel.h"
#include "MainWindowTestSupport.h"
#include "TestAppDir.h"
#include "UFrmMain.h"
#include "UIni.h"
#include "WebBrowser.h"

namespace {

const char kFixture[] = R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou, isimg, pic_url) VALUES (1, '好', 'hao', '6', '女', '0', '');
INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES (1, '<p>fixture-zi-jiben</p>', '<p>x</p>');
)SQL";

// Pages that name their action and parameters, and a record of what was asked.
class TMarkedPages : public IServerService {
 public:
  bool Accepts(const TServerRequest& ARequest) const override { return ARequest.Path == QLatin1String("/index.php"); }
  TServerResponse Handle(const TServerRequest& ARequest) override {
    QString text = QStringLiteral("embedded a=") + ARequest.Param("a");
    for (const char* name : {"q", "zimu", "bihua"})
      if (ARequest.HasParam(name)) text += QStringLiteral(" %1=%2").arg(name, ARequest.Param(name));
    {
      std::lock_guard<std::mutex> guard(Lock);
      Seen << text;
    }
    TServerResponse r;
    r.Body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head>"
                            "<body><p>%1</p></body></html>")
                 .arg(text.toHtmlEscaped())
                 .toUtf8();
    return r;
  }
  std::mutex Lock;
  QStringList Seen;
};

// The text the browser shows, once it is `AText`; what it showed last otherwise.
QString WaitForText(TWebBrowser* ABrowser, const QString& AText) {
  auto shown = std::make_shared<QString>();
  WaitFor([&] {
    ABrowser->page()->toPlainText([shown](const QString& AShown) { *shown = AShown.trimmed(); });
    QTest::qWait(50);
    return *shown == AText;
  });
  return *shown;
}

class EmbeddedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IniOptions = TIniOptions();
    FDir.CreateDatabase(QString::fromUtf8(kFixture));
    // Settings without a [Server] section.
    WriteFile(FDir.File("set.ini"), "[Update]\nUseCount=3\nParentID=8\n");
  }
  void TearDown() override {
    FForm.reset();
    FrmMain = nullptr;
    FServer.reset();
    IniOptions = TIniOptions();
  }

  void StartServer() {
    FServer = StartEmbeddedServer([this](const QString&) {
      auto pages = std::make_unique<TMarkedPages>();
      FPages = pages.get();
      return pages;
    });
  }

  void OpenWindow() {
    FForm = std::make_unique<TFrmMain>();
    FrmMain = FForm.get();
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  }

  TTestAppDir FDir;
  std::unique_ptr<TEmbeddedServer> FServer;
  TMarkedPages* FPages = nullptr;
  std::unique_ptr<TFrmMain> FForm;
};

TEST_F(EmbeddedServerTest, WithoutAContentServerThePagesComeFromTheProgramsOwnServer) {
  StartServer();
  ASSERT_TRUE(FServer);
  const QString base = FServer->BaseUrl();
  EXPECT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:")));
  EXPECT_NE(base, QStringLiteral("http://127.0.0.1:0"));
  EXPECT_EQ(ContentServerBase(), base);
  OpenWindow();

  // The welcome page at once, then each tab's start page, a letter list and a stroke list.
  const QUrl welcome(base + "/index.php?m=content&c=soft&a=welcome");
  EXPECT_TRUE(WaitFor([&] { return FForm->wbzi->url() == welcome; })) << FForm->wbzi->url().toString().toStdString();
  EXPECT_EQ(WaitForText(FForm->wbzi, "embedded a=welcome"), "embedded a=welcome");
  struct TStep {
    std::function<void()> Act;
    TWebBrowser* TFrmMain::*Browser;
    const char* Shown;
  };
  auto click = [this](QPushButton* TFrmMain::*AButton) { return [this, AButton] { QTest::mouseClick(FForm.get()->*AButton, Qt::LeftButton); }; };
  auto label = [this](const char* AName) {
    return [this, AName] { QTest::mouseClick(FForm->findChild<TLinkLabel*>(AName), Qt::LeftButton); };
  };
  const TStep steps[] = {
      {click(&TFrmMain::btnCi), &TFrmMain::wbCi, "embedded a=whc"},
      {click(&TFrmMain::btnChengyu), &TFrmMain::wbChengyu, "embedded a=whcy"},
      {click(&TFrmMain::btnWht), &TFrmMain::wbWanhuatong, "embedded a=wh"},
      {click(&TFrmMain::btnSytool), &TFrmMain::wbTool, "embedded a=tool"},
      {click(&TFrmMain::btnZxkc), &TFrmMain::wbkecheng, "embedded a=online"},
      {click(&TFrmMain::btnZi), &TFrmMain::wbzi, "embedded a="},  // the start page has no action
      {label("lblA"), &TFrmMain::wbzi, "embedded a=list_zi zimu=A"},
      {label("lblb6"), &TFrmMain::wbzi, "embedded a=zi bihua=6"},
      {click(&TFrmMain::btnCi), &TFrmMain::wbCi, "embedded a=whc"},
      {label("lblciB"), &TFrmMain::wbCi, "embedded a=list_ci zimu=B"},
  };
  for (const TStep& step : steps) {
    step.Act();
    TWebBrowser* browser = FForm.get()->*step.Browser;
    EXPECT_EQ(WaitForText(browser, QString::fromUtf8(step.Shown)), QString::fromUtf8(step.Shown));
    EXPECT_TRUE(browser->url().toString().startsWith(base)) << browser->url().toString().toStdString();
  }

  // A search asks the same server (probe, then browser) and shows its page, not a local one.
  FForm->cbbSearchType->setCurrentIndex(0);
  FForm->edtsearch->setText(QStringLiteral("好"));
  QTest::mouseClick(FForm->btnSearch, Qt::LeftButton);
  EXPECT_TRUE(FForm->wbzi->LastPage().isEmpty());
  EXPECT_EQ(WaitForText(FForm->wbzi, QStringLiteral("embedded a=zi q=好")), QStringLiteral("embedded a=zi q=好"));
  std::lock_guard<std::mutex> guard(FPages->Lock);
  EXPECT_EQ(FPages->Seen.count(QStringLiteral("embedded a=zi q=好")), 2);  // probe and browser
}

TEST_F(EmbeddedServerTest, StopsWithTheObjectAndLeavesNoAddressBehind) {
  StartServer();
  ASSERT_TRUE(FServer);
  const QString base = FServer->BaseUrl();
  THttpClient client;
  EXPECT_NO_THROW(client.Get(base + "/index.php?m=content&c=soft&a=welcome"));
  FServer.reset();
  EXPECT_EQ(EmbeddedContentBase(), QString());
  EXPECT_THROW(client.Get(base + "/index.php?m=content&c=soft&a=welcome"), EMervoliteError);
}

// No server of its own runs (it did not start) and set.ini names none: a server on the default
// address may be anybody's, so the probe does not ask it and the page is composed locally.
TEST_F(EmbeddedServerTest, WithoutItsOwnServerTheProgramAsksNoOtherOneItWasNotToldOf) {
  OpenWindow();
  ASSERT_EQ(EmbeddedContentBase(), QString());
  TLoopbackServer stranger;  // answers anything, as a server on the default address would
  EXPECT_FALSE(FForm->Online(stranger.Base() + "/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD"));
  EXPECT_TRUE(stranger.Requests().empty()) << stranger.Targets().join(' ').toStdString();
  // Named in the settings, the same server is asked.
  IniOptions.SetServerContent(stranger.Base());
  EXPECT_TRUE(FForm->Online(stranger.Base() + "/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD"));
  EXPECT_EQ(stranger.Requests().size(), 1u);
  IniOptions.SetServerContent(QString());
  FForm->cbbSearchType->setCurrentIndex(0);
  FForm->edtsearch->setText(QStringLiteral("好"));
  QTest::mouseClick(FForm->btnSearch, Qt::LeftButton);
  EXPECT_TRUE(FForm->wbzi->LastPage().contains("fixture-zi-jiben"));
}

TEST_F(EmbeddedServerTest, ANamedContentServerIsUsedEvenWhenDead) {
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort());
  WriteFile(FDir.File("set.ini"), SettingsText(dead, QString()).toUtf8());
  StartServer();
  EXPECT_FALSE(FServer);
  EXPECT_EQ(EmbeddedContentBase(), QString());
  OpenWindow();
  EXPECT_EQ(ContentServerBase(), dead);
  const QUrl welcome(dead + "/index.php?m=content&c=soft&a=welcome");
  EXPECT_TRUE(WaitFor([&] { return FForm->wbzi->url() == welcome; })) << FForm->wbzi->url().toString().toStdString();
  // The probe fails: the page is composed locally, as without any server.
  FForm->cbbSearchType->setCurrentIndex(0);
  FForm->edtsearch->setText(QStringLiteral("好"));
  QTest::mouseClick(FForm->btnSearch, Qt::LeftButton);
  EXPECT_TRUE(FForm->wbzi->LastPage().contains("fixture-zi-jiben"));
}

TEST_F(EmbeddedServerTest, WithoutAnUpdateServerNoReportIsSent) {
  TLoopbackServer content;
  content.SetHandler([](const TLoopbackRequest&) {
    TLoopbackResponse r;
    r.Body = "OK";
    return r;
  });
  WriteFile(FDir.File("set.ini"), "[Server]\nContent=" + content.Base().toUtf8() + "\n[Update]\nUseCount=3\nParentID=8\n");
  const QByteArray before = ReadAll(FDir.File("set.ini"));
  FForm = std::make_unique<TFrmMain>();  // the report would go out here
  EXPECT_TRUE(content.Requests().empty()) << content.Targets().join(' ').toStdString();
  EXPECT_EQ(UpdateServerBase(), QString());
  EXPECT_EQ(UsageReportUrl(3, 8), QString());
  EXPECT_EQ(UpdateFolderUrl(), QString());
  EXPECT_EQ(ReadAll(FDir.File("set.ini")), before);  // no start counted
  EXPECT_EQ(IniOptions.UpdateUseCount(), 3);
}

}  // namespace

// After start, with nothing clicked, the word and idiom browsers load their start pages from
// the program's own server; the three server-only tabs have no browser until first shown.
TEST_F(EmbeddedServerTest, WordAndIdiomBrowsersLoadTheirStartPagesWhileIdleAndServerTabsWaitForAClick) {
  StartServer();
  ASSERT_TRUE(FServer);
  OpenWindow();
  EXPECT_EQ(WaitForText(FForm->wbCi, QStringLiteral("embedded a=whc")), QStringLiteral("embedded a=whc"));
  EXPECT_EQ(WaitForText(FForm->wbChengyu, QStringLiteral("embedded a=whcy")), QStringLiteral("embedded a=whcy"));
  EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_zi);  // loaded hidden: nothing switched
  EXPECT_EQ(FForm->wbWanhuatong, nullptr);
  EXPECT_EQ(FForm->wbTool, nullptr);
  EXPECT_EQ(FForm->wbkecheng, nullptr);

  // The first click on 词典 shows the page already loaded and asks for nothing new.
  int whcBefore = 0;
  {
    std::lock_guard<std::mutex> guard(FPages->Lock);
    whcBefore = FPages->Seen.count(QStringLiteral("embedded a=whc"));
  }
  EXPECT_EQ(whcBefore, 1);
  QTest::mouseClick(FForm->btnCi, Qt::LeftButton);
  EXPECT_EQ(FForm->pagectrl->currentWidget(), FForm->ts_ci);
  QTest::qWait(300);
  {
    std::lock_guard<std::mutex> guard(FPages->Lock);
    EXPECT_EQ(FPages->Seen.count(QStringLiteral("embedded a=whc")), 1);
  }

  QTest::mouseClick(FForm->btnWht, Qt::LeftButton);
  ASSERT_NE(FForm->wbWanhuatong, nullptr);
  EXPECT_EQ(FForm->wbWanhuatong->parentWidget(), FForm->ts_wanhuatong);
  EXPECT_EQ(WaitForText(FForm->wbWanhuatong, QStringLiteral("embedded a=wh")), QStringLiteral("embedded a=wh"));
  TWebBrowser* const first = FForm->wbWanhuatong;
  QTest::mouseClick(FForm->btnWht, Qt::LeftButton);
  EXPECT_EQ(FForm->wbWanhuatong, first);  // made once
}

// A search made before the idle moment keeps its page: the warm-up only fills blank browsers.
TEST_F(EmbeddedServerTest, AWordSearchedBeforeTheWarmUpKeepsItsPage) {
  StartServer();
  ASSERT_TRUE(FServer);
  OpenWindow();
  FForm->cbbSearchType->setCurrentIndex(1);
  FForm->edtsearch->setText(QStringLiteral("银行"));
  QTest::mouseClick(FForm->btnSearch, Qt::LeftButton);
  EXPECT_EQ(WaitForText(FForm->wbCi, QStringLiteral("embedded a=ci q=银行")), QStringLiteral("embedded a=ci q=银行"));
  QTest::qWait(2500);  // past the warm-up
  EXPECT_EQ(WaitForText(FForm->wbCi, QStringLiteral("embedded a=ci q=银行")), QStringLiteral("embedded a=ci q=银行"));
  EXPECT_EQ(WaitForText(FForm->wbChengyu, QStringLiteral("embedded a=whcy")), QStringLiteral("embedded a=whcy"));
  std::lock_guard<std::mutex> guard(FPages->Lock);
  EXPECT_EQ(FPages->Seen.count(QStringLiteral("embedded a=whc")), 0);
}

// The warm-up loads the start pages without taking the tabs' first click: after a search there,
// the first click on 词典 or 成语 still shows the start page again.
TEST_F(EmbeddedServerTest, AfterTheWarmUpTheFirstTabClickStillShowsTheStartPageOverASearch) {
  StartServer();
  ASSERT_TRUE(FServer);
  OpenWindow();
  struct TCase {
    int Type;
    const char* Text;
    QPushButton* TFrmMain::*Button;
    TWebBrowser* TFrmMain::*Browser;
    const char* Start;
  };
  const TCase cases[] = {
      {1, "银行", &TFrmMain::btnCi, &TFrmMain::wbCi, "whc"},
      {2, "守株待兔", &TFrmMain::btnChengyu, &TFrmMain::wbChengyu, "whcy"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Start);
    TWebBrowser* browser = FForm.get()->*c.Browser;
    const QString start = QStringLiteral("embedded a=") + QString::fromLatin1(c.Start);
    ASSERT_EQ(WaitForText(browser, start), start);  // warmed up
    EXPECT_EQ(browser->Tag(), 0);
    FForm->cbbSearchType->setCurrentIndex(c.Type);
    FForm->edtsearch->setText(QString::fromUtf8(c.Text));
    QTest::mouseClick(FForm->btnSearch, Qt::LeftButton);
    const QString found = QStringLiteral("embedded a=%1 q=%2")
                              .arg(c.Type == 1 ? QStringLiteral("ci") : QStringLiteral("chengyu"), QString::fromUtf8(c.Text));
    ASSERT_EQ(WaitForText(browser, found), found);
    QTest::mouseClick(FForm.get()->*c.Button, Qt::LeftButton);
    EXPECT_EQ(browser->Tag(), 1);
    EXPECT_EQ(WaitForText(browser, start), start);  // possibly from the engine's cache
  }
}
