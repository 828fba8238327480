#pragma once
// Every text a language can change, in one table of (section, key, built-in
// text) in the order the language texts are applied; the built-in texts are
// Slovak. Windows take their texts through a lookup, so that the lookup alone
// decides where a text comes from.
#include <QString>
#include <QStringView>
#include <functional>

enum class TextId {
    // MainDialog
    PopupNew, PopupEdit, PopupDel, PopupSet, PopupAbout, PopupEnd,
    ListViewTask, ListViewTermin,
    ToolButtonNewHint, ToolButtonEditHint, ToolButtonDelHint, ToolButtonSetHint, ToolButtonAboutHint,
    ToolButtonEndHint,
    // AllDialog
    ButtonOk, ButtonCancel,
    // NewEditDialog
    NewEditLabel, GroupTermin, GroupTerminLabelDate, GroupAlarm, GroupAlarmLabelDate, GroupAlarmLabelTime,
    // DelDialog
    DelTitle, DelLabel,
    // SettingsDialog
    SettingsTitle, GroupApplication, CheckboxAutorun, CheckboxStayOnTop, CheckboxTrayIcon, CheckboxTrayIconStart,
    CheckboxScreenMagnet, CheckboxNoTerminSort, CheckboxAlarmSound, ButtonBrowseAlarmSound, GroupLocalization,
    LabelLanguage,
    // AlarmDialog
    AlarmTitle, GroupSnooze, ComboSnoozeMin, ComboSnoozeHour, ComboSnoozeDay, ComboSnoozeMonth, ComboSnoozeYear,
    ButtonSnooze, ButtonConfirm,
    // NewEditDialog and Message: the message texts
    NewTitle, EditTitle, Error, NonSelectTask, ExitApp,
    // MainDialog: what a screen reader says of the list and its rows
    ListViewName, ToolBarName, ListViewDone, ListViewDue, ListViewOverdue, ListViewDueToday, ListViewAlarm,
    // Message: what became of a data file a save had to keep aside
    DataFileMerged, DataFileKept,
    // Message: said once at start when some dates do not read (%1: how many)
    UnreadableDates,
    // AlarmDialog: a snooze amount that gives no moment
    AlarmBadAmount,
    // Message: the task a dialog was about left the list while it was open
    TaskGone, TaskGoneAdded,
    // CommandLine: the command line's help and messages
    CmdHelpUsage, CmdHelpNoCommand, CmdHelpCommands, CmdHelpAdd, CmdHelpList, CmdHelpDone, CmdHelpUndone,
    CmdHelpDelete, CmdHelpShow, CmdHelpQuit, CmdHelpOptions, CmdHelpDue, CmdHelpAlarm, CmdHelpJson,
    CmdHelpOpen, CmdHelpDoneFilter, CmdHelpOverdue, CmdHelpToday, CmdHelpText, CmdHelpHelp, CmdHelpVersion,
    CmdHelpDates, CmdHelpListLine, CmdHelpExitCodes, CmdSeeHelp, CmdNoCommand, CmdUnknownCommand,
    CmdUnknownOption, CmdMissingValue, CmdOptionTwice, CmdOptionNotFor, CmdOneFilter, CmdMissingText,
    CmdMissingNumber, CmdExtraArgument, CmdBadDate, CmdBadAlarm, CmdBadNumber, CmdEmptyText, CmdTextTooLong,
    CmdTooManyTasks, CmdNoSuchTask, CmdTextMismatch, CmdCannotRead, CmdCannotWrite, CmdFileHeld,
    CmdNotADataFile, CmdFileDamaged, CmdBadRequest,
    // CommandLine: reaching the running copy
    CmdNoAnswer, CmdNotRunning, CmdNoDisplay,
    // MainDialog: the labels of a row's tool tip
    ToolTipDue, ToolTipAlarm,
    // MainDialog: taking back the last step, clearing the done tasks;
    // Message: the question before the clearing (%1: how many)
    PopupUndo, PopupClearDone, ClearDoneQuestion,
    // MainDialog: the filter field and its button, hiding done tasks
    ToolButtonFilterHint, FilterFieldName, PopupHideDone,
    // Message: the side file of the tasks' UIDs a save had to keep aside
    UidFileKept,
    // Calendar: tasks to and from iCalendar files
    PopupExport, PopupImport, CalendarFileFilter, ImportDone, ImportTooMany,
    CmdHelpExport, CmdHelpImport, CmdMissingFile,
    // CommandLine: the sync with a calendar server
    CmdHelpSyncSetup, CmdHelpSyncNow, CmdHelpSyncStatus, CmdHelpSyncOff, CmdHelpSyncUser, CmdHelpSyncList,
    CmdHelpSyncNewList, CmdHelpSyncExitCode, CmdHelpSyncPassword, CmdSyncPasswordArgument,
    CmdSyncMissingAction, CmdSyncMissingServer, CmdSyncMissingUser, CmdSyncListOrNew, CmdSyncBadServer,
    CmdSyncInsecure, CmdSyncEmptyListName, CmdSyncPasswordPrompt, CmdSyncNoPassword, CmdSyncPasswordNeeded,
    CmdSyncUnauthorized, CmdSyncFailed, CmdSyncChooseList, CmdSyncNoSuchList, CmdSyncNoLists, CmdSyncSetUp,
    CmdSyncInKeyring, CmdSyncNotInKeyring, CmdSyncForThisRun, CmdSyncNotSetUp, CmdSyncReport,
    CmdSyncServerEmptied, CmdSyncStatusOff, CmdSyncStatusOn, CmdSyncStatusServer, CmdSyncStatusUser,
    CmdSyncStatusList, CmdSyncStatusLast, CmdSyncStatusNever, CmdSyncStatusError, CmdSyncOffDone,
    CmdSyncKeyringLeft, CmdSyncNoKeyring,
    // Sync: the account dialog and its menu entry, the tray's tooltip, the
    // status's error texts and the tray messages
    PopupSync, SyncTitle, SyncServerLabel, SyncUserLabel, SyncPasswordLabel, SyncFindLists, SyncListLabel,
    SyncNewListLabel, SyncCreateList, SyncIntervalLabel, SyncIntervalOff, SyncIntervalMinutes, SyncNow,
    SyncTurnOff, SyncLastSuccess, SyncNever, SyncLastError, SyncSearching, SyncRunning, SyncCreating,
    SyncInsecure, SyncBadAddress, SyncNoLists, SyncChooseList, SyncNoKeyring, SyncToolTipLast, SyncToolTipNever,
    SyncToolTipError, SyncErrOffline, SyncErrTimeout, SyncErrUnauthorized, SyncErrForbidden, SyncErrNotFound,
    SyncErrServer, SyncErrCertificate, SyncErrEmptied, SyncErrOther, SyncErrNoPassword, SyncErrNotSetUp,
    SyncMessage, SyncStale, SyncListsName, SyncStatusName,
    Count
};

