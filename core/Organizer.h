#pragma once
// The program's work with no window: the task rows and their data file, the
// alarm schedule, the Settings record in force and the texts of the language
// in force. Every operation is a plain call that gives its result or raises
// the program's error kinds; the windows show what it tells them and ask the
// person, nothing more. Tasks are named by their TaskId, never by a row
// index, so that an operation acts on the task it was asked about whatever
// happened to the list in between.
#include "core/UndoHistory.h"
#include "i18n/Language.h"
#include "i18n/Texts.h"
#include "settings/SettingsFile.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskId.h"
#include "tasks/UidFile.h"
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTime>
#include <memory>
#include <optional>

class AlarmSchedule;
class IniFile;
class QTimer;
class TaskModel;
class TaskSaver;
struct AlarmItem;

// What the settings change on the main window alone; the main window
// implements it.
class MainWindowSettings {
public:
    virtual ~MainWindowSettings() = default;
    virtual void ApplyStayOnTop(bool on) = 0;
    virtual void ApplyTrayIcon(bool on) = 0;
    virtual void ApplyScreenMagnet(bool on) = 0;
};

// A task as the editor gives it: the text in its stored form (trimmed, line
// breaks as CR LF), and the due date and the alarm, each optional.
struct TaskInput {
    QString text;
    std::optional<QDate> due;
    std::optional<QDate> alarmDate;
    QTime alarmTime;
};

class Organizer : public QObject {
    Q_OBJECT
public:
    // `folder` holds the data file, the settings file and the error log, with
    // a trailing "/".
    explicit Organizer(QString folder, QObject *parent = nullptr);
    ~Organizer() override;

    QString DataFilePath() const;
    // The side file of the tasks' lasting identities, beside the data file.
    QString UidFilePath() const;
    QString SettingsFilePath() const;

    TaskModel &Tasks() { return *m_tasks; }
    const TaskModel &Tasks() const { return *m_tasks; }
    const AlarmSchedule &Alarms() const { return *m_alarms; }
    AlarmSchedule &Alarms() { return *m_alarms; }

    // --- Start-up -----------------------------------------------------------
    // The settings section of the settings file becomes the record in force.
    void ReadSettings(const IniFile &ini);
    void UseSettings(const SettingsRecord &settings);
    // Reads the data file into the rows; the saver learns what its first
    // save must keep aside (a file refused or read in part, or changed from
    // outside). NotADataFile is for the window to say. Then reads the side
    // file and binds its identities to the rows (UidFile::Bind); every row
    // left unbound gets a new UID. A side file that is missing or cannot be
    // read costs only UIDs; one that cannot be read whole is kept aside
    // before it is next written, and the person told (copyKept).
    // Binding::Later leaves reading the side file for BindIdentities (a
    // window calls it after its first paint, which need not wait for it) or
    // for the first call that needs a UID, whichever comes first; the rows
    // bind as they were loaded, whatever happened to them meanwhile.
    enum class Binding { Now, Later };
    TaskFile::LoadResult LoadTasks(Binding binding = Binding::Now);
    // Binds the identities a load left for later; nothing otherwise.
    void BindIdentities();

    // --- Tasks --------------------------------------------------------------
    enum class Refusal { None, TooManyTasks, TooLong };
    // Whether the data file can hold the task: a new one needs a free row.
    Refusal Fits(const TaskInput &input, bool isNew) const;
    // Adds the task, puts the rows in order and rebuilds the schedule.
    TaskId AddTask(const TaskInput &input);
    // Writes the editor's fields into the task (its done mark stays), puts
    // the rows in order and rebuilds the schedule. False when the task is
    // no longer in the list; nothing is changed then.
    bool EditTask(TaskId id, const TaskInput &input);
    // Removes the task and rebuilds the schedule; false when it was gone.
    bool DeleteTask(TaskId id);
    // Ticks or unticks the task (the bell's colour follows when it is
    // drawn); false when it was gone.
    bool SetDone(TaskId id, bool done);
    void SortRows();
    // --- Undo ---------------------------------------------------------------
    // Each delete, tick (from any caller, the list's check box included),
    // edit and ClearDone is a step that Undo takes back, the newest first,
    // for the last UndoHistory::Depth steps of this run. Undo puts the rows
    // the step changed back as they were, the same tasks (ids, and so their
    // UIDs) at their rows, then the rows in order and the schedule rebuilt:
    // an alarm put back whose moment passed meanwhile rings as missed.
    // Answering an alarm is no step; its answer holds in the history too
    // (UndoHistory::alarmAnswered), so an undo never brings back an alarm
    // that was confirmed. Gives the tasks brought back; none when there was
    // nothing to undo or the step's tasks have left the list since.
    QList<TaskId> Undo();
    bool CanUndo() const { return !m_history.isEmpty(); }
    int DoneCount() const;
    // Removes every done task as one step; gives how many went.
    int ClearDone();
    // Every alarm of an open task that reads; one that does not is left out
    // (and logged, and said once a run) while every other still rings.
    void RebuildAlarms();
    // A core object that only carries out one command on the files rings
    // nothing: without a schedule, RebuildAlarms does nothing.
    void KeepNoSchedule() { m_scheduling = false; }

