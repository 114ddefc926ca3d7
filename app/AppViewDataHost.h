#pragma once
// The program's windows as the script bridge sees them (ViewDataHost.h): the main window
// (FrmMain) with its three dictionary tabs, the mini window (FrmMini) with its one browser,
// and the vocabulary window's book (FrmShengciBu). The globals are read at every call, so the
// registration may precede the windows; a call while a window is missing throws
// EMervoliteError. UI thread only.

// Registers the program's windows with the bridge (idempotent).
void InstallAppViewDataHost();
