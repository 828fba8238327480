/*
 * Works out the program's folders once, from the running file and the environment, unless a test
 * override replaces both.
 */
#include "support/ProgramFolder.h"
#include "support/ProgramFolderSeam.h"
#include "platform/InstallLayout.h"
#include <QCoreApplication>
#include <QDir>

static QString g_testFolder;

// Worked out once; an installed program makes the user's folder on first use.
static const InstallLayout::Layout &RunningLayout()
{
    // A function-local static: resolved, and its folder made, on the first call only.
    static const InstallLayout::Layout layout = [] {
        InstallLayout::Layout l = InstallLayout::Resolve(QCoreApplication::applicationFilePath(),
                                                         InstallLayout::Environment::fromProcess());
        if (l.installed)
            QDir().mkpath(l.programFolder);
        return l;
    }();
    return layout;
}

QString ProgramFolder()
{
    // Checked on every call, so a test can set or clear it at any time; while it is set, the real
    // layout is never worked out.
    if (!g_testFolder.isEmpty())
        return g_testFolder;
    return RunningLayout().programFolder;
}

QStringList SharedFolders()
{
    if (!g_testFolder.isEmpty())
        return {g_testFolder};
    return RunningLayout().sharedFolders;
}

void SetProgramFolderOverride(const QString &folder)
{
    // E.g. "/tmp/t" becomes "/tmp/t/"; "/tmp/t/" and an empty name stay as they are.
    g_testFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ProgramFolderOverride() { return g_testFolder; }
