#include "core/Organizer.h"
#include "BuildSettings.h"
#include "alarms/AlarmSchedule.h"
#include "i18n/QtTranslations.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/DurableFile.h"
#include "platform/Errors.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/Autostart.h"
#include "support/ErrorLog.h"
#include "support/ProgramFolder.h"
#include "tasks/RowSpeech.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskOrder.h"
#include "tasks/UidFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// How long a failed save waits before it is tried again.
constexpr int SaveRetryMs = 1000;

// A new random (version 4) UUID. The system's generator is asked for many
// at once: a call for each made the first start on a long list slow.
QByteArray newUid()
{
    static quint32 pool[4 * 256];
    static std::size_t used = std::size(pool);
    if (used == std::size(pool)) {
        QRandomGenerator::system()->fillRange(pool);
        used = 0;
    }
    uchar b[16];
    std::memcpy(b, pool + used, sizeof b);
    used += 4;
    b[6] = uchar((b[6] & 0x0F) | 0x40);
    b[8] = uchar((b[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(QByteArrayView(b, sizeof b)).toByteArray(QUuid::WithoutBraces);
}
}

Organizer::Organizer(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_tasks(new TaskModel(this)), m_alarms(new AlarmSchedule(this)),
      m_retry(new QTimer(this)), m_language(std::make_shared<LanguageTexts>())
{
    m_alarms->OnAlarm = [this](AlarmSchedule *, const AlarmItem &alarm, const QDateTime &) { onAlarm(alarm); };
    m_retry->setSingleShot(true);
    m_retry->setInterval(SaveRetryMs);
    connect(m_retry, &QTimer::timeout, this, &Organizer::retryFailedSave);

    // Every change is written as it is made, whether a window shows the list
    // or not: a change that waited for the list to be drawn would be lost
    // with a crash or a killed session. Queued, so that one operation's
    // several row changes (append, sort, ...) give one write.
    connect(m_tasks, &TaskModel::revised, this, &Organizer::scheduleSave);
    // A tick or an in-place edit in the list reaches the rows without an
    // operation of ours: the model says what the row was.
    connect(m_tasks, &TaskModel::rowEdited, this, [this](TaskId id, const TaskRow &before) {
        const int i = m_tasks->indexOf(id);
        const bool tick = i >= 0 && m_tasks->row(i).Checked != before.Checked;
        record(tick ? UndoHistory::Kind::Tick : UndoHistory::Kind::Edit, {{id, i, before}});
    });
}

void Organizer::scheduleSave()
{
    if (m_savePending)
        return;
    m_savePending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_savePending = false;
        SaveIfChanged();
    }, Qt::QueuedConnection);
}

Organizer::~Organizer() = default;

QString Organizer::DataFilePath() const { return m_folder + TaskFile::FileName; }
QString Organizer::UidFilePath() const { return m_folder + UidFile::FileName; }
QString Organizer::SettingsFilePath() const { return m_folder + SettingsFile::FileName; }
QString Organizer::ErrorLogPath() const { return m_folder + ErrorLog::FileName; }

void Organizer::logLine(const QString &kind, const QString &message) const
{
    ErrorLog::Append(ErrorLogPath(), ErrorLog::FormatLine(Clock::now(), kind, message));
}

// --- Start-up ---------------------------------------------------------------

void Organizer::ReadSettings(const IniFile &ini) { UseSettings(SettingsFile::ReadSettingsSection(ini)); }

void Organizer::UseSettings(const SettingsRecord &settings)
{
    m_settings = settings;
    m_confirmed = settings;
    // The exit writes the language as the settings dialog lists it.
    m_confirmed.Language = LanguageShown(LanguageNames(SharedFolders()), settings.Language).value_or(QString());
}

TaskFile::LoadResult Organizer::LoadTasks(Binding binding)
{
    m_unbound.reset();
    {
        // Saves write the side file under the data file's lock; a binding
        // left for later may come inside a save, which holds it.
        FileLock lock(DataFilePath(), FileLock::OpenExisting);
        if (lock.locked())
            DurableFile::RemoveLeftovers(UidFilePath());
    }
    TaskFile::LoadResult result;
    try {
        result = saver().Load();
    } catch (const Exception &) {
        // The data file is held or unreadable: its tasks come in with the
        // first save that can read it, and take their UIDs then.
        bindIdentities(loadedRows(QByteArray()));
        throw;
    }
    if (result == TaskFile::LoadResult::Loaded)
        saver().Adopt();
    const bool rowsRead = result == TaskFile::LoadResult::Loaded || result == TaskFile::LoadResult::Damaged;
    m_unbound = loadedRows(rowsRead ? saver().knownBytes() : QByteArray());
    if (binding == Binding::Now)
        BindIdentities();
    return result;
}

void Organizer::BindIdentities()
{
    if (!m_unbound)
        return;
    const LoadedRows rows = std::move(*m_unbound);
    m_unbound.reset();
    bindIdentities(rows);
}

Organizer::LoadedRows Organizer::loadedRows(const QByteArray &dataBytes) const
{
    LoadedRows rows;
    rows.ids.reserve(m_tasks->count());
    for (int i = 0; i < m_tasks->count(); ++i)
        rows.ids.append(m_tasks->id(i));
    const QList<QByteArrayView> records = TaskFile::RowRecords(dataBytes);
    if (records.size() == m_tasks->count()) {
        rows.keys.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            rows.keys.append({UidFile::Hash64(records[i]), UidFile::Hash64(m_tasks->row(int(i)).Caption)});
    }
    return rows;
}

void Organizer::bindIdentities(const LoadedRows &rows)
{
    const int count = int(rows.ids.size());
    m_identities.clear();
    m_identities.reserve(count);
    m_byUid.clear();
    m_byUidBuilt = false;
    m_otherUidRecords.clear();
    m_keepUidFile = false;
    const QString path = UidFilePath();
    QByteArray bytes;
    UidFile::Parsed side;
    switch (DurableFile::ReadRegular(path, &bytes)) {
    case DurableFile::ReadResult::Read:
        side = UidFile::Parse(bytes);
        break;
    case DurableFile::ReadResult::Missing:
    case DurableFile::ReadResult::NotRegular:   // its write fails and is reported
        break;
    case DurableFile::ReadResult::Failed:
    case DurableFile::ReadResult::TooLarge:
        side.result = UidFile::ReadResult::Damaged;
        break;
    }
    m_keepUidFile = side.result == UidFile::ReadResult::Damaged || side.result == UidFile::ReadResult::Foreign;
    m_otherUidRecords = side.contents.otherRecords;
    m_syncList = side.contents.list.value_or(UidFile::ListState{});

    const QList<UidFile::Entry> &entries = side.contents.entries;
    QList<int> bound(count, -1);
    if (rows.keys.size() == count && count > 0 && !entries.isEmpty())
        bound = UidFile::Bind(rows.keys, entries);
    qsizetype used = 0;
    QList<int> unbound;
    QSet<quint64> seen;
    seen.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int e = bound[i];
        const TaskId id = rows.ids[i];
        if (e >= 0) {
            // A UID is one task's: a second entry with it gives way (a
            // different UID of the same hash does too; one in 2^64).
            const UidFile::Entry &entry = entries[e];
            const quint64 hash = UidFile::Hash64(entry.uid);
            if (!seen.contains(hash)) {
                seen.insert(hash);
                m_identities.insert(id, {entry.uid, entry.keptTodo, entry.otherFields, {entry.href, entry.etag, entry.synced}});
                ++used;
                continue;
            }
        }
        // Every task has its UID from the start; the side file is written
        // again when any was new or any entry went unused, so that it names
        // the list.
        m_identities.insert(id, {newUid(), {}, {}});
        unbound.append(i);
    }
    // A row of a task deleted here since (an older data file put back) takes
    // the deleted task's UID, by its text: the next sync sees it is deleted
    // rather than sending it as a new task.
    for (const UidFile::Tombstone &t : std::as_const(m_syncList.tombstones)) {
        if (seen.contains(UidFile::Hash64(t.uid)))
            continue;
        for (qsizetype k = 0; k < unbound.size(); ++k) {
            const int i = unbound[k];
            if (UidFile::Hash64(m_tasks->row(i).Caption) != t.textHash)
                continue;
            m_identities[m_tasks->id(i)].uid = t.uid;
            seen.insert(UidFile::Hash64(t.uid));
            unbound.removeAt(k);
            break;
        }
    }
    // Entries no row took wait for rows the first save adds from a data file
    // it could not read at start or found changed from outside.
    m_looseEntries.clear();
    QSet<int> taken(bound.cbegin(), bound.cend());
    for (qsizetype e = 0; e < entries.size(); ++e) {
        if (taken.contains(int(e)) || seen.contains(UidFile::Hash64(entries[e].uid)))
            continue;
        m_looseEntries.append(entries[e]);
        // A synced task the data file lacks, with no tombstone, was not
        // deleted here (an older data file put back): the next sync lists
        // the whole server list, and brings it back.
        if (!entries[e].href.isEmpty())
            m_syncList.syncToken.clear();
    }
    m_uidsPending = used != count || used != entries.size() || side.result != UidFile::ReadResult::Read;
    if (m_uidsPending && count > 0)
        scheduleSave();
}

