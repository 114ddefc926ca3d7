#pragma once
// Lookup from anywhere, inside the program: a text handed over by `--lookup` or `--selection`
// is looked up in the window in use with the search type that fits it. UI thread only.

#include <QString>

class TSqlConnection;

// The search type that fits a text: 0 (字典) for a single UTF-16 code unit, 2 (成语) when an
// idiom has exactly that title, else 1 (词典). Database errors propagate.
int FittingSearchType(const QString& AText, TSqlConnection& ACon);

// Looks AText up in the window in use (the main window while it is visible, else the mini
// window while that is, else the main window, shown): puts the fitting type and the text in its
// search bar and runs its search, as the user would. The window comes to the front. The page
// that the search shows is logged (category mervolite.startup) once it has loaded.
void LookupInWindowInUse(const QString& AText);
