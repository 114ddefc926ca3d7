#pragma once
// Lookup from anywhere: `mervolite --lookup TEXT` and `mervolite --selection` hand a text to
// the running program (over the instance socket, InstanceControl.h), or to the program they
// start when none runs. Pure helpers for the command line and the text; UI thread for the
// selection.

#include <QString>
#include <QStringList>

struct TLookupRequest {
  enum TKind { kNone, kText, kSelection };
  TKind Kind = kNone;
  QString Text;  // for Text: the text as given
};

// Reads `--lookup TEXT`, `--lookup=TEXT` and `--selection` from the program's arguments
// (without the program name); other arguments are left to Qt. The last of them counts.
TLookupRequest ParseLookupArguments(const QStringList& AArgs);

// The longest text a lookup takes, in UTF-16 code units.
inline constexpr int kLongestLookup = 100;

// The text to look up: line breaks, tabs and other control characters become spaces, runs of
// white space one space, trimmed, at most kLongestLookup code units (never cutting a
// surrogate pair).
QString LookupTextOf(const QString& ARaw);

// What the user last highlighted anywhere: the X11 primary selection, or the clipboard where
// the platform has no selection. Needs a QGuiApplication.
QString PrimarySelectionText();
