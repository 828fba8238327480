#pragma once
// What a screen reader says of a task: a row as one line of words (text,
// done, due date and how it stands against today, alarm), and the task a
// dialog is about. The words come from the language table.
#include "i18n/Texts.h"
#include <QString>

struct TaskRow;

struct RowSpeechTexts {
    QString Done;       // "done"
    QString Due;        // "due %1": the due-date text
    QString Overdue;    // "overdue"
    QString DueToday;   // "due today"
    QString Alarm;      // "alarm at %1 %2": the alarm's date and time texts

    static RowSpeechTexts From(const TextLookup &text);
    bool operator==(const RowSpeechTexts &) const = default;
};

namespace RowSpeech {
// How the due date stands against today, as the list shows it by colour.
enum class DueState { None, Overdue, Today, Later };

// "Pay the rent, overdue, due 15.12.2026, alarm at 15.12.2026 10:00:00"; a
// done task says "done" and no due state, as the list greys it whatever its
// date. Blanks and line breaks of the text are spoken as single blanks.
QString Line(const TaskRow &row, DueState state, const RowSpeechTexts &texts);

// The task a dialog is about: "due 15.12.2026, Pay the rent", or the text
// alone for a task without a due date.
QString Announcement(const QString &dueText, const QString &taskText, const RowSpeechTexts &texts);

// The pattern with %1 and %2 filled in one pass; a pattern a language file
// gives without them is used as it stands.
QString Fill(const QString &pattern, const QString &first, const QString &second = {});
}
