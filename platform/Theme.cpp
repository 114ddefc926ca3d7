/*
 * Turns the theme setting into the look in force. The constructor and SetMode both run Update,
 * which installs an application event filter once a QGuiApplication exists and emits Changed only
 * when the look flips; while the mode is System, palette and theme change events run Update again.
 */
#include "Theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

// Trimmed and lowercased first, so " Dark " gives Dark; empty or unknown text gives System.
TThemeMode ThemeModeFromText(const QString& AText) {
  const QString text = AText.trimmed().toLower();
  if (text == u"light") return TThemeMode::Light;
  if (text == u"dark") return TThemeMode::Dark;
  return TThemeMode::System;
}

QString ThemeModeText(TThemeMode AMode) {
  switch (AMode) {
    case TThemeMode::Light: return QStringLiteral("light");
    case TThemeMode::Dark: return QStringLiteral("dark");
    case TThemeMode::System: break;
  }
  return QStringLiteral("system");
}

TTheme& TTheme::Instance() {
  static TTheme* theme = new TTheme();  // lives as long as the process; no static destruction order
  return *theme;
}

TTheme::TTheme() { Update(); }

bool TTheme::SystemPrefersDark() {
  if (!qGuiApp) return false;
  const QPalette palette = QGuiApplication::palette();
  // A dark window behind lighter text counts as a dark desktop; with no QGuiApplication yet the
  // answer is light.
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void TTheme::SetMode(TThemeMode AMode) {
  FMode = AMode;
  Update();
}

void TTheme::Update() {
  // Qt 6.4 reports the desktop's scheme only through its palette, which changes with it.
  if (!FWatching && qGuiApp) {
    qGuiApp->installEventFilter(this);
    FWatching = true;
  }
  const bool dark = FMode == TThemeMode::Dark || (FMode == TThemeMode::System && SystemPrefersDark());
  if (dark == FDark) return;
  FDark = dark;
  Q_EMIT Changed(FDark);
}

bool TTheme::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == qGuiApp && FMode == TThemeMode::System &&
      (AEvent->type() == QEvent::ApplicationPaletteChange || AEvent->type() == QEvent::ThemeChange))
    Update();
  return QObject::eventFilter(AWatched, AEvent);
}
