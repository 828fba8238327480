// When the list syncs and what the person hears of it, on a test clock and
// a fake engine whose runs end when the test says: the first run, the
// pause after changes, the interval, the back-off, the network coming back,
// a resume, and the message rules. The password goes through a real
// SecretStore on a session bus with no keyring, so it is kept for the run.
#include "testlib/FakeClock.h"
#include "testlib/KeyringSession.h"
#include "core/SyncSchedulerSeam.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
// The start time init sets the fake clock to before each test.
const QDateTime T(QDate(2026, 3, 2), QTime(9, 0, 0));
// Durations are in milliseconds, as the clock's advance takes them.
constexpr qint64 S = 1000;
constexpr qint64 Min = 60 * S;
constexpr qint64 H = 60 * Min;

// Stands in for the engine: run only counts and keeps the callback, so a run stays under way until
// the test calls finish with the report it chooses.
class FakeRunner final : public SyncRunner {
public:
    int runs = 0;
    SyncAccount account;
    QString password;
    std::vector<std::function<void(const SyncReport &)>> pending;

    // Keeps what the scheduler hands over, so tests can check which account and password reached
    // the runner.
    void setAccount(const SyncAccount &a, const QString &p) override
    {
        account = a;
        password = p;
    }
    void run(std::function<void(const SyncReport &)> done) override
    {
        ++runs;
        pending.push_back(std::move(done));
    }
    // Always invalid: the fake has never had a success.
    QDateTime lastSuccess() const override { return {}; }

    // The callbacks are moved out before any is called, so a run started from inside a callback
    // goes into a fresh list and is not answered with this report; every waiting caller gets the
    // same report.
    void finish(const SyncReport &report)
    {
        auto calls = std::move(pending);
        pending.clear();
        for (auto &call : calls)
            call(report);
    }
    // Emits the signal the engine gives when local changes wait to be sent.
    void change() { emit localChangesPending(); }
};

// A complete account; the interval is in minutes, and the rows with 0 show that timed runs then
// never start.
SyncAccount account(int interval = 15, const QString &user = QStringLiteral("tester"))
{
    SyncAccount a;
    a.server = QUrl(QStringLiteral("https://dav.example.org/"));
    a.user = user;
    a.list = QUrl(QStringLiteral("https://dav.example.org/tester/tasks/"));
    a.listName = QStringLiteral("Úlohy");
    a.intervalMinutes = interval;
    return a;
}

// Several rounds of event processing, so work the scheduler queued in reply to the last step, and
// work that queues in turn, runs before the checks.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// One action of a scheduling script, with the run and message counts expected after it; -1 skips a
// check.
struct Step {
    // Advance moves the clock on; Jump sets it to a later time directly, as a resume does; Now
    // calls syncNow; Finish ends the run under way with the report the fields describe.
    enum Do { Advance, Jump, Change, Finish, NetworkBack, Now } what;
    qint64 ms = 0;   // Advance and Jump: by so much
    SyncReport::Outcome outcome = SyncReport::Done;   // Finish: how the run under way ends
    CalDavStatus::Kind kind = CalDavStatus::Ok;
    // Seconds from the server's Retry-After; -1 when there is none.
    int retryAfter = -1;
    int runs = -1;   // runs started so far (-1: not checked)
    int told = -1;   // messages so far (-1: not checked)
};

// Moves the clock on by ms and checks the runs started so far.
Step advance(qint64 ms, int runs) { return {.what = Step::Advance, .ms = ms, .runs = runs}; }
Step finishOk() { return {.what = Step::Finish}; }
// Ends the run under way as Failed with the given error kind; told and retryAfter are optional.
Step fail(CalDavStatus::Kind kind, int told = -1, int retryAfter = -1)
{
    return {.what = Step::Finish, .outcome = SyncReport::Failed, .kind = kind, .retryAfter = retryAfter, .told = told};
}
}
// Lets QList<Step> be a column of QTest data.
Q_DECLARE_METATYPE(QList<Step>)

class TestSyncScheduler : public QObject {
    Q_OBJECT
    KeyringSession m_session{KeyringSession::WithoutKeyring};
    // The clock the scheduler reads through Clock::now(); set to T in init and reset in cleanup.
    FakeClock m_clock;

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.error())); }
    void init() { m_clock.set(T); }
    void cleanup() { m_clock.reset(); }

    void schedule_data();
    void schedule();
    void messageNamesTheError();
    void syncNowJoinsTheRunUnderWay();
    void passwordFromTheStoreBeforeTheFirstRun();
    void noPasswordNoRunAndOneMessage();
    void turnOffStopsAndForgets();
};

