// Light and dark look: the setting, the switch at run time of a window's skin and of the page
// open in a real offscreen WebEngine view, the desktop's scheme for "system", and the contrast
// of body text in both looks.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QMenu>
#include <QPalette>
#include <QSignalSpy>
#include <QWidget>
#include <cmath>

#include "AppTheme.h"
#include "IniFile.h"
#include "PagesTestSupport.h"
#include "SkinForm.h"
#include "SystemCtrl.h"
#include "Theme.h"
#include "UIni.h"
#include "UZiFrame.h"

namespace {

// Each test starts and ends in the light look.
class ThemeTest : public TPagesTest {
 protected:
  // TTheme is one shared instance for the whole process, so each test first forces it to light in
  // case an earlier test left it dark. The constructor then copies the assets/Data folder under
  // the directory named by MERVOLITE_SOURCE_DIR into the app directory these tests use.
  ThemeTest() {
    TTheme::Instance().SetMode(TThemeMode::Light);
    CopyDataFolder(qEnvironmentVariable("MERVOLITE_SOURCE_DIR") + QStringLiteral("/assets/Data"), GetAppDir());
  }
  // Restores light after the test, so the next test starts from the same look even when its checks
  // failed midway.
  ~ThemeTest() override { TTheme::Instance().SetMode(TThemeMode::Light); }

