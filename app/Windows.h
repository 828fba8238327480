#pragma once
// Making and unmaking the program's windows, in the order the program keeps.

// The five dialogs, after the main window and its start-up: About box, task
// editor, settings, delete confirmation, alarm.
void CreateDialogs();
// All six windows, the last made first; the window pointers are cleared.
void DestroyWindows();