void TestSyncScheduler::schedule_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<Step>>("steps");

    // Nothing at one millisecond short of 5 s, then the first run at exactly 5 s.
    QTest::newRow("first run 5 s after the start") << 15 << QList<Step>{advance(5 * S - 1, 0), advance(1, 1)};
    // Changes at 5 s and 15 s: the first change's 20 s pause, at 25 s, starts nothing; the run
    // comes at 35 s, 20 s after the second.
    QTest::newRow("a change runs 20 s after the last one, not at each")
        << 15
        << QList<Step>{advance(5 * S, 1), finishOk(), {.what = Step::Change}, advance(10 * S, 1), {.what = Step::Change},
                       advance(20 * S - 1, 1), advance(1, 2)};
    QTest::newRow("a change during a run is not lost")
        << 15 << QList<Step>{advance(5 * S, 1), {.what = Step::Change}, advance(30 * S, 1), finishOk(), advance(0, 2)};
    QTest::newRow("the interval counts from the end of each run")
        << 15
        << QList<Step>{advance(5 * S, 1), advance(1 * Min, 1), finishOk(), advance(15 * Min - 1, 1), advance(1, 2),
                       finishOk(), advance(15 * Min - 1, 2), advance(1, 3)};
    QTest::newRow("interval 0 runs only when asked")
        << 0
        << QList<Step>{advance(5 * S, 0), {.what = Step::Change}, advance(1 * H, 0), {.what = Step::NetworkBack},
                       advance(0, 0), {.what = Step::Now, .runs = 1}};

    // 1 min doubling to 2 h, above the interval too; a success ends it.
    QList<Step> backoff{advance(5 * S, 1)};
    // Runs started so far; each failure's wait starts nothing one millisecond early and starts a
    // run at its end.
    int runs = 1;
    // Minutes of each wait: doubling from 1 to 64, then held at 120, so the seventh failure waits
    // 120 rather than 128.
    for (qint64 wait : {1, 2, 4, 8, 16, 32, 64, 120, 120}) {
        backoff << fail(CalDavStatus::Offline) << advance(wait * Min - 1, runs);
        backoff << advance(1, ++runs);
    }
    // A success returns to the 15 min interval.
    backoff << finishOk() << advance(15 * Min - 1, runs) << advance(1, runs + 1);
    QTest::newRow("back-off doubles from a minute to two hours, a success ends it") << 15 << backoff;

    QTest::newRow("Retry-After under a minute waits a minute")
        << 15 << QList<Step>{advance(5 * S, 1), fail(CalDavStatus::ServerError, 0, 30), advance(1 * Min - 1, 1), advance(1, 2)};
    QTest::newRow("Retry-After is honoured")
        << 15 << QList<Step>{advance(5 * S, 1), fail(CalDavStatus::ServerError, 0, 3000), advance(50 * Min - 1, 1), advance(1, 2)};
    QTest::newRow("Retry-After over two hours waits two hours")
        << 15 << QList<Step>{advance(5 * S, 1), fail(CalDavStatus::ServerError, 0, 86400), advance(2 * H - 1, 1), advance(1, 2)};

    QTest::newRow("the network back retries an offline failure at once")
        << 15 << QList<Step>{advance(5 * S, 1), fail(CalDavStatus::Offline), advance(1 * Min, 2), fail(CalDavStatus::Offline),
                             advance(10 * S, 2), {.what = Step::NetworkBack, .runs = 3}};
    QTest::newRow("the network back waits out a server's Retry-After")
        << 15 << QList<Step>{advance(5 * S, 1), fail(CalDavStatus::ServerError, 0, 3600), {.what = Step::NetworkBack, .runs = 1},
                             advance(1 * H - 1, 1), advance(1, 2)};
    QTest::newRow("a resume retries at once")
        << 15 << QList<Step>{advance(5 * S, 1), fail(CalDavStatus::Timeout), {.what = Step::Jump, .ms = 30 * S, .runs = 2}};

    // Messages: once per new error that needs the person; none for the
    // network or the server's trouble.
    const Step now{.what = Step::Now};
    QTest::newRow("a wrong password is told once")
        << 0 << QList<Step>{now, fail(CalDavStatus::Unauthorized, 1), now, fail(CalDavStatus::Unauthorized, 1), now,
                            fail(CalDavStatus::Unauthorized, 1)};
    QTest::newRow("a quiet error in between does not repeat it")
        << 0 << QList<Step>{now, fail(CalDavStatus::Certificate, 1), now, fail(CalDavStatus::Offline, 1), now,
                            fail(CalDavStatus::Certificate, 1)};
    QTest::newRow("after a success the same error is told again")
        << 0 << QList<Step>{now, fail(CalDavStatus::Unauthorized, 1), now, finishOk(), now, fail(CalDavStatus::Unauthorized, 2)};
    QTest::newRow("each new error is told")
        << 0 << QList<Step>{now, fail(CalDavStatus::Unauthorized, 1), now, fail(CalDavStatus::Certificate, 2), now,
                            fail(CalDavStatus::NotFound, 3), now, fail(CalDavStatus::Forbidden, 4), now,
                            {.what = Step::Finish, .outcome = SyncReport::ServerEmptied, .told = 5}};
    QTest::newRow("offline, time-outs and server errors stay quiet")
        << 0 << QList<Step>{now, fail(CalDavStatus::Offline, 0), now, fail(CalDavStatus::Timeout, 0), now,
                            fail(CalDavStatus::ServerError, 0, 120), now, fail(CalDavStatus::ServerError, 0)};
    QTest::newRow("24 h with no success is told once, and again after a success")
        << 0 << QList<Step>{now, fail(CalDavStatus::Offline, 0), advance(24 * H - 1 * Min, 1), now,
                            fail(CalDavStatus::Offline, 0), advance(1 * Min, 2), now, fail(CalDavStatus::Offline, 1),
                            advance(5 * H, 3), now, fail(CalDavStatus::Offline, 1), now, finishOk(),
                            advance(24 * H, 5), now, fail(CalDavStatus::Offline, 2)};
}

