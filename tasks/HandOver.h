#pragma once
// What the main window hands to a dialog before opening it.
#include "tasks/TaskId.h"
#include <QString>

// Whether the task editor makes a new task or changes the selected one.
enum class DialogMode { New, Edit };
// "new" or "edit".
inline QString DialogModeName(DialogMode mode)
{
    return mode == DialogMode::New ? QStringLiteral("new") : QStringLiteral("edit");
}

// The task editor's hand-over: in edit mode the task and its texts.
struct EditHandOver {
    ::DialogMode DialogMode = ::DialogMode::New;
    TaskId Task = NoTask;
    QString EditText;
    QString EditTermin;
    QString EditAlarmDate;
    QString EditAlarmTime;
};

// The delete confirmation's hand-over: the task and "due date - task text".
struct DeleteHandOver {
    TaskId Task = NoTask;
    QString DeleteText;
};

// The alarm dialog's hand-over: the task whose alarm came due and its texts.
struct AlarmHandOver {
    TaskId AlarmTask = NoTask;
    QString AlarmTermin;
    QString AlarmText;
};
