// The alarm scheduler: activation, pacing, firing order, the busy flag and a
// rebuild from inside the handler. The clock is set by hand and checks are
// run directly, as the poll timer would run them.
#include "alarms/AlarmSchedule.h"
#include "testlib/FakeClock.h"
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QDateTime T(QDate(2024, 5, 14), QTime(10, 0));

struct Planned {
    QString name;
    qint64 offsetSecs;   // from T
};

// A schedule with a handler that records every alarm, and optionally acts
// while it is being "shown".
struct Harness {
    struct Fired {
        QString name;
        QDateTime trigger;
        QStringList listDuring;   // the names in the schedule while the handler ran
    };

    FakeClock &clock;
    AlarmSchedule schedule;
    QList<Fired> fired;
    std::function<void(const AlarmItem &)> during;

    explicit Harness(FakeClock &clock) : clock(clock)
    {
        schedule.OnAlarm = [this](AlarmSchedule *sender, const AlarmItem &alarm, const QDateTime &trigger) {
            QCOMPARE(sender, &schedule);
            fired.append({alarm.Name, trigger, names()});
            if (during)
                during(alarm);
        };
    }

    // As the main window fills the schedule.
    void rebuild(const QList<Planned> &items)
    {
        schedule.setActive(false);
        schedule.Clear();
        for (const Planned &p : items) {
            AlarmItem &item = schedule.Add();
            item.Name = p.name;
            item.Time = T.addSecs(p.offsetSecs);
        }
        schedule.setActive(true);
    }

    QStringList names() const
    {
        QStringList result;
        for (const AlarmItem &item : schedule.Alarms())
            result << item.Name;
        return result;
    }
    QStringList firedNames() const
    {
        QStringList result;
        for (const Fired &f : fired)
            result << f.name;
        return result;
    }
    // Lets the pacing pass and runs one check.
    void checkAfter(qint64 ms)
    {
        clock.advance(ms);
        schedule.Check();
    }
};
}

class TestAlarmSchedule : public QObject {
    Q_OBJECT
    FakeClock m_clock;

private slots:
    void init() { m_clock.set(T); }
    void cleanup() { m_clock.reset(); }

    void missedAlarmFiresAtFirstCheckAfterActivation();
    void checksAreAtLeastASecondApart();
    void dueTogetherFireLastItemFirstOneAfterAnother();
    void checkFromInsideHandlerDoesNothing();
    void rebuildInsideHandlerStandsAsRebuilt_data();
    void rebuildInsideHandlerStandsAsRebuilt();
    void inactiveScheduleNeverFires();
    void wallClockSetBackKeepsChecking();
    void wallClockJumpForwardFiresAtNextCheck();
    void failingHandlerLeavesScheduleUsable();
    void timerRunsOnlyWhileActiveWithItems();
    void timerTickRunsCheck();
    void wakesWhenTheClockSaysSo_data();
    void wakesWhenTheClockSaysSo();
    void dueWithinTheSpacingWaitsForThePacingTimer();
};

void TestAlarmSchedule::missedAlarmFiresAtFirstCheckAfterActivation()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, -3600}, {u"1"_s, 600}});
    // The past moment is moved up to the activation; the future one stays.
    QCOMPARE(h.schedule.Alarms().at(0).Time, T);
    QCOMPARE(h.schedule.Alarms().at(1).Time, T.addSecs(600));

    h.schedule.Check();
    h.checkAfter(500);
    QVERIFY(h.fired.isEmpty());
    h.checkAfter(500);
    QCOMPARE(h.firedNames(), QStringList{u"0"_s});
    QCOMPARE(h.fired.at(0).trigger, T.addMSecs(1000));
    QCOMPARE(h.names(), QStringList{u"1"_s});
}

void TestAlarmSchedule::checksAreAtLeastASecondApart()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 3}, {u"1"_s, 2}});
    h.checkAfter(1000);
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), QStringList{u"1"_s});

    // "0" is due at once by the wall clock, but the checks turned away in
    // the next second do not move the mark either.
    m_clock.set(T.addSecs(3));
    h.checkAfter(400);
    h.checkAfter(400);
    QCOMPARE(h.firedNames(), QStringList{u"1"_s});
    h.checkAfter(200);
    QCOMPARE(h.firedNames(), (QStringList{u"1"_s, u"0"_s}));
}

