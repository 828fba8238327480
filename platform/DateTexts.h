#pragma once
// Date and time texts in the user's regional formats. The formats come from
// LC_TIME of the POSIX locale (nl_langinfo D_FMT, T_FMT, AM_STR, PM_STR);
// tests inject their own. Every conversion of a date or time to or from text
// in the program goes through here.
#include <QDateTime>
#include <QString>

namespace DateTexts {

struct Formats {
    QByteArray dateFormat;   // strftime form, e.g. "%d.%m.%Y"
    QByteArray timeFormat;   // strftime form, e.g. "%H:%M:%S" or "%r"
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");

    // Read from the process's LC_TIME (setlocale(LC_TIME, "") must have run).
    static Formats fromLocale();
    // The short date separator: the first separator of the date format.
    QChar dateSeparator() const;
};

// The formats in force; the program sets them from the locale at start-up.
void setFormats(const Formats &formats);
const Formats &formats();

QString DateToStr(const QDate &date);
QString TimeToStr(const QTime &time);
// The standard date-and-time text: date, blank, time; the time is left out
// when it is exactly midnight to the second.
QString DateTimeToStr(const QDateTime &moment);

// These raise EConvertError naming the text when it does not convert.
QDate StrToDate(const QString &text);
QTime StrToTime(const QString &text);
QDateTime StrToDateTime(const QString &text);

// "yyyy/mm/dd" with each "/" replaced by the date separator.
QString SortKey(const QDate &date);

}