TaskSaver &Organizer::saver()
{
    if (!m_saver) {
        m_saver = std::make_unique<TaskSaver>(*m_tasks, DataFilePath());
        m_saver->setOnKept([this](const TaskFile::KeptCopy &kept) { tellKeptCopy(kept); });
        m_saver->setOnSaved([this](const QByteArray &written) { writeUids(written); });
    }
    return *m_saver;
}

// --- Tasks ------------------------------------------------------------------

Organizer::Refusal Organizer::Fits(const TaskInput &input, bool isNew) const
{
    if (isNew && m_tasks->count() >= TaskFile::MaxRows)
        return Refusal::TooManyTasks;
    if (TextCodec::encode(input.text).size() > TaskFile::MaxTextBytes)
        return Refusal::TooLong;
    return Refusal::None;
}

void Organizer::fill(TaskRow &row, const TaskInput &input) const
{
    row.Caption = TextCodec::encode(input.text);
    RowTexts::SetDueText(row, input.due ? DateTexts::DateToStr(*input.due) : QString());
    if (input.alarmDate) {
        // A time the clocks skip that day is stored as the moment they pass
        // it, as the schedule and snooze read it.
        const QDateTime moment = DateTexts::LocalMoment(*input.alarmDate, input.alarmTime);
        RowTexts::SetAlarm(row, moment.date(), moment.time());
        row.ImageIndex = TaskRow::BellYellow;
    } else {
        RowTexts::ClearAlarm(row);
    }
}

