#pragma once
// Where the program finds its files. Two layouts, chosen by one rule:
// - portable: the application directory is writable and holds no installed marker; the
//   dictionary, the user's histories and vocabulary book (all in Mervolite.db) and set.ini
//   lie beside the executable;
// - installed: the application directory holds the marker file the install rules write, or is
//   not writable (a package under /usr, where root may write anyway); Mervolite.db there is
//   only read, the histories and the vocabulary book live in a per-user database under
//   $XDG_DATA_HOME/mervolite/ and set.ini under $XDG_CONFIG_HOME/mervolite/.

#include <QString>

// The marker file in an installed application directory (written by packaging/CMakeLists.txt).
inline constexpr char16_t kInstalledMarkerName[] = u"mervolite.installed";

// True when this process may write `APath`: the system grants write access to the effective
// user and the file's mode carries at least one write bit, so a tree made read-only counts as
// read-only for root as well.
bool IsPathWritable(const QString& APath);

// True in the portable layout: the application directory is writable and not installed.
bool IsPortableLayout();

// The dictionary content: Mervolite.db in the application directory.
QString ContentDbFileName();

// The histories and the vocabulary book: the content database in the portable layout, else
// $XDG_DATA_HOME/mervolite/user.db.
QString UserDbFileName();

// set.ini: in the application directory, or $XDG_CONFIG_HOME/mervolite/set.ini.
QString SettingsFileName();

// Installed layout: creates the user's data and config folders and the user database with its
// history and vocabulary tables where they are missing; a database from an earlier version
// keeps its rows. Portable layout: nothing. Throws EDatabaseError when the database cannot be
// created.
void PrepareUserData();

// True when the program may replace its own file: the layout is portable and the program file
// writable. A program owned by a package manager is updated by that manager.
bool CanReplaceProgram();
