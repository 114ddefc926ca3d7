#pragma once
// The theme setting of set.ini ([View] Theme) put into force, and the menu that changes it
// while the program runs. UI thread only.

#include <QString>

class QMenu;

// Sets TTheme's mode from IniOptions.ViewTheme().
void ApplyViewTheme();

// Adds the submenu 外观 (浅色, 深色, 跟随系统) to AMenu. Choosing an entry switches the look at
// once and writes [View] Theme into ASettingsFile.
QMenu* AddThemeMenu(QMenu* AMenu, const QString& ASettingsFile);