void TestAlarmSchedule::dueTogetherFireLastItemFirstOneAfterAnother()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 60}, {u"1"_s, 60}, {u"2"_s, 3600}, {u"3"_s, 60}});
    h.checkAfter(61000);
    QCOMPARE(h.firedNames(), (QStringList{u"3"_s, u"1"_s, u"0"_s}));
    // Each handler ran only after the one before had returned and its item was gone.
    QCOMPARE(h.fired.at(0).listDuring, (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(h.fired.at(1).listDuring, (QStringList{u"0"_s, u"1"_s, u"2"_s}));
    QCOMPARE(h.fired.at(2).listDuring, (QStringList{u"0"_s, u"2"_s}));
    for (const auto &f : h.fired)
        QCOMPARE(f.trigger, T.addSecs(61));
    QCOMPARE(h.names(), QStringList{u"2"_s});
}

void TestAlarmSchedule::checkFromInsideHandlerDoesNothing()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 30}, {u"1"_s, 1}});
    h.during = [&h](const AlarmItem &alarm) {
        if (alarm.Name != u"1"_s)
            return;
        // The dialog stays open a minute; its nested loop keeps ticking.
        h.clock.advance(60000);
        h.schedule.Check();
        h.clock.advance(1000);
        h.schedule.Check();
    };
    h.checkAfter(1000);
    // "0" came due while "1" was being handled, yet not in that check.
    QCOMPARE(h.firedNames(), QStringList{u"1"_s});
    QCOMPARE(h.names(), QStringList{u"0"_s});

    h.schedule.Check();   // the first tick after the handler: the mark is long past
    QCOMPARE(h.firedNames(), (QStringList{u"1"_s, u"0"_s}));
    QCOMPARE(h.fired.at(1).trigger, T.addSecs(62));
}

void TestAlarmSchedule::rebuildInsideHandlerStandsAsRebuilt_data()
{
    QTest::addColumn<QList<Planned>>("rebuilt");
    QTest::addColumn<QStringList>("firedNext");   // at the next check, one second on

    // The first check fires "2"; its handler rebuilds. "1" and "0" were due as well.
    QTest::newRow("snoozed alarm keeps its new moment")
        << QList<Planned>{{u"0"_s, 0}, {u"1"_s, 0}, {u"2"_s, 300}} << QStringList{u"1"_s, u"0"_s};
    QTest::newRow("shorter list")
        << QList<Planned>{{u"0"_s, 300}} << QStringList{};
    QTest::newRow("empty list")
        << QList<Planned>{} << QStringList{};
    QTest::newRow("longer list")
        << QList<Planned>{{u"0"_s, 0}, {u"1"_s, 0}, {u"2"_s, 300}, {u"3"_s, 0}, {u"4"_s, 900}}
        << QStringList{u"3"_s, u"1"_s, u"0"_s};
}

void TestAlarmSchedule::rebuildInsideHandlerStandsAsRebuilt()
{
    QFETCH(QList<Planned>, rebuilt);
    QFETCH(QStringList, firedNext);

    Harness h(m_clock);
    h.rebuild({{u"0"_s, 0}, {u"1"_s, 0}, {u"2"_s, 0}});
    h.during = [&](const AlarmItem &alarm) {
        if (alarm.Name == u"2"_s && h.fired.size() == 1) {
            m_clock.advance(20000);   // the user reads, then snoozes
            h.rebuild(rebuilt);
        }
    };
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), QStringList{u"2"_s});

    const QDateTime rebuiltAt = T.addSecs(21);
    QCOMPARE(h.schedule.Alarms().size(), rebuilt.size());
    for (qsizetype i = 0; i < rebuilt.size(); ++i) {
        QCOMPARE(h.schedule.Alarms().at(i).Name, rebuilt.at(i).name);
        QCOMPARE(h.schedule.Alarms().at(i).Time, qMax(T.addSecs(rebuilt.at(i).offsetSecs), rebuiltAt));
    }
    QCOMPARE(h.schedule.timerRunning(), !rebuilt.isEmpty());

    h.fired.clear();
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), firedNext);

    // Whatever was snoozed to five minutes on comes then, once.
    h.fired.clear();
    h.checkAfter(300 * 1000);
    QStringList atFiveMinutes;
    for (const Planned &p : rebuilt) {
        if (p.offsetSecs == 300)
            atFiveMinutes << p.name;
    }
    QCOMPARE(h.firedNames(), atFiveMinutes);
}

