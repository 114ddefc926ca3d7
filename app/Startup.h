#pragma once
// The start-up roles of the program entry. main() decides the role first, before any
// application object exists, and then runs it.

#include <QString>

class QWidget;

enum class TStartRole {
  Quit,         // a ".bak" file that is not the replacement executable: end at once
  Replacement,  // the replacement executable: copy it over the installed one and start that
  SecondStart,  // another instance runs: bring its window to the front and end
  Normal,       // create the windows and run the message loop
};

// Decides the role of a start of the program file named `AExeFileName` (name only, no
// directory): a name containing ".bak" (case-sensitive) is a replacement run when it is
// exactly "Mervolite.bak" and that file exists in the application directory, else Quit;
// otherwise SecondStart when another instance runs, else Normal.
TStartRole DecideStartRole(const QString& AExeFileName);

// The replacement run: waits up to 6000 ms for the installed executable to be free, copies
// the replacement over it and starts it. When the wait fails, shows "覆盖失败！" (creating a
// QApplication from `AArgc`/`AArgv` for it) and copies nothing. Returns the exit code.
int RunReplacement(int& AArgc, char** AArgv);

struct TLookupRequest;

// The second start: asks the running instance to bring its "墨言通" window to the front, and
// with a lookup request to look that up there. Creates no window. Returns the exit code.
int RunSecondStart(int& AArgc, char** AArgv, const TLookupRequest& ARequest);

// The normal start's rule for the end of the run: the message loop ends when the main window
// or the mini window closes. A side window (vocabulary book, update) never decides it: closing
// one does not end the run, and one left open does not keep the run going once the main or
// the mini window has closed.
void MakeSideWindow(QWidget* AWindow);

// The dictionary check of a normal start: empty text when `APath` is a database that can be
// read, else the message to show (naming the file). Creates nothing.
QString CheckDictionaryFile(const QString& APath);
