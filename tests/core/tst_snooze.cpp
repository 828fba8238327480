// The new moment of a snoozed alarm: amount conversion, the five units and
// the calendar's edges.
#include "alarms/Snooze.h"
#include "platform/DateTexts.h"
#include "testlib/TestSupport.h"
#include "platform/Errors.h"
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Builds a local-time moment with no zone given; seconds and milliseconds default to zero, so
// expected values read as whole minutes.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}
}

class TestSnooze : public QObject {
    Q_OBJECT
private slots:
    void newMoment_data();
    void newMoment();
    void keepsTimeZoneOfNow();
    void countsOnTheClockFaceOverDaylightSavingEnd();
    void landsOnClockChangesLikeTheRestOfTheProgram_data();
    void landsOnClockChangesLikeTheRestOfTheProgram();
    void newMomentOrDefault_data();
    void newMomentOrDefault();
};

void TestSnooze::newMoment_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QDateTime>("expected");   // null: EConvertError with a message containing `failure`
    QTest::addColumn<QString>("failure");

    // A default QDateTime is null, which newMoment takes as the sign that the row must throw.
    const QDateTime fails;
    const QString notInteger = QStringLiteral("is not a valid integer value");
    const QString outOfRange = QStringLiteral("Invalid argument to date encode");
    const QString noUnit = QStringLiteral("is not a snooze unit");
    // Has seconds and milliseconds so every success row shows they are dropped: 10:17:42.815 plus
    // 5 minutes gives 10:22:00.
    const QDateTime morning = at(2024, 5, 14, 10, 17, 42, 815);
    using namespace Snooze;

    QTest::newRow("5 minutes drop the seconds") << morning << u"5"_s << int(Minutes) << at(2024, 5, 14, 10, 22) << QString();
    // Even a zero amount moves the moment, back to the start of its minute.
    QTest::newRow("0 is the start of the minute") << morning << u"0"_s << int(Minutes) << at(2024, 5, 14, 10, 17) << QString();
    QTest::newRow("-3 minutes") << morning << u"-3"_s << int(Minutes) << at(2024, 5, 14, 10, 14) << QString();
    QTest::newRow("+5 minutes") << morning << u"+5"_s << int(Minutes) << at(2024, 5, 14, 10, 22) << QString();
    QTest::newRow("-0") << morning << u"-0"_s << int(Minutes) << at(2024, 5, 14, 10, 17) << QString();
    QTest::newRow("blanks around") << morning << u" 5 "_s << int(Minutes) << at(2024, 5, 14, 10, 22) << QString();
    // Leading zeros are accepted, like the blanks in the row above; 007 adds 7 minutes, giving
    // 10:24.
    QTest::newRow("leading zeros") << morning << u"007"_s << int(Minutes) << at(2024, 5, 14, 10, 24) << QString();
    QTest::newRow("minutes over midnight") << at(2024, 5, 14, 23, 58, 30) << u"5"_s << int(Minutes) << at(2024, 5, 15, 0, 3) << QString();
    QTest::newRow("minutes over the year end") << at(2023, 12, 31, 23, 59, 59) << u"1"_s << int(Minutes) << at(2024, 1, 1, 0, 0) << QString();
    QTest::newRow("minutes into a leap day") << at(2024, 2, 28, 23, 30) << u"45"_s << int(Minutes) << at(2024, 2, 29, 0, 15) << QString();
    QTest::newRow("minutes back over a month end") << at(2024, 3, 1, 0, 1) << u"-2"_s << int(Minutes) << at(2024, 2, 29, 23, 59) << QString();
    // The amount is vastly more than a day's minutes, yet the result is still a valid date.
    QTest::newRow("a billion minutes") << morning << u"1000000000"_s << int(Minutes) << at(3925, 9, 10, 20, 57) << QString();
    QTest::newRow("2 hours") << morning << u"2"_s << int(Hours) << at(2024, 5, 14, 12, 17) << QString();
    QTest::newRow("hours over midnight") << morning << u"14"_s << int(Hours) << at(2024, 5, 15, 0, 17) << QString();
    QTest::newRow("3 days") << morning << u"3"_s << int(Days) << at(2024, 5, 17, 10, 17) << QString();
    QTest::newRow("days over a month end") << at(2024, 5, 30, 8, 0) << u"2"_s << int(Days) << at(2024, 6, 1, 8, 0) << QString();
    // Adding a month to a day the target month lacks lands on that month's last day: 31 Jan plus
    // one gives 29 Feb in 2024 and 28 Feb in 2023.
    QTest::newRow("1 month from 31 Jan, leap year") << at(2024, 1, 31, 9, 5, 7) << u"1"_s << int(Months) << at(2024, 2, 29, 9, 5) << QString();
    QTest::newRow("1 month from 31 Jan, common year") << at(2023, 1, 31, 9, 5) << u"1"_s << int(Months) << at(2023, 2, 28, 9, 5) << QString();
    QTest::newRow("months over the year end") << at(2024, 11, 15, 7, 0) << u"3"_s << int(Months) << at(2025, 2, 15, 7, 0) << QString();
    // Twelve months from 29 Feb, like one year in the 29 Feb row, lands on 28 Feb of the next,
    // common year.
    QTest::newRow("12 months") << at(2024, 2, 29, 6, 30) << u"12"_s << int(Months) << at(2025, 2, 28, 6, 30) << QString();
    QTest::newRow("-1 month from 31 Mar") << at(2024, 3, 31, 6, 30) << u"-1"_s << int(Months) << at(2024, 2, 29, 6, 30) << QString();
    QTest::newRow("1 year from 29 Feb") << at(2024, 2, 29, 6, 30) << u"1"_s << int(Years) << at(2025, 2, 28, 6, 30) << QString();
    QTest::newRow("4 years from 29 Feb") << at(2024, 2, 29, 6, 30) << u"4"_s << int(Years) << at(2028, 2, 29, 6, 30) << QString();
    // 2024 plus 7975 is 9999, the last year that still converts; 7976 years fails further down.
    QTest::newRow("up to the year 9999") << at(2024, 12, 31, 23, 59) << u"7975"_s << int(Years) << at(9999, 12, 31, 23, 59) << QString();

    // Anything other than an optional sign followed by ASCII digits, with blanks only at the ends,
    // is not an integer.
    QTest::newRow("letters") << morning << u"abc"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("empty") << morning << u""_s << int(Minutes) << fails << notInteger;
    QTest::newRow("blank") << morning << u"  "_s << int(Minutes) << fails << notInteger;
    QTest::newRow("sign alone") << morning << u"-"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("two signs") << morning << u"--5"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("decimal point") << morning << u"1.5"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("blank inside") << morning << u"1 5"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("blank after sign") << morning << u"- 5"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("non-ASCII digits") << morning << u"\u0665"_s << int(Minutes) << fails << notInteger;
    // The largest int parses, and the failure comes from the date range, not the parsing; one more
    // than it fails as not an integer.
    QTest::newRow("int maximum") << morning << u"2147483647"_s << int(Days) << fails << outOfRange;
    QTest::newRow("above int") << morning << u"2147483648"_s << int(Minutes) << fails << notInteger;
    QTest::newRow("far above int") << morning << u"99999999999999999999"_s << int(Minutes) << fails << notInteger;
    // The smallest int also parses, then fails the range check.
    QTest::newRow("int minimum converts") << morning << u"-2147483648"_s << int(Minutes) << fails << outOfRange;
    QTest::newRow("years past 9999") << at(2024, 12, 31, 23, 59) << u"7976"_s << int(Years) << fails << outOfRange;
    // A month past December 9999 is out of range even though the amount is only 1.
    QTest::newRow("months past 9999") << at(9999, 12, 1, 8, 0) << u"1"_s << int(Months) << fails << outOfRange;
    QTest::newRow("huge years") << morning << u"1000000000"_s << int(Years) << fails << outOfRange;
    QTest::newRow("huge months") << morning << u"2147483647"_s << int(Months) << fails << outOfRange;
    // Going back 2024 years from 2024 would reach year 0, before the year 1.
    QTest::newRow("before the year 1") << morning << u"-2024"_s << int(Years) << fails << outOfRange;
    QTest::newRow("hours past 9999") << morning << u"2000000000"_s << int(Hours) << fails << outOfRange;
    // Unit numbers outside the Snooze units fail with their own message, whether they lie below
    // the units or above them.
    QTest::newRow("no unit selected") << morning << u"5"_s << -1 << fails << noUnit;
    QTest::newRow("unit past years") << morning << u"5"_s << 5 << fails << noUnit;
}

