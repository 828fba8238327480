// The list to and from iCalendar files: the Organizer's export and import.
#include "core/Organizer.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/Errors.h"
#include "tasks/CalendarFile.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TodoMapping.h"
#include <QFileInfo>
#include <QSet>

QByteArray Organizer::CalendarText()
{
    // One moment, taken once in UTC, stamps every VTODO of the export alike.
    const QDateTime now = Clock::now().toUTC();
    QByteArray zones;
    QSet<QByteArray> zoneIds;
    QByteArray todos;
    for (int i = 0; i < m_tasks->count(); ++i) {
        const TaskId id = m_tasks->id(i);
        const QByteArray uid = TaskUid(id);
        TodoMapping::WrittenTodo written = TodoMapping::Write(m_tasks->row(i), uid, KeptTodo(id), now);
        for (const auto &zone : std::as_const(written.zones)) {
            // One definition of each zone serves every task that names it.
            if (zoneIds.contains(zone.first))
                continue;
            zoneIds.insert(zone.first);
            zones += zone.second;
        }
        todos += written.todo;
        SetIdentity(id, uid, written.keptTodo);
    }
    return TodoMapping::CalendarHead() + zones + todos + TodoMapping::CalendarEnd;
}

void Organizer::ExportTasks(const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    // CalendarText runs, and records identities, before the write is tried, so a failed write
    // still leaves them recorded.
    DurableFile::ReplaceOrRaise(path, CalendarText(), full);
}

Organizer::ImportCounts Organizer::ImportTasks(const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QByteArray bytes;
    // Any result but Read ends in EFOpenError naming the absolute path, before anything in the
    // list changes.
    if (DurableFile::ReadRegular(path, &bytes) != DurableFile::ReadResult::Read)
        throw EFOpenError(ErrorMessages::cannotOpen(full));
    return ImportCalendar(bytes, full);
}

namespace {
// The imported row's shown fields over the task's; true when any differed.
bool takeShownFields(TaskRow &row, const TaskRow &imported)
{
    bool changed = false;
    if (row.Caption != imported.Caption) {
        row.Caption = imported.Caption;
        changed = true;
    }
    if (row.Checked != imported.Checked) {
        row.Checked = imported.Checked;
        changed = true;
    }
    // Dates compare as dates: the same day in another regional form is no
    // change.
    const QByteArray &termin = imported.SubItems.value(TaskRow::Termin);
    // A change is a different date as read, or a due text on one side only; two non-empty texts
    // that both fail to read as a date compare equal.
    if (RowTexts::DueDate(row) != RowTexts::DueDate(imported) || row.SubItems.value(TaskRow::Termin).isEmpty() != termin.isEmpty()) {
        RowTexts::SetDueText(row, RowTexts::DueText(imported));
        changed = true;
    }
    const std::optional<QDateTime> alarm = RowTexts::ReadAlarmMoment(imported);
    if (RowTexts::HasAlarm(row) != RowTexts::HasAlarm(imported) || RowTexts::ReadAlarmMoment(row) != alarm) {
        // An imported alarm with no readable moment clears the task's alarm; the bell image is
        // taken from the import only when an alarm is set.
        if (alarm) {
            RowTexts::SetAlarm(row, alarm->date(), alarm->time());
            row.ImageIndex = imported.ImageIndex;
        } else {
            RowTexts::ClearAlarm(row);
        }
        changed = true;
    }
    return changed;
}
}

Organizer::ImportCounts Organizer::ImportCalendar(QByteArrayView bytes, const QString &file)
{
    CalendarFile::Parts parts;
    if (const std::optional<QString> reason = CalendarFile::Cut(bytes, parts))
        throw ECalendarError(ErrorMessages::notCalendar(file, *reason));

    // Everything is read before anything changes, so that a refused import
    // leaves the list as it was.
    struct Planned {
        TaskId task = NoTask;   // the task it updates; NoTask adds one
        TodoMapping::ReadTodo todo;
    };
    QList<Planned> plan;
    QHash<QByteArray, qsizetype> planned;   // UID -> its place in the plan
    ImportCounts counts;
    counts.skipped = parts.others + parts.overlong;
    // Only new tasks use up the room: with room for 3 rows, a fourth VTODO whose UID matches no
    // task returns tooMany with all other counts zero, and nothing is applied.
    const qsizetype room = TaskFile::MaxRows - m_tasks->count();
    qsizetype adding = 0;
    for (const QByteArrayView todo : std::as_const(parts.todos)) {
        TodoMapping::ReadTodo read;
        if (TodoMapping::Read(CalendarFile::TodoCalendar(parts, todo), read) != TodoMapping::Refusal::None) {
            ++counts.skipped;
            continue;
        }
        // A UID twice in one file: the later VTODO is the one that counts.
        if (!read.uid.isEmpty()) {
            // The later VTODO replaces the earlier one's content but keeps its place and target
            // task; VTODOs without a UID are never matched, so each adds a task.
            if (const auto seen = planned.constFind(read.uid); seen != planned.cend()) {
                plan[*seen].todo = std::move(read);
                ++counts.skipped;
                continue;
            }
        }
        const TaskId task = read.uid.isEmpty() ? NoTask : TaskByUid(read.uid);
        if (task == NoTask && ++adding > room) {
            ImportCounts refused;
            refused.tooMany = true;
            return refused;
        }
        if (!read.uid.isEmpty())
            planned.insert(read.uid, plan.size());
        plan.append({task, std::move(read)});
    }

    if (plan.isEmpty())
        return counts;
    for (Planned &p : plan) {
        if (p.task == NoTask) {
            const TaskId id = m_tasks->id(m_tasks->appendRow(p.todo.row));
            // A VTODO without a UID takes the new task's own TaskUid.
            if (p.todo.uid.isEmpty())
                SetIdentity(id, TaskUid(id), p.todo.keptTodo);
            else
                SetIdentity(id, p.todo.uid, p.todo.keptTodo);
            ++counts.added;
            continue;
        }
        const int i = m_tasks->indexOf(p.task);
        TaskRow row = m_tasks->row(i);
        // An update counts only when a shown field differs, but identity and kept VTODO are
        // replaced either way.
        if (takeShownFields(row, p.todo.row)) {
            m_tasks->setRow(i, row);
            ++counts.updated;
        }
        SetIdentity(p.task, p.todo.uid, p.todo.keptTodo);
    }
    SortRows();
    RebuildAlarms();
    return counts;
}