void TestAlarmSchedule::inactiveScheduleNeverFires()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, -60}, {u"1"_s, 5}});
    h.schedule.setActive(false);
    h.checkAfter(10000);
    h.checkAfter(10000);
    QVERIFY(h.fired.isEmpty());
    QCOMPARE(h.names(), (QStringList{u"0"_s, u"1"_s}));   // kept, only idle

    h.schedule.setActive(true);
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), (QStringList{u"1"_s, u"0"_s}));
}

void TestAlarmSchedule::wallClockSetBackKeepsChecking()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 600}});
    h.checkAfter(1000);

    // The system clock goes back an hour; an alarm is then added for a
    // moment that lies before the last check's wall time.
    m_clock.set(T.addSecs(-3600));
    AlarmItem &early = h.schedule.Add();
    early.Name = u"1"_s;
    early.Time = T.addSecs(-3600 + 3);
    h.checkAfter(1000);
    QVERIFY(h.fired.isEmpty());
    h.checkAfter(3000);
    QCOMPARE(h.firedNames(), QStringList{u"1"_s});

    m_clock.set(T.addSecs(599));
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), (QStringList{u"1"_s, u"0"_s}));
}

void TestAlarmSchedule::wallClockJumpForwardFiresAtNextCheck()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 3 * 3600}, {u"1"_s, 3600}, {u"2"_s, 7200}});
    h.checkAfter(1000);
    m_clock.set(T.addSecs(2 * 3600 + 30));
    h.schedule.Check();   // too soon after the last check by the monotonic clock
    QVERIFY(h.fired.isEmpty());
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), (QStringList{u"2"_s, u"1"_s}));
    QCOMPARE(h.names(), QStringList{u"0"_s});
}

void TestAlarmSchedule::failingHandlerLeavesScheduleUsable()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 0}, {u"1"_s, 0}});
    h.during = [](const AlarmItem &alarm) {
        if (alarm.Name == u"1"_s)
            throw std::runtime_error("handler failed");
    };
    m_clock.advance(1000);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, h.schedule.Check());
    // The busy flag is down again: the next check runs and fires "1" again.
    h.during = nullptr;
    h.checkAfter(1000);
    QCOMPARE(h.firedNames(), (QStringList{u"1"_s, u"1"_s, u"0"_s}));
}

void TestAlarmSchedule::timerRunsOnlyWhileActiveWithItems()
{
    Harness h(m_clock);
    QVERIFY(h.schedule.Active());
    QVERIFY(!h.schedule.timerRunning());
    h.rebuild({});
    QVERIFY(!h.schedule.timerRunning());

    h.schedule.setActive(false);
    h.schedule.Add().Time = T.addSecs(5);
    QVERIFY(!h.schedule.timerRunning());
    h.schedule.setActive(true);
    QVERIFY(h.schedule.timerRunning());
    h.schedule.setActive(false);
    QVERIFY(!h.schedule.timerRunning());

    h.rebuild({{u"0"_s, 5}, {u"1"_s, 10}});
    QVERIFY(h.schedule.timerRunning());
    h.checkAfter(6000);
    QVERIFY(h.schedule.timerRunning());
    h.checkAfter(6000);
    QCOMPARE(h.firedNames(), (QStringList{u"0"_s, u"1"_s}));
    QVERIFY(!h.schedule.timerRunning());

    h.rebuild({{u"0"_s, 50}});
    h.schedule.Clear();
    QVERIFY(!h.schedule.timerRunning());
}

void TestAlarmSchedule::timerTickRunsCheck()
{
    Harness h(m_clock);
    h.rebuild({{u"0"_s, 0}});
    auto *timer = h.schedule.findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), AlarmSchedule::PollIntervalMs);
    m_clock.advance(1000);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(h.firedNames(), QStringList{u"0"_s});
}

// The schedule left to its own timers: the clock moves, the event loop
// runs, and the alarms fire or not.
struct ClockStep {
    enum Kind { Advance, Set } kind;
    qint64 ms;              // Advance: by so much; Set: to T plus so much
    QStringList firedSoFar;
};
Q_DECLARE_METATYPE(QList<ClockStep>)