TaskId Organizer::AddTask(const TaskInput &input)
{
    TaskRow row;
    fill(row, input);
    const bool inOrder = m_tasks->inOrder(m_settings.NoTerminSortEnd);
    const bool scanned = m_reportedRevision == m_tasks->revision();
    // Straight into its place when the rest is in order: a row appended and
    // then moved had the list lay out, and the filter map, every row twice.
    const std::optional<int> place =
            inOrder ? TaskOrder::PlaceOf(*m_tasks, row, m_settings.NoTerminSortEnd) : std::nullopt;
    const int at = place ? m_tasks->insertRow(*place, row) : m_tasks->appendRow(row);
    const TaskId id = m_tasks->id(at);
    if (place)
        m_tasks->setInOrder(m_settings.NoTerminSortEnd);
    emit taskAdded(id);
    if (place)
        emit rowsSorted();
    else
        placeRow(at, inOrder);
    // The dates a row is given here read; with the rest as last looked at,
    // there is nothing new to tell of them.
    if (scanned && RowTexts::UnreadableDates(row).isEmpty())
        m_reportedRevision = m_tasks->revision();
    RebuildAlarms();
    return id;
}

bool Organizer::EditTask(TaskId id, const TaskInput &input)
{
    const int i = m_tasks->indexOf(id);
    if (i < 0)
        return false;
    const TaskRow before = m_tasks->row(i);
    TaskRow row = before;
    fill(row, input);
    const bool inOrder = m_tasks->inOrder(m_settings.NoTerminSortEnd);
    if (row != before)
        record(UndoHistory::Kind::Edit, {{id, i, before}});
    m_tasks->setRow(i, row);
    placeRow(i, inOrder);
    RebuildAlarms();
    return true;
}

bool Organizer::DeleteTask(TaskId id)
{
    const int i = m_tasks->indexOf(id);
    if (i < 0)
        return false;
    record(UndoHistory::Kind::Delete, {{id, i, m_tasks->row(i)}});
    addTombstones({id});
    const bool scanned = m_reportedRevision == m_tasks->revision();
    m_tasks->removeTask(i);
    // A row gone leaves no date that does not read behind.
    if (scanned)
        m_reportedRevision = m_tasks->revision();
    RebuildAlarms();
    return true;
}

