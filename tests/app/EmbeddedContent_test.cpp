// The whole program with no [Server] section and its own content server answering from a real
// dictionary file: the pages the windows open are the server's dictionary pages, and a
// character link on a letter list opens the entry and goes into the history.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "AppWindows.h"
#include "ContentUrl.h"
#include "EmbeddedServer.h"
#include "LinkLabel.h"
#include "MainWindowTestSupport.h"
#include "PagesTestSupport.h"
#include "TestAppDir.h"
#include "UFrmMain.h"
#include "UIni.h"
#include "WebBrowser.h"

namespace {

// The action of a server address ("" for the start page), with `AName`'s value.
QString Param(const QUrl& AUrl, const char* AName) {
  return QUrlQuery(AUrl).queryItemValue(QString::fromLatin1(AName), QUrl::FullyDecoded);
}

// The page's markup once it has loaded from `ABase` with action `AAction` and holds `APiece`;
// what it held last otherwise.
QString WaitForPage(TWebBrowser* ABrowser, const QString& ABase, const QString& AAction, const QString& APiece) {
  QString html;
  WaitFor([&] {
    const QUrl url = ABrowser->url();
    if (!url.toString().startsWith(ABase) || Param(url, "a") != AAction) return false;
    const QVariant v = EvalJs(*ABrowser, QStringLiteral("document.readyState == 'complete' ? document.documentElement.outerHTML : ''"), 3000);
    html = v.toString();
    return html.contains(APiece);
  });
  return html;
}

class EmbeddedContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IniOptions = TIniOptions();
    FDir.CreateDatabase(FixtureSql());
    CopyDataFolder(QStringLiteral(MERVOLITE_DATA_DIR), FDir.Path());
    // Settings without a [Server] section, as a fresh install has them.
    WriteFile(FDir.File("set.ini"), "[Update]\nUseCount=3\nParentID=8\n");
    // As the program starts: the server first, then the windows.
    FServer = StartEmbeddedServer();
    ASSERT_TRUE(FServer);
    FWindows = std::make_unique<TAppWindowSet>();
    ASSERT_TRUE(FrmMain);
    FrmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmMain));
  }
  void TearDown() override {
    FWindows.reset();
    FServer.reset();
    IniOptions = TIniOptions();
  }

  TTestAppDir FDir;
  TMessageBoxRecorder FBoxes;
  std::unique_ptr<TEmbeddedServer> FServer;
  std::unique_ptr<TAppWindowSet> FWindows;
};

TEST_F(EmbeddedContentTest, TheWindowsShowTheServersDictionaryPages) {
  const QString base = FServer->BaseUrl();
  ASSERT_EQ(ContentServerBase(), base);

  // The welcome page at once: today's entries come from the dictionary.
  const QString welcome = WaitForPage(FrmMain->wbzi, base, QStringLiteral("welcome"), QStringLiteral("今日成语"));
  EXPECT_TRUE(welcome.contains(QStringLiteral("今日汉字"))) << welcome.toStdString();
  EXPECT_TRUE(welcome.contains(QStringLiteral("今日词语")));
  EXPECT_TRUE(welcome.contains(QStringLiteral("window.external.DoViewZiMD5('")));
  EXPECT_TRUE(welcome.contains(QStringLiteral("好高骛远")) || welcome.contains(QStringLiteral("一丝不苟")) ||
              welcome.contains(QStringLiteral("空空如也")));
  // The stylesheet comes from the same server and applies.
  EXPECT_EQ(EvalJs(*FrmMain->wbzi, QStringLiteral("document.styleSheets.length > 0 && "
                                                   "document.styleSheets[0].cssRules.length > 0"))
                .toBool(),
            true);

  struct TStep {
    const char* Button;  // a tab button, or a letter/stroke label
    TWebBrowser* TFrmMain::*Browser;
    const char* Action;
    const char16_t* Piece;  // a fixture entry the page must show
  };
  const TStep steps[] = {
      {"btnCi", &TFrmMain::wbCi, "whc", u"DoViewCiTitle('好人')"},
      {"lblciH", &TFrmMain::wbCi, "list_ci", u"好人好事"},
      {"btnChengyu", &TFrmMain::wbChengyu, "whcy", u"DoViewChengyuJieshi('好高骛远')"},
      {"lblChengyuH", &TFrmMain::wbChengyu, "list_cy", u"DoViewChengyuJieshi('好高骛远')"},
      {"btnZi", &TFrmMain::wbzi, "", u"DoViewZiMD5('长','957F')"},
      {"lblb6", &TFrmMain::wbzi, "zi", u"DoViewZiMD5('好'"},
      {"lblH", &TFrmMain::wbzi, "list_zi", u"DoViewZiMD5('号'"},
  };
  for (const TStep& step : steps) {
    QWidget* control = FrmMain->findChild<QWidget*>(QString::fromLatin1(step.Button));
    ASSERT_TRUE(control) << step.Button;
    QTest::mouseClick(control, Qt::LeftButton);
    TWebBrowser* browser = FrmMain->*step.Browser;
    const QString page = WaitForPage(browser, base, QString::fromLatin1(step.Action), QString::fromUtf16(step.Piece));
    EXPECT_TRUE(page.contains(QString::fromUtf16(step.Piece)))
        << step.Button << " at " << browser->url().toString().toStdString() << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("没有找到"))) << step.Button;
    EXPECT_TRUE(browser->LastPage().isEmpty()) << step.Button << ": a server page, not a local one";
  }
  EXPECT_EQ(Param(FrmMain->wbzi->url(), "zimu"), QStringLiteral("H"));

  // A character of the letter list, clicked in the page: its entry from the server, in the history.
  ASSERT_EQ(FrmMain->lvZiHistory->count(), 0);
  ASSERT_TRUE(EvalJs(*FrmMain->wbzi, QStringLiteral("(function () {"
                                                    " var a = [...document.querySelectorAll('a[onclick]')].find("
                                                    "   e => e.getAttribute('onclick').indexOf(\"DoViewZiMD5('好'\") >= 0);"
                                                    " if (!a) return false; a.click(); return true; })()"))
                  .toBool());
  const QString entry = WaitForPage(FrmMain->wbzi, base, QStringLiteral("zi_show"), QStringLiteral("品行好的人"));
  EXPECT_TRUE(entry.contains(QStringLiteral("<b>好</b>"))) << entry.toStdString();
  EXPECT_TRUE(entry.contains(QStringLiteral("hǎo")));
  EXPECT_EQ(Param(FrmMain->wbzi->url(), "unicode"), QStringLiteral("597D"));
  EXPECT_EQ(FrmMain->pagectrl->currentWidget(), FrmMain->ts_zi);
  ASSERT_TRUE(WaitFor([] { return FrmMain->lvZiHistory->count() == 1; }));
  EXPECT_EQ(FrmMain->lvZiHistory->item(0)->text(), QStringLiteral("好"));

  EXPECT_TRUE(FBoxes.Boxes().empty()) << FBoxes.Boxes().front().Text.toStdString();
}

}  // namespace
