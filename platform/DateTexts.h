#pragma once
// Date and time texts in the user's regional formats. The formats come from
// LC_TIME of the POSIX locale (nl_langinfo D_FMT, T_FMT, AM_STR, PM_STR);
// tests inject their own. Every conversion of a date or time to or from text
// in the program goes through here.
//
// The strftime patterns are turned into patterns of our own:
// - a two-digit year (%y) is widened to four digits: a stored date must not
//   lose its century;
// - blank-padded fields (%e, %k, %l, %_d) are written without padding, so a
//   stored text never starts with a blank;
// - time zones (%Z, %z) are left out: the texts hold local times;
// - the E and O modifiers are ignored (Western digits, Gregorian years);
// - a 12-hour hour without an AM/PM field is read and written as 24-hour;
// - a pattern we cannot use (an unknown conversion, a missing or doubled
//   field) falls back to "%Y-%m-%d" for dates and "%H:%M:%S" for times.
//
// Reading is lenient within reason:
// - day, month, hour, minute and second take one or two digits;
// - a year takes four digits, or two: a two-digit year is put in the century
//   that brings it within -50..+49 years of the current year (in 2026:
//   76 is 1976, 75 is 2075);
// - blanks around separators are allowed, literal text matches regardless
//   of case, and text before the first field or after the last (the "kl. "
//   of "kl. %H.%M", the final "." of "%Y.%m.%d.") may be left out;
// - a time may leave out its seconds (they are 0);
// - under a 12-hour pattern the AM/PM marker (the locale's strings, any case)
//   may be left out, and the hour is then read as 24-hour ("19:30" works);
//   with a marker the hour must be 1..12 (12 AM is midnight, 12 PM noon);
// - month and weekday names match full or abbreviated, any case; a weekday
//   name may be left out and is not checked against the date.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace DateTexts {

struct Formats {
    QByteArray dateFormat;   // strftime form in UTF-8, e.g. "%d.%m.%Y"
    QByteArray timeFormat;   // strftime form in UTF-8, e.g. "%H:%M:%S" or "%r"
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");
    QByteArray ampmTimeFormat = "%I:%M:%S %p";   // what %r stands for
    // Names for %B, %b, %A, %a (January/Sunday first); empty means English.
    QStringList monthNames, abbrMonthNames, dayNames, abbrDayNames;

    // Read from the process's LC_TIME (setlocale(LC_TIME, "") must have run).
    static Formats fromLocale();
    // The short date separator: the first separator of the date format.
    QChar dateSeparator() const;
};

// The formats in force; the program sets them from the locale at start-up.
// Until then they are "%d.%m.%Y" and "%H:%M:%S".
void setFormats(const Formats &formats);
const Formats &formats();

QString DateToStr(const QDate &date);
QString TimeToStr(const QTime &time);
// The standard date-and-time text: date, blank, time; the time is left out
// when it is exactly midnight to the second.
QString DateTimeToStr(const QDateTime &moment);

// A text that is not in the current form is also read in the forms this
// program writes under the other common regional settings: day.month.year,
// year-month-day, month/day/year and day/month/year (day-month-year too),
// with a four-digit year; times 24-hour or 12-hour with an AM or PM marker.
// Such a text counts only when it reads one way: "03/04/2026" under
// day.month.year reads as 4 March and as 3 April, so not at all, while under
// day/month/year it is in the current form and is 3 April.
//
// The Read forms give nothing for a text that does not convert; they are
// for callers that read many (painting, sorting, the alarm schedule).
std::optional<QDate> ReadDate(const QString &text);
std::optional<QTime> ReadTime(const QString &text);
std::optional<QDateTime> ReadDateTime(const QString &text);
// The same moment in UTC, for comparing and timing only (cheaper to make).
std::optional<QDateTime> ReadMoment(const QString &text);
// ReadMoment of text(), remembered under `key` (the bytes the text is made
// of) within and across ZoneReadOnce batches; text() is called only when
// the key is not known. Outside a batch, simply ReadMoment.
std::optional<QDateTime> ReadMomentRemembered(const QByteArray &key, const std::function<QString()> &text);

// These raise EConvertError naming the text when it does not convert.
QDate StrToDate(const QString &text);
QTime StrToTime(const QString &text);
// A date, one or more blanks, a time; a date alone is that day's midnight.
QDateTime StrToDateTime(const QString &text);

// The local moment a date and clock time stand for, the same in every part
// of the program: the moment the clock first reads that time or passes it.
// A time that does not exist that day (skipped when the clocks go forward)
// is the moment of the jump (02:30 in the spring gap is 03:00); a time that
// comes twice (when the clocks go back) is its first occurrence.
QDateTime LocalMoment(const QDate &date, const QTime &time);

// While one lives (in this thread), LocalMoment takes the time zone as it
// was when the first began, instead of reading it afresh at every call, and
// ReadMomentRemembered gives a key the moment it gave in an earlier batch
// while the zone, the formats and the year stay the same: for batches of
// conversions, such as an alarm schedule of thousands rebuilt at every
// change.
class ZoneReadOnce {
public:
    ZoneReadOnce();
    ~ZoneReadOnce();
    ZoneReadOnce(const ZoneReadOnce &) = delete;
    ZoneReadOnce &operator=(const ZoneReadOnce &) = delete;
};

// The short date format as a Qt display format that shows a date exactly as
// DateToStr writes it (for date pickers).
QString DisplayDateFormat();

// "yyyy/mm/dd" with each "/" replaced by the date separator.
QString SortKey(const QDate &date);
// The separator SortKey puts between the fields.
QChar SortKeySeparator();

}