bool Organizer::SetDone(TaskId id, bool done)
{
    const int i = m_tasks->indexOf(id);
    if (i < 0)
        return false;
    m_tasks->setData(m_tasks->index(i, TaskModel::ColTask), int(done ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
    return true;
}

void Organizer::record(UndoHistory::Kind kind, QList<PlacedTask> before)
{
    m_history.push({kind, std::move(before)});
    emit historyChanged();
}

int Organizer::DoneCount() const
{
    int done = 0;
    for (const TaskRow &row : m_tasks->rows())
        done += row.Checked;
    return done;
}

int Organizer::ClearDone()
{
    QList<PlacedTask> before;
    QList<int> rows;
    for (int i = 0; i < m_tasks->count(); ++i) {
        if (!m_tasks->row(i).Checked)
            continue;
        before.append({m_tasks->id(i), i, m_tasks->row(i)});
        rows.append(i);
    }
    if (rows.isEmpty())
        return 0;
    QList<TaskId> removed;
    removed.reserve(before.size());
    for (const PlacedTask &task : std::as_const(before))
        removed.append(task.id);
    record(UndoHistory::Kind::ClearDone, std::move(before));
    addTombstones(removed);
    m_tasks->removeTasks(rows);
    RebuildAlarms();
    return int(rows.size());
}

QList<TaskId> Organizer::Undo()
{
    std::optional<UndoHistory::Step> step = m_history.take();
    if (!step)
        return {};
    QList<TaskId> back;
    if (step->kind == UndoHistory::Kind::Delete || step->kind == UndoHistory::Kind::ClearDone) {
        m_tasks->restoreTasks(step->before);
        for (const PlacedTask &task : std::as_const(step->before))
            if (m_tasks->indexOf(task.id) >= 0)
                back.append(task.id);
        dropTombstones(back);
    } else {
        // A task that has left the list since (only a way that keeps no
        // history removes one) stays gone: an edit is no way to bring it back.
        for (const PlacedTask &task : std::as_const(step->before)) {
            if (const int i = m_tasks->indexOf(task.id); i >= 0) {
                m_tasks->setRow(i, task.content);
                back.append(task.id);
            }
        }
    }
    if (!back.isEmpty()) {
        SortRows();
        RebuildAlarms();
    }
    emit historyChanged();
    return back;
}

void Organizer::SortRows()
{
    // The order rule is the one read at start-up: the settings dialog
    // writes a new one for the next start only.
    TaskOrder::SortRows(*m_tasks, m_settings.NoTerminSortEnd);
    emit rowsSorted();
}

void Organizer::placeRow(int i, bool othersInOrder)
{
    // With the rest in order, one row moves into place; a full sort of a
    // long list costs a person-noticeable time at every add.
    if (!othersInOrder) {
        SortRows();
        return;
    }
    TaskOrder::PlaceRow(*m_tasks, i, m_settings.NoTerminSortEnd);
    emit rowsSorted();
}

void Organizer::RebuildAlarms()
{
    if (!m_scheduling)
        return;
    m_alarms->setActive(false);
    m_alarms->Clear();
    const DateTexts::ZoneReadOnce zone;
    QList<int> unreadableAlarms;
    for (int i = 0; i < m_tasks->count(); ++i) {
        const TaskRow &row = m_tasks->row(i);
        if (row.Checked || !RowTexts::HasAlarm(row))
            continue;
        // An alarm that does not read is left out, never the whole schedule:
        // every other alarm still rings.
        const std::optional<QDateTime> moment = RowTexts::ReadAlarmInstant(row);
        if (!moment) {
            unreadableAlarms.append(i);
            continue;
        }
        AlarmItem &item = m_alarms->Add();
        item.Name = QString::number(m_tasks->id(i));
        item.Time = *moment;
    }
    m_alarms->setActive(true);
    reportUnreadableDates(unreadableAlarms);
}

void Organizer::reportUnreadableDates(const QList<int> &unreadableAlarms)
{
    // The schedule is rebuilt after every edit: the rows are looked at again
    // only when they changed, and each distinct due-date text is read once
    // (many tasks share a date).
    if (m_reportedRevision == m_tasks->revision())
        return;
    m_reportedRevision = m_tasks->revision();
    QHash<QByteArray, bool> dueReads;
    static const QByteArray none;
    const QByteArray *lastTermin = &none;
    bool lastDueUnreadable = false;
    qsizetype nextAlarm = 0;
    int dates = 0;
    for (int i = 0; i < m_tasks->count(); ++i) {
        const TaskRow &row = m_tasks->row(i);
        const bool alarmUnreadable = nextAlarm < unreadableAlarms.size() && unreadableAlarms.at(nextAlarm) == i;
        nextAlarm += alarmUnreadable;
        // A done task shows no due date's colour and rings no alarm, so what
        // its dates hold changes nothing the person sees.
        if (row.Checked)
            continue;
        // Sorted rows mostly repeat the due date of the row before.
        const QByteArray &termin = row.SubItems.isEmpty() ? none : row.SubItems.at(TaskRow::Termin);
        if (termin != *lastTermin && !termin.isEmpty()) {
            auto known = dueReads.constFind(termin);
            if (known == dueReads.cend())
                known = dueReads.insert(termin, RowTexts::DueDate(row).has_value());
            lastDueUnreadable = !*known;
        } else if (termin.isEmpty()) {
            lastDueUnreadable = false;
        }
        lastTermin = &termin;
        if (!lastDueUnreadable && !alarmUnreadable)
            continue;
        const QStringList unreadable = RowTexts::UnreadableDates(row);
        if (unreadable.isEmpty())
            continue;
        dates += int(unreadable.size());
        const QString message = QStringLiteral("Dates that do not read in the task \"%1\": %2")
                                    .arg(RowTexts::Text(row).simplified(), unreadable.join(QStringLiteral("; ")));
        if (!m_loggedUnreadable.contains(message)) {
            m_loggedUnreadable.insert(message);
            logLine(QStringLiteral("EConvertError"), message);
        }
    }
    if (dates == 0 || m_toldUnreadable)
        return;
    m_toldUnreadable = true;
    // Told once the window is up and the language texts are on it.
    QTimer::singleShot(0, this, [this, dates] {
        const QString text = m_messages.UnreadableDatesText.isEmpty() ? Texts::Builtin(TextId::UnreadableDates)
                                                                      : m_messages.UnreadableDatesText;
        emit datesUnreadable(text.arg(dates));
    });
}

// --- Alarms -----------------------------------------------------------------

void Organizer::onAlarm(const AlarmItem &alarm)
{
    const TaskId id = alarm.Name.toULongLong();
    // The schedule is rebuilt with every change to the list, so it always
    // names a task that is there; a stale name is guarded against all the
    // same. A rebuild while an alarm is shown puts that alarm back, and its
    // confirm (which rebuilds nothing) clears only the row: the item left
    // behind must not ring for a task that has no alarm any more.
    const int i = m_tasks->indexOf(id);
    if (i < 0 || !RowTexts::HasAlarm(m_tasks->row(i)))
        return;
    emit alarmDue(id);
}

bool Organizer::ConfirmAlarm(TaskId id)
{
    m_history.alarmAnswered(id, Clock::now(), [](TaskRow &row) { RowTexts::ClearAlarm(row); });
    const int i = m_tasks->indexOf(id);
    if (i < 0)
        return false;
    TaskRow row = m_tasks->row(i);
    RowTexts::ClearAlarm(row);
    m_tasks->setRow(i, row);
    // No rebuild: the schedule dropped the one-shot alarm as it fired.
    return true;
}

bool Organizer::SnoozeAlarm(TaskId id, const QDateTime &moment)
{
    m_history.alarmAnswered(id, Clock::now(),
                            [&moment](TaskRow &row) { RowTexts::SetAlarm(row, moment.date(), moment.time()); });
    const int i = m_tasks->indexOf(id);
    if (i < 0)
        return false;
    TaskRow row = m_tasks->row(i);
    RowTexts::SetAlarm(row, moment.date(), moment.time());
    m_tasks->setRow(i, row);
    // Another row's alarm texts that no longer convert must not spoil the
    // snooze: the person is not troubled with them here.
    try {
        RebuildAlarms();
    } catch (...) {
    }
    return true;
}

// --- Settings and texts -----------------------------------------------------

void Organizer::SetAlarmSound(bool on) { m_settings.AlarmSound = on; }
void Organizer::SetAlarmSoundFile(const QString &file) { m_settings.AlarmSoundFile = file; }

void Organizer::SetHideDone(bool on)
{
    m_settings.HideDone = on;
    m_confirmed.HideDone = on;
    if (m_editBegan)
        m_editBegan->HideDone = on;
}

void Organizer::ChooseLanguage(const QString &language)
{
    m_settings.Language = language;
    ApplyLanguage();
}

void Organizer::ApplyLanguage()
{
    QtTranslations::Use(m_settings.Language);
    m_language = std::make_shared<LanguageTexts>(Language::FilePath(m_settings.Language));
    const TextLookup text = Texts();
    emit textsChanged(text);
    m_messages.ApplyTexts(text);
}

TextLookup Organizer::Texts() const
{
    return [language = m_language](TextId id) { return language->text(id); };
}

std::optional<QString> Organizer::LanguageShown(const QStringList &names, const QString &language)
{
    for (const QString &name : names)
        if (name.compare(language, Qt::CaseInsensitive) == 0)
            return name;
    // No language chosen yet shows the built-in texts, so it shows as theirs.
    if (language.isEmpty())
        for (const QString &name : names)
            if (name.compare(Language::BuiltinName, Qt::CaseInsensitive) == 0)
                return name;
    return std::nullopt;
}

QStringList Organizer::LanguageNames(const QStringList &folders)
{
    // File names are case-sensitive here and a language is opened as its
    // name + ".lng", so only that spelling of the extension is listed.
    // Matched by hand: a name filter would compile a regular expression.
    QStringList names;
    for (const QString &folder : folders) {
        const QDir dir(folder, QString(), QDir::Unsorted, QDir::Files | QDir::Hidden);
        for (const QString &file : dir.entryList()) {
            if (!file.endsWith(Language::FileSuffix))
                continue;
            const QString name = file.chopped(Language::FileSuffix.size());
            if (!names.contains(name))
                names << name;
        }
    }
    // The built-in texts are a language too, with or without their file: the
    // way back to them must never be editing the settings file.
    if (!names.contains(Language::BuiltinName, Qt::CaseInsensitive))
        names << Language::BuiltinName;
    return names;
}

void Organizer::BeginSettingsEdit() { m_editBegan = m_settings; }

void Organizer::CancelSettingsEdit()
{
    if (!m_editBegan)
        return;
    const SettingsRecord began = *std::exchange(m_editBegan, std::nullopt);
    const QString shownLanguage = m_settings.Language;
    m_settings.Language = began.Language;
    m_settings.AlarmSound = began.AlarmSound;
    m_settings.AlarmSoundFile = began.AlarmSoundFile;
    if (m_settings.Language != shownLanguage)
        ApplyLanguage();
}

void Organizer::EndSettingsEdit() { m_editBegan.reset(); }

void Organizer::ApplySettings(const SettingsRecord &chosen, MainWindowSettings &window)
{
    m_confirmed = chosen;
    m_confirmed.HideDone = m_settings.HideDone;
    window.ApplyStayOnTop(chosen.StayOnTop);
    window.ApplyTrayIcon(chosen.TrayIcon);
    const QString entry = Autostart::EntryPath(Autostart::Environment::fromProcess());
    if (chosen.AutoRun)
        Autostart::Register(entry, QCoreApplication::applicationFilePath(), BuildSettings::AppId);
    else
        Autostart::Unregister(entry);
    window.ApplyScreenMagnet(chosen.ScreenMagnet);
    IniFile ini(SettingsFilePath());
    SettingsFile::WriteSettingsSection(ini, m_confirmed);
    ini.UpdateFile();
}

SettingsRecord Organizer::SettingsInForce() const
{
    SettingsRecord v = m_confirmed;
    const SettingsRecord &sound = m_editBegan ? *m_editBegan : m_settings;
    v.AlarmSound = sound.AlarmSound;
    v.AlarmSoundFile = sound.AlarmSoundFile;
    v.HideDone = m_settings.HideDone;
    return v;
}

// --- Saving and the exit ----------------------------------------------------

void Organizer::SaveIfChanged()
{
    try {
        if (saver().SaveIfChanged()) {
            m_saveFailed = false;
        } else if (m_uidsPending && !m_saveFailed && m_lastUidFailure.isEmpty()) {
            // Only identities changed (a UID given, an import's VTODO): the
            // data file on the disk is the rows' already. A failed write of
            // the side file is tried again by the retry, not at every paint.
            FileLock lock(DataFilePath(), FileLock::OpenExisting);
            const QByteArray *written = saver().savedBytes();
            if (lock.locked() && written)
                writeUids(*written);
        }
    } catch (const EAbort &) {
        m_saveFailed = true;
        m_retry->start();
    } catch (const Exception &e) {
        m_saveFailed = true;
        m_retry->start();
        emit saveFailed(QString::fromLatin1(e.className()), e.message());
    } catch (const std::exception &e) {
        m_saveFailed = true;
        m_retry->start();
        emit saveFailed(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
    }
}

void Organizer::retryFailedSave()
{
    // A change whose save failed (the folder not writable, the disk full)
    // is written once the cause is gone, without waiting for another change,
    // a second apart. The failure was reported when it happened; the exit
    // reports it again.
    if (!m_saveFailed) {
        if (m_uidsPending) {
            FileLock lock(DataFilePath(), FileLock::OpenExisting);
            const QByteArray *written = saver().savedBytes();
            if (lock.locked() && written)
                writeUids(*written);
        }
        return;
    }
    try {
        saver().Save();
        m_saveFailed = false;
    } catch (const Exception &) {
        m_retry->start();
    }
}

void Organizer::writeUids(const QByteArray &written)
{
    BindIdentities();
    const QString path = UidFilePath();
    try {
        const QList<QByteArrayView> records = TaskFile::RowRecords(written);
        if (!m_looseEntries.isEmpty())
            bindLooseEntries(records);
        UidFile::Contents contents;
        contents.entries.reserve(m_tasks->count());
        for (int i = 0; i < m_tasks->count(); ++i) {
            const Identity &identity = identityInList(m_tasks->id(i));
            contents.entries.append({identity.uid, UidFile::Hash64(records.value(i)),
                                     UidFile::Hash64(m_tasks->row(i).Caption), identity.keptTodo, identity.otherFields,
                                     identity.sync.href, identity.sync.etag, identity.sync.synced});
        }
        const qint64 oldest = Clock::now().toMSecsSinceEpoch() - qint64(TombstoneDays) * 24 * 3600 * 1000;
        m_syncList.tombstones.removeIf([oldest](const UidFile::Tombstone &t) { return t.deletedAtMs < oldest; });
        if (m_syncList != UidFile::ListState{})
            contents.list = m_syncList;
        contents.otherRecords = m_otherUidRecords;
        const QByteArray bytes = UidFile::Serialize(contents);
        if (m_keepUidFile) {
            const QFileInfo there(path);
            if (there.exists() || there.isSymLink()) {
                const QString copy = DurableFile::KeepAsDamaged(path);
                if (copy.isEmpty())
                    throw EFCreateError(ErrorMessages::cannotCreate(
                            QFileInfo(DurableFile::FreeDamagedCopyName(path)).absoluteFilePath()));
                tellUidFileKept(QFileInfo(copy).absoluteFilePath());
            }
            m_keepUidFile = false;
        }
        TaskFile::ReplaceFile(path, bytes);
        m_looseEntries.clear();
        m_uidsPending = false;
        m_lastUidFailure.clear();
    } catch (const Exception &e) {
        // The data file is saved; only the identities wait for the retry.
        m_uidsPending = true;
        m_retry->start();
        const QString failure = QString::fromLatin1(e.className()) + QLatin1Char(':') + path;
        if (failure == m_lastUidFailure)
            return;
        m_lastUidFailure = failure;
        // Where nobody shows it (a command on the files, the end of the
        // session) the error log has it.
        if (m_sessionEnding || !isSignalConnected(QMetaMethod::fromSignal(&Organizer::saveFailed)))
            logLine(QString::fromLatin1(e.className()), e.message());
        else
            emit saveFailed(QString::fromLatin1(e.className()), e.message());
    }
}

void Organizer::bindLooseEntries(const QList<QByteArrayView> &records)
{
    // By their bytes alone: a task added here meanwhile must not take the
    // UID of one that merely stood in the same place.
    QHash<quint64, QList<qsizetype>> byRow;
    for (qsizetype e = m_looseEntries.size() - 1; e >= 0; --e)
        byRow[m_looseEntries[e].rowHash].append(e);
    for (int i = 0; i < m_tasks->count() && i < records.size(); ++i) {
        const TaskId id = m_tasks->id(i);
        if (!m_identities.value(id).uid.isEmpty())
            continue;
        auto it = byRow.find(UidFile::Hash64(records[i]));
        if (it == byRow.end() || it->isEmpty())
            continue;
        const UidFile::Entry &entry = m_looseEntries[it->takeLast()];
        m_identities.insert(id, {entry.uid, entry.keptTodo, entry.otherFields, {entry.href, entry.etag, entry.synced}});
        if (m_byUidBuilt)
            m_byUid.insert(entry.uid, id);
    }
    m_looseEntries.clear();
}

void Organizer::tellUidFileKept(const QString &copy)
{
    const QString file = QFileInfo(UidFilePath()).absoluteFilePath();
    logLine(QStringLiteral("UidFileKept"), QStringLiteral("%1 could not be read whole; kept as %2").arg(file, copy));
    QMetaObject::invokeMethod(
        this,
        [this, file, copy] {
            QString pattern = m_messages.UidFileKeptText;
            if (pattern.isEmpty())
                pattern = Texts::Builtin(TextId::UidFileKept);
            emit copyKept(RowSpeech::Fill(pattern, file, copy));
        },
        Qt::QueuedConnection);
}

void Organizer::SaveTasks() { saver().Save(); }

void Organizer::tellKeptCopy(const TaskFile::KeptCopy &kept)
{
    // A version from outside with tasks to add is merged; one that gave
    // none (no data file, or only a part of one) was kept as it was.
    const bool merged = kept.kind == TaskFile::KeptCopy::Outside && kept.addedRows > 0;
    // Logged at once: a save at exit ends the program before anyone is told.
    const QString line = merged ? QStringLiteral("%1 was not the version last read or written here; kept as %2, %3 of its tasks added")
                                      .arg(kept.file, kept.copy)
                                      .arg(kept.addedRows)
                                : QStringLiteral("%1 could not be read whole; kept as %2").arg(kept.file, kept.copy);
    logLine(QStringLiteral("DataFileKept"), line);
    // A save runs inside a paint or an operation: the rows are sorted and the
    // person told after it.
    QMetaObject::invokeMethod(
        this,
        [this, kept, merged] {
            if (merged) {
                SortRows();
                RebuildAlarms();
            }
            QString pattern = merged ? m_messages.DataFileMergedText : m_messages.DataFileKeptText;
            if (pattern.isEmpty())   // before the first show applies a language
                pattern = Texts::Builtin(merged ? TextId::DataFileMerged : TextId::DataFileKept);
            emit copyKept(RowSpeech::Fill(pattern, kept.file, kept.copy));
        },
        Qt::QueuedConnection);
}

void Organizer::WriteWindowAndSettings(const WindowPlace &place)
{
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, place.left);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, place.top);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, place.height);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyWidth, place.width);
    SettingsFile::WriteSettingsSection(ini, SettingsInForce());
    ini.UpdateFile();
}

