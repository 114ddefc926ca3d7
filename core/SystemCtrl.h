#pragma once
// File, process and version utilities shared by the whole program. Free functions without
// state; callable from any thread (WaitFileFree blocks its caller for up to its limit).

#include <QList>
#include <QString>

namespace Mervolite {

// File names that the start-up roles and the updater agree on. Names on disk match exactly
// (case-sensitively); the instance test compares process names ignoring ASCII case.
inline constexpr char16_t kInstalledExeName[] = u"mervolite";
inline constexpr char16_t kReplacementExeName[] = u"Mervolite.bak";
// Searched, case-sensitively, in the running file's name to recognise a replacement run.
inline constexpr char16_t kReplacementMarker[] = u".bak";
inline constexpr char16_t kAppTitle[] = u"墨言通";
// Caption of the updater's messages.
inline constexpr char16_t kUpdateCaption[] = u"升级程序";
// How long a replacement run waits for the installed executable to be free.
inline constexpr int kReplaceWaitMs = 6000;

}  // namespace Mervolite

// Directory of the running program file, ending in '/'.
QString GetAppDir();

// Test hook: make GetAppDir() return `ADir` (a trailing '/' is added when missing); an empty
// text restores the real directory. Not thread-safe; call before the code under test runs.
void SetAppDirForTesting(const QString& ADir);

// Full path of the running program file (not affected by SetAppDirForTesting). When that
// file was replaced while the program runs, the path names the new file; the running image
// itself stays readable as "/proc/self/exe".
QString GetAppExeName();

// Copies `ASource` over `ADest` and returns whether that succeeded. When the two texts are
// equal, returns true without copying. The destination is replaced in one step: it is never
// seen half-written (see CopyFileReplacing).
bool SafeCopyFile(const QString& ASource, const QString& ADest);

// The FileVersion text built into the program file `AFileName` (for example "1.0.0.1"), or
// empty text when the file has none or cannot be read.
QString GetFileVersionText(const QString& AFileName);

// The numbers of a version text ("1.0.2.7"): pieces split at '.' and trimmed, each one to nine
// decimal digits. False, with ANumbers empty, for anything else.
bool ReadVersionNumbers(const QString& AText, QList<quint64>& ANumbers);

// True when `ACandidate` is newer than `ACurrent`: both are version texts with the same number
// of pieces, compared as numbers, field by field from the first; the first field that differs
// decides (1.2.0.0 is newer than 1.1.9.9, 1.0.0.1 is not newer than 2.0.0.0). A text that is no
// version is never newer, and nothing is newer than it.
bool IsNewerVersion(const QString& ACurrent, const QString& ACandidate);

// True when both are version texts with the same numbers (1.0.0.2 and 1.0.0.02).
bool IsSameVersion(const QString& AFirst, const QString& ASecond);

// True when the file cannot be opened for writing right now: it is a running executable,
// is missing, or is not writable.
bool IsFileInUse(const QString& AFileName);

// Tests the file at once and then every 100 ms; true as soon as it is not in use, false once
// the pauses add up to `ALimitMs` or more. No test follows the last pause, so a limit of
// 6000 tests at most 60 times; any limit tests at least once.
bool WaitFileFree(const QString& AFileName, int ALimitMs);

// Starts the program file `AFileName` detached, with no arguments, in its own directory.
// Does nothing when the file does not exist; a failed start is not reported.
void RunExe(const QString& AFileName);
