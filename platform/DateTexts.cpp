#include "platform/DateTexts.h"
#include "support/Errors.h"
// Placeholder until the regional formats land: fixed dd.MM.yyyy and HH:mm:ss.
namespace DateTexts {
static Formats g_formats{"%d.%m.%Y", "%H:%M:%S"};
Formats Formats::fromLocale() { return g_formats; }
QChar Formats::dateSeparator() const { return QLatin1Char('.'); }
void setFormats(const Formats &f) { g_formats = f; }
const Formats &formats() { return g_formats; }
QString DateToStr(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
QString TimeToStr(const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }
QString DateTimeToStr(const QDateTime &m) { return DateToStr(m.date()) + QLatin1Char(' ') + TimeToStr(m.time()); }
QDate StrToDate(const QString &s)
{
    QDate d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return d;
}
QTime StrToTime(const QString &s)
{
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
    return t;
}
QDateTime StrToDateTime(const QString &s)
{
    const qsizetype sp = s.indexOf(QLatin1Char(' '));
    return QDateTime(StrToDate(s.left(sp)), StrToTime(s.mid(sp + 1)));
}
QString SortKey(const QDate &d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }
}
