#include "alarms/Snooze.h"
#include "platform/DateTexts.h"
#include "platform/Errors.h"
#include <limits>

namespace {
constexpr int FirstYear = 1;
constexpr int LastYear = 9999;

[[noreturn]] void notAnInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void outOfRange()
{
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

bool inRange(const QDate &date) { return date.isValid() && date.year() >= FirstYear && date.year() <= LastYear; }
}

namespace Snooze {

int ParseAmount(const QString &amountText)
{
    const QString text = amountText.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        notAnInteger(amountText);
    // Accumulated negatively so that the int minimum converts as well.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            notAnInteger(amountText);
        value = value * 10 - (c - u'0');
        if (value < qint64(std::numeric_limits<int>::min()))
            notAnInteger(amountText);
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<int>::max())
            notAnInteger(amountText);
    }
    return int(value);
}

QDateTime NewMoment(const QDateTime &now, const QString &amountText, int unit)
{
    const qint64 amount = ParseAmount(amountText);
    const QDate baseDate = now.date();
    const QTime baseTime(now.time().hour(), now.time().minute());

    // Clock-face arithmetic: a UTC value carries the local date and time
    // without any daylight-saving gaps or repeats.
    const QDateTime base(baseDate, baseTime, Qt::UTC);
    QDateTime moved;
    switch (unit) {
    case Minutes: moved = base.addSecs(amount * 60); break;
    case Hours: moved = base.addSecs(amount * 3600); break;
    case Days: moved = base.addDays(amount); break;
    case Months:
    case Years: {
        const qint64 months = unit == Years ? amount * 12 : amount;
        // Anything beyond this lies outside the years we accept anyway, and
        // keeping to it keeps addMonths within int.
        if (months > qint64(LastYear) * 12 || months < -qint64(LastYear) * 12)
            outOfRange();
        moved = QDateTime(baseDate.addMonths(int(months)), baseTime, Qt::UTC);
        break;
    }
    default:
        throw EConvertError(QStringLiteral("%1 is not a snooze unit").arg(unit));
    }
    if (!moved.isValid() || !inRange(moved.date()))
        outOfRange();
    // The program's clock is local time: a moment in the spring gap or the
    // autumn repeat means what the rest of the program takes it to mean.
    if (now.timeSpec() == Qt::LocalTime)
        return DateTexts::LocalMoment(moved.date(), moved.time());
    QDateTime result = now;   // keeps the caller's time zone
    result.setDate(moved.date());
    result.setTime(moved.time());
    return result;
}

QDateTime NewMomentOrDefault(const QDateTime &now, const QString &amountText, int unit)
{
    try {
        return NewMoment(now, amountText, unit);
    } catch (const EConvertError &) {
        return NewMoment(now, QString::number(DefaultAmount), DefaultUnit);
    }
}

}