void TestSnooze::newMoment()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, amount);
    QFETCH(int, unit);
    QFETCH(QDateTime, expected);
    QFETCH(QString, failure);

    // A null expected value means the call must throw EConvertError; QFAIL catches a call that
    // returns, and any other exception escapes and errors the test.
    if (expected.isNull()) {
        try {
            Snooze::NewMoment(now, amount, unit);
            QFAIL("no EConvertError");
        } catch (const EConvertError &e) {
            // Only part of the message is checked, so the amount or other text around it may vary.
            QVERIFY2(e.message().contains(failure), qPrintable(e.message()));
        }
        return;
    }
    const QDateTime result = Snooze::NewMoment(now, amount, unit);
    // Date and time are compared on their own, so the clock face is checked and not the instant.
    QCOMPARE(result.date(), expected.date());
    QCOMPARE(result.time(), expected.time());
}

void TestSnooze::keepsTimeZoneOfNow()
{
    // A fixed offset of 7200 seconds east of UTC must stay on the result and not be turned into
    // local time.
    const QDateTime now(QDate(2024, 5, 14), QTime(10, 17, 42), Qt::OffsetFromUTC, 7200);
    const QDateTime result = Snooze::NewMoment(now, QStringLiteral("5"), Snooze::Minutes);
    // Here whole QDateTime values are compared, so the result must be 10:22 at the same offset.
    QCOMPARE(result, QDateTime(QDate(2024, 5, 14), QTime(10, 22), Qt::OffsetFromUTC, 7200));
}