void Organizer::WriteAtSessionEnd(const std::optional<WindowPlace> &place)
{
    const auto logOnly = [this](const auto &write) {
        try {
            write();
        } catch (const Exception &e) {
            logLine(QString::fromLatin1(e.className()), e.message());
        }
    };
    if (place)
        logOnly([&] { WriteWindowAndSettings(*place); });
    m_sessionEnding = true;
    logOnly([this] { SaveTasks(); });
    m_sessionEnding = false;
}

QByteArray Organizer::TaskUid(TaskId id)
{
    BindIdentities();
    if (m_tasks->indexOf(id) < 0)
        return {};
    return identityInList(id).uid;
}

Organizer::Identity &Organizer::identityInList(TaskId id)
{
    BindIdentities();
    Identity &identity = m_identities[id];
    if (identity.uid.isEmpty()) {
        identity.uid = newUid();
        if (m_byUidBuilt)
            m_byUid.insert(identity.uid, id);
        m_uidsPending = true;
    }
    return identity;
}

QByteArray Organizer::KeptTodo(TaskId id) const
{
    // The identities a load left unbound are bound at the first look.
    const_cast<Organizer *>(this)->BindIdentities();
    return m_identities.value(id).keptTodo;
}

void Organizer::SetIdentity(TaskId id, const QByteArray &uid, const QByteArray &keptTodo)
{
    BindIdentities();
    Identity &identity = m_identities[id];
    if (m_byUidBuilt && !identity.uid.isEmpty())
        m_byUid.remove(identity.uid);
    identity.uid = uid;
    identity.keptTodo = keptTodo;
    if (m_byUidBuilt && !uid.isEmpty())
        m_byUid.insert(uid, id);
    m_uidsPending = true;
    scheduleSave();
}