void TestSyncScheduler::schedule()
{
    QFETCH(int, interval);
    QFETCH(QList<Step>, steps);
    FakeRunner runner;
    SecretStore secrets;
    // Scheduler over the fake runner and a real SecretStore.
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    QSignalSpy told(scheduler.get(), &SyncScheduler::tell);
    // No callback: nothing waits for the password to be stored.
    scheduler->setAccount(account(interval), QStringLiteral("pw"), nullptr);
    scheduler->start();
    settle();
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        switch (step.what) {
        case Step::Advance: m_clock.advance(step.ms); break;
        // Moves the clock from its current time in one jump instead of advancing it.
        case Step::Jump: m_clock.set(Clock::now().addMSecs(step.ms)); break;
        case Step::Change: runner.change(); break;
        case Step::NetworkBack: SyncSchedulerSeam::networkCameBack(*scheduler); break;
        case Step::Now: scheduler->syncNow(nullptr); break;
        case Step::Finish: {
            // Finish needs a run under way; otherwise the step is named in the failure.
            QVERIFY2(!runner.pending.empty(), qPrintable(QStringLiteral("step %1: no run under way").arg(i)));
            SyncReport report;
            report.outcome = step.outcome;
            report.status.kind = step.kind;
            // A server error carries status 503; other kinds none; the Retry-After is passed as
            // the step gives it.
            report.status.httpStatus = step.kind == CalDavStatus::ServerError ? 503 : 0;
            report.status.retryAfterSeconds = step.retryAfter;
            // The run ends at the fake clock's current time, in UTC.
            report.finishedAt = Clock::now().toUTC();
            runner.finish(report);
            break;
        }
        }
        settle();
        if (step.runs >= 0)
            QVERIFY2(runner.runs == step.runs,
                     qPrintable(QStringLiteral("step %1: %2 runs, expected %3").arg(i).arg(runner.runs).arg(step.runs)));
        if (step.told >= 0)
            QVERIFY2(told.size() == step.told,
                     qPrintable(QStringLiteral("step %1: %2 messages, expected %3").arg(i).arg(told.size()).arg(step.told)));
    }
}

// The message fills the built-in certificate error text into the message template, not the
// runner's own text; a later success clears the error and records the report's finish time as the
// last success.
void TestSyncScheduler::messageNamesTheError()
{
    FakeRunner runner;
    SecretStore secrets;
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    QSignalSpy told(scheduler.get(), &SyncScheduler::tell);
    scheduler->setAccount(account(0), QStringLiteral("pw"), nullptr);
    scheduler->start();
    scheduler->syncNow(nullptr);
    settle();
    SyncReport report;
    report.outcome = SyncReport::Failed;
    report.status.kind = CalDavStatus::Certificate;
    report.status.message = QStringLiteral("SSL handshake failed");
    runner.finish(report);
    settle();
    const QString error = Texts::Builtin(TextId::SyncErrCertificate);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toString(), Texts::Builtin(TextId::SyncMessage).arg(error));
    QCOMPARE(scheduler->status().lastError, error);
    QVERIFY(!scheduler->status().lastSuccess.isValid());

    scheduler->syncNow(nullptr);
    settle();
    // A default report counts as ok, as the run count of 2 in the next test shows.
    report = {};
    report.finishedAt = T.toUTC().addSecs(90);
    runner.finish(report);
    settle();
    QCOMPARE(scheduler->status().lastError, QString());
    QCOMPARE(scheduler->status().lastSuccess, T.toUTC().addSecs(90));
}

