// Date and time texts: writing and reading back under regional formats of
// several kinds, the lenient reading, the errors, and the formats read from
// real locales.
#include "testlib/FakeClock.h"
#include "platform/DateTexts.h"
#include "testlib/TestSupport.h"
#include "platform/Errors.h"

#include <QtTest>
#include <clocale>
#include <cstring>
#include <locale.h>

using namespace DateTexts;

namespace {
// Builds formats from strftime-style patterns; by default the time is 24-hour with seconds and the
// markers are AM and PM, while the %r pattern keeps its default unless a test sets it.
Formats makeFormats(const char *date, const char *time = "%H:%M:%S", const QString &am = QStringLiteral("AM"),
                    const QString &pm = QStringLiteral("PM"))
{
    Formats f;
    f.dateFormat = date;
    f.timeFormat = time;
    f.am = am;
    f.pm = pm;
    return f;
}

QDate day(int y, int m, int d) { return QDate(y, m, d); }

}

class TstDateTexts : public QObject {
    Q_OBJECT
    FakeClock m_clock;

private slots:
    // Runs before each test function; pinning today to a day in 2026 fixes where two-digit years
    // fall.
    void init()
    {
        // The two-digit year window follows today.
        m_clock.set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    }
    // Puts back the real clock and a day-first dotted date with the default time, so one test's
    // formats do not reach the next; readDateTimes and the clock-change tests set no formats and
    // rely on these.
    void cleanup()
    {
        m_clock.reset();
        setFormats(makeFormats("%d.%m.%Y"));
    }

