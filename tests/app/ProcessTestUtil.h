#pragma once
// Helpers for tests that run real programs: copies of executables in temporary folders,
// processes found by their executable path, bounded waits, and cleanup.

#include <QProcessEnvironment>
#include <QString>
#include <QList>
#include <functional>

// The test build of the program (with the test hooks), to copy where a test needs it.
QString BuiltProgram();
// The program users run ($MERVOLITE_APPDIR/mervolite).
QString ShippedProgram();

// Copies `AFrom` to `ATo` (replacing it) and makes the copy executable. False on failure.
bool CopyExecutable(const QString& AFrom, const QString& ATo);

// Pids of running (not zombie) processes whose executable is the file `AExePath`.
QList<qint64> PidsRunning(const QString& AExePath);

// Polls `ACondition` (processing Qt events in between) until it holds or `ATimeoutMs`
// passes; returns its last value.
bool WaitUntil(const std::function<bool()>& ACondition, int ATimeoutMs);

// Kills the process and, when it is our child (reparented orphans are), reaps it.
void KillAndReap(qint64 APid);

// Makes this process the reaper of orphaned descendants, so that programs started detached
// by a program under test end up as our children and can be reaped.
void BecomeSubreaper();

// The environment for a program under test: the caller's, plus a private TMPDIR and
// XDG_RUNTIME_DIR (`ATmpDir`, which must be 0700; so its instance socket and lock cannot meet
// anyone else's), start-up logging on, and message boxes
// answered automatically with OK and reported on stderr.
QProcessEnvironment ProgramEnvironment(const QString& ATmpDir);