TaskId Organizer::TaskByUid(const QByteArray &uid) const
{
    const_cast<Organizer *>(this)->BindIdentities();
    // Made at the first ask: a start on a long list need not wait for it.
    if (!m_byUidBuilt) {
        m_byUid.clear();
        m_byUid.reserve(m_identities.size());
        for (auto it = m_identities.cbegin(); it != m_identities.cend(); ++it) {
            if (it->uid.isEmpty())
                continue;
            // A UID taken over from a removed task is the task's in the list.
            auto there = m_byUid.find(it->uid);
            if (there == m_byUid.end())
                m_byUid.insert(it->uid, it.key());
            else if (m_tasks->indexOf(*there) < 0)
                *there = it.key();
        }
        m_byUidBuilt = true;
    }
    const TaskId id = m_byUid.value(uid, NoTask);
    return m_tasks->indexOf(id) < 0 ? NoTask : id;
}

// --- Sync with a server -------------------------------------------------------

const UidFile::ListState &Organizer::SyncList() const
{
    const_cast<Organizer *>(this)->BindIdentities();
    return m_syncList;
}

Organizer::SyncState Organizer::TaskSyncState(TaskId id) const
{
    const_cast<Organizer *>(this)->BindIdentities();
    return m_identities.value(id).sync;
}