// Two syncNow calls during run 1 start no second run; each callback is answered once with run 1's
// report, and the next run is 15 min after that run's end at 5 s.
void TestSyncScheduler::syncNowJoinsTheRunUnderWay()
{
    FakeRunner runner;
    SecretStore secrets;
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    scheduler->setAccount(account(), QStringLiteral("pw"), nullptr);
    scheduler->start();
    m_clock.advance(5 * S);
    settle();
    QCOMPARE(runner.runs, 1);
    QVERIFY(scheduler->status().running);
    int answered = 0;
    // Adds 1 for an ok report and 100 for a failure, so 2 means both answered once with success.
    scheduler->syncNow([&](const SyncReport &r) { answered += r.ok() ? 1 : 100; });
    scheduler->syncNow([&](const SyncReport &r) { answered += r.ok() ? 1 : 100; });
    settle();
    QCOMPARE(runner.runs, 1);
    runner.finish(SyncReport{});
    settle();
    QCOMPARE(answered, 2);
    QVERIFY(!scheduler->status().running);
    QCOMPARE(scheduler->status().nextRun, T.addMSecs(5 * S + 15 * Min).toUTC());
}

// With no keyring the typed password is kept for this session only and still reaches the runner; a
// new scheduler on the same store, given no password, gets that one before its first run at 5 s.
void TestSyncScheduler::passwordFromTheStoreBeforeTheFirstRun()
{
    SecretStore secrets;
    {
        FakeRunner runner;
        const auto typed = SyncSchedulerSeam::make(runner, secrets);
        const auto stored = awaitSecret([&](auto done) { typed->setAccount(account(), QStringLiteral("typed-pw"), done); });
        QVERIFY(stored.has_value());
        QCOMPARE(stored->kind, SecretStore::Result::NoKeyring);
        QVERIFY(typed->status().passwordForThisRunOnly);
        QCOMPARE(runner.password, QStringLiteral("typed-pw"));
    }
    FakeRunner runner;
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    scheduler->setAccount(account());
    scheduler->start();
    // Waits, since reading the stored password does not finish at once.
    QTRY_COMPARE_WITH_TIMEOUT(runner.password, QStringLiteral("typed-pw"), 5000);
    QCOMPARE(runner.account, account());
    m_clock.advance(5 * S);
    settle();
    QCOMPARE(runner.runs, 1);
}

// A user with no stored password gets one message and no run, not in an hour and not on syncNow,
// which answers NotSetUp without a second message.
void TestSyncScheduler::noPasswordNoRunAndOneMessage()
{
    FakeRunner runner;
    SecretStore secrets;
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    QSignalSpy told(scheduler.get(), &SyncScheduler::tell);
    scheduler->setAccount(account(15, QStringLiteral("nobody")));
    scheduler->start();
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 5000);
    QCOMPARE(scheduler->status().lastError, Texts::Builtin(TextId::SyncErrNoPassword));
    m_clock.advance(1 * H);
    settle();
    QCOMPARE(runner.runs, 0);
    std::optional<SyncReport> report;
    scheduler->syncNow([&](const SyncReport &r) { report = r; });
    QTRY_VERIFY_WITH_TIMEOUT(report.has_value(), 5000);
    QCOMPARE(report->outcome, SyncReport::NotSetUp);
    QCOMPARE(runner.runs, 0);
    QCOMPARE(told.size(), 1);
}

// Turning off right after the start: no run in an hour, no password at the runner, nothing
// scheduled, and the stored password reads back empty.
void TestSyncScheduler::turnOffStopsAndForgets()
{
    SecretStore secrets;
    FakeRunner runner;
    const auto scheduler = SyncSchedulerSeam::make(runner, secrets);
    const auto a = account(15, QStringLiteral("leaving"));
    QVERIFY(awaitSecret([&](auto done) { scheduler->setAccount(a, QStringLiteral("pw"), done); }).has_value());
    scheduler->start();
    scheduler->turnOff();
    m_clock.advance(1 * H);
    settle();
    QCOMPARE(runner.runs, 0);
    QVERIFY(runner.password.isEmpty());
    QVERIFY(!scheduler->status().on);
    QVERIFY(!scheduler->status().nextRun.isValid());
    const auto r = awaitSecret([&](auto done) { secrets.read(a.secretKey(), done); });
    QVERIFY(r.has_value());
    QVERIFY(r->secret.isEmpty());
}

QTEST_GUILESS_MAIN(TestSyncScheduler)
#include "tst_syncscheduler.moc"
