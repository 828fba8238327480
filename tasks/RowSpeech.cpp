/*
 * Turns a task row, or a dialog's task, into one line for a screen reader. Each part is squeezed
 * to single blanks, empty parts are dropped, and the rest are joined by a comma and a blank. Fill
 * puts the date texts into the language table's patterns.
 */
#include "tasks/RowSpeech.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskRow.h"
#include <QStringList>

RowSpeechTexts RowSpeechTexts::From(const TextLookup &text)
{
    // The fields are filled by position, so this order must follow the struct's: Done, Due,
    // Overdue, DueToday, Alarm.
    return {text(TextId::ListViewDone), text(TextId::ListViewDue), text(TextId::ListViewOverdue),
            text(TextId::ListViewDueToday), text(TextId::ListViewAlarm)};
}

namespace RowSpeech {
namespace {
const QString Separator = QStringLiteral(", ");

void addPart(QStringList &parts, const QString &part)
{
    const QString spoken = part.simplified();
    if (!spoken.isEmpty())
        parts.append(spoken);
}
}

QString Fill(const QString &pattern, const QString &first, const QString &second)
{
    QString out;
    out.reserve(pattern.size() + first.size() + second.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Only %1 and %2 are replaced, and inserted text is not scanned again: "due %1" with
        // "15.12.2026" gives "due 15.12.2026". A lone % stays as it is.
        if (c == u'%' && i + 1 < pattern.size() && (pattern.at(i + 1) == u'1' || pattern.at(i + 1) == u'2')) {
            out += pattern.at(i + 1) == u'1' ? first : second;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString Line(const TaskRow &row, DueState state, const RowSpeechTexts &texts)
{
    QStringList parts;
    addPart(parts, RowTexts::Text(row));
    // A done task says only "done", whatever its due state.
    if (row.Checked) {
        addPart(parts, texts.Done);
    } else if (state == DueState::Overdue) {
        addPart(parts, texts.Overdue);
    } else if (state == DueState::Today) {
        addPart(parts, texts.DueToday);
    }
    const QString due = RowTexts::DueText(row);
    if (!due.trimmed().isEmpty())
        addPart(parts, Fill(texts.Due, due.trimmed()));
    if (RowTexts::HasAlarm(row))
        addPart(parts, Fill(texts.Alarm, RowTexts::AlarmDateText(row).trimmed(), RowTexts::AlarmTimeText(row).trimmed()));
    return parts.join(Separator);
}

QString Announcement(const QString &dueText, const QString &taskText, const RowSpeechTexts &texts)
{
    QStringList parts;
    if (!dueText.trimmed().isEmpty())
        addPart(parts, Fill(texts.Due, dueText.trimmed()));
    addPart(parts, taskText);
    return parts.join(Separator);
}
}