void Organizer::SetTaskSyncState(TaskId id, const SyncState &state, const std::optional<QByteArray> &keptTodo)
{
    if (m_tasks->indexOf(id) >= 0)
        identityInList(id);   // the state belongs with the task's UID
    auto it = m_identities.find(id);
    if (it == m_identities.end())
        return;
    it->sync = state;
    if (keptTodo)
        it->keptTodo = *keptTodo;
    if (m_tasks->indexOf(id) < 0) {
        for (UidFile::Tombstone &t : m_syncList.tombstones)
            if (t.uid == it->uid) {
                t.href = state.href;
                t.etag = state.etag;
            }
    }
    m_uidsPending = true;
}

void Organizer::addTombstones(const QList<TaskId> &removed)
{
    BindIdentities();
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    for (const TaskId id : removed) {
        const auto it = m_identities.constFind(id);
        if (it == m_identities.cend() || it->sync.href.isEmpty())
            continue;
        DropTombstone(it->uid);
        const TaskRow &row = m_tasks->row(m_tasks->indexOf(id));
        const quint64 textHash = UidFile::Hash64(row.Caption);
        const quint64 fieldsHash = UidFile::FieldsHash({row.Caption, row.Checked, row.SubItems.value(TaskRow::Termin),
                                                        row.SubItems.value(TaskRow::AlarmDate),
                                                        row.SubItems.value(TaskRow::AlarmTime)});
        m_syncList.tombstones.append({it->uid, it->sync.href, it->sync.etag, now, textHash, fieldsHash});
        m_uidsPending = true;
    }
}

