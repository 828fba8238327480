#pragma once
// A row's texts as the windows use them: the stored bytes are decoded and
// encoded here, and the alarm texts are read and written as one moment.
#include "tasks/TaskRow.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace RowTexts {
QString Text(const TaskRow &row);
// The due date as stored; empty for a task without one.
QString DueText(const TaskRow &row);
void SetDueText(TaskRow &row, const QString &text);
QString AlarmDateText(const TaskRow &row);
QString AlarmTimeText(const TaskRow &row);
bool HasAlarm(const TaskRow &row);
// The alarm's date and time; raises EConvertError when they do not convert.
QDateTime AlarmMoment(const TaskRow &row);
// The due date, or nothing when the row has none or its text does not read.
std::optional<QDate> DueDate(const TaskRow &row);
// The alarm's moment, or nothing when its texts do not read.
std::optional<QDateTime> ReadAlarmMoment(const TaskRow &row);
// The same moment in UTC: for the schedule, which only compares and times.
std::optional<QDateTime> ReadAlarmInstant(const TaskRow &row);
// The row's set dates that do not read, each said for the error log; empty
// when every date the row has reads. A row's texts are never rewritten: an
// unreadable due date is shown as none, an unreadable alarm never rings.
QStringList UnreadableDates(const TaskRow &row);
// Writes the regional date and time texts; the bell is left as it is.
void SetAlarm(TaskRow &row, const QDate &date, const QTime &time);
// Removes the alarm texts and the bell.
void ClearAlarm(TaskRow &row);
}