void TestSnooze::countsOnTheClockFaceOverDaylightSavingEnd()
{
    // 01:50 summer time plus 90 minutes: 90 elapsed minutes would show 02:20
    // after the clocks went back; the snoozed alarm means 03:20.
    const QTimeZone berlin("Europe/Berlin");
    // Without time zone data the Berlin zone is invalid, and the test is skipped rather than
    // failed.
    if (!berlin.isValid())
        QSKIP("no time zone data");
    const QDateTime now(QDate(2024, 10, 27), QTime(1, 50, 12), berlin);
    const QDateTime result = Snooze::NewMoment(now, u"90"_s, Snooze::Minutes);
    QCOMPARE(result.date(), QDate(2024, 10, 27));
    QCOMPARE(result.time(), QTime(3, 20));
}

void TestSnooze::landsOnClockChangesLikeTheRestOfTheProgram_data()
{
    // The program's "now" is local time; a snooze that lands on a skipped or
    // repeated clock time means the moment the schedule will read from the
    // texts it writes.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QDateTime>("utc");
    // Builds the expected instant in UTC, so the comparison does not rest on which zone the local
    // time is in.
    const auto utc = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); };
    // Local 01:50 plus 40 minutes reads 02:30, a clock time the spring change skips; the expected
    // 01:00 UTC is the moment of the jump.
    QTest::newRow("into the spring gap: the jump") << QDateTime(QDate(2026, 3, 29), QTime(1, 50)) << u"40"_s
                                                   << int(Snooze::Minutes) << utc(2026, 3, 29, 1, 0);
    // One day from 02:30 lands on the same skipped 02:30 and must give the same instant as the
    // minutes row.
    QTest::newRow("a day onto a gap") << QDateTime(QDate(2026, 3, 28), QTime(2, 30)) << u"1"_s << int(Snooze::Days)
                                      << utc(2026, 3, 29, 1, 0);
    // 02:30 occurs twice on this night; the expected 00:30 UTC is the first of the two.
    QTest::newRow("into the autumn repeat: the first") << QDateTime(QDate(2026, 10, 25), QTime(1, 50)) << u"40"_s
                                                       << int(Snooze::Minutes) << utc(2026, 10, 25, 0, 30);
}

void TestSnooze::landsOnClockChangesLikeTheRestOfTheProgram()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, amount);
    QFETCH(int, unit);
    QFETCH(QDateTime, utc);
    // The UTC values in the rows are worked out for this zone.
    const TestSupport::ZoneForTest zone("Europe/Bratislava");
    const QDateTime moment = Snooze::NewMoment(now, amount, unit);
    QVERIFY(moment.isValid());
    QCOMPARE(moment.toUTC(), utc);
    // The moment written as the program's date and time texts and read back must reach the same
    // instant, so snooze and the schedule agree on a skipped or repeated time.
    QCOMPARE(DateTexts::StrToDateTime(DateTexts::DateToStr(moment.date()) + u' ' + DateTexts::TimeToStr(moment.time())).toUTC(), utc);
}

void TestSnooze::newMomentOrDefault_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QDateTime>("expected");
    // The fallback is five minutes on whole minutes: 10:17:42 gives 10:22.
    const QDateTime fiveMinutes = at(2024, 3, 14, 10, 22);
    QTest::newRow("amount that converts") << u"2"_s << int(Snooze::Hours) << at(2024, 3, 14, 12, 17);
    QTest::newRow("letters") << u"abc"_s << int(Snooze::Hours) << fiveMinutes;
    // A null string is treated like the empty amount that fails in newMoment.
    QTest::newRow("empty") << QString() << int(Snooze::Days) << fiveMinutes;
    // 2024 plus 8000 passes 9999, so NewMoment would throw and the default is used instead.
    QTest::newRow("past the year 9999") << u"8000"_s << int(Snooze::Years) << fiveMinutes;
    QTest::newRow("no unit selected") << u"3"_s << -1 << fiveMinutes;
}

void TestSnooze::newMomentOrDefault()
{
    QFETCH(QString, amount);
    QFETCH(int, unit);
    QFETCH(QDateTime, expected);
    // Every row starts from 10:17:42 on 14 March 2024, so 2 hours gives 12:17.
    QCOMPARE(Snooze::NewMomentOrDefault(at(2024, 3, 14, 10, 17, 42), amount, unit), expected);
}

QTEST_GUILESS_MAIN(TestSnooze)
#include "tst_snooze.moc"
