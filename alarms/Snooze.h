#pragma once
// Snooze arithmetic: the new alarm moment counted from the present minute.
#include <QDateTime>
#include <QString>

namespace Snooze {
enum Unit { Minutes = 0, Hours = 1, Days = 2, Months = 3, Years = 4 };

// `now` is the present moment; its seconds and milliseconds are dropped.
// `amountText` must be an optional sign and decimal digits; `unit` one of the
// five units. Raises EConvertError when the amount does not convert, the unit
// is none of the five, or the new moment falls outside the years 1 to 9999.
QDateTime NewMoment(const QDateTime &now, const QString &amountText, int unit);
}