void Organizer::dropTombstones(const QList<TaskId> &back)
{
    BindIdentities();
    for (const TaskId id : back)
        DropTombstone(m_identities.value(id).uid);
}

void Organizer::DropTombstone(const QByteArray &uid)
{
    if (m_syncList.tombstones.removeIf([&uid](const UidFile::Tombstone &t) { return t.uid == uid; }) > 0)
        m_uidsPending = true;
}

void Organizer::SetTombstoneEtag(const QByteArray &uid, const QByteArray &etag)
{
    BindIdentities();
    for (UidFile::Tombstone &t : m_syncList.tombstones)
        if (t.uid == uid && t.etag != etag) {
            t.etag = etag;
            m_uidsPending = true;
        }
}

void Organizer::SettleTombstone(const QByteArray &uid)
{
    for (UidFile::Tombstone &t : m_syncList.tombstones)
        if (t.uid == uid) {
            t.href.clear();
            t.etag.clear();
            m_uidsPending = true;
        }
}

void Organizer::StartSyncList(const QByteArray &url)
{
    BindIdentities();
    m_syncList = UidFile::ListState{};
    m_syncList.url = url;
    for (Identity &identity : m_identities)
        identity.sync = SyncState{};
    m_uidsPending = true;
}

void Organizer::SetSyncToken(const QByteArray &token)
{
    m_syncList.syncToken = token;
    m_uidsPending = true;
}

void Organizer::SetLastSyncSuccess(const QDateTime &at)
{
    m_syncList.lastSuccessMs = at.toMSecsSinceEpoch();
    m_uidsPending = true;
}

bool Organizer::WriteSyncState()
{
    m_uidsPending = true;
    SaveIfChanged();
    if (m_saveFailed)
        return false;
    if (!m_uidsPending)
        return true;
    if (!saver().savedBytes()) {
        // No data file written yet (an empty list): the side file names it.
        try {
            SaveTasks();
        } catch (const Exception &) {
            return false;
        }
        return !m_uidsPending;
    }
    FileLock lock(DataFilePath(), FileLock::OpenExisting);
    const QByteArray *written = saver().savedBytes();
    if (!lock.locked() || !written)
        return false;
    writeUids(*written);
    return !m_uidsPending;
}

QList<TaskId> Organizer::ApplyServerChanges(const ServerChanges &changes)
{
    for (const auto &[id, task] : changes.changed) {
        const int i = m_tasks->indexOf(id);
        if (i < 0)
            continue;
        m_tasks->setRow(i, task.row);
        Identity &identity = identityInList(id);
        if (!task.uid.isEmpty() && task.uid != identity.uid) {
            // A task never sent takes the UID of the server's item it is.
            if (m_byUidBuilt) {
                m_byUid.remove(identity.uid);
                m_byUid.insert(task.uid, id);
            }
            identity.uid = task.uid;
        }
        identity.keptTodo = task.keptTodo;
        identity.sync = task.sync;
    }
    QList<int> rows;
    for (const TaskId id : changes.removed)
        if (const int i = m_tasks->indexOf(id); i >= 0)
            rows.append(i);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    m_tasks->removeTasks(rows);
    QList<TaskId> added;
    for (const ServerTask &task : changes.added) {
        if (m_tasks->count() >= TaskFile::MaxRows)
            break;
        const TaskId id = m_tasks->id(m_tasks->appendRow(task.row));
        Identity &identity = m_identities[id];
        identity.uid = task.uid.isEmpty() ? newUid() : task.uid;
        identity.keptTodo = task.keptTodo;
        identity.sync = task.sync;
        if (m_byUidBuilt)
            m_byUid.insert(identity.uid, id);
        added.append(id);
    }
    m_uidsPending = true;
    SortRows();
    RebuildAlarms();
    scheduleSave();
    return added;
}
