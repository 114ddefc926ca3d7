#pragma once
// Light or dark look of the windows and pages. The mode is a setting (light, dark, or system:
// follow the desktop's colour scheme as the platform's palette shows it); whenever the look
// that results changes, Changed is emitted and the skins and open pages switch at once.
//
// UI thread only. One instance per process (Instance()).

#include <QObject>
#include <QString>

enum class TThemeMode { Light, Dark, System };

// "light", "dark" or "system" (any case, blanks around ignored); anything else: System.
TThemeMode ThemeModeFromText(const QString& AText);
QString ThemeModeText(TThemeMode AMode);

class TTheme : public QObject {
  Q_OBJECT
 public:
  static TTheme& Instance();

  TThemeMode Mode() const { return FMode; }
  // Sets the mode; emits Changed when the look changes.
  void SetMode(TThemeMode AMode);
  // The look in force: dark for Dark, or for System on a desktop whose palette is dark.
  bool IsDark() const { return FDark; }

  // True when the application's palette has light text on a dark window.
  static bool SystemPrefersDark();

 Q_SIGNALS:
  void Changed(bool ADark);

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  TTheme();
  void Update();

  TThemeMode FMode = TThemeMode::System;
  bool FDark = false;
  bool FWatching = false;
};
