#pragma once
// A task as an iCalendar VTODO, both ways. What the list shows maps to a few
// properties (the text to SUMMARY, done to STATUS, COMPLETED and
// PERCENT-COMPLETE, the due date to DUE, the alarm to the first DISPLAY or
// AUDIO VALARM); everything else a VTODO holds is kept as read and written
// back around them, so that another program's data survives a round trip
// through this one. Every VTODO is parsed and written by libical.
//
// A kept VTODO is a whole VCALENDAR text: the VTODO and the VTIMEZONEs its
// times name, so that it reads alone.
#include "tasks/TaskRow.h"
#include <QByteArray>
#include <QDateTime>

namespace TodoMapping {

// The VCALENDAR head (PRODID of this program, VERSION:2.0) without its END
// line, as libical writes it; a calendar file is this, its components and
// CalendarEnd.
QByteArray CalendarHead();
inline constexpr char CalendarEnd[] = "END:VCALENDAR\r\n";

enum class Refusal {
    None,
    Repeating,   // RRULE, RDATE or RECURRENCE-ID: one row cannot show it
    TooLong,     // the text is longer than the data file can hold
    NotATodo,    // no VTODO in the text, or it does not parse
};

struct ReadTodo {
    QByteArray uid;       // empty when the VTODO has none
    TaskRow row;          // text, done, due date and alarm as the editor writes them
    QByteArray keptTodo;  // the VCALENDAR text to keep with the task
};

// Reads the first VTODO of a VCALENDAR text, with the VTIMEZONEs it holds.
Refusal Read(const QByteArray &calendar, ReadTodo &out);

struct WrittenTodo {
    QByteArray todo;                            // the VTODO component text
    QList<QPair<QByteArray, QByteArray>> zones; // TZID and VTIMEZONE text of each zone it names
    QByteArray keptTodo;                        // the two as one VCALENDAR text
};

// The task as a VTODO: `keptTodo` (empty for a task never read or written)
// with the shown fields changed where the row differs from what it reads as,
// and UID set to `uid`. `now` stamps a new VTODO and a completion.
WrittenTodo Write(const TaskRow &row, const QByteArray &uid, const QByteArray &keptTodo, const QDateTime &now);

}