    // --- Lasting identity ---------------------------------------------------
    // A task's UID as calendar programs know it: given (a new UUID) the first
    // time it is asked for, or by the first save, and kept with the task from
    // then on, whatever happens to its row; across starts by the side file.
    // Empty for a task no longer in the list.
    QByteArray TaskUid(TaskId id);
    // The task's VTODO as last read or written (whole VCALENDAR text),
    // holding what this program does not show; empty when it has none.
    QByteArray KeptTodo(TaskId id) const;
    // The task takes this UID and kept VTODO (an import, a merge).
    void SetIdentity(TaskId id, const QByteArray &uid, const QByteArray &keptTodo);
    // The task with this UID, or NoTask.
    TaskId TaskByUid(const QByteArray &uid) const;

    // --- Sync with a server ----------------------------------------------------
    // A task's item on the server: its address and ETag, and its shown
    // fields as both sides last agreed on them (the base of a merge). Kept
    // with the task's identity, across deletes and undo, and written with
    // every write of the side file.
    struct SyncState {
        QByteArray href;
        QByteArray etag;
        std::optional<UidFile::SyncedFields> synced;
    };
    // Also of a task removed since (what its PUT's answer updates).
    SyncState TaskSyncState(TaskId id) const;
    // A task no longer in the list passes the ETag to its tombstone, so
    // that the delete it waits for names the item as it now is. With a
    // kept VTODO, the task keeps that (what was sent). Written with the next
    // write of the side file (WriteSyncState): a run records many at once.
    void SetTaskSyncState(TaskId id, const SyncState &state, const std::optional<QByteArray> &keptTodo = {});
    // The synced list's address, sync token, last success and tombstones
    // (a delete here of a task the server has: the Delete command, Clear
    // done, the command line; an undo of it takes its tombstone back).
    // Tombstones older than TombstoneDays are dropped when written.
    static constexpr int TombstoneDays = 90;
    const UidFile::ListState &SyncList() const;
    // Starts afresh on this list: each task's state and the tombstones go.
    void StartSyncList(const QByteArray &url);
    void SetSyncToken(const QByteArray &token);
    void SetLastSyncSuccess(const QDateTime &at);
    void DropTombstone(const QByteArray &uid);
    // The server has heard of the delete: the tombstone stays, to keep an
    // older data file from bringing the task back, with nothing to send.
    void SettleTombstone(const QByteArray &uid);
    // The delete a tombstone waits for goes out under this ETag.
    void SetTombstoneEtag(const QByteArray &uid, const QByteArray &etag);
    // Writes the side file now, and the data file first when its rows
    // changed; false when it failed (the retry goes on as for any save).
    bool WriteSyncState();
    // The server's side applied to the list: tasks added (an empty uid
    // gives a new one), changed (a uid given replaces the task's) and
    // removed by TaskId. No undo step (the
    // person did none of it; an undo may still put back their own earlier
    // edit of a task); ids stay, so a dialog open on a changed task acts on
    // it and one on a removed task finds it gone. Then the rows are put in
    // order, the alarms rebuilt and both files saved. Gives the added ids.
    struct ServerTask {
        TaskRow row;
        QByteArray uid;
        QByteArray keptTodo;
        SyncState sync;
    };
    struct ServerChanges {
        QList<ServerTask> added;
        QList<QPair<TaskId, ServerTask>> changed;
        QList<TaskId> removed;
    };
    QList<TaskId> ApplyServerChanges(const ServerChanges &changes);

