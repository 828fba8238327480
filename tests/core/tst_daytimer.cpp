// The main window's housekeeping timer: quiet through the day, a tick at
// midnight, at every jump of the clock and once after a request, and always
// armed for the midnight after the present.
#include "testlib/FakeClock.h"
#include "platform/DayTimer.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
const QDate Day(2026, 12, 17);
QDateTime at(int dayOffset, const QTime &time) { return QDateTime(Day.addDays(dayOffset), time); }
}

class TestDayTimer : public QObject {
    Q_OBJECT
    FakeClock m_clock;

private slots:
    void init() { m_clock.set(at(0, QTime(10, 0))); }
    void cleanup() { m_clock.reset(); }

    void ticksAtMidnightAndOnClockJumps_data();
    void ticksAtMidnightAndOnClockJumps();
    void tickSoonComesOnce();
};

void TestDayTimer::ticksAtMidnightAndOnClockJumps_data()
{
    QTest::addColumn<QDateTime>("setTo");     // a jump of the clock, or none
    QTest::addColumn<qint64>("thenAdvance");  // then time going by
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QDate>("armedForStartOf");

    // Thirteen hours from 10:00 end at 23:00, still before midnight, so there is no tick and the
    // timer stays armed for the next day.
    QTest::newRow("quiet through the day") << QDateTime() << qint64(13 * 3600 * 1000) << 0 << Day.addDays(1);
    // Setting 23:59:59.500 is a jump and gives one tick; 600 ms more reach 00:00:00.100 of the
    // next day for the midnight tick, so there are two ticks and the timer is armed a day further
    // on.
    QTest::newRow("within a second of midnight") << at(0, QTime(23, 59, 59, 500)) << qint64(600) << 2 << Day.addDays(2);
    // 499 ms stop 1 ms short of midnight, so only the jump ticks.
    QTest::newRow("not before midnight") << at(0, QTime(23, 59, 59, 500)) << qint64(499) << 1 << Day.addDays(1);
    QTest::newRow("clock set across midnight") << at(1, QTime(10, 0)) << qint64(0) << 1 << Day.addDays(2);
    QTest::newRow("resume days later") << at(3, QTime(7, 30)) << qint64(0) << 1 << Day.addDays(4);
    // Going back to 22:00 of the previous day arms the timer for the start of the fixed day, the
    // midnight after the new present.
    QTest::newRow("clock set back a day") << at(-1, QTime(22, 0)) << qint64(0) << 1 << Day;
    // 23:59:59 plus 1000 ms lands exactly on midnight, which ticks as well as the jump.
    QTest::newRow("midnight after a day set back") << at(-1, QTime(23, 59, 59)) << qint64(1000) << 2 << Day.addDays(1);
}

void TestDayTimer::ticksAtMidnightAndOnClockJumps()
{
    QFETCH(QDateTime, setTo);
    QFETCH(qint64, thenAdvance);
    QFETCH(int, ticks);
    QFETCH(QDate, armedForStartOf);

    DayTimer timer;
    QSignalSpy spy(&timer, &DayTimer::timeout);
    // Events are processed before each check, so any queued work of the timer has run.
    QCoreApplication::processEvents();
    QCOMPARE(timer.nextMidnight(), at(1, QTime(0, 0)));
    if (setTo.isValid()) {
        m_clock.set(setTo);
        QCoreApplication::processEvents();
    }
    m_clock.advance(thenAdvance);
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), ticks);
    QCOMPARE(timer.nextMidnight(), QDateTime(armedForStartOf, QTime(0, 0)));
    // Neither jumps nor midnights leave a tick-soon request behind.
    QVERIFY(!timer.tickSoonPending());
}

void TestDayTimer::tickSoonComesOnce()
{
    DayTimer timer;
    QSignalSpy spy(&timer, &DayTimer::timeout);
    timer.tickSoon();
    timer.tickSoon();
    QVERIFY(timer.tickSoonPending());
    auto *soon = timer.findChild<QTimer *>();
    QCOMPARE(soon->interval(), DayTimer::TickSoonMs);
    // Emitting the child timer's timeout directly skips waiting out the interval; the two requests
    // above still give one tick.
    QVERIFY(QMetaObject::invokeMethod(soon, "timeout"));
    QCOMPARE(spy.size(), 1);
    QVERIFY(!timer.tickSoonPending());
}

QTEST_GUILESS_MAIN(TestDayTimer)
#include "tst_daytimer.moc"
