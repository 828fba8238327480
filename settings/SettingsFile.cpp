/*
 * Maps the "Settings" section to and from SettingsRecord through IniFile, one key per field.
 * Reading gives each missing key the record's own default. Writing puts every key back in the same
 * order, with TrayIconStart under its differently cased written key and HideDone only when it has
 * a reason to be there.
 */
#include "settings/SettingsFile.h"
#include "platform/IniFile.h"

namespace SettingsFile {

SettingsRecord ReadSettingsSection(const IniFile &ini)
{
    // A default-built record supplies every fallback, so the defaults are set in SettingsRecord
    // alone.
    const SettingsRecord defaults;
    SettingsRecord r;
    r.Language = ini.ReadString(SectionSettings, KeyLanguage, defaults.Language);
    r.StayOnTop = ini.ReadBool(SectionSettings, KeyStayOnTop, defaults.StayOnTop);
    r.TrayIcon = ini.ReadBool(SectionSettings, KeyTrayIcon, defaults.TrayIcon);
    r.TrayIconStart = ini.ReadBool(SectionSettings, KeyTrayIconStart, defaults.TrayIconStart);
    r.AutoRun = ini.ReadBool(SectionSettings, KeyAutoRun, defaults.AutoRun);
    r.ScreenMagnet = ini.ReadBool(SectionSettings, KeyScreenMagnet, defaults.ScreenMagnet);
    r.NoTerminSortEnd = ini.ReadBool(SectionSettings, KeyNoTerminSortEnd, defaults.NoTerminSortEnd);
    r.AlarmSound = ini.ReadBool(SectionSettings, KeyAlarmSound, defaults.AlarmSound);
    r.AlarmSoundFile = ini.ReadString(SectionSettings, KeyAlarmSoundFile, defaults.AlarmSoundFile);
    r.HideDone = ini.ReadBool(SectionSettings, KeyHideDone, defaults.HideDone);
    return r;
}

void WriteSettingsSection(IniFile &ini, const SettingsRecord &values)
{
    ini.WriteString(SectionSettings, KeyLanguage, values.Language);
    ini.WriteBool(SectionSettings, KeyStayOnTop, values.StayOnTop);
    ini.WriteBool(SectionSettings, KeyTrayIcon, values.TrayIcon);
    // Settings files in the wild spell this key so; reading ignores case.
    ini.WriteBool(SectionSettings, KeyTrayIconStartWritten, values.TrayIconStart);
    ini.WriteBool(SectionSettings, KeyAutoRun, values.AutoRun);
    ini.WriteBool(SectionSettings, KeyScreenMagnet, values.ScreenMagnet);
    ini.WriteBool(SectionSettings, KeyNoTerminSortEnd, values.NoTerminSortEnd);
    ini.WriteBool(SectionSettings, KeyAlarmSound, values.AlarmSound);
    ini.WriteString(SectionSettings, KeyAlarmSoundFile, values.AlarmSoundFile);
    // Written once the person has turned it on: a file of someone who never
    // did stays as an older copy writes it.
    const QString absent = QStringLiteral("\x01");
    // The key is also written when it is already in the file, so turning HideDone off again writes
    // false instead of leaving an old true behind.
    if (values.HideDone || ini.ReadString(SectionSettings, KeyHideDone, absent) != absent)
        ini.WriteBool(SectionSettings, KeyHideDone, values.HideDone);
}

}
