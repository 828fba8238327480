#pragma once
// The tool tip of a row: the whole task text, which the list cuts to one
// line of the column's width, with its due date and alarm under it. Made
// only when a tool tip is asked for, never while rows are drawn.
#include "i18n/Texts.h"
#include <QString>

struct TaskRow;

struct RowToolTipTexts {
    QString Due;     // "Due: %1": the due-date text
    QString Alarm;   // "Alarm: %1 %2": the alarm's date and time texts

    static RowToolTipTexts From(const TextLookup &text);
    bool operator==(const RowToolTipTexts &) const = default;
};

namespace RowToolTip {
// A tool tip as wide as the screen is of no use beyond this many characters.
inline constexpr int MaxChars = 2000;

// The task text as the tool tip shows it: line breaks as written, the
// first MaxChars characters and an ellipsis when there are more.
QString ShownText(const QString &taskText);

// The tool tip as rich text that shows every character of the row's texts
// as it stands, markup or not: the text, then the due date and the alarm
// when the row has them. Empty for a row with nothing to show.
QString Markup(const TaskRow &row, const RowToolTipTexts &texts);
}
