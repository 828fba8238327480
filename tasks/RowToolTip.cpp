/*
 * Builds a row's tool tip as up to two wrapped paragraphs of rich text. The first is the task text
 * in its editor form, cut at MaxChars. The second is the filled due and alarm patterns, one per
 * line. A row with neither gives an empty string.
 */
#include "tasks/RowToolTip.h"
#include "support/PlainTextMarkup.h"
#include "tasks/RowSpeech.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskRow.h"
#include "tasks/TaskText.h"
#include <QStringList>

RowToolTipTexts RowToolTipTexts::From(const TextLookup &text)
{
    return {text(TextId::ToolTipDue), text(TextId::ToolTipAlarm)};
}

namespace RowToolTip {
QString ShownText(const QString &taskText)
{
    QString text = TaskText::toEditor(taskText);
    if (text.size() <= MaxChars)
        return text;
    // Never half of a character that takes two code units.
    const int cut = text.at(MaxChars - 1).isHighSurrogate() ? MaxChars - 1 : MaxChars;
    text.truncate(cut);
    return text + QChar(0x2026);
}

QString Markup(const TaskRow &row, const RowToolTipTexts &texts)
{
    using PlainTextMarkup::Lines;
    const QString text = RowTexts::Text(row);
    QStringList dates;
    if (const QString due = RowTexts::DueText(row); !due.isEmpty())
        dates.append(RowSpeech::Fill(texts.Due, due));
    if (RowTexts::HasAlarm(row))
        dates.append(RowSpeech::Fill(texts.Alarm, RowTexts::AlarmDateText(row), RowTexts::AlarmTimeText(row)));
    QString markup;
    if (!text.isEmpty())
        markup = PlainTextMarkup::Paragraph(ShownText(text), Lines::Wrapped);
    if (!dates.isEmpty())
        markup += PlainTextMarkup::Paragraph(dates.join(QLatin1Char('\n')), Lines::Wrapped);
    return markup;
}
}
