#pragma once
// State shared between the windows: the Settings record, the lifecycle
// flags, the hand-over texts and the translated message texts.
#include "settings/SettingsFile.h"
#include <QDate>
#include <QString>
#include <QStringList>

class TForm1;
class TAboutBox;
class TNewBox;
class TSetBox;
class TDelBox;
class TAlarmBox;

// The six windows, created once at start-up in this order.
inline TForm1 *Form1 = nullptr;
inline TAboutBox *AboutBox = nullptr;
inline TNewBox *NewBox = nullptr;
inline TSetBox *SetBox = nullptr;
inline TDelBox *DelBox = nullptr;
inline TAlarmBox *AlarmBox = nullptr;

// Settings record.
inline QString Language;
inline bool StayOnTop = false;
inline bool TrayIcon = true;
inline bool TrayIconStart = false;
inline bool AutoRun = false;
inline bool ScreenMagnet = true;
inline bool NoTerminSortEnd = false;
inline bool AlarmSound = true;
inline QString AlarmSoundFile;
void AssignSettings(const SettingsRecord &values);
SettingsRecord CurrentSettings();

// Lifecycle flags.
inline bool FirstShow = false;
inline bool MinimizeOnStart = false;
inline QDate LastDate;

// Task editor hand-over.
inline const QString DialogModeNew = QStringLiteral("new");
inline const QString DialogModeEdit = QStringLiteral("edit");
inline QString DialogMode;
inline QString EditText;
inline QString EditTermin;
inline QString EditAlarmDate;
inline QString EditAlarmTime;

// Delete confirmation hand-over.
inline QString DeleteText;

// Alarm hand-over.
inline int AlarmRow = -1;
inline QString AlarmTermin;
inline QString AlarmText;

// Translated message texts: empty until the language texts are first applied.
inline QString NewTitleText;
inline QString EditTitleText;
inline QString ErrorText;
inline QString NonSelectTaskText;
inline QString ExitAppText;

// The folder of the running program file, with a trailing "/"; for an
// installed program, the user's own folder (platform/InstallLayout.h). Tests
// point it at a folder of their own.
QString ProgramFolder();
// Where shipped files are looked for: ProgramFolder() first.
QStringList SharedFolders();
void SetProgramFolderForTests(const QString &folder);
