#pragma once
// Test hook for test builds of the program (never linked into the program users run): when
// MERVOLITE_TEST_AUTOANSWER is set, every message box is written to stderr as one UTF-8 line
//   mervolite-test-messagebox: icon=<icon> buttons=<b1|b2> caption=<caption> text=<text>
// and answered with the button the variable names ("Ok", "Cancel", "Yes", "No"...) when the
// box has it, else with its first button in the order Ok, Yes, then the rest. Does nothing
// when the variable is not set. Call once, early in main.
void InstallAutoAnswerFromEnvironment();
