#pragma once
// The seam a test points the program folder through. Only tests include this
// header (they use TestSupport::ProgramFolderForTest) and ProgramFolder.cpp,
// which keeps it; no other file of the program does.
#include <QString>

// ProgramFolder() is `folder` (a trailing "/" added) and SharedFolders() is
// just that folder; an empty one gives the running program's folders back.
void SetProgramFolderOverride(const QString &folder);
QString ProgramFolderOverride();   // empty: none