    // --- iCalendar files -----------------------------------------------------
    // The list as one VCALENDAR with a VTODO per task, in list order; each
    // task keeps the VTODO written for it.
    QByteArray CalendarText();
    // Writes CalendarText to `path` durably, as the data file is written.
    // Raises EFCreateError or EWriteError naming the file.
    void ExportTasks(const QString &path);
    struct ImportCounts {
        int added = 0;
        int updated = 0;
        int skipped = 0;     // repeating tasks, texts too long, other components
        bool tooMany = false; // refused whole: the list would pass its row limit
    };
    // A VTODO whose UID no task has is added, one whose UID is a task's
    // updates the fields that differ; nothing changes when the list would
    // pass its limit. Raises EFOpenError when the file cannot be read and
    // ECalendarError when it is not iCalendar, both naming the file.
    ImportCounts ImportTasks(const QString &path);
    ImportCounts ImportCalendar(QByteArrayView bytes, const QString &file);

    // --- Alarms -------------------------------------------------------------
    // The alarm came due and was answered: confirm clears it; snooze moves
    // it to `moment` and rebuilds the schedule. False when the task is no
    // longer in the list.
    bool ConfirmAlarm(TaskId id);
    bool SnoozeAlarm(TaskId id, const QDateTime &moment);

    // --- Settings and texts -------------------------------------------------
    // The record in force. Of its fields only the language and the alarm
    // sound change while the program runs; the others keep the values read
    // at start-up until the next start, whatever the settings dialog writes.
    const SettingsRecord &Settings() const { return m_settings; }
    void SetAlarmSound(bool on);
    void SetAlarmSoundFile(const QString &file);
    // The list's "hide done tasks": changed from the menus while the program
    // runs, kept by every later write of the settings (the dialog does not
    // show it).
    void SetHideDone(bool on);
    // Takes the language and applies its texts.
    void ChooseLanguage(const QString &language);
    // Reads the language file of the language in force afresh and spreads
    // its texts (textsChanged), so that an edited file shows at once and a
    // key the file lacks goes back to its built-in text.
    void ApplyLanguage();
    TextLookup Texts() const;
    const MessageTexts &Messages() const { return m_messages; }
    // The language files of the given folders, names less ".lng", in the
    // order the folder listings give them; then the built-in language unless
    // a file already names it.
    static QStringList LanguageNames(const QStringList &folders);
    // The language a settings record names as that list shows it: the
    // listed name that matches without regard to case; no language chosen
    // yet is the built-in one; a name not listed is none.
    static std::optional<QString> LanguageShown(const QStringList &names, const QString &language);

    // The settings dialog opens: what it puts back on cancel and what the
    // exit writes meanwhile are the settings as they are now.
    void BeginSettingsEdit();
    // Cancelled: the language and the alarm sound go back to what they were
    // when the edit began.
    void CancelSettingsEdit();
    void EndSettingsEdit();
    // The dialog's OK: each setting's effect, in this order: stay on top and
    // the tray icon on the main window, the start at login, snapping on the
    // main window, then the settings section is written. What the exit
    // writes from then on is `chosen`, even when a step fails.
    void ApplySettings(const SettingsRecord &chosen, MainWindowSettings &window);
    // What the exit writes: the settings last confirmed (at start-up, or by
    // OK) with the alarm sound in force; while an edit is open, as it began.
    SettingsRecord SettingsInForce() const;

    // --- Saving and the exit ------------------------------------------------
    // Saves unless nothing changed; a failure is reported (saveFailed) once
    // per kind and tried again a second later until it succeeds.
    void SaveIfChanged();
    // Saves unconditionally and raises every failure.
    void SaveTasks();
    // Every save of the data file writes the side file after it, and so does
    // SaveIfChanged when only identities changed. Its failure never fails
    // the data file's save: it is reported (saveFailed) apart, once per kind
    // until it succeeds, and tried again with the next save or a second later.
    // The window's place: what the exit writes to the settings file's
    // window section.
    struct WindowPlace {
        int left = 0;
        int top = 0;
        int height = 0;   // outer height, caption and frame counted
        int width = 0;    // outer width, frame counted
    };
    // Writes the window section and the settings in force. Raises.
    void WriteWindowAndSettings(const WindowPlace &place);
    // The session ends: both files are written as at a confirmed exit;
    // failures go to the error log only, and each file is tried whatever
    // became of the other. No place: the settings file is not written.
    void WriteAtSessionEnd(const std::optional<WindowPlace> &place);

