#pragma once
// The settings file "Tidemarkpost.ini": section "Window" with the main
// window's place and size and section "Settings" with the Settings record.
#include "i18n/Language.h"
#include <QString>

class IniFile;

namespace SettingsFile {
inline const QString FileName = QStringLiteral("Tidemarkpost.ini");

inline const QString SectionWindow = QStringLiteral("Window");
inline const QString KeyLeft = QStringLiteral("Left");
inline const QString KeyTop = QStringLiteral("Top");
inline const QString KeyHeight = QStringLiteral("Height");
// Written after the three above; a copy of the program that keeps the
// window at its designed width leaves it alone.
inline const QString KeyWidth = QStringLiteral("Width");

inline const QString SectionSettings = QStringLiteral("Settings");
inline const QString KeyLanguage = QStringLiteral("Language");
inline const QString KeyStayOnTop = QStringLiteral("StayOnTop");
inline const QString KeyTrayIcon = QStringLiteral("TrayIcon");
inline const QString KeyTrayIconStart = QStringLiteral("TrayIconStart");  // as read
inline const QString KeyTrayIconStartWritten = QStringLiteral("TrayIconstart");  // as written
inline const QString KeyAutoRun = QStringLiteral("AutoRun");
inline const QString KeyScreenMagnet = QStringLiteral("ScreenMagnet");
inline const QString KeyNoTerminSortEnd = QStringLiteral("NoTerminSortEnd");
inline const QString KeyAlarmSound = QStringLiteral("AlarmSound");
inline const QString KeyAlarmSoundFile = QStringLiteral("AlarmSoundFile");
// After the nine keys every copy of the program knows: an older copy reads
// past it and keeps it when it writes the section.
inline const QString KeyHideDone = QStringLiteral("HideDone");
}

struct SettingsRecord {
    QString Language = ::Language::BuiltinName;
    bool StayOnTop = false;
    bool TrayIcon = true;
    bool TrayIconStart = false;
    bool AutoRun = false;
    bool ScreenMagnet = true;
    bool NoTerminSortEnd = false;
    bool AlarmSound = true;
    QString AlarmSoundFile = QStringLiteral("alarm.wav");
    bool HideDone = false;   // the list leaves out done tasks

    bool operator==(const SettingsRecord &) const = default;
};

namespace SettingsFile {
// The keys of "Settings", in their order, with their defaults.
SettingsRecord ReadSettingsSection(const IniFile &ini);
void WriteSettingsSection(IniFile &ini, const SettingsRecord &values);
}
