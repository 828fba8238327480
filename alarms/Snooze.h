#pragma once
// Snooze arithmetic: the new alarm moment counted from the present minute.
#include <QDateTime>
#include <QString>

namespace Snooze {
enum Unit { Minutes = 0, Hours = 1, Days = 2, Months = 3, Years = 4 };

// `now` is the present moment; its seconds and milliseconds are dropped.
// `amountText` must be an optional sign ("+" or "-") and ASCII decimal digits
// fitting an int; blanks around it are ignored, blanks inside are not.
// `unit` is one of the five units. Minutes, hours and days are counted on the
// calendar and the clock face, not in elapsed seconds, so a change of daylight
// saving time in between does not shift the result. Months keep the day of the
// month, or take the target month's last day when it has fewer days; years
// are twelve months each. Raises EConvertError when the amount does not
// convert, the unit is none of the five (-1: none selected), or the new moment
// falls outside the years 1 to 9999.
QDateTime NewMoment(const QDateTime &now, const QString &amountText, int unit);

// The amount conversion on its own, with the same rules and failure.
int ParseAmount(const QString &amountText);

// What the alarm window offers until the person types another amount.
inline constexpr int DefaultAmount = 5;
inline constexpr Unit DefaultUnit = Minutes;

// NewMoment, or when the amount and unit give none, DefaultAmount of
// DefaultUnit: for an answer that cannot be refused, which must not lose
// the alarm. Never raises for `now` within the years 1 to 9999.
QDateTime NewMomentOrDefault(const QDateTime &now, const QString &amountText, int unit);
}