    QString ErrorLogPath() const;

signals:
    // A task was added: at its place when the other rows were in order,
    // else before the rows are put in order.
    void taskAdded(TaskId id);
    // A step was recorded or undone: CanUndo may have changed.
    void historyChanged();
    // The rows were put in order (whether or not any moved).
    void rowsSorted();
    // An alarm came due; the schedule has dropped it already.
    void alarmDue(TaskId id);
    // The texts of the language in force, for every window.
    void textsChanged(const TextLookup &text);
    // A save failed: the kind and message of the error.
    void saveFailed(const QString &kind, const QString &message);
    // A save kept the data file's former bytes aside: what to tell the person.
    void copyKept(const QString &text);
    // Some dates of the list do not read: what to tell the person, once a run.
    void datesUnreadable(const QString &text);

private:
    TaskSaver &saver();
    void fill(TaskRow &row, const TaskInput &input) const;
    void placeRow(int i, bool othersInOrder);
    void onAlarm(const AlarmItem &alarm);
    void tellKeptCopy(const TaskFile::KeptCopy &kept);
    void reportUnreadableDates(const QList<int> &unreadableAlarms);
    void retryFailedSave();
    void scheduleSave();
    // What binding needs of the rows as loaded: their ids and keys (the
    // keys only when the data file's records were the rows, one for one).
    struct LoadedRows {
        QList<TaskId> ids;
        QList<UidFile::RowKey> keys;
    };
    LoadedRows loadedRows(const QByteArray &dataBytes) const;
    void bindIdentities(const LoadedRows &rows);
    void writeUids(const QByteArray &written);
    void bindLooseEntries(const QList<QByteArrayView> &records);
    void tellUidFileKept(const QString &copy);
    void logLine(const QString &kind, const QString &message) const;
    void record(UndoHistory::Kind kind, QList<PlacedTask> before);

    QString m_folder;
    TaskModel *m_tasks = nullptr;
    struct Identity {
        QByteArray uid;
        QByteArray keptTodo;
        QByteArray otherFields;   // a later version's, kept for it
        SyncState sync;
    };
    UidFile::ListState m_syncList;
    void addTombstones(const QList<TaskId> &removed);
    void dropTombstones(const QList<TaskId> &back);
    // Kept for the run also after a task is removed, so that a task brought
    // back keeps its UID.
    QHash<TaskId, Identity> m_identities;
    // The identity of a task known to be in the list, with a UID given.
    Identity &identityInList(TaskId id);
    // Made when first asked for; up to date from then on.
    mutable QHash<QByteArray, TaskId> m_byUid;
    mutable bool m_byUidBuilt = false;
    // The side file's records of kinds a later version writes, kept for it.
    QByteArray m_otherUidRecords;
    // The side file's entries no row took at start, until it is written.
    QList<UidFile::Entry> m_looseEntries;
    // A load's rows waiting for BindIdentities.
    std::optional<LoadedRows> m_unbound;
    // Identities changed since the side file was last written whole.
    bool m_uidsPending = false;
    // The side file read at start could not be read whole: kept aside
    // before it is first replaced.
    bool m_keepUidFile = false;
    QString m_lastUidFailure;
    bool m_sessionEnding = false;
    UndoHistory m_history;
    AlarmSchedule *m_alarms = nullptr;
    std::unique_ptr<TaskSaver> m_saver;
    QTimer *m_retry = nullptr;
    bool m_savePending = false;
    bool m_scheduling = true;
    bool m_saveFailed = false;

    SettingsRecord m_settings;
    SettingsRecord m_confirmed;
    std::optional<SettingsRecord> m_editBegan;
    // Shared with every lookup handed out, which stays valid after a switch.
    std::shared_ptr<const LanguageTexts> m_language;
    MessageTexts m_messages;

    QSet<QString> m_loggedUnreadable;
    std::optional<quint64> m_reportedRevision;
    bool m_toldUnreadable = false;
};
