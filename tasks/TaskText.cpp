/*
 * Converts a task's text between the stored form, where a line break is CR LF, and the editor
 * form, where it is "\n", and trims control characters and spaces from both ends.
 */
#include "tasks/TaskText.h"

namespace TaskText {
QString toEditor(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Done after the CR LF pass, so a lone CR left over also becomes one break.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString fromEditor(const QString &edited)
{
    QString s = edited;
    s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return s;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}
}
