#pragma once
// The folder the program keeps its files in, with a trailing "/": the folder
// of the running program file or, for an installed program, the user's own
// folder (platform/InstallLayout.h). Tests point it at a folder of their own
// (support/ProgramFolderSeam.h).
#include <QString>
#include <QStringList>

QString ProgramFolder();
// Where shipped files are looked for: ProgramFolder() first.
QStringList SharedFolders();