  // Reads the computed background of the body of the page in FBrowser, not the declared one, so it
  // reflects whichever stylesheet rules are in force. The browser reports it as an "rgb(r, g, b)"
  // string, which is why the expected values below are strings compared exactly.
  QString BodyBackground() {
    return EvalJs(FBrowser, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString();
  }
};

// Expected body backgrounds for each look, written the way getComputedStyle returns them; a change
// to the page's body colour has to be mirrored here.
const QString kLightBody = QStringLiteral("rgb(244, 247, 251)");
const QString kDarkBody = QStringLiteral("rgb(22, 26, 31)");

// Parsing trims and ignores case (" Dark " gives Dark, "SYSTEM" gives System), and empty or
// unknown text falls back to System. The second loop checks that writing a mode and parsing it
// back returns the same mode.
TEST(ThemeMode, ParsesTheSettingText) {
  const std::pair<const char*, TThemeMode> cases[] = {
      {"light", TThemeMode::Light}, {" Dark ", TThemeMode::Dark}, {"SYSTEM", TThemeMode::System},
      {"", TThemeMode::System},     {"blue", TThemeMode::System},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(ThemeModeFromText(QString::fromUtf8(text)), mode) << text;
  for (TThemeMode mode : {TThemeMode::Light, TThemeMode::Dark, TThemeMode::System})
    EXPECT_EQ(ThemeModeFromText(ThemeModeText(mode)), mode);
}

// The skin half uses a bare 40x40 widget named FrmMain with a TSkinForm child. Pixel (20, 20) is
// its centre, taken from a grab, so it shows the rendered stylesheet and not just the sheet text.
TEST_F(ThemeTest, SwitchingChangesTheSkinAndTheOpenPageWithoutReload) {
  QWidget form;
  form.setObjectName(QStringLiteral("FrmMain"));
  form.resize(40, 40);
  auto* skin = new TSkinForm(&form);
  skin->SetSkinData(QStringLiteral("Mervolite.ini"));
  const QString lightSheet = form.styleSheet();
  EXPECT_EQ(form.grab().toImage().pixelColor(20, 20), QColor(0xe9, 0xf0, 0xf8));

  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  zi.ViewJibenChar(QStringLiteral("好"));
  EXPECT_EQ(BodyBackground(), kLightBody);
  // A marker in the page's global scope: if switching reloaded the page, the marker would be gone
  // and the read at the check below would no longer give 1.
  EvalJs(FBrowser, QStringLiteral("window.__samePage = 1; true"));

  // The spy must see exactly one Changed signal for one SetMode call that changes the mode.
  QSignalSpy changed(&TTheme::Instance(), &TTheme::Changed);
  TTheme::Instance().SetMode(TThemeMode::Dark);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(TTheme::Instance().IsDark());

  // The skin: the dark colours laid over the same skin.
  EXPECT_EQ(skin->SkinName(), QStringLiteral("Mervolite.ini"));
  // The dark sheet is the unchanged light sheet with the dark skin data appended: the prefix check
  // and the suffix check together prove it.
  EXPECT_TRUE(form.styleSheet().startsWith(lightSheet));
  EXPECT_TRUE(form.styleSheet().endsWith(LoadSkinData(QString::fromLatin1(TSkinForm::kDarkSkin))));
  EXPECT_EQ(form.grab().toImage().pixelColor(20, 20), QColor(0x1b, 0x21, 0x29));
  // The page: same document, dark stylesheet rules in force.
  Pump(100);
  EXPECT_EQ(EvalJs(FBrowser, QStringLiteral("window.__samePage")).toInt(), 1);
  EXPECT_EQ(BodyBackground(), kDarkBody);
  EXPECT_TRUE(EvalJs(FBrowser, QStringLiteral("document.documentElement.classList.contains('mv-dark')")).toBool());

  // The next page comes up dark, and back to light switches both again.
  zi.ViewJibenChar(QStringLiteral("长"));
  EXPECT_EQ(BodyBackground(), kDarkBody);
  TTheme::Instance().SetMode(TThemeMode::Light);
  Pump(100);
  EXPECT_EQ(BodyBackground(), kLightBody);
  // Back in light, the sheet text equals the original exactly, so the dark part is removed rather
  // than another light layer being added.
  EXPECT_EQ(form.styleSheet(), lightSheet);
  EXPECT_EQ(form.grab().toImage().pixelColor(20, 20), QColor(0xe9, 0xf0, 0xf8));
}

// In System mode, IsDark is judged from the application palette when it is called: setting a
// palette with a dark Window and light WindowText flips it with no further SetMode. The original
// palette is restored at the end; the checks are EXPECTs, so that line runs even when one of them
// fails.
TEST_F(ThemeTest, SystemModeFollowsTheDesktopPalette) {
  const QPalette original = QGuiApplication::palette();
  TTheme::Instance().SetMode(TThemeMode::System);
  EXPECT_FALSE(TTheme::Instance().IsDark());  // the offscreen platform's palette is light

  QPalette dark = original;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  QGuiApplication::setPalette(dark);
  EXPECT_TRUE(TTheme::Instance().IsDark());
  // A fixed choice does not follow the desktop.
  TTheme::Instance().SetMode(TThemeMode::Light);
  EXPECT_FALSE(TTheme::Instance().IsDark());
  QGuiApplication::setPalette(original);
}

// WCAG 2 contrast of each element's text colour against the first opaque background behind it.
const QString kContrastScript = QStringLiteral(R"JS(
(function () {
  function rgb(s) { var m = s.match(/[\d.]+/g).map(Number); return { r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1 }; }
  function lum(c) { return [c.r, c.g, c.b].map(function (v) { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); })
                     .reduce(function (s, v, i) { return s + v * [0.2126, 0.7152, 0.0722][i]; }, 0); }
  function background(e) { for (; e; e = e.parentElement) { var c = rgb(getComputedStyle(e).backgroundColor); if (c.a > 0) return c; } return { r: 255, g: 255, b: 255 }; }
  var out = {};
  %1.forEach(function (sel) {
    var e = document.querySelector(sel); if (!e) { out[sel] = -1; return; }
    var a = lum(rgb(getComputedStyle(e).color)), b = lum(background(e));
    out[sel] = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  });
  return JSON.stringify(out);
})()
)JS");

// The selector list is spliced into kContrastScript as a JavaScript array literal. The script
// returns a JSON map from selector to contrast ratio, or -1 when the selector matches nothing. For
// example, black text on white gives (1 + 0.05) / (0 + 0.05) = 21; 4.5 is the AA minimum for body
// text.
TEST_F(ThemeTest, BodyTextMeetsAaContrastInBothLooks) {
  const QString selectors = QStringLiteral(
      "['body', '.box_title h2 b', '.box_more a', '.content_head a:not(.cheadat)', 'a.cheadat', "
      "'.article_detail', '.article_detail p', '.article_detail p b', '.article_detail a']");
  TZiFrame zi(nullptr, &FList, &FBrowser, FCon);
  for (TThemeMode mode : {TThemeMode::Light, TThemeMode::Dark}) {
    TTheme::Instance().SetMode(mode);
    zi.ViewJibenChar(QStringLiteral("好"));
    const QVariantMap ratios =
        QJsonDocument::fromJson(EvalJs(FBrowser, kContrastScript.arg(selectors)).toString().toUtf8()).toVariant().toMap();
    // An empty map means the script or the JSON parse failed; without this check the loop would
    // pass with no ratios checked.
    ASSERT_FALSE(ratios.isEmpty());
    for (auto it = ratios.begin(); it != ratios.end(); ++it) {
      if (it.value().toDouble() < 0) continue;  // not on this page
      EXPECT_GE(it.value().toDouble(), 4.5) << ThemeModeText(mode).toStdString() << " " << it.key().toStdString();
    }
  }
}

// The settings file holds a comment line and two unrelated sections. After the dark action, it
// must still begin with the comment and keep both sections verbatim, with only [View] Theme=dark
// added.
TEST_F(ThemeTest, MenuSwitchesAndWritesOnlyTheThemeKey) {
  const QString ini = GetAppDir() + QStringLiteral("set.ini");
  WriteFile(ini, "; mine\n[Server]\nContent=http://127.0.0.1:9\n\n[Update]\nUseCount=7\n");
  QMenu system;
  // The theme submenu is attached to the given menu and bound to the ini path; its actions are
  // found by object name. Light starts checked because the fixture set the light mode.
  QMenu* menu = AddThemeMenu(&system, ini);
  QAction* dark = menu->findChild<QAction*>(QStringLiteral("actTheme_dark"));
  ASSERT_NE(dark, nullptr);
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("actTheme_light"))->isChecked());
  dark->trigger();
  EXPECT_TRUE(TTheme::Instance().IsDark());
  const QByteArray written = ReadAll(ini);
  EXPECT_TRUE(written.startsWith("; mine\n")) << written.toStdString();
  for (const char* kept : {"[Server]\nContent=http://127.0.0.1:9\n", "[Update]\nUseCount=7\n", "[View]\nTheme=dark\n"})
    EXPECT_TRUE(written.contains(kept)) << written.toStdString();

  TIniOptions read;
  read.LoadFromFile(ini);
  EXPECT_EQ(read.ViewTheme(), QStringLiteral("dark"));
  // A settings file that does not exist reads as "system".
  TIniOptions none;
  none.LoadFromFile(GetAppDir() + QStringLiteral("missing.ini"));
  EXPECT_EQ(none.ViewTheme(), QStringLiteral("system"));
}

}  // namespace
