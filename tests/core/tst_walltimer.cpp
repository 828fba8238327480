// The wall-clock timer: it fires at its moment and not before, follows jumps
// of the clock either way, and re-arms for its moment after a jump. The
// clock is held by the test; one case runs on the system clock.
#include "testlib/FakeClock.h"
#include "platform/WallTimer.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
const QDateTime T(QDate(2024, 5, 14), QTime(23, 59, 50));

void settle() { QCoreApplication::processEvents(); }
}

class TestWallTimer : public QObject {
    Q_OBJECT
    FakeClock m_clock;

private slots:
    void init() { m_clock.set(T); }
    void cleanup() { m_clock.reset(); }

    void followsTheClock_data();
    void followsTheClock();
    void rearmingReplacesTheMoment();
    void systemClockFiresAtItsMomentNotBefore();
};

// Each step moves the clock and says whether the timer has fired by then,
// and how many clock changes it has reported in all.
struct Step {
    enum Kind { Advance, Set } kind;
    qint64 ms;   // Advance: by so much; Set: to T plus so much
    int dueSoFar;
    int changesSoFar;
};
Q_DECLARE_METATYPE(QList<Step>)

void TestWallTimer::followsTheClock_data()
{
    QTest::addColumn<qint64>("armedFor");   // ms after T
    QTest::addColumn<QList<Step>>("steps");

    QTest::newRow("not a millisecond early")
        << qint64(10000) << QList<Step>{{Step::Advance, 9999, 0, 0}, {Step::Advance, 1, 1, 0}, {Step::Advance, 5000, 1, 0}};
    QTest::newRow("past moment fires at once") << qint64(-60000) << QList<Step>{{Step::Advance, 0, 1, 0}};
    QTest::newRow("clock set across the moment")
        << qint64(3600 * 1000) << QList<Step>{{Step::Set, 3600 * 1000 + 5, 1, 1}};
    QTest::newRow("resume after the moment")   // wall time jumps, the monotonic clock stood still
        << qint64(30000) << QList<Step>{{Step::Advance, 1000, 0, 0}, {Step::Set, 8 * 3600 * 1000, 1, 1}};
    QTest::newRow("clock set back keeps the moment")
        << qint64(20000)
        << QList<Step>{{Step::Set, -3600 * 1000, 0, 1}, {Step::Advance, 3600 * 1000 + 19999, 0, 1}, {Step::Advance, 1, 1, 1}};
    QTest::newRow("clock set back after firing does not fire again")
        << qint64(5000) << QList<Step>{{Step::Advance, 5000, 1, 0}, {Step::Set, 0, 1, 1}, {Step::Advance, 10000, 1, 1}};
}

void TestWallTimer::followsTheClock()
{
    QFETCH(qint64, armedFor);
    QFETCH(QList<Step>, steps);
    WallTimer timer;
    QSignalSpy due(&timer, &WallTimer::due);
    QSignalSpy changes(&timer, &WallTimer::clockChanged);
    timer.arm(T.addMSecs(armedFor));
    for (const Step &step : steps) {
        if (step.kind == Step::Advance)
            m_clock.advance(step.ms);
        else
            m_clock.set(T.addMSecs(step.ms));
        settle();
        QCOMPARE(due.size(), step.dueSoFar);
        QCOMPARE(changes.size(), step.changesSoFar);
        QCOMPARE(timer.isArmed(), step.dueSoFar == 0);
    }
}

void TestWallTimer::rearmingReplacesTheMoment()
{
    WallTimer timer;
    QSignalSpy due(&timer, &WallTimer::due);
    timer.arm(T.addSecs(5));
    timer.arm(T.addSecs(60));
    m_clock.advance(10000);
    settle();
    QCOMPARE(due.size(), 0);
    timer.disarm();
    m_clock.advance(60000);
    settle();
    QCOMPARE(due.size(), 0);
}

void TestWallTimer::systemClockFiresAtItsMomentNotBefore()
{
    m_clock.reset();
    WallTimer timer;
    QDateTime firedAt;
    connect(&timer, &WallTimer::due, &timer, [&] { firedAt = QDateTime::currentDateTime(); });
    const QDateTime moment = QDateTime::currentDateTime().addMSecs(150);
    timer.arm(moment);
    QTRY_VERIFY_WITH_TIMEOUT(firedAt.isValid(), 5000);
    QVERIFY2(firedAt >= moment, qPrintable(QStringLiteral("%1 ms early").arg(firedAt.msecsTo(moment))));
    QVERIFY(!timer.isArmed());
}

QTEST_GUILESS_MAIN(TestWallTimer)
#include "tst_walltimer.moc"
