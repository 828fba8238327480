#include "app/Unit1Globals.h"
#include <QCoreApplication>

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

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }
