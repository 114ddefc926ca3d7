/*
 * Puts the [View] Theme setting into force and builds a submenu with one checkable entry per theme
 * mode, all in one exclusive action group so that choosing one unchecks the others.
 */
#include "AppTheme.h"

#include <QActionGroup>
#include <QMenu>

#include "Theme.h"
#include "UIni.h"

void ApplyViewTheme() { TTheme::Instance().SetMode(ThemeModeFromText(IniOptions.ViewTheme())); }

QMenu* AddThemeMenu(QMenu* AMenu, const QString& ASettingsFile) {
  QMenu* menu = AMenu->addMenu(QStringLiteral("外观"));
  menu->setObjectName(QStringLiteral("mnuTheme"));
  auto* group = new QActionGroup(menu);
  const std::pair<TThemeMode, const char16_t*> entries[] = {
      {TThemeMode::Light, u"浅色"}, {TThemeMode::Dark, u"深色"}, {TThemeMode::System, u"跟随系统"}};
  for (const auto& [mode, caption] : entries) {
    QAction* action = menu->addAction(QString::fromUtf16(caption));
    action->setObjectName(QStringLiteral("actTheme_") + ThemeModeText(mode));
    action->setCheckable(true);
    // Only the entry matching the mode in force when the menu is built starts checked, so
    // ApplyViewTheme has to run before this for the check mark to match the setting.
    action->setChecked(TTheme::Instance().Mode() == mode);
    group->addAction(action);
    // Mode and file name are captured by value; the handler stores the setting, switches the look,
    // then saves.
    QObject::connect(action, &QAction::triggered, menu, [mode, ASettingsFile] {
      IniOptions.SetViewTheme(ThemeModeText(mode));
      TTheme::Instance().SetMode(mode);
      // A settings file that cannot be written only loses the choice for the next start.
      IniOptions.SaveViewTheme(ASettingsFile);
    });
  }
  return menu;
}