    void datesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("sk") << QByteArray("%d.%m.%Y") << day(2024, 5, 7) << QStringLiteral("07.05.2024");
        QTest::newRow("en_US") << QByteArray("%m/%d/%Y") << day(2024, 5, 7) << QStringLiteral("05/07/2024");
        // A two-digit year in the format is widened to four digits when written, so the text still
        // reads back without the century window.
        QTest::newRow("C, year widened") << QByteArray("%m/%d/%y") << day(2026, 12, 31) << QStringLiteral("12/31/2026");
        QTest::newRow("en_GB, year widened") << QByteArray("%d/%m/%y") << day(1999, 12, 31) << QStringLiteral("31/12/1999");
        QTest::newRow("ISO %F") << QByteArray("%F") << day(2024, 5, 7) << QStringLiteral("2024-05-07");
        // %D is the month-first slash form, widened like %y.
        QTest::newRow("%D widened") << QByteArray("%D") << day(2024, 5, 7) << QStringLiteral("05/07/2024");
        // %e writes the day without a leading zero.
        QTest::newRow("bg %e unpadded") << QByteArray("%e.%m.%Y") << day(2024, 5, 7) << QStringLiteral("7.05.2024");
        // The %- flag drops the padding of both day and month.
        QTest::newRow("cs %-d.%-m") << QByteArray("%-d.%-m.%Y") << day(2024, 5, 7) << QStringLiteral("7.5.2024");
        QTest::newRow("blanks after dots") << QByteArray("%d. %m. %Y") << day(2024, 5, 7) << QStringLiteral("07. 05. 2024");
        // A literal dot after the last field is written too.
        QTest::newRow("lv trailing dot") << QByteArray("%Y.%m.%d.") << day(2024, 5, 7) << QStringLiteral("2024.05.07.");
        QTest::newRow("ja") << QByteArray("%Y年%m月%d日") << day(2024, 5, 7) << QStringLiteral("2024年05月07日");
        QTest::newRow("ko") << QByteArray("%Y년 %m월 %d일") << day(2024, 5, 7) << QStringLiteral("2024년 05월 07일");
        // Month names come from the formats, here in English.
        QTest::newRow("month name") << QByteArray("%d. %b %Y") << day(2024, 5, 7) << QStringLiteral("07. May 2024");
        QTest::newRow("weekday and month names") << QByteArray("%A %e %B %Y") << day(2024, 5, 7)
                                                 << QStringLiteral("Tuesday 7 May 2024");
        // The O modifier is taken as plain digits, and century plus year of century join into the
        // full year.
        QTest::newRow("century and year of century") << QByteArray("%OC%Oy-%Om-%Od") << day(2024, 5, 7)
                                                     << QStringLiteral("2024-05-07");
        // Years below 1000 are padded to four digits.
        QTest::newRow("year below 1000 padded") << QByteArray("%d.%m.%Y") << day(999, 1, 2) << QStringLiteral("02.01.0999");
        QTest::newRow("leap day") << QByteArray("%d.%m.%Y") << day(2024, 2, 29) << QStringLiteral("29.02.2024");
    }
    // Each format must write the expected text and read that text back as the same date.
    void datesRoundTrip()
    {
        QFETCH(QByteArray, format);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        setFormats(makeFormats(format.constData()));
        QCOMPARE(DateToStr(date), text);
        QCOMPARE(StrToDate(text), date);
    }

    void timesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("am");
        QTest::addColumn<QString>("pm");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        const QString AM = QStringLiteral("AM"), PM = QStringLiteral("PM");
        // Seconds are written even when zero.
        QTest::newRow("7:30 keeps its seconds") << QByteArray("%H:%M:%S") << AM << PM << QTime(7, 30) << QStringLiteral("07:30:00");
        // %k writes the hour without its space padding.
        QTest::newRow("H:mm:ss style") << QByteArray("%k:%M:%S") << AM << PM << QTime(7, 30) << QStringLiteral("7:30:00");
        QTest::newRow("%T") << QByteArray("%T") << AM << PM << QTime(23, 59, 59) << QStringLiteral("23:59:59");
        QTest::newRow("%R") << QByteArray("%R") << AM << PM << QTime(19, 30) << QStringLiteral("19:30");
        QTest::newRow("%r morning") << QByteArray("%r") << AM << PM << QTime(7, 5, 9) << QStringLiteral("07:05:09 AM");
        QTest::newRow("%r evening") << QByteArray("%r") << AM << PM << QTime(19, 5, 9) << QStringLiteral("07:05:09 PM");
        // Under %r noon is 12 PM, midnight 12 AM and half past midnight 12:30 AM.
        QTest::newRow("%r noon") << QByteArray("%r") << AM << PM << QTime(12, 0) << QStringLiteral("12:00:00 PM");
        QTest::newRow("%r midnight") << QByteArray("%r") << AM << PM << QTime(0, 0) << QStringLiteral("12:00:00 AM");
        QTest::newRow("%r after midnight") << QByteArray("%r") << AM << PM << QTime(0, 30) << QStringLiteral("12:30:00 AM");
        // %P uses the given lower-case markers, and the zone field is dropped together with the
        // blank before it.
        QTest::newRow("lower-case marker, zone left out")
            << QByteArray("%l:%M:%S %P %Z") << QStringLiteral("am") << QStringLiteral("pm") << QTime(19, 30)
            << QStringLiteral("7:30:00 pm");
        // A leading zone field is dropped with the blank after it.
        QTest::newRow("zone first") << QByteArray("%Z %I:%M:%S %p") << AM << PM << QTime(9, 1, 2) << QStringLiteral("09:01:02 AM");
        // The marker may come before the hour, with markers passed in as the formats' am and pm
        // texts.
        QTest::newRow("ja marker first") << QByteArray("%p%I時%M分%S秒") << QStringLiteral("午前") << QStringLiteral("午後")
                                         << QTime(19, 30) << QStringLiteral("午後07時30分00秒");
        // Without seconds in the format none are written, and the numeric zone is dropped.
        QTest::newRow("nb without seconds") << QByteArray("kl. %H.%M %z") << AM << PM << QTime(19, 30) << QStringLiteral("kl. 19.30");
    }
    // Only the time format varies; the date format is held fixed.
    void timesRoundTrip()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, am);
        QFETCH(QString, pm);
        QFETCH(QTime, time);
        QFETCH(QString, text);
        setFormats(makeFormats("%d.%m.%Y", format.constData(), am, pm));
        QCOMPARE(TimeToStr(time), text);
        QCOMPARE(StrToTime(text), time);
    }

    // An invalid expected date means the text must be refused.
    void readDates_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        const QByteArray sk("%d.%m.%Y");
        // Reading is lenient: single digits pass under a zero-padded format.
        QTest::newRow("single digits") << sk << QStringLiteral("7.5.2024") << day(2024, 5, 7);
        // Blanks around fields and around the whole text are ignored.
        QTest::newRow("blanks around") << sk << QStringLiteral("  07 . 05 .2024 ") << day(2024, 5, 7);
        // With today in 2026 the window runs from 1976 to 2075: 24 gives 2024, 75 gives 2075 and
        // 76 gives 1976.
        QTest::newRow("two-digit year, this century") << sk << QStringLiteral("07.05.24") << day(2024, 5, 7);
        QTest::newRow("two-digit year, top of window") << sk << QStringLiteral("07.05.75") << day(2075, 5, 7);
        QTest::newRow("two-digit year, bottom of window") << sk << QStringLiteral("07.05.76") << day(1976, 5, 7);
        QTest::newRow("29 February of a leap year") << sk << QStringLiteral("29.02.2024") << day(2024, 2, 29);
        // Day and month must form a real date, leap years included.
        QTest::newRow("29 February otherwise") << sk << QStringLiteral("29.02.2023") << QDate();
        QTest::newRow("31 February") << sk << QStringLiteral("31.02.2024") << QDate();
        QTest::newRow("month 13") << sk << QStringLiteral("01.13.2024") << QDate();
        QTest::newRow("day 0") << sk << QStringLiteral("00.05.2024") << QDate();
        QTest::newRow("empty") << sk << QString() << QDate();
        QTest::newRow("blanks only") << sk << QStringLiteral("   ") << QDate();
        QTest::newRow("letters") << sk << QStringLiteral("abc") << QDate();
        // Nothing may follow the date, not even a time.
        QTest::newRow("trailing garbage") << sk << QStringLiteral("07.05.2024x") << QDate();
        QTest::newRow("time after a date") << sk << QStringLiteral("07.05.2024 10:00") << QDate();
        // 07/05/2024 is in another region's form but reads two ways, as July or as May, so it is
        // refused.
        QTest::newRow("other separator") << sk << QStringLiteral("07/05/2024") << QDate();
        // A year needs two or four digits and a day at most two.
        QTest::newRow("no year") << sk << QStringLiteral("07.05") << QDate();
        QTest::newRow("three-digit year") << sk << QStringLiteral("07.05.024") << QDate();
        QTest::newRow("five-digit year") << sk << QStringLiteral("07.05.20245") << QDate();
        QTest::newRow("three-digit day") << sk << QStringLiteral("007.05.2024") << QDate();
        // Under a month-first format the text reads in that order.
        QTest::newRow("en_US order") << QByteArray("%m/%d/%Y") << QStringLiteral("12/31/2026") << day(2026, 12, 31);
        // 31 cannot be a month, so a day-first text reads only one way and is accepted under a
        // month-first format.
        QTest::newRow("en_US, day first reads one way") << QByteArray("%m/%d/%Y") << QStringLiteral("31/12/2026") << day(2026, 12, 31);
        // A text in another form must have a four-digit year.
        QTest::newRow("other form, two-digit year") << QByteArray("%m/%d/%Y") << QStringLiteral("25.12.26") << QDate();
        // 31.04 is no date whichever field is the day.
        QTest::newRow("other form, no such day") << QByteArray("%m/%d/%Y") << QStringLiteral("31.04.2026") << QDate();
        QTest::newRow("other form, month 13 either way") << sk << QStringLiteral("13/13/2026") << QDate();
        QTest::newRow("other form, trailing garbage") << sk << QStringLiteral("2026-12-25x") << QDate();
        // 05/05 gives the same date either way round, so it is accepted.
        QTest::newRow("slashes, same either way") << sk << QStringLiteral("05/05/2026") << day(2026, 5, 5);
        // The format's trailing dot may be left out.
        QTest::newRow("trailing dot left out") << QByteArray("%Y.%m.%d.") << QStringLiteral("2024.5.7") << day(2024, 5, 7);
        // Blanks after literal text are optional.
        QTest::newRow("ko without blanks") << QByteArray("%Y년 %m월 %d일") << QStringLiteral("2024년5월7일") << day(2024, 5, 7);
        // A blank between number fields is required, since without it the digits cannot be split.
        QTest::newRow("blank separator needs a blank") << QByteArray("%d %m %Y") << QStringLiteral("07052024") << QDate();
        const QByteArray named("%A %e %B %Y");
        // The weekday may be left out, and month names match in any case.
        QTest::newRow("weekday left out, any case") << named << QStringLiteral("7 may 2024") << day(2024, 5, 7);
        // Abbreviated names are accepted.
        QTest::newRow("short names") << named << QStringLiteral("Tue 7 MAY 2024") << day(2024, 5, 7);
        // A month name not among the formats' names is refused.
        QTest::newRow("unknown month name") << named << QStringLiteral("7 Mai 2024") << QDate();
        // A month may be given by number where the format has a name.
        QTest::newRow("month by number") << QByteArray("%d %b %Y") << QStringLiteral("7 5 2024") << day(2024, 5, 7);
    }
    // A refused text must raise EConvertError with exactly this message; a text that reads fails
    // the test and shows the date it read as.
    void readDates()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        setFormats(makeFormats(format.constData()));
        if (expected.isValid()) {
            QCOMPARE(StrToDate(text), expected);
            return;
        }
        try {
            const QDate d = StrToDate(text);
            QFAIL(qPrintable(QStringLiteral("read as %1").arg(d.toString(Qt::ISODate))));
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
        }
    }

    void readTimes_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        const QByteArray h24("%H:%M:%S");
        // Seconds may be left out.
        QTest::newRow("seconds left out") << h24 << QStringLiteral("7:30") << QTime(7, 30);
        QTest::newRow("all of it") << h24 << QStringLiteral("07:30:15") << QTime(7, 30, 15);
        QTest::newRow("blanks around") << h24 << QStringLiteral(" 7 : 30 : 15 ") << QTime(7, 30, 15);
        QTest::newRow("last second") << h24 << QStringLiteral("23:59:59") << QTime(23, 59, 59);
        // Hours run 0 to 23 and minutes and seconds 0 to 59.
        QTest::newRow("hour 24") << h24 << QStringLiteral("24:00:00") << QTime();
        QTest::newRow("minute 60") << h24 << QStringLiteral("12:60") << QTime();
        QTest::newRow("second 60") << h24 << QStringLiteral("12:00:60") << QTime();
        // The minutes are required.
        QTest::newRow("hour alone") << h24 << QStringLiteral("7") << QTime();
        // A marker is understood under a 24-hour format: 7 PM reads as 19.
        QTest::newRow("12-hour text under 24-hour") << h24 << QStringLiteral("7:30:00 PM") << QTime(19, 30);
        QTest::newRow("12-hour text without seconds") << h24 << QStringLiteral("07:30 am") << QTime(7, 30);
        // Beside a marker the hour must be 1 to 12, whichever format is in force.
        QTest::newRow("hour 13 with marker under 24-hour") << h24 << QStringLiteral("13:30:00 PM") << QTime();
        QTest::newRow("too many parts") << h24 << QStringLiteral("07:30:00:00") << QTime();
        QTest::newRow("empty") << h24 << QString() << QTime();
        QTest::newRow("letters") << h24 << QStringLiteral("x") << QTime();
        const QByteArray h12("%r");
        QTest::newRow("12 PM is noon") << h12 << QStringLiteral("12:00:00 PM") << QTime(12, 0);
        QTest::newRow("12 AM is midnight") << h12 << QStringLiteral("12:00:00 AM") << QTime(0, 0);
        QTest::newRow("marker in any case, no seconds") << h12 << QStringLiteral("7:30 pm") << QTime(19, 30);
        QTest::newRow("marker without blank") << h12 << QStringLiteral("07:30:00PM") << QTime(19, 30);
        // A 24-hour text reads under a 12-hour format.
        QTest::newRow("24-hour text under 12-hour") << h12 << QStringLiteral("19:30:00") << QTime(19, 30);
        QTest::newRow("hour 13 with marker") << h12 << QStringLiteral("13:00:00 PM") << QTime();
        QTest::newRow("hour 0 with marker") << h12 << QStringLiteral("0:30:00 AM") << QTime();
        QTest::newRow("unknown marker") << h12 << QStringLiteral("7:30:00 XM") << QTime();
        // The format's leading literal text may be left out and matches in any case.
        QTest::newRow("leading text left out") << QByteArray("kl. %H.%M") << QStringLiteral("7.30") << QTime(7, 30);
        QTest::newRow("leading text in any case") << QByteArray("kl. %H.%M") << QStringLiteral("KL. 07.30") << QTime(7, 30);
        // Both marker and seconds may go; without a marker 7 reads as 7 in the morning.
        QTest::newRow("ja without marker and seconds") << QByteArray("%p%I時%M分%S秒") << QStringLiteral("7時30分") << QTime(7, 30);
    }
    // Same pattern as readDates, with the time message.
    void readTimes()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        setFormats(makeFormats("%d.%m.%Y", format.constData()));
        if (expected.isValid()) {
            QCOMPARE(StrToTime(text), expected);
            return;
        }
        try {
            const QTime t = StrToTime(text);
            QFAIL(qPrintable(QStringLiteral("read as %1").arg(t.toString(Qt::ISODate))));
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid time").arg(text));
        }
    }

    void dateTimeTexts_data()
    {
        QTest::addColumn<QByteArray>("timeFormat");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        const QDate d = day(2024, 5, 17);
        // A moment exactly at midnight is written as the date alone, and the date alone reads back
        // as midnight.
        QTest::newRow("midnight leaves the time out") << QByteArray("%H:%M:%S") << QDateTime(d, QTime(0, 0)) << QStringLiteral("17.05.2024");
        QTest::newRow("one second after") << QByteArray("%H:%M:%S") << QDateTime(d, QTime(0, 0, 1)) << QStringLiteral("17.05.2024 00:00:01");
        QTest::newRow("afternoon") << QByteArray("%H:%M:%S") << QDateTime(d, QTime(14, 5, 6)) << QStringLiteral("17.05.2024 14:05:06");
        QTest::newRow("12-hour midnight") << QByteArray("%r") << QDateTime(d, QTime(0, 0)) << QStringLiteral("17.05.2024");
        // Under %r noon is written with its marker while midnight is still left out.
        QTest::newRow("12-hour noon") << QByteArray("%r") << QDateTime(d, QTime(12, 0)) << QStringLiteral("17.05.2024 12:00:00 PM");
    }
    // Each text must also read back as the same moment.
    void dateTimeTexts()
    {
        QFETCH(QByteArray, timeFormat);
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        setFormats(makeFormats("%d.%m.%Y", timeFormat.constData()));
        QCOMPARE(DateTimeToStr(moment), text);
        QCOMPARE(StrToDateTime(text), moment);
    }

    void midnightIsJudgedToTheSecond()
    {
        // The text shows no milliseconds, so neither may they decide.
        QCOMPARE(DateTimeToStr(QDateTime(day(2024, 5, 17), QTime(0, 0, 0, 500))), QStringLiteral("17.05.2024"));
    }

    // These rows use the day-first date and 24-hour time that cleanup leaves in force.
    void readDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate d = day(2024, 5, 17);
        // Any number of blanks may stand between date and time.
        QTest::newRow("several blanks") << QStringLiteral("17.05.2024   7:30") << QDateTime(d, QTime(7, 30));
        QTest::newRow("trailing blank, no time") << QStringLiteral("17.05.2024 ") << QDateTime(d, QTime(0, 0));
        // At least one blank must separate them.
        QTest::newRow("no blank between") << QStringLiteral("17.05.202407:30:00") << QDateTime();
        QTest::newRow("bad time") << QStringLiteral("17.05.2024 x") << QDateTime();
        QTest::newRow("bad date") << QStringLiteral("31.02.2024 07:30:00") << QDateTime();
        QTest::newRow("time alone") << QStringLiteral("07:30:00") << QDateTime();
        QTest::newRow("empty") << QString() << QDateTime();
        // A date in another form combined with the current time format is accepted.
        QTest::newRow("other date, current time") << QStringLiteral("2024-05-17 07:30:00") << QDateTime(d, QTime(7, 30));
        // A 12-hour time passes under the 24-hour format, as in readTimes.
        QTest::newRow("current date, other time") << QStringLiteral("17.05.2024 07:30:00 PM") << QDateTime(d, QTime(19, 30));
        QTest::newRow("other date alone") << QStringLiteral("05/17/2024") << QDateTime(d, QTime(0, 0));
        // 05/04/2024 reads two ways, so the whole text is refused.
        QTest::newRow("other date read two ways") << QStringLiteral("05/04/2024 07:30:00") << QDateTime();
        QTest::newRow("other date, bad time") << QStringLiteral("2024-05-17 7 o'clock") << QDateTime();
    }
    // Same pattern again, with the date-and-time message.
    void readDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        if (expected.isValid()) {
            QCOMPARE(StrToDateTime(text), expected);
            return;
        }
        try {
            const QDateTime m = StrToDateTime(text);
            QFAIL(qPrintable(QStringLiteral("read as %1").arg(m.toString(Qt::ISODate))));
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
    }

    // A person's alarm written under one session's regional settings and read
    // under another's: every writer x reader pair, for a date that reads one
    // way only, one that reads the same both ways and one that does not.
    void readAcrossRegions_data()
    {
        QTest::addColumn<QByteArray>("writerDate");
        QTest::addColumn<QByteArray>("writerTime");
        QTest::addColumn<QByteArray>("readerDate");
        QTest::addColumn<QByteArray>("readerTime");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDateTime>("expected");
        // slashes marks a form written with slashes, whose field order differs between month-first
        // and day-first regions.
        struct Region {
            const char *name, *date, *time;
            bool slashes;
        };
        // Six regions give 36 writer and reader pairs, each with three rows.
        const Region regions[] = {
            {"sk_SK", "%d.%m.%Y", "%H:%M:%S", false}, {"cs_CZ", "%-d.%-m.%Y", "%H:%M:%S", false},
            {"en_US", "%m/%d/%Y", "%r", true},        {"en_GB", "%d/%m/%y", "%T", true},
            {"sv_SE", "%Y-%m-%d", "%H:%M:%S", false}, {"nl_NL", "%d-%m-%y", "%T", false},
        };
        // Day 25 cannot be a month, so this date reads one way only.
        const QDateTime oneWay(day(2026, 12, 25), QTime(19, 30, 5));
        const QDateTime sameBothWays(day(2026, 5, 5), QTime(12, 0));
        // Written by a month-first writer this is 04/03/2026 and by a day-first one 03/04/2026.
        const QDateTime twoWays(day(2026, 4, 3), QTime(7, 5));
        for (const Region &w : regions) {
            for (const Region &r : regions) {
                const auto row = [&](const char *what, const QDateTime &moment, const QDateTime &expected) {
                    QTest::addRow("%s written, %s read, %s", w.name, r.name, what)
                        << QByteArray(w.date) << QByteArray(w.time) << QByteArray(r.date) << QByteArray(r.time)
                        << moment << expected;
                };
                row("one way", oneWay, oneWay);
                row("same both ways", sameBothWays, sameBothWays);
                // 04/03/2026 of a month-first writer is 4 March to a
                // day-first reader whose own form it is; under any other form
                // it reads two ways and not at all.
                QDateTime expected = twoWays;
                // Only slash forms swap: a slash reader reads another slash writer's text in its
                // own order, which gives 4 March from either writer, while a reader without
                // slashes finds the text ambiguous; texts of the other writers must read back
                // unchanged everywhere.
                if (w.slashes && std::strcmp(w.name, r.name) != 0)
                    expected = r.slashes ? QDateTime(day(2026, 3, 4), twoWays.time()) : QDateTime();
                row("two ways", twoWays, expected);
            }
        }
    }
    // The date and time are written separately under the writer's formats and read under the
    // reader's, joined by one blank; the optional-returning reads give nullopt where a text is
    // refused instead of throwing.
    void readAcrossRegions()
    {
        QFETCH(QByteArray, writerDate);
        QFETCH(QByteArray, writerTime);
        QFETCH(QByteArray, readerDate);
        QFETCH(QByteArray, readerTime);
        QFETCH(QDateTime, moment);
        QFETCH(QDateTime, expected);
        setFormats(makeFormats(writerDate.constData(), writerTime.constData()));
        const QString date = DateToStr(moment.date());
        const QString time = TimeToStr(moment.time());
        setFormats(makeFormats(readerDate.constData(), readerTime.constData()));
        QCOMPARE(ReadDateTime(date + QLatin1Char(' ') + time), expected.isValid() ? std::optional(expected) : std::nullopt);
        QCOMPARE(ReadDate(date), expected.isValid() ? std::optional(expected.date()) : std::nullopt);
        // The time must read back under every pair, whatever became of the date.
        QCOMPARE(ReadTime(time), std::optional(moment.time()));
    }

    // Clock times skipped or repeated by a daylight-saving change: the moment
    // the clock first reads the time or passes it.
    void localMomentAcrossClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("utc");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) {
            // Expected moments are given in UTC so the test does not depend on how offsets print.
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        const QByteArray bratislava = "Europe/Bratislava", santiago = "America/Santiago";
        QTest::newRow("plain summer time") << bratislava << day(2026, 7, 1) << QTime(12, 0) << utc(2026, 7, 1, 10, 0);
        QTest::newRow("last second before the spring gap") << bratislava << day(2026, 3, 29) << QTime(1, 59, 59) << utc(2026, 3, 29, 0, 59, 59);
        QTest::newRow("start of the spring gap") << bratislava << day(2026, 3, 29) << QTime(2, 0) << utc(2026, 3, 29, 1, 0);
        // 2:00, 2:30 and 3:00 on this day all give 01:00 UTC: a time the clock skips takes the
        // moment the clock passes it.
        QTest::newRow("inside the spring gap") << bratislava << day(2026, 3, 29) << QTime(2, 30) << utc(2026, 3, 29, 1, 0);
        QTest::newRow("end of the spring gap") << bratislava << day(2026, 3, 29) << QTime(3, 0) << utc(2026, 3, 29, 1, 0);
        // The first occurrence is taken, 00:30 UTC, the earlier of the two moments the clock reads
        // 2:30.
        QTest::newRow("autumn repeat: first occurrence") << bratislava << day(2026, 10, 25) << QTime(2, 30) << utc(2026, 10, 25, 0, 30);
        QTest::newRow("autumn repeat: its first minute") << bratislava << day(2026, 10, 25) << QTime(2, 0) << utc(2026, 10, 25, 0, 0);
        QTest::newRow("after the autumn repeat") << bratislava << day(2026, 10, 25) << QTime(3, 0) << utc(2026, 10, 25, 2, 0);
        // A midnight skipped by the clock gives the moment it is passed, 04:00 UTC.
        QTest::newRow("a midnight that does not exist") << santiago << day(2026, 9, 6) << QTime(0, 0) << utc(2026, 9, 6, 4, 0);
        // The first of the two evenings falls on the next UTC day, at 02:30.
        QTest::newRow("an evening that comes twice") << santiago << day(2026, 4, 4) << QTime(23, 30) << utc(2026, 4, 5, 2, 30);
    }
    void localMomentAcrossClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QDateTime, utc);
        // The zone applies for the lifetime of the scope object.
        const TestSupport::ZoneForTest scope(zone);
        // LocalMoment must give a valid moment even for a skipped or repeated time.
        const QDateTime moment = LocalMoment(date, time);
        QVERIFY(moment.isValid());
        QCOMPARE(moment.toUTC(), utc);
        // The texts the schedule reads mean the same moment.
        const QString text = DateToStr(date) + QLatin1Char(' ') + TimeToStr(time);
        QCOMPARE(StrToDateTime(text).toUTC(), utc);
        // So do they in a batch, read afresh and then remembered.
        for (int batch = 0; batch < 2; ++batch) {
            // Each pass opens its own batch; the first reads afresh and the second finds the text
            // already remembered.
            const ZoneReadOnce once;
            QCOMPARE(ReadMoment(text), std::optional<QDateTime>(utc));
            // The remembered read is keyed by the text's UTF-8 bytes, and the lambda supplies the
            // text when it has to be read.
            QCOMPARE(ReadMomentRemembered(text.toUtf8(), [&] { return text; }), std::optional<QDateTime>(utc));
        }
    }

    // A batch remembers what texts read as; a change of zone, formats or
    // year between batches must not give a moment read under the old ones.
    void rememberedMomentsFollowWhatTheyDependOn()
    {
        // Each call opens a new batch, so any reading that survives between calls would show up
        // here.
        const auto read = [](const char *text) {
            const ZoneReadOnce once;
            const std::optional<QDateTime> moment =
                ReadMomentRemembered(text, [text] { return QString::fromLatin1(text); });
            return moment ? moment->toUTC() : QDateTime();
        };
        const auto utc = [](int y, int mo, int d, int h) { return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC); };
        {
            const TestSupport::ZoneForTest zone("Europe/Bratislava");
            QCOMPARE(read("01.07.2026 12:00"), utc(2026, 7, 1, 10));
        }
        {
            const TestSupport::ZoneForTest zone("America/New_York");
            // The same text under another zone must give 16:00 UTC, not the 10:00 remembered under
            // the first zone.
            QCOMPARE(read("01.07.2026 12:00"), utc(2026, 7, 1, 16));
            setFormats(makeFormats("%m.%d.%Y"));
            // A month-first format turns the same text into 7 January, 17:00 UTC, with the winter
            // offset.
            QCOMPARE(read("01.07.2026 12:00"), utc(2026, 1, 7, 17));
            setFormats(makeFormats("%d.%m.%y"));
            // With today in 2026, 76 gives 1976.
            QCOMPARE(read("01.07.76 12:00"), utc(1976, 7, 1, 16));
            m_clock.set(QDateTime(QDate(2027, 3, 15), QTime(10, 0)));
            // Moving today into 2027 moves the window, so the same text now gives 2076; cleanup
            // restores both the clock and the formats.
            QCOMPARE(read("01.07.76 12:00"), utc(2076, 7, 1, 16));
        }
    }

    void dueDateWhoseMidnightDoesNotExist()
    {
        // The day still converts as a date and as a date-time, and sorts.
        const TestSupport::ZoneForTest scope("America/Santiago");
        // The day whose midnight is skipped still reads as a date.
        QCOMPARE(StrToDate(QStringLiteral("06.09.2026")), day(2026, 9, 6));
        // As a date-time it lands at 04:00 UTC, the moment the clock passes midnight.
        QCOMPARE(StrToDateTime(QStringLiteral("06.09.2026")).toUTC(), QDateTime(day(2026, 9, 6), QTime(4, 0), Qt::UTC));
        // The sort key depends on the date only, not on the zone.
        QCOMPARE(SortKey(day(2026, 9, 6)), QStringLiteral("2026.09.06"));
    }

    void dateTimeWithOptionalEnds()
    {
        // The date's trailing dot and the time's leading text may go.
        setFormats(makeFormats("%Y.%m.%d.", "kl. %H.%M"));
        // Full text with the trailing dot and the leading time text.
        QCOMPARE(StrToDateTime(QStringLiteral("2024.05.17. kl. 07.30")), QDateTime(day(2024, 5, 17), QTime(7, 30)));
        // Both optional parts left out give the same moment.
        QCOMPARE(StrToDateTime(QStringLiteral("2024.05.17 07.30")), QDateTime(day(2024, 5, 17), QTime(7, 30)));
    }

    void separatorAndSortKey_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("key");
        // The separator is the first literal between fields, and the sort key joins zero-padded
        // year, month and day with it.
        QTest::newRow("dot") << QByteArray("%d.%m.%Y") << day(2024, 5, 17) << QStringLiteral(".") << QStringLiteral("2024.05.17");
        QTest::newRow("slash") << QByteArray("%m/%d/%Y") << day(2024, 5, 17) << QStringLiteral("/") << QStringLiteral("2024/05/17");
        QTest::newRow("dash") << QByteArray("%F") << day(2024, 5, 17) << QStringLiteral("-") << QStringLiteral("2024-05-17");
        // A dot before a blank counts as the separator.
        QTest::newRow("dot before blank") << QByteArray("%d. %m. %Y") << day(2024, 5, 17) << QStringLiteral(".") << QStringLiteral("2024.05.17");
        // With only blanks between fields, the blank is the separator.
        QTest::newRow("blank only") << QByteArray("%A %e %B %Y") << day(2024, 5, 17) << QStringLiteral(" ") << QStringLiteral("2024 05 17");
        QTest::newRow("year below 1000") << QByteArray("%d.%m.%Y") << day(999, 1, 2) << QStringLiteral(".") << QStringLiteral("0999.01.02");
        // A format that cannot express a date falls back to ISO, with a dash.
        QTest::newRow("unusable format falls back to ISO") << QByteArray("%j") << day(2024, 5, 17) << QStringLiteral("-") << QStringLiteral("2024-05-17");
    }
    void separatorAndSortKey()
    {
        QFETCH(QByteArray, format);
        QFETCH(QDate, date);
        QFETCH(QString, separator);
        QFETCH(QString, key);
        const Formats f = makeFormats(format.constData());
        // The separator is worked out from the formats alone, before they are put in force.
        QCOMPARE(QString(f.dateSeparator()), separator);
        setFormats(f);
        QCOMPARE(SortKey(date), key);
    }

    void unusableFormatsFallBack_data()
    {
        QTest::addColumn<QByteArray>("dateFormat");
        QTest::addColumn<QByteArray>("timeFormat");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QByteArray>("ampmFormat");   // what %r stands for
        const QByteArray dOk("%d.%m.%Y"), tOk("%H:%M:%S");
        const QString dDot = QStringLiteral("07.05.2024"), dIso = QStringLiteral("2024-05-07"), t24 = QStringLiteral("19:30:00");
        // A date format that cannot be read back is replaced by ISO, and a broken time format by
        // 24-hour time with seconds, as the expected texts show.
        QTest::newRow("unknown conversion") << QByteArray("%d.%m.%Y (%j)") << tOk << dIso << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("no year") << QByteArray("%d.%m") << tOk << dIso << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("two days") << QByteArray("%d.%m.%Y %d") << tOk << dIso << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("time in a date") << QByteArray("%d.%m.%Y %H") << tOk << dIso << t24 << QByteArray("%I:%M:%S %p");
        // Empty formats fall back the same way.
        QTest::newRow("empty") << QByteArray() << QByteArray() << dIso << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("dangling %") << QByteArray("%d.%m.%Y%") << QByteArray("%H:%M%") << dIso << t24 << QByteArray("%I:%M:%S %p");
        // A century without a year of century gives no usable year.
        QTest::newRow("century alone") << QByteArray("%C.%m.%d") << tOk << dIso << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("no minutes") << dOk << QByteArray("%H") << dDot << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("date in a time") << dOk << QByteArray("%H:%M %Y") << dDot << t24 << QByteArray("%I:%M:%S %p");
        // A 12-hour hour with no marker, or a marker beside a 24-hour hour, makes the time format
        // unusable.
        QTest::newRow("12-hour without marker") << dOk << QByteArray("%I:%M:%S") << dDot << t24 << QByteArray("%I:%M:%S %p");
        QTest::newRow("marker beside 24-hour") << dOk << QByteArray("%H:%M:%S %p") << dDot << t24 << QByteArray("%I:%M:%S %p");
        // Even when %r is said to stand for itself, the time is still written as 12-hour text with
        // its marker.
        QTest::newRow("%r standing for itself") << dOk << QByteArray("%r") << dDot << QStringLiteral("07:30:00 PM") << QByteArray("%r");
    }
    void unusableFormatsFallBack()
    {
        QFETCH(QByteArray, dateFormat);
        QFETCH(QByteArray, timeFormat);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QFETCH(QByteArray, ampmFormat);
        Formats f = makeFormats(dateFormat.constData(), timeFormat.constData());
        f.ampmTimeFormat = ampmFormat;
        setFormats(f);
        QCOMPARE(DateToStr(day(2024, 5, 7)), dateText);
        QCOMPARE(TimeToStr(QTime(19, 30)), timeText);
        // Whatever was written under the fallback must read back.
        QCOMPARE(StrToDate(dateText), day(2024, 5, 7));
        QCOMPARE(StrToTime(timeText), QTime(19, 30));
    }

    void fromLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("dateFormat");
        QTest::addColumn<QByteArray>("timeFormat");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("separator");
        // The C locale's date format has a two-digit year, but the text is written with four
        // digits.
        QTest::newRow("C") << QByteArray("C") << QByteArray("%m/%d/%y") << QByteArray("%H:%M:%S")
                           << QStringLiteral("12/31/2026") << QStringLiteral("19:05:09") << QStringLiteral("/");
        QTest::newRow("sk_SK") << QByteArray("sk_SK.UTF-8") << QByteArray("%d.%m.%Y") << QByteArray("%H:%M:%S")
                               << QStringLiteral("31.12.2026") << QStringLiteral("19:05:09") << QStringLiteral(".");
        QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QByteArray("%m/%d/%Y") << QByteArray("%r")
                               << QStringLiteral("12/31/2026") << QStringLiteral("07:05:09 PM") << QStringLiteral("/");
    }
    void fromLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, dateFormat);
        QFETCH(QByteArray, timeFormat);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QFETCH(QString, separator);
        // The probe tests whether the locale is installed without touching the process locale; the
        // row is skipped otherwise.
        locale_t probe = newlocale(LC_TIME_MASK, locale.constData(), locale_t(0));
        if (!probe)
            QSKIP("locale not installed (locale-gen " + locale + ")");
        freelocale(probe);

        // The current name is copied because the string setlocale returns may be overwritten by
        // the next call.
        const QByteArray before = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, locale.constData());
        const Formats f = Formats::fromLocale();
        // The process locale is put back at once, so only fromLocale reads the tested one.
        std::setlocale(LC_TIME, before.constData());

        QCOMPARE(f.dateFormat, dateFormat);
        QCOMPARE(f.timeFormat, timeFormat);
        QCOMPARE(QString(f.dateSeparator()), separator);
        setFormats(f);
        QCOMPARE(DateToStr(day(2026, 12, 31)), dateText);
        QCOMPARE(TimeToStr(QTime(19, 5, 9)), timeText);
        // Only the time is read back here; the date text is checked as written.
        QCOMPARE(StrToTime(timeText), QTime(19, 5, 9));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstDateTexts)
#include "tst_datetexts.moc"
