#pragma once
// What the main window hands to a dialog before opening it.
#include <QString>

// Whether the task editor makes a new task or changes the selected one.
enum class DialogMode { New, Edit };
// "new" or "edit".
inline QString DialogModeName(DialogMode mode)
{
    return mode == DialogMode::New ? QStringLiteral("new") : QStringLiteral("edit");
}

// The task editor's hand-over: in edit mode the selected row's texts.
struct EditHandOver {
    ::DialogMode DialogMode = ::DialogMode::New;
    QString EditText;
    QString EditTermin;
    QString EditAlarmDate;
    QString EditAlarmTime;
};

// The delete confirmation's hand-over: "due date - task text".
struct DeleteHandOver {
    QString DeleteText;
};

// The alarm dialog's hand-over: the row whose alarm came due and its texts.
struct AlarmHandOver {
    int AlarmRow = -1;
    QString AlarmTermin;
    QString AlarmText;
};
