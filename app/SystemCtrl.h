#pragma once
// File, process and version utilities shared by the whole program. Free functions without
// state; callable from any thread.

#include <QString>

namespace Mervolite {

// File names that the start-up roles and the updater agree on.
inline constexpr char16_t kInstalledExeName[] = u"mervolite";
inline constexpr char16_t kReplacementExeName[] = u"Mervolite.bak";
inline constexpr char16_t kAppTitle[] = u"墨言通";

}  // namespace Mervolite

// Directory of the running program file, ending in '/'.
QString GetAppDir();

// Test hook: make GetAppDir() return `ADir` (a trailing '/' is added when missing); an empty
// text restores the real directory. Not thread-safe; call before the code under test runs.
void SetAppDirForTesting(const QString& ADir);
