#pragma once
// Processes: start a program detached, and list the programs the current user runs.
// Stateless; callable from any thread.

#include <QString>
#include <QStringList>

// Starts `AProgram` with no arguments in `AWorkingDir`, detached (not waited for, not a
// child that needs reaping), without a shell, with the caller's environment and with its
// standard channels on /dev/null. Returns whether the program could be started.
bool StartDetachedProcess(const QString& AProgram, const QString& AWorkingDir);

// One entry per running process of the current user: the full path of its executable
// (from /proc/<pid>/exe, without a " (deleted)" suffix), or its command name (comm) when
// the path cannot be read. Processes that have ended but are not reaped yet are left out. Processes of other users are left out: their windows and
// instance channel are out of this user's reach anyway.
QStringList CurrentUserProcessExeNames();
