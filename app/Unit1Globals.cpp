/*
 * Copies settings between a record and the program-wide values, and gives the folders the program
 * reads and writes: those of the running install layout, worked out on first use, or a folder set
 * for tests, which overrides both.
 */
#include "app/Unit1Globals.h"
#include "platform/InstallLayout.h"
#include <QCoreApplication>
#include <QDir>

void AssignSettings(const SettingsRecord &v)
{
    Language = v.Language;
    StayOnTop = v.StayOnTop;
    TrayIcon = v.TrayIcon;
    TrayIconStart = v.TrayIconStart;
    AutoRun = v.AutoRun;
    ScreenMagnet = v.ScreenMagnet;
    NoTerminSortEnd = v.NoTerminSortEnd;
    AlarmSound = v.AlarmSound;
    AlarmSoundFile = v.AlarmSoundFile;
}

SettingsRecord CurrentSettings()
{
    SettingsRecord v;
    v.Language = Language;
    v.StayOnTop = StayOnTop;
    v.TrayIcon = TrayIcon;
    v.TrayIconStart = TrayIconStart;
    v.AutoRun = AutoRun;
    v.ScreenMagnet = ScreenMagnet;
    v.NoTerminSortEnd = NoTerminSortEnd;
    v.AlarmSound = AlarmSound;
    v.AlarmSoundFile = AlarmSoundFile;
    return v;
}

// When not empty, both folder functions return it instead of the running layout's folders.
static QString g_testFolder;

// Worked out once; an installed program makes the user's folder on first use.
static const InstallLayout::Layout &RunningLayout()
{
    // The static is initialised once, on the first call, so the layout is resolved and the folder
    // made at most once per run.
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

void SetProgramFolderForTests(const QString &folder)
{
    // A trailing slash is added so file names can be appended directly ("/tmp/x" becomes
    // "/tmp/x/"); an empty folder clears the override.
    g_testFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
