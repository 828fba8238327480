#include "support/ProgramFolder.h"
#include <QCoreApplication>

static QString g_testFolder;

QString ProgramFolder()
{
    if (!g_testFolder.isEmpty())
        return g_testFolder;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void SetProgramFolderForTests(const QString &folder)
{
    g_testFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
