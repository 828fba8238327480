#pragma once
// The folder the program keeps its files in: the folder of the running
// program file, with a trailing "/". Tests point it at a folder of their own.
#include <QString>

QString ProgramFolder();
void SetProgramFolderForTests(const QString &folder);
