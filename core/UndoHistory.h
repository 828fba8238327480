#pragma once
// What the person can take back: each delete, tick, edit and clearing of the
// done tasks, as the rows it changed were before it, newest last. Kept for
// the run only; the oldest step goes when a new one would pass the depth.
#include "tasks/TaskModel.h"
#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

class UndoHistory {
public:
    static constexpr int Depth = 20;

    enum class Kind { Delete, Tick, Edit, ClearDone };
    struct Step {
        Kind kind = Kind::Edit;
        // The tasks as they were before the step, at the rows they stood at.
        QList<PlacedTask> before;
    };

    bool isEmpty() const { return m_steps.isEmpty(); }
    int size() const { return int(m_steps.size()); }
    void push(Step step);
    // The newest step, taken off the history.
    std::optional<Step> take();

    // An alarm of the task rang and was answered at `now`. The answer is
    // the person's latest word on that alarm, so it holds in the history
    // too: each kept copy of the task whose alarm is due by `now` (the one
    // that rang, or an earlier one that would ring at once when put back)
    // takes the answer; a copy whose alarm is still to come keeps it.
    void alarmAnswered(TaskId id, const QDateTime &now, const std::function<void(TaskRow &)> &answer);

private:
    QList<Step> m_steps;
};
