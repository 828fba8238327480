/*
 * Keeps undo steps as a bounded list, newest last, and writes an answered alarm into each kept
 * copy of its task.
 */
#include "core/UndoHistory.h"
#include "tasks/RowTexts.h"

void UndoHistory::push(Step step)
{
    // A step that changed no rows has nothing to restore, so it is dropped.
    if (step.before.isEmpty())
        return;
    m_steps.append(std::move(step));
    // Pushes add one at a time, so the 21st push removes only the oldest.
    if (m_steps.size() > Depth)
        m_steps.removeFirst();
}

std::optional<UndoHistory::Step> UndoHistory::take()
{
    if (m_steps.isEmpty())
        return std::nullopt;
    return m_steps.takeLast();
}

void UndoHistory::alarmAnswered(TaskId id, const QDateTime &now, const std::function<void(TaskRow &)> &answer)
{
    for (Step &step : m_steps) {
        for (PlacedTask &task : step.before) {
            if (task.id != id || !RowTexts::HasAlarm(task.content))
                continue;
            // An alarm that does not read never rings: nothing to answer.
            const std::optional<QDateTime> moment = RowTexts::ReadAlarmMoment(task.content);
            if (moment && *moment <= now)
                answer(task.content);
        }
    }
}