struct TextEntry {
    TextId id;
    QStringView section;
    QStringView key;
    QStringView builtin;
};

namespace Texts {
// The table, in the order of TextId.
const TextEntry &Entry(TextId id);
QString Builtin(TextId id);
}

// Gives the text for an entry; the built-in lookup gives the built-in texts.
using TextLookup = std::function<QString(TextId)>;
inline const TextLookup BuiltinTexts = [](TextId id) { return Texts::Builtin(id); };

// The message texts the windows show, taken from the table when the
// language texts are applied; empty until then.
struct MessageTexts {
    QString NewTitleText;
    QString EditTitleText;
    QString ErrorText;
    QString NonSelectTaskText;
    QString ExitAppText;
    // %1 the data file, %2 its kept copy.
    QString DataFileMergedText;
    // %1 the data file, %2 its kept copy.
    QString DataFileKeptText;
    QString UnreadableDatesText;
    QString TaskGoneText;
    QString TaskGoneAddedText;
    // %1 the side file of the tasks' UIDs, %2 its kept copy.
    QString UidFileKeptText;

    void ApplyTexts(const TextLookup &text);
};

// A language text with its %1 filled in. A text without %1 (a slip in a
// language file) stands as it is, without Qt's warning about it.
inline QString FillText(const QString &text, const QString &value)
{
    return text.contains(QLatin1String("%1")) ? text.arg(value) : text;
}

// Said when a typed task text is longer than the data file can hold
// (%1: the limit in bytes). No language changes it.
inline QString TaskTooLongText(int maxBytes)
{
    return QStringLiteral("Úloha je príliš dlhá: jej text môže mať najviac %1 bajtov. Skráťte ho, prosím.").arg(maxBytes);
}

// The product name: window caption, application title, tray hint. No
// language changes it.
inline const QString ProductName = QStringLiteral("Tidemarkpost");