void TestAlarmSchedule::wakesWhenTheClockSaysSo_data()
{
    QTest::addColumn<QList<Planned>>("planned");
    QTest::addColumn<QList<ClockStep>>("steps");

    QTest::newRow("not a millisecond early")
        << QList<Planned>{{u"0"_s, 60}}
        << QList<ClockStep>{{ClockStep::Advance, 59999, {}}, {ClockStep::Advance, 1, {u"0"_s}}};
    QTest::newRow("clock set across the moment")
        << QList<Planned>{{u"0"_s, 3600}, {u"1"_s, 7200}}
        << QList<ClockStep>{{ClockStep::Advance, 1000, {}}, {ClockStep::Set, 3601 * 1000, {u"0"_s}}};
    QTest::newRow("clock set back past a fired alarm")
        << QList<Planned>{{u"0"_s, 2}, {u"1"_s, 3600}}
        << QList<ClockStep>{{ClockStep::Advance, 2000, {u"0"_s}},
                            {ClockStep::Set, -3600 * 1000, {u"0"_s}},
                            {ClockStep::Advance, 7200 * 1000 - 1, {u"0"_s}},
                            {ClockStep::Advance, 1, {u"0"_s, u"1"_s}}};
    QTest::newRow("clock set back before an alarm")
        << QList<Planned>{{u"0"_s, 30}}
        << QList<ClockStep>{{ClockStep::Advance, 1000, {}},
                            {ClockStep::Set, -600 * 1000, {}},
                            {ClockStep::Advance, 629 * 1000, {}},
                            {ClockStep::Advance, 1000, {u"0"_s}}};
    // Asleep: wall time jumps on, the monotonic clock stood still.
    QTest::newRow("resume after the moment")
        << QList<Planned>{{u"0"_s, 600}, {u"1"_s, 1200}, {u"2"_s, 86400}}
        << QList<ClockStep>{{ClockStep::Advance, 5000, {}}, {ClockStep::Set, 8 * 3600 * 1000, {u"1"_s, u"0"_s}}};
    QTest::newRow("resume before the moment")
        << QList<Planned>{{u"0"_s, 3600}}
        << QList<ClockStep>{{ClockStep::Advance, 5000, {}},
                            {ClockStep::Set, 3599 * 1000, {}},
                            {ClockStep::Advance, 1000, {u"0"_s}}};
}

void TestAlarmSchedule::wakesWhenTheClockSaysSo()
{
    QFETCH(QList<Planned>, planned);
    QFETCH(QList<ClockStep>, steps);
    Harness h(m_clock);
    h.rebuild(planned);
    for (const ClockStep &step : steps) {
        if (step.kind == ClockStep::Advance)
            m_clock.advance(step.ms);
        else
            m_clock.set(T.addMSecs(step.ms));
        const qsizetype before = h.fired.size();
        QCoreApplication::processEvents();
        QCOMPARE(h.firedNames(), step.firedSoFar);
        for (qsizetype i = before; i < h.fired.size(); ++i)
            QCOMPARE(h.fired.at(i).trigger, Clock::now());   // fired right at this step's moment
    }
    QCOMPARE(h.schedule.timerRunning(), h.fired.size() < planned.size());
}

void TestAlarmSchedule::dueWithinTheSpacingWaitsForThePacingTimer()
{
    // A missed alarm is due at the activation, but its check waits the full
    // spacing; the wall timer does not wake the program in between.
    Harness h(m_clock);
    h.rebuild({{u"0"_s, -3600}, {u"1"_s, 3600}});
    QCoreApplication::processEvents();
    QVERIFY(h.fired.isEmpty());
    auto *pacing = h.schedule.findChild<QTimer *>();
    QVERIFY(pacing->isActive());
    QVERIFY(pacing->remainingTime() > AlarmSchedule::MinCheckSpacingMs - 200);
    m_clock.advance(400);
    QCoreApplication::processEvents();
    QVERIFY(h.fired.isEmpty());

    m_clock.advance(600);
    QVERIFY(QMetaObject::invokeMethod(pacing, "timeout"));
    QCOMPARE(h.firedNames(), QStringList{u"0"_s});
    QCOMPARE(h.fired.at(0).trigger, T.addMSecs(1000));
    // Then the wall timer again, for the alarm an hour on.
    QVERIFY(!pacing->isActive());
    QVERIFY(h.schedule.timerRunning());
    m_clock.advance(1000);
    m_clock.set(T.addSecs(3600));
    QCoreApplication::processEvents();
    QCOMPARE(h.firedNames(), (QStringList{u"0"_s, u"1"_s}));
}

QTEST_GUILESS_MAIN(TestAlarmSchedule)
#include "tst_alarmschedule.moc"
